#pragma once

#include "db/db_sqltext.h"

#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

// Task-tree lookups and the checks of what the current user may open, add and
// see. The task tree, the loaded tree rights and the current user belong to
// the shell, which installs them through ITreeRightsServices after log-in.

// A node of the task tree as these routines see it.
class TTreeRightsNode
{
public:
    virtual ~TTreeRightsNode() = default;
    virtual int Num() const = 0;
    // The node's settings name.
    virtual QString FilterName() const = 0;
    // An SQL text that starts with its own conjunction, appended to owner
    // conditions (configuration of the installation, not user input).
    virtual QString FilterSQL() const = 0;
    virtual QList<TTreeRightsNode *> Children() const = 0;
};

// The loaded tree rights of the current user.
class ITreeRights
{
public:
    virtual ~ITreeRights() = default;
    // The right of the node, or of its nearest ancestor that has an entry, is enabled.
    virtual bool IsNodeEnabled(const TTreeRightsNode *node) const = 0;
    // That enabled right lists name among its additional rights; true for no node.
    virtual bool HasAddRight(const TTreeRightsNode *node, const QString &name) const = 0;
    // The owner names whose records the user may see on the node, one a line;
    // "&" when only the user's own records are allowed; a name holding "%"
    // means all records.
    virtual QString GetOwnerNames(const TTreeRightsNode *node) const = 0;
};

// What the rights routines take from the shell.
class ITreeRightsServices
{
public:
    virtual ~ITreeRightsServices() = default;
    virtual TTreeRightsNode *TreeRoot() = 0;
    virtual ITreeRights *TreeRights() = 0;
    virtual QString CurrentUserName() = 0;
    // Every group the current user belongs to, directly or through other groups.
    virtual QStringList CurrentUserAllGroups() = 0;
    // The name of a user or group followed by the names of all groups above it.
    virtual QStringList CollectGroupNames(const QString &userOrGroup) = 0;
};

void SetTreeRightsServices(ITreeRightsServices *services);
ITreeRightsServices *TreeRightsServices();

// The tree-rights lock: rights checks take it, and so does the shell while it
// reloads the rights (scheduled procedures may do that at any time).
QRecursiveMutex &TreeRightsLock();

// The root node of the task tree (null without a tree).
TTreeRightsNode *GetTreeRoot();
// Depth first from node: the node numbered num whose settings name is
// filterName (any settings name when filterName is empty). When no node has
// both, the outcome of the last subtree searched (possibly a node of that
// number with another settings name, or null).
TTreeRightsNode *FindTreeNode(TTreeRightsNode *node, int num, const QString &filterName = QString());
TTreeRightsNode *FindTreeNodeByNum(int num, const QString &filterName = QString());

// Members of "ADMINISTRATORS" may open everything; others what their rights
// enable on the node or its nearest ancestor with a right.
bool CanOpenTreeNode(const TTreeRightsNode *node);
// Members of "ADMINISTRATORS" may add everywhere; others when the node's
// enabled right lists their name among its additional rights.
bool HasTreeNodeAddRight(const TTreeRightsNode *node);
// True for an empty user name and for the current user's own name (in any
// case); otherwise whether the node's enabled right lists userName.
bool UserHasTreeNodeAddRight(const TTreeRightsNode *node, const QString &userName);

// The condition on the owner column of the records the user may see on the
// node: "owner in ('NAME',...)" with the allowed names and the user's own,
// only the user's own when the rights say "&", "0=0" when a name allowed by
// the rights holds "%"; then the node's own filter SQL.
QString GetOwnerFilter(const TTreeRightsNode *node);
// " in ('GROUP','PARENT',...)" for a group and all groups above it; empty for none.
QString GetRightsAddInList(const QString &group);
