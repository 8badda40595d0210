#pragma once

#include "fw_ptr.h"
#include "fw_dm.h"

#include <optional>
#include "form_base_db.h"

#include <QString>
#include <QVariant>

#include <functional>

class TDataSet;
class TDMSession;
class TFormTreeNode;
class TPDClass;
class TPDObject;

// The rights of the current user on task-tree nodes, as the edit operations
// need them (the shell implements it from the loaded tree rights; without
// one everything is allowed).
class IEditRights
{
public:
    virtual ~IEditRights() = default;
    // The add right of the node (administrators always have it).
    virtual bool HasAddRight(TFormTreeNode *node) = 0;
    // The edit right for records of owner on the node.
    virtual bool HasEditRight(TFormTreeNode *node, const QString &owner) = 0;
};
void SetEditRights(IEditRights *rights);
IEditRights *EditRights();

// Shows the message of a failed record lock under "Предупреждение"
// (1 locked, 2 deleted, 3 changed by another user); true when the record is locked.
bool CheckLockResult(int lockResult);

// Runs one add, edit, view or copy of a record shown in a dataset through a
// record dialog: rights, lock, transaction, dialog, and the refresh of the
// dataset afterwards. The caller fills the fields and calls Execute.
class TProcOperationsParams
{
public:
    TProcOperationsParams() = default;
    virtual ~TProcOperationsParams();
    TProcOperationsParams(const TProcOperationsParams &) = delete;
    TProcOperationsParams &operator=(const TProcOperationsParams &) = delete;

    TDMSession *Session = nullptr;
    int Mode = emEdit;
    // The list the record is shown in: a record dataset, or any other one.
    TDataSet *Dataset = nullptr;
    TFormTreeNode *TreeNode = nullptr;
    TFWObject *ContextObject = nullptr;
    const TPDClass *ObjectClass = nullptr;
    const TFormClass *DialogClass = nullptr;
    // Passed to the dialog as its parameter value and read back afterwards.
    QVariant Value;
    // Refreshes a dataset that is not a record dataset.
    std::function<void()> RefreshAction;
    // Commit after OK, roll back after Cancel.
    bool UseTransaction = true;
    // The field used to find the record again.
    QString KeyField = QStringLiteral("ID");

    // True when the dialog ended with OK. Missing rights raise; a failed lock
    // is shown and gives false without a dialog.
    bool Execute();

    // The object edited: created on first use in the session and loaded by
    // GetCurrentID (so add and copy start from an empty object); owned.
    TPDObject *GetObject();
    // The dataset's "ID" in edit and view modes, 0 in add and copy modes.
    TObjectID GetCurrentID() const;
    void CheckAddRight();
    // False when the lock failed (its message shown).
    bool CheckEditRight();
    // Commits the operation's transaction (when it uses one) and shows the
    // stored record in the dataset.
    void RefreshAfterSave();

protected:
    // Runs on the new object before the add dialog opens.
    virtual void InitNewObject(TPDObject *object) { Q_UNUSED(object); }

private:
    bool RunDialog();

    TFWPtr<TPDObject> m_object;
    // The transaction of the running Execute: rolled back on every way out but OK.
    std::optional<TTransactionGuard> m_transaction;
};
