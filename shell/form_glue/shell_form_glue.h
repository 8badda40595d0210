#pragma once

// The forms layer reaches the logged-in session only through hooks: the
// rights of the edit operations, what the list forms take from the user, the
// runner of the name lists and lookups, the pickers' way to the list forms,
// the form folder's writer and the exchange archive's questions. The shell
// fills them once the user is logged in and empties them when the session
// ends or the user changes, so that nothing points at a freed session.

#include "list/list_services.h"
#include "proc_operations_params.h"

#include <QString>

#include <memory>

class TDataSet;
class TDMSession;
class TFormTreeNode;
class TpdTree;

// The node of table tree that stands behind a form's node: the shell's own
// node, else the loaded node with the same identifier; null for none.
TpdTree *ShellTreeNodeOf(TFormTreeNode *node);

// The forms' view of the logged-in user's rights and values.
class TShellFormServices final : public IEditRights, public IListServices
{
public:
    // IEditRights: the node's add right (administrators always have it), and
    // the right to change the records of owner (an empty owner and the user's
    // own records always; others as the node's additional rights say).
    bool HasAddRight(TFormTreeNode *node) override;
    bool HasEditRight(TFormTreeNode *node, const QString &owner) override;

    // IListServices
    QString CurrentUserName() override;
    bool IsAdministrator() override;
    bool IsTreeNodeAdmin(TFormTreeNode *node) override;
    bool DeveloperMode() override;
    QString OwnerFilter(TFormTreeNode *node) override;
    int ShowToolbar(TFormTreeNode *node) override;
    TListUserValues UserValues() override;
    int DefaultFontSize() override;
};

// The services the shell installs (one for the program).
TShellFormServices &ShellFormServices();

// Runs a SELECT in an SQL session that is connected; the rows as an open
// dataset. Anything else raises "Нет соединения с базой данных для запроса списка".
std::unique_ptr<TDataSet> RunShellSelect(TDMSession *session, const QString &sql);

// After log-in: every hook above, as a part of the session's services
// (SessionServices()); the next log-in cleanup (log-out, change of user, end
// of the program) ends those and so removes the hooks again.
void InstallShellFormGlue();
void RemoveShellFormGlue();
