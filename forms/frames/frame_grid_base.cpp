/*
 * Implements the shared base of grid frames: it binds a grid to the dataset of a detail list
 * controller and keeps tables of named actions, their handlers and their menu items. SetList and
 * SetDetailDataSet switch the rows shown, moving the grid and the controller together before the
 * previous detail dataset is freed. Enabled states come from two places, SetReadOnly for actions
 * and items and UpdateMenuItems for the items by row state, and both consult the handler table. A
 * subclass calls InstallGrid first and then, if it edits in place, HookDatasetEvents, because the
 * selection handed to the controller is created with the grid.
 */
#include "frame_grid_base.h"

#include "dataset/pd_list_dataset.h"
#include "form_base.h"
#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "grid/grid_view.h"
#include "list/grid_selection.h"
#include "list/list_detail.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "reference_pickers.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

TFrameGridBase::TFrameGridBase(QWidget *parent)
    : QFrame(parent), m_controller(std::make_unique<TDetailListController>())
{
    // The frames' own width of text fields, not the list forms'.
    Dataset()->SetStringWidth(250);
    // The rule is asked through the virtual IsAutoEdit at each call, so a later SetAutoEdit or a
    // subclass override takes effect without setting the rule again.
    m_controller->AutoEditRule = [this] { return IsAutoEdit(); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmMainMenu"));
    connect(m_popup, &QMenu::aboutToShow, this, [this] { Guarded([this] { MenuAboutToShow(); }); });
}

TFrameGridBase::~TFrameGridBase()
{
    // The events reach the frame and its subclasses, which are going.
    TPDListDataset *data = Dataset();
    data->BeforeEdit = nullptr;
    data->BeforeInsert = nullptr;
    data->AfterPost = nullptr;
    data->AfterCancel = nullptr;
    data->AfterDelete = nullptr;
    // The grid is a child widget, which QWidget destroys only after this body and the members are
    // gone. It has to let go of the dataset now, before the controller that owns the dataset is
    // reset below.
    if (m_grid)
        m_grid->SetDataSet(nullptr);
    m_controller->SetSelection(nullptr);
    m_controller->SetGridDataSet(nullptr);
    m_detailDataSet.reset();
    m_controller.reset();
}

TPDListDataset *TFrameGridBase::Dataset() const
{
    return m_controller->Dataset();
}

bool TFrameGridBase::ConfirmDelete() const
{
    return m_controller->ConfirmDelete;
}

void TFrameGridBase::SetConfirmDelete(bool on)
{
    m_controller->ConfirmDelete = on;
}

bool TFrameGridBase::AutoCommit() const
{
    return m_controller->AutoCommit();
}

void TFrameGridBase::SetAutoCommit(bool on)
{
    m_controller->SetAutoCommit(on);
}

void TFrameGridBase::ShowRowsOf(TDataSet *dataSet)
{
    // Null stands for the frame's own dataset in the controller, so that one is translated rather
    // than passed as a foreign dataset.
    m_controller->SetGridDataSet(dataSet == Dataset() ? nullptr : dataSet);
}

void TFrameGridBase::SetList(TPDList *list)
{
    TPDListDataset *data = Dataset();
    data->Close();
    data->SetPDList(list);
    if (m_grid && m_grid->DataSet() != data)
        m_grid->SetDataSet(data);
    ShowRowsOf(data);
    // Freed only now that the grid and the controller have moved to the own dataset; earlier, both
    // could still point at the freed one.
    m_detailDataSet.reset();
    // Without a list the dataset stays closed, which the menu update below treats like having no
    // rows: edit and delete go off, while insert depends only on its handler and the read-only
    // state.
    if (list)
        data->Open();
    UpdateMenuItems();
}

void TFrameGridBase::SetDetailDataSet(TDataSet *dataSet)
{
    TDataSet *shown = dataSet ? dataSet : Dataset();
    if (m_grid && m_grid->DataSet() != shown)
        m_grid->SetDataSet(shown);
    ShowRowsOf(shown);
    m_detailDataSet.reset(dataSet);
    UpdateMenuItems();
}

QString TFrameGridBase::AdminOnlyText()
{
    return QStringLiteral("Данная функция доступно только для администратора.");
}

void TFrameGridBase::InstallGrid(TGridView *grid)
{
    m_grid = grid;
    grid->setParent(this);
    layout()->addWidget(grid);
    grid->SetDataSet(Dataset());
    m_selection = std::make_unique<TGridSelection>(grid);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { Guarded([this, at] { GridContextMenu(at); }); });
}

void TFrameGridBase::GridContextMenu(const QPoint &pos)
{
    m_popup->popup(m_grid->mapToGlobal(pos));
}

