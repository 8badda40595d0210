#pragma once

// Dragging onto the main window's task tree: an administrator moves a node
// under another node, and a user changes a document's record state by
// dropping its list row onto the node that stands for that state.

#include "fw_types.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class TFormBase;
class TMainForm;
class TShellTaskTree;
class TpdTree;

// The drag format of a list row: the object name of the list window it
// comes from (UTF-8).
extern const char *const ListRowDragMime; // "application/x-korvel-list-row"
QMimeData *NewListRowDragData(TFormBase *window);

// Whether dragged may go under target: an administrator's drag, onto
// neither the node itself, nor its parent, nor one of its descendants.
bool CanDropTreeNode(TpdTree *dragged, TpdTree *target, bool administrator);

// The texts of the state drop.
extern const QString StateDropTitle;    // "Изменение состояния"
extern const QString StateDropText;     // "Новое состояние: "
extern const QString StateDroppedTitle; // "Состояние изменено"

class TShellTreeDrag : public QObject
{
    Q_OBJECT

public:
    // reload shows the tree again from the database, selecting a node.
    TShellTreeDrag(TMainForm *window, TShellTaskTree *tree, std::function<void(TObjectID)> reload);

    // An administrator starts dragging the selected node.
    void StartDrag();
    TObjectID DraggedNode() const { return m_dragged; }
    void EndDrag() { m_dragged = TObjectID(); }

    // Answers whether the drop is possible over the view position pos
    // (viewport coordinates), as the drag-over shows it.
    bool DragOver(const QMimeData *data, const QPoint &pos);
    // The drop at pos; false when nothing was done.
    bool Drop(const QMimeData *data, const QPoint &pos);

    // A list window's rows can be dragged out of its grid.
    void WatchListWindow(TFormBase *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TpdTree *NodeAt(const QPoint &pos) const;
    TFormBase *SourceWindow(const QMimeData *data) const;
    // The list window's node number.
    static int SourceTreeNum(TFormBase *window);
    // The node's state when a document may be dropped on it: named, not automatic.
    static bool IsStateNode(TpdTree *node);
    bool MoveNode(TpdTree *target);
    bool DropDocument(TFormBase *window, TpdTree *target);

    QPointer<TMainForm> m_window;
    TShellTaskTree *m_tree;
    std::function<void(TObjectID)> m_reload;
    TObjectID m_dragged;
    bool m_stateHintShown = false; // the balloon of a possible state drop is up
    // A row pressed in a list grid's viewport, ready to leave it.
    QPointer<QWidget> m_rowPress;
};
