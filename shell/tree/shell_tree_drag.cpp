/*
 * Handles two drags that end on the task tree: a node moved under another node, and a list row
 * dropped on a state node to give its document that state. eventFilter watches the viewports of
 * the tree and of the list windows; it starts row drags and passes drag and drop events over the
 * tree to DragOver and Drop. A node drag is remembered by identifier in m_dragged, while a row
 * drag carries the name of its window in the MIME data. Drop repeats the checks made during the
 * drag before MoveNode or DropDocument writes in a transaction.
 */
#include "tree/shell_tree_drag.h"

#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "fw_rights.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "proc_operations_params.h"
#include "script/shared_data.h"
#include "main_window/shell_main_window.h"
#include "session/shell_state.h"
#include "tree/shell_task_tree.h"
#include "../public/shell_tree.h"
#include "tree/shell_tree_rights.h"
#include "../public/shell_users.h"
#include "sql/sql_object.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QMouseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScopeGuard>

// This format tells a list row from the tree's own item drag; its content is just a window name,
// which SourceWindow looks up among the open child windows.
const char *const ListRowDragMime = "application/x-korvel-list-row";
const QString StateDropTitle = QStringLiteral("Изменение состояния");
const QString StateDropText = QStringLiteral("Новое состояние: ");
const QString StateDroppedTitle = QStringLiteral("Состояние изменено");

QMimeData *NewListRowDragData(TFormBase *window)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(ListRowDragMime), window->objectName().toUtf8());
    return data;
}

// Refuses a drop on the node itself, on its present parent (nothing would change) and on its own
// descendants. Null for either node is refused too.
bool CanDropTreeNode(TpdTree *dragged, TpdTree *target, bool administrator)
{
    if (!administrator || !dragged || !target)
        return false;
    if (target->GetID() == dragged->GetID() || target->GetID() == dragged->ParentID())
        return false;
    // Walks from the target to the root to keep the tree free of cycles. With A over B over C,
    // dragging A onto C meets B and then A, so it is refused; C onto A passes.
    for (TpdTree *above = target->GetParent(); above; above = above->GetParent()) {
        if (above->GetID() == dragged->GetID())
            return false;
    }
    return true;
}

namespace {

// Moving nodes is for the members of "ADMINISTRATORS" (developer mode gives no more).
bool InAdministrators()
{
    return SessionUser() && SessionUser()->InGroup(GroupAdministrators);
}

bool IsListRow(const QMimeData *data)
{
    return data && data->hasFormat(QString::fromLatin1(ListRowDragMime));
}

// The view's own drag of its items.
bool IsTreeItem(const QMimeData *data)
{
    return data && data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"));
}

} // namespace

TShellTreeDrag::TShellTreeDrag(TMainForm *window, TShellTaskTree *tree, std::function<void(TObjectID)> reload)
    : QObject(window), m_window(window), m_tree(tree), m_reload(std::move(reload))
{
    TShellTreeWindow *view = window->TreeView();
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    // Qt delivers the mouse and drop events of a scrolling view to its viewport, so the filter is
    // installed there and not on the view.
    view->viewport()->installEventFilter(this);
    connect(view, &TShellTreeWindow::dragStarting, this, [this] { StartDrag(); });
    connect(window, &TMainForm::nodeOpened, this, [this](TFormBase *form) { WatchListWindow(form); });
}

void TShellTreeDrag::WatchListWindow(TFormBase *window)
{
    auto *list = qobject_cast<TFormBaseCxGrid *>(window);
    if (!list || !list->Grid())
        return;
    QWidget *viewport = list->Grid()->Table()->viewport();
    // The filter later sees only the viewport, so the window is attached to it as a property.
    // Installing the same filter again for a reopened window does not make it run twice.
    viewport->setProperty("korvelListWindow", QVariant::fromValue<QObject *>(window));
    viewport->installEventFilter(this);
}

void TShellTreeDrag::StartDrag()
{
    // Cleared first, so a drag that is not allowed cannot reuse the node of an earlier one. An
    // identifier is kept instead of a pointer, and the node is looked up in the current tree when
    // needed.
    m_dragged = TObjectID();
    TpdTree *selected = TShellTaskTree::TreeOf(m_window->TreeView()->SelectedNode());
    if (selected && InAdministrators())
        m_dragged = selected->GetID();
}

TpdTree *TShellTreeDrag::NodeAt(const QPoint &pos) const
{
    TShellTreeWindow *view = m_window->TreeView();
    return TShellTaskTree::TreeOf(view->NodeOf(view->itemAt(pos)));
}