QAction *TFrameGridBase::AddAction(const QString &name, const QString &caption, std::function<void()> handler,
                                   const QString &hint, const QKeySequence &shortcut, const QString &category)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setProperty("category", category);
    addAction(action);
    m_actions.insert(name, action);
    SetHandler(name, std::move(handler));
    // The handler is looked up by name at trigger time, so SetHandler can replace or remove it
    // later without reconnecting. The local copy keeps the function alive even if it changes its
    // own table entry while running.
    connect(action, &QAction::triggered, this, [this, name] {
        Guarded([this, name] {
            const auto handler = m_handlers.value(name);
            if (handler)
                handler();
        });
    });
    return action;
}

void TFrameGridBase::AddActionToMenu(const QString &actionName)
{
    m_popup->addAction(m_actions.value(actionName));
}

QAction *TFrameGridBase::AddMenuItem(const QString &name, const QString &actionName, const QKeySequence &shortcut,
                                     bool visible)
{
    QAction *target = m_actions.value(actionName);
    auto *item = new QAction(target->text(), m_popup);
    item->setObjectName(name);
    item->setShortcut(shortcut.isEmpty() ? target->shortcut() : shortcut);
    item->setVisible(visible);
    item->setEnabled(target->isEnabled());
    m_popup->addAction(item);
    m_actions.insert(name, item);
    // One item is remembered per action: linking a second item to the same action leaves both in
    // the menu, but MenuItemOf then finds only the later one.
    m_menuLinks.insert(actionName, name);
    connect(item, &QAction::triggered, target, &QAction::trigger);
    // As a linked menu item does, the item follows its action's caption and
    // enabled state; the menu update may still switch the item alone.
    connect(target, &QAction::changed, item, [item, target] {
        item->setText(target->text());
        item->setEnabled(target->isEnabled());
    });
    return item;
}

QAction *TFrameGridBase::AddMenuCommand(const QString &name, const QString &caption, std::function<void()> handler,
                                        const QKeySequence &shortcut, bool visible)
{
    auto *item = new QAction(caption, m_popup);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    item->setVisible(visible);
    // Adding the item to the frame as well lets its shortcut work while the menu is closed, as
    // long as the focus is inside the frame.
    if (!shortcut.isEmpty())
        addAction(item);
    m_popup->addAction(item);
    m_actions.insert(name, item);
    // The handler is bound straight to the item and not entered in the handler table, so
    // HasHandler and RunHandler do not see it and SetHandler cannot replace it.
    if (handler)
        connect(item, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
    return item;
}

QAction *TFrameGridBase::AddMenuSeparator(const QString &name, bool visible)
{
    QAction *separator = m_popup->addSeparator();
    separator->setVisible(visible);
    if (!name.isEmpty()) {
        separator->setObjectName(name);
        m_actions.insert(name, separator);
    }
    return separator;
}

bool TFrameGridBase::HasHandler(const QString &actionName) const
{
    return bool(m_handlers.value(actionName));
}

void TFrameGridBase::SetHandler(const QString &actionName, std::function<void()> handler)
{
    if (handler)
        m_handlers.insert(actionName, std::move(handler));
    else
        m_handlers.remove(actionName);
}

bool TFrameGridBase::RunHandler(const QString &actionName)
{
    // The handler is called directly, without the triggered signal and without the Guarded
    // wrapper, so an exception from it reaches the caller.
    QAction *action = m_actions.value(actionName);
    const auto handler = m_handlers.value(actionName);
    if (!action || !action->isEnabled() || !handler)
        return false;
    handler();
    return true;
}

QAction *TFrameGridBase::MenuItemOf(const QString &actionName) const
{
    const QString item = m_menuLinks.value(actionName);
    if (!item.isEmpty())
        return m_actions.value(item);
    QAction *action = m_actions.value(actionName);
    return action && m_popup->actions().contains(action) ? action : nullptr;
}

void TFrameGridBase::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_controller->SetReadOnly(readOnly);
    for (const char *name : {"aInsert", "aEdit", "aDelete"}) {
        const QString actionName = QString::fromLatin1(name);
        const bool enabled = !readOnly && HasHandler(actionName);
        // The keys and shortcuts reach the action itself, the menu its item.
        if (QAction *action = m_actions.value(actionName))
            action->setEnabled(enabled);
        // The item is set after its action because the action's change signal also writes the
        // item's state. Row state is not considered here; UpdateMenuItems does that.
        if (QAction *item = MenuItemOf(actionName))
            item->setEnabled(enabled);
    }
    ApplyGridReadOnly(readOnly);
}

