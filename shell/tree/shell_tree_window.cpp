/*
 * Shows an ITaskTree as a one-column tree and turns a left click or Enter into openRequested;
 * opening the node is left to whoever listens. LoadTree throws the old items away and builds new
 * ones, with AddTreeChildren descending level by level and AddNode making each item. An item keeps
 * a bare pointer to its node, and the window does not own the tree, so tree and nodes have to
 * outlive the items. Icons are picked while items are made, so SetImages has to come before
 * LoadTree.
 */
#include "tree/shell_tree_window.h"

#include "fw_errors.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
constexpr int NodeRole = Qt::UserRole + 1;
}

TShellTreeWindow::TShellTreeWindow(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
}

TFormTreeNode *TShellTreeWindow::NodeOf(QTreeWidgetItem *item) const
{
    return item ? static_cast<TFormTreeNode *>(item->data(0, NodeRole).value<void *>()) : nullptr;
}

QTreeWidgetItem *TShellTreeWindow::ItemOf(TObjectID id) const
{
    // The iterator takes a non-const widget, hence the cast; the walk changes nothing. A node that
    // was left out of the view because the user may not open it is not found here.
    for (QTreeWidgetItemIterator it(const_cast<TShellTreeWindow *>(this)); *it; ++it) {
        if (TFormTreeNode *node = NodeOf(*it); node && node->ID() == id)
            return *it;
    }
    return nullptr;
}

TFormTreeNode *TShellTreeWindow::SelectedNode() const
{
    return NodeOf(currentItem());
}

QIcon TShellTreeWindow::NodeIcon(TFormTreeNode *node) const
{
    if (!m_tree || !node)
        return QIcon();
    const int index = m_tree->ImageIndex(node);
    // Both -1 and a position past the end of the list give an empty icon.
    return index >= 0 && index < m_images.size() ? m_images.at(index) : QIcon();
}

void TShellTreeWindow::LoadTree(ITaskTree *tree, TObjectID selectId)
{
    setUpdatesEnabled(false);
    // Turns updates back on however the method ends, including the early return for a tree without
    // a root.
    const auto restore = qScopeGuard([this] { setUpdatesEnabled(true); });
    clear();
    m_tree = tree;
    TFormTreeNode *root = tree ? tree->Root() : nullptr;
    if (!root)
        return;
    // The root is added without asking CanOpen; the check applies from its children down.
    QTreeWidgetItem *rootItem = AddNode(root, nullptr, selectId);
    AddTreeChildren(root, rootItem, selectId);
    rootItem->setExpanded(true);
    // Falls back to the root when selectId is null, unknown or belongs to a node that is not
    // shown.
    if (!currentItem())
        setCurrentItem(rootItem);
}

QTreeWidgetItem *TShellTreeWindow::AddNode(TFormTreeNode *node, QTreeWidgetItem *parent, TObjectID selectId)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, m_tree->Name(node));
    item->setIcon(0, NodeIcon(node));
    item->setData(0, NodeRole, QVariant::fromValue(static_cast<void *>(node)));
    // The item already hangs under its parent, so the loop can climb to the root and open the
    // whole path to the selected node.
    if (node->ID() == selectId && !selectId.isNull()) {
        for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        item->setExpanded(true);
        setCurrentItem(item);
    }
    return item;
}

// Goes over the children twice: stored as leaf A, folder B, leaf C, they appear as B, A, C. A
// child that fails CanOpen is added by neither pass, and as nothing descends into it, its whole
// subtree stays out.
void TShellTreeWindow::AddTreeChildren(TFormTreeNode *node, QTreeWidgetItem *item, TObjectID selectId)
{
    const QList<TFormTreeNode *> children = m_tree->Children(node);
    // Folders first, then leaves, each in stored order. A folder whose
    // children are all hidden still shows.
    for (TFormTreeNode *child : children) {
        if (!m_tree->Children(child).isEmpty() && m_tree->CanOpen(child)) {
            QTreeWidgetItem *childItem = AddNode(child, item, selectId);
            AddTreeChildren(child, childItem, selectId);
            if (child->ID() == selectId)
                setCurrentItem(childItem);
        }
    }
    for (TFormTreeNode *child : children) {
        if (m_tree->Children(child).isEmpty() && m_tree->CanOpen(child))
            AddNode(child, item, selectId);
    }
}

void TShellTreeWindow::mousePressEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
    if (!item || event->button() != Qt::LeftButton)
        return;
    // The press selected the item; a left press opens it as well.
    if (currentItem() == item) {
        Guarded([&] { emit openRequested(NodeOf(item)); });
    }
}

void TShellTreeWindow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        Guarded([&] { emit openRequested(SelectedNode()); });
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// The signal has to go out first: the base method runs the drag and returns only once it is over.
void TShellTreeWindow::startDrag(Qt::DropActions supportedActions)
{
    emit dragStarting();
    QTreeWidget::startDrag(supportedActions);
}