// Gives the first child window with the name from the drag data, or null if none has it. An empty
// name matches nothing, otherwise any unnamed window could be taken for the source.
TFormBase *TShellTreeDrag::SourceWindow(const QMimeData *data) const
{
    const QString name = QString::fromUtf8(data->data(QString::fromLatin1(ListRowDragMime)));
    for (TFormBase *form : m_window->ChildForms()) {
        if (!name.isEmpty() && form->objectName() == name)
            return form;
    }
    return nullptr;
}

// 0 stands for a window that is null or was not opened from a tree node.
int TShellTreeDrag::SourceTreeNum(TFormBase *window)
{
    if (!window)
        return 0;
    if (TFormTreeNode *node = window->TreeNode())
        return node->Num();
    return 0;
}

// A node accepts documents only if it has a condition with a name that is not automatic (IsAuto
// equal to 1); a null node is simply not a state node.
bool TShellTreeDrag::IsStateNode(TpdTree *node)
{
    if (!node || node->ConditionID().isNull())
        return false;
    TpdCondition *condition = node->Condition();
    return condition && !condition->Name().isEmpty() && condition->IsAuto() != 1;
}

bool TShellTreeDrag::DragOver(const QMimeData *data, const QPoint &pos)
{
    TpdTree *target = NodeAt(pos);
    if (IsListRow(data)) {
        if (!IsStateNode(target)) {
            // Leaving the state nodes takes their balloon away (an empty
            // balloon hides the one shown).
            if (m_stateHintShown)
                ShowTrayHint(QString(), QString(), 0);
            m_stateHintShown = false;
            return false;
        }
        TFormBase *window = SourceWindow(data);
        // A row may go only to state nodes with the same number as its window's node: a list
        // opened from number 40 can drop on a state node numbered 40, not on 41.
        if (!window || SourceTreeNum(window) != target->Num())
            return false;
        ShowTrayHint(StateDropTitle, StateDropText + target->Condition()->Name(), 2);
        m_stateHintShown = true;
        return true;
    }
    if (!IsTreeItem(data))
        return false;
    TpdTree *dragged = m_dragged.isNull() ? nullptr : FindTreeNodeById(TaskTreeRoot(), m_dragged);
    return CanDropTreeNode(dragged, target, InAdministrators());
}

// Checks everything again, because the tree or the windows may have changed since the last move
// event.
bool TShellTreeDrag::Drop(const QMimeData *data, const QPoint &pos)
{
    TpdTree *target = NodeAt(pos);
    if (IsListRow(data)) {
        TFormBase *window = SourceWindow(data);
        if (!IsStateNode(target) || !window || SourceTreeNum(window) != target->Num())
            return false;
        return DropDocument(window, target);
    }
    // EndDrag runs on each way out of the node branch, the exception below included, but only
    // after MoveNode has used m_dragged. Row drops return above and do not reach it.
    const auto forget = qScopeGuard([this] { EndDrag(); });
    if (!IsTreeItem(data))
        return false;
    TpdTree *dragged = m_dragged.isNull() ? nullptr : FindTreeNodeById(TaskTreeRoot(), m_dragged);
    if (!CanDropTreeNode(dragged, target, InAdministrators()))
        return false;
    if (dragged->IsClone() == 1)
        throw Exception(QStringLiteral("Запрещено перемещать фильтр."));
    return MoveNode(target);
}

bool TShellTreeDrag::MoveNode(TpdTree *target)
{
    // Copied before the move, so the transaction does not depend on the tree's own object.
    const TObjectID targetId = target->GetID();
    {
        TTransactionGuard transaction(MainSession);
        // The change is made on a fresh copy read by identifier, not on the node shown in the
        // tree; the shown tree catches up through m_reload.
        TFWPtr<TpdTree> node(TPDObject::CreateById<TpdTree>(MainSession, m_dragged));
        if (!node->HasID())
            return false;
        node->LoadSubtree();
        node->SetParentID(targetId);
        node->Save();
        transaction.Commit();
    }
    // Placed after the transaction block, so the tree is reloaded from committed data.
    m_reload(m_dragged);
    return true;
}

