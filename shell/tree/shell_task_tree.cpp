/*
 * Wraps the loaded task tree for the main window and the forms. A call turns a TFormTreeNode back
 * into its TpdTree with TreeOf, asks that node, and hands out nodes through NodeOf, which keeps
 * one wrapper per node. Reload replaces the groups, memberships and tree, and drops the wrappers
 * first because they point into the old tree. The style and constant calls pass on to session
 * functions.
 */
#include "tree/shell_task_tree.h"

#include "fw_rights.h"
#include "session/shell_constants.h"
#include "session/shell_state.h"
#include "../public/shell_tree.h"
#include "tree/shell_tree_rights.h"
#include "../public/shell_users.h"

// One node of table tree as the forms see it.
class TShellTaskTree::TNode : public TFormTreeNode
{
public:
    TNode(TShellTaskTree *owner, TpdTree *node) : m_owner(owner), m_node(node) {}
    TObjectID ID() const override { return m_node->GetID(); }
    int Num() const override { return m_node->Num(); }
    QString Form() const override { return m_node->Form(); }
    QString Dll() const override { return m_node->Dll(); }
    QString HelpURL() const override { return m_node->HelpURL(); }
    QString FilterName() const override { return m_node->FilterName(); }
    void SetFilterName(const QString &value) override { m_node->SetFilterName(value); }
    QString Name() const override { return m_node->Name(); }
    TObjectID ConditionID() const override { return m_node->ConditionID(); }
    TFormTreeNode *Parent() const override
    {
        TpdTree *parent = m_node->GetParent();
        // Goes through the owner, so the parent is the same wrapper other callers hold.
        return parent ? m_owner->NodeOf(parent) : nullptr;
    }
    TpdTree *Tree() const { return m_node; }

private:
    TShellTaskTree *m_owner;
    TpdTree *m_node;
};

TShellTaskTree::TShellTaskTree() = default;

TShellTaskTree::~TShellTaskTree() = default;

void TShellTaskTree::Forget()
{
    m_nodes.clear();
}

void TShellTaskTree::Reload()
{
    Forget();
    // Held until the new tree is loaded, so code that takes the same lock cannot see new groups
    // beside an empty tree.
    QMutexLocker locker(&TreeRightsLock());
    // Cleared from the tree down to the groups, then filled the other way round.
    SetTaskTreeRoot(nullptr);
    SetAllUserGroupMembers(nullptr);
    SetAllUserGroups(nullptr);
    SetAllUserGroups(TpdUserGroupList::CreateEvery(MainSession));
    SetAllUserGroupMembers(TpdUserGroupMemberList::CreateAll(MainSession));
    ::LoadTaskTree(MainSession);
}

TFormTreeNode *TShellTaskTree::NodeOf(TpdTree *node)
{
    if (!node)
        return nullptr;
    // The lookup adds an empty entry for a node met for the first time. The reference stays valid
    // because building the wrapper does not touch the hash.
    std::shared_ptr<TNode> &entry = m_nodes[node];
    if (!entry)
        entry = std::make_shared<TNode>(this, node);
    return entry.get();
}

TpdTree *TShellTaskTree::TreeOf(TFormTreeNode *node)
{
    // Null and nodes of another implementation both give null; callers answer those with an empty
    // value, false or -1.
    auto *own = dynamic_cast<TNode *>(node);
    return own ? own->Tree() : nullptr;
}

TFormTreeNode *TShellTaskTree::Root()
{
    return NodeOf(TaskTreeRoot());
}

QList<TFormTreeNode *> TShellTaskTree::Children(TFormTreeNode *node)
{
    QList<TFormTreeNode *> children;
    TpdTree *tree = TreeOf(node);
    if (!tree)
        return children;
    TpdTreeList *list = tree->Children();
    for (int i = 0; i < list->GetCount(); ++i)
        children << NodeOf(list->GetItem(i));
    return children;
}

QString TShellTaskTree::Name(TFormTreeNode *node)
{
    TpdTree *tree = TreeOf(node);
    return tree ? tree->Name() : QString();
}

int TShellTaskTree::ImageIndex(TFormTreeNode *node)
{
    TpdTree *tree = TreeOf(node);
    return tree ? m_iconPositions.value(tree->IconID(), -1) : -1;
}

bool TShellTaskTree::IsFilterNode(TFormTreeNode *node)
{
    TpdTree *tree = TreeOf(node);
    return tree && tree->IsClone() == 1;
}

bool TShellTaskTree::CanOpen(TFormTreeNode *node)
{
    TpdTree *tree = TreeOf(node);
    return tree && CanOpenTreeNode(tree->RightsNode());
}

TFormTreeNode *TShellTaskTree::FindByNum(int num)
{
    // The lookup works on rights views, so its result is taken back to the TpdTree first; not
    // found stays null all the way.
    TTreeRightsNode *found = ::FindTreeNodeByNum(num);
    return NodeOf(TpdTree::FromRightsNode(found));
}

TFormTreeNode *TShellTaskTree::FindById(TObjectID id)
{
    return NodeOf(FindTreeNodeById(TaskTreeRoot(), id));
}

int TShellTaskTree::GetStyleController()
{
    // The leading :: picks the session's function; without it the method would call itself.
    return ::GetStyleController();
}

void TShellTaskTree::SetStyleController(int scheme)
{
    ::SetStyleController(scheme);
}

QString TShellTaskTree::GetUserConstStr(const QString &name)
{
    return ::GetUserConstStr(name);
}

QString TShellTaskTree::GetUserOrConstStr(const QString &name)
{
    return ::GetUserOrConstStr(name);
}

QList<TTreeSearchItem> TShellTaskTree::AllNodes()
{
    QList<TTreeSearchItem> items;
    // A std::function, as the lambda has to call itself by name. A node is added before its
    // children.
    std::function<void(TpdTree *)> walk = [&](TpdTree *node) {
        items << TTreeSearchItem{node->GetID(), node->Name(), node->Num()};
        TpdTreeList *children = node->Children();
        for (int i = 0; i < children->GetCount(); ++i)
            walk(children->GetItem(i));
    };
    if (TaskTreeRoot())
        walk(TaskTreeRoot());
    return items;
}