void TFrameGridBase::ApplyGridReadOnly(bool readOnly)
{
    if (m_grid)
        m_grid->SetReadOnly(readOnly);
}

void TFrameGridBase::UpdateMenuItems()
{
    auto update = [this](const char *name, bool rowsNeeded) {
        const QString actionName = QString::fromLatin1(name);
        QAction *item = MenuItemOf(actionName);
        if (!item)
            return;
        // For example, with an open but empty dataset, insert skips the row test while edit and
        // delete get noRows = true and go off. Where the menu holds a linked item, only that item
        // changes and the action keeps its own state.
        const bool noRows = rowsNeeded && (!Dataset()->Active() || Dataset()->IsEmpty());
        item->setEnabled(!noRows && !m_readOnly && HasHandler(actionName));
    };
    update("aInsert", false);
    update("aEdit", true);
    update("aDelete", true);
}

TPDObject *TFrameGridBase::CurrentObject() const
{
    TPDListDataset *data = Dataset();
    return data->Active() && data->PDList() ? data->GetCurrentObject() : nullptr;
}

TObjectID TFrameGridBase::CurrentID() const
{
    TPDObject *current = CurrentObject();
    return current ? current->GetID() : TObjectID();
}

bool TFrameGridBase::LocateID(TObjectID id)
{
    TPDListDataset *data = Dataset();
    if (!data->Active() || !data->PDList() || id.isNull())
        return false;
    return data->Locate(QStringLiteral("ID"), QVariant::fromValue(id));
}

bool TFrameGridBase::ConfirmRowDelete() const
{
    return !ConfirmDelete() || m_controller->ConfirmRowsDelete();
}

void TFrameGridBase::ReopenAtCurrent()
{
    TPDListDataset *data = Dataset();
    if (!data->PDList())
        return;
    // The identifier must be read before Close, since CurrentObject answers null on a closed
    // dataset. If nothing was current, the null identifier makes LocateID return without
    // searching.
    const TObjectID id = CurrentID();
    data->Close();
    data->Open();
    LocateID(id);
}

TDMSession *TFrameGridBase::FrameSession() const
{
    return FormSessionOf(this);
}

void TFrameGridBase::ShowStoredData(const QVariant &filterValue)
{
    if (!ListServices().IsAdministrator())
        throw Exception(AdminOnlyText());
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.ReadOnly = true;
    params.ListNumber = 1;
    params.FilterValue = filterValue;
    params.Session = RequireSession(FrameSession());
    // The scope object lives until the end of the method, so it covers the whole selection call
    // below.
    TDescribedGridScope described(Grid());
    SelectFromReferenceBook(6113, params);
}

void TFrameGridBase::HookDatasetEvents()
{
    // Call this once, after InstallGrid: a second call would wrap the wrapped events again and run
    // each frame step twice.
    m_controller->SetSelection(m_selection.get());
    // The controller's handlers run first: the row transaction is begun
    // before the frame's look changes and ended before its menu is updated.
    const auto follow = [this](TDataSet::TDataSetNotify &event, void (TFrameGridBase::*step)()) {
        // The previous handler is moved into the new one and runs first. The step is a pointer to
        // a virtual method, so a subclass override is the one called.
        event = [this, step, first = std::move(event)](TDataSet *data) {
            if (first)
                first(data);
            (this->*step)();
        };
    };
    TPDListDataset *data = Dataset();
    follow(data->BeforeEdit, &TFrameGridBase::DatasetBeforeEdit);
    follow(data->BeforeInsert, &TFrameGridBase::DatasetBeforeInsert);
    follow(data->AfterPost, &TFrameGridBase::DatasetAfterPost);
    follow(data->AfterCancel, &TFrameGridBase::DatasetAfterCancel);
    follow(data->AfterDelete, &TFrameGridBase::DatasetAfterDelete);
}

void TFrameGridBase::DatasetBeforeEdit()
{
    if (m_grid)
        m_grid->ClearSelection();
    SetEditingOptions(true);
}

void TFrameGridBase::DatasetBeforeInsert()
{
    // Going through the virtual method means an override of DatasetBeforeEdit also serves inserts.
    DatasetBeforeEdit();
}

void TFrameGridBase::DatasetAfterPost()
{
    SetEditingOptions(false);
    UpdateMenuItems();
}

void TFrameGridBase::DatasetAfterCancel()
{
    SetEditingOptions(false);
}

void TFrameGridBase::DatasetAfterDelete()
{
    // Deleting the last row leaves the dataset empty, and this update then turns the edit and
    // delete items off.
    UpdateMenuItems();
}