bool TShellTreeDrag::DropDocument(TFormBase *window, TpdTree *target)
{
    auto *list = qobject_cast<TFormBaseCxGrid *>(window);
    if (!list)
        return false;
    // A list of a named query file shows rows, not objects: the document is
    // read by the row's identifier.
    TFWPtr<TPDObject> loaded;
    TPDObject *document = nullptr;
    if (list->ListController().SQLMode) {
        const TPDClass *pdClass = list->ListController().ObjectClass();
        const TObjectID id = IDFromValue(list->ListController().CurrentID());
        if (!pdClass || id.isNull())
            return false;
        loaded.reset(pdClass->CreateById(MainSession, id));
        document = loaded.get();
    } else {
        document = list->ListController().CurrentObject();
    }
    if (!document || !document->HasID())
        return false;
    // The document's type is known only at run time, so the state is found as a property by name;
    // a type without ConditionID cannot take a state.
    const int conditionIndex = FindPropertyIndex(document->metaObject(), QStringLiteral("ConditionID"));
    if (conditionIndex < 0)
        return false;
    const TObjectID currentId = IDFromValue(GetPropValueByPath(document, QStringLiteral("ConditionID")));
    if (!currentId.isNull()) {
        TFWPtr<TpdCondition> current(TPDObject::CreateById<TpdCondition>(MainSession, currentId));
        // A document may not leave a blocked or automatic state. One with no state yet, or whose
        // state record is not found, passes.
        if (current->HasID() && (current->IsBlocked() == 1 || current->IsAuto() == 1)) {
            ShowTrayHint(QStringLiteral("Состояние"),
                         QStringLiteral("Изменение состояния \"") + current->Name() + QStringLiteral("\" запрещено"),
                         3);
            return false;
        }
    }
    // The user changes the document: his right on the window's node, and the
    // record held against other users while it changes.
    TFormTreeNode *node = window->TreeNode();
    TpdTree *windowNode = TShellTaskTree::TreeOf(node);
    if (windowNode && !IsAdministrator() && !UserHasTreeNodeAddRight(windowNode->RightsNode(), document->GetOwner())) {
        ShowTrayHint(QStringLiteral("Состояние"), QStringLiteral("Нет прав на изменение документа"), 3);
        return false;
    }
    {
        TTransactionGuard transaction(MainSession);
        // If the record cannot be locked, the method leaves before Commit with nothing changed in
        // the document.
        if (!CheckLockResult(document->Lock()))
            return false;
        SetPropValueByPath(document, QStringLiteral("ConditionID"), QVariant::fromValue(target->ConditionID()));
        document->Save();
        transaction.Commit();
    }
    // The list is refreshed only after the commit, so that it shows the new state.
    list->RefreshExecute(true);
    ShowTrayHint(StateDroppedTitle, StateDropText + target->Condition()->Name(), 1);
    return true;
}

bool TShellTreeDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window->TreeView()->viewport()) {
        // A list grid: a row pressed and carried out of the grid is dragged
        // (inside the grid the mouse keeps selecting rows).
        auto *viewport = qobject_cast<QWidget *>(watched);
        if (!viewport)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            // Remembers in which grid the left button went down; a press of another button clears
            // it, so no drag starts from that.
            m_rowPress = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton ? viewport : nullptr;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_rowPress = nullptr;
        } else if (event->type() == QEvent::MouseMove && m_rowPress == viewport) {
            auto *move = static_cast<QMouseEvent *>(event);
            if ((move->buttons() & Qt::LeftButton) && !viewport->rect().contains(move->position().toPoint())) {
                // Cleared before exec, which blocks until the drag ends and may swallow the
                // release that would otherwise clear it.
                m_rowPress = nullptr;
                auto *window = qobject_cast<TFormBase *>(viewport->property("korvelListWindow").value<QObject *>());
                if (window) {
                    auto *drag = new QDrag(viewport);
                    drag->setMimeData(NewListRowDragData(window));
                    drag->exec(Qt::CopyAction);
                    return true;
                }
            }
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        bool possible = false;
        // possible keeps its false value if DragOver fails with an exception, so the node then
        // shows as no drop target.
        Guarded([&] { possible = DragOver(drag->mimeData(), drag->position().toPoint()); });
        if (possible) {
            // Row drags are started with the copy action only, so that action has to be set for
            // them; nodes are moved.
            drag->setDropAction(IsListRow(drag->mimeData()) ? Qt::CopyAction : Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // A drag-enter left unaccepted ends the drag over the tree: the
        // moves over other nodes must still come.
        if (event->type() == QEvent::DragEnter)
            drag->accept();
        // The event is kept from the view, whose own item handling would otherwise decide about
        // the drop.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        bool done = false;
        Guarded([&] { done = Drop(drop->mimeData(), drop->position().toPoint()); });
        // Accepted only after the move or the state change went through; a refusal or an exception
        // leaves done false.
        if (done)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default: return false;
    }
}
