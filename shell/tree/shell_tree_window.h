#pragma once

#include "form_services.h"

#include <QIcon>
#include <QList>
#include <QTreeWidget>

// The task tree as the main window shows it: the nodes with their names,
// icons and the user's right to open them. The shell's loaded tree stands
// behind it; tests give a small tree of their own.
class ITaskTree
{
public:
    virtual ~ITaskTree() = default;
    virtual TFormTreeNode *Root() = 0;
    // In their stored order.
    virtual QList<TFormTreeNode *> Children(TFormTreeNode *node) = 0;
    virtual QString Name(TFormTreeNode *node) = 0;
    // Position in the icon list (the icon identifier's whole part minus 1); -1 none.
    virtual int ImageIndex(TFormTreeNode *node) = 0;
    // A filter node: a copy of a list node with a filter of its own.
    virtual bool IsFilterNode(TFormTreeNode *node) = 0;
    virtual bool CanOpen(TFormTreeNode *node) = 0;
};

// The left panel's tree view: only the nodes the user may open (a hidden
// node hides its descendants), folders before leaves on every level, the
// remembered node selected and its ancestors expanded. A left click or Enter
// on a node asks for it to be opened.
class TShellTreeWindow : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TShellTreeWindow(QWidget *parent = nullptr);

    // One image per icon, in the order of the icon list; an icon without a
    // picture keeps its place with an empty image.
    void SetImages(const QList<QIcon> &images) { m_images = images; }
    const QList<QIcon> &Images() const { return m_images; }

    // Rebuilds the view from the tree and selects the node whose identifier
    // is selectId (when shown).
    void LoadTree(ITaskTree *tree, TObjectID selectId);
    ITaskTree *Tree() const { return m_tree; }

    TFormTreeNode *NodeOf(QTreeWidgetItem *item) const;
    QTreeWidgetItem *ItemOf(TObjectID id) const;
    TFormTreeNode *SelectedNode() const;
    QIcon NodeIcon(TFormTreeNode *node) const;

signals:
    void openRequested(TFormTreeNode *node);
    // A drag of the selected node begins.
    void dragStarting();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void AddTreeChildren(TFormTreeNode *node, QTreeWidgetItem *item, TObjectID selectId);
    QTreeWidgetItem *AddNode(TFormTreeNode *node, QTreeWidgetItem *parent, TObjectID selectId);

    ITaskTree *m_tree = nullptr;
    QList<QIcon> m_images;
};
