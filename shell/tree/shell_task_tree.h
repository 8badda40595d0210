#pragma once

#include "form_services.h"
#include "shell_tree_search.h"
#include "shell_tree_window.h"

#include <QHash>

#include <memory>

class TpdTree;

// The loaded task tree (TaskTreeRoot) as the main window shows it and as the
// forms reach it: each node of table tree stands behind one TFormTreeNode,
// kept until the tree is loaded again. Also the forms' view of the session
// (the user's constants and the tree).
class TShellTaskTree : public ITaskTree, public IFormServices
{
public:
    TShellTaskTree();
    ~TShellTaskTree() override;

    // Reloads the user groups, the rights and the tree from the main session
    // (the nodes handed out before become invalid).
    void Reload();
    // Forgets the nodes handed out (the tree they stood for is gone).
    void Forget();

    TFormTreeNode *NodeOf(TpdTree *node);
    static TpdTree *TreeOf(TFormTreeNode *node);
    TFormTreeNode *FindByNum(int num);
    // Where each icon stands in the icon list, by identifier: a node's
    // image is the place of its icon.
    void SetIconPositions(const QHash<TObjectID, int> &positions) { m_iconPositions = positions; }
    // Every node of the tree, depth first (loading the children).
    QList<TTreeSearchItem> AllNodes();
    TFormTreeNode *FindById(TObjectID id);

    // ITaskTree
    TFormTreeNode *Root() override;
    QList<TFormTreeNode *> Children(TFormTreeNode *node) override;
    QString Name(TFormTreeNode *node) override;
    int ImageIndex(TFormTreeNode *node) override;
    bool IsFilterNode(TFormTreeNode *node) override;
    bool CanOpen(TFormTreeNode *node) override;

    // IFormServices
    int GetStyleController() override;
    void SetStyleController(int scheme) override;
    QString GetUserConstStr(const QString &name) override;
    QString GetUserOrConstStr(const QString &name) override;
    TFormTreeNode *RootTreeNode() override { return Root(); }
    TFormTreeNode *FindTreeNodeByNum(int num) override { return FindByNum(num); }

private:
    class TNode;
    QHash<TpdTree *, std::shared_ptr<TNode>> m_nodes;
    QHash<TObjectID, int> m_iconPositions;
};
