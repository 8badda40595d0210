#pragma once

// What a grid list form takes from the logged-in user beyond the task tree:
// administrator status, the owner condition of a node, the working period and
// the user's organisation values that the list scripts receive. The shell
// installs an implementation after log-in; without one a list behaves as for
// an ordinary user who sees every record and has no working period.

#include "fw_types.h"

#include <QString>

class TFormTreeNode;
class TSQLParams;

// The unset date of the working period, as the session stores it.
constexpr double UnsetWorkDate = -700000;

struct TListUserValues
{
    TDateTime PeriodBegin{UnsetWorkDate};
    TDateTime PeriodEnd{UnsetWorkDate};
    TDateTime DateWork{UnsetWorkDate};
    TObjectID MolId;    // the user's materially responsible person
    TObjectID MolOrgId; // the organisation of that person's people record
    TObjectID PdrId;
    TObjectID OrgId;
    TObjectID BaseCurrencyId;
    TObjectID UserId;
};

// The working period's bounds and the working date as the typed parameters
// DateWPeriodBegin, DateWPeriodEnd and DateWork of a list's or a card's
// query; an unset date binds NULL.
void AddWorkDateParams(TSQLParams &params, const TListUserValues &user);

class IListServices
{
public:
    virtual ~IListServices() = default;
    virtual QString CurrentUserName() = 0;
    // Member of ADMINISTRATORS.
    virtual bool IsAdministrator() = 0;
    // Administrator of the node (the node's admin right).
    virtual bool IsTreeNodeAdmin(TFormTreeNode *node) = 0;
    virtual bool DeveloperMode() = 0;
    // The owner condition of the records the user sees on the node ("0=0"
    // for all), followed by the node's own filter SQL.
    virtual QString OwnerFilter(TFormTreeNode *node) = 0;
    // The node's ShowToolbar value (1 hides the toolbar).
    virtual int ShowToolbar(TFormTreeNode *node) = 0;
    virtual TListUserValues UserValues() = 0;
    // The user's default font size in points for the grids of lists and frames (8 when unset).
    virtual int DefaultFontSize() { return 8; }
};

void SetListServices(IListServices *services);
// The installed services, or the defaults described above.
IListServices &ListServices();
