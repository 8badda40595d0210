#include "frame_grid_base.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "reference_pickers.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

TFrameGridBase::TFrameGridBase(QWidget *parent) : QFrame(parent), m_dataset(new TPDListDataset)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmMainMenu"));
    connect(m_popup, &QMenu::aboutToShow, this, [this] { Guarded([this] { MenuAboutToShow(); }); });
}

TFrameGridBase::~TFrameGridBase()
{
    m_dataset->BeforeEdit = nullptr;
    m_dataset->BeforeInsert = nullptr;
    m_dataset->AfterPost = nullptr;
    m_dataset->AfterCancel = nullptr;
    m_dataset->AfterDelete = nullptr;
    if (m_grid)
        m_grid->SetDataSet(nullptr);
    m_detailDataSet.reset();
    delete m_dataset;
}

void TFrameGridBase::SetList(TPDList *list)
{
    m_dataset->Close();
    m_dataset->SetPDList(list);
    if (m_grid && m_grid->DataSet() != m_dataset)
        m_grid->SetDataSet(m_dataset);
    m_detailDataSet.reset();
    if (list)
        m_dataset->Open();
    UpdateMenuItems();
}

void TFrameGridBase::SetDetailDataSet(TDataSet *dataSet)
{
    TDataSet *shown = dataSet ? dataSet : m_dataset;
    if (m_grid && m_grid->DataSet() != shown)
        m_grid->SetDataSet(shown);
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
    grid->SetDataSet(m_dataset);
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
    if (!shortcut.isEmpty())
        addAction(item);
    m_popup->addAction(item);
    m_actions.insert(name, item);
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
    for (const char *name : {"aInsert", "aEdit", "aDelete"}) {
        const QString actionName = QString::fromLatin1(name);
        const bool enabled = !readOnly && HasHandler(actionName);
        // The keys and shortcuts reach the action itself, the menu its item.
        if (QAction *action = m_actions.value(actionName))
            action->setEnabled(enabled);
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
        const bool noRows = rowsNeeded && (!m_dataset->Active() || m_dataset->IsEmpty());
        item->setEnabled(!noRows && !m_readOnly && HasHandler(actionName));
    };
    update("aInsert", false);
    update("aEdit", true);
    update("aDelete", true);
}

TPDObject *TFrameGridBase::CurrentObject() const
{
    return m_dataset->Active() && m_dataset->PDList() ? m_dataset->GetCurrentObject() : nullptr;
}

TObjectID TFrameGridBase::CurrentID() const
{
    TPDObject *current = CurrentObject();
    return current ? current->GetID() : TObjectID();
}

bool TFrameGridBase::LocateID(TObjectID id)
{
    if (!m_dataset->Active() || !m_dataset->PDList() || id.isNull())
        return false;
    return m_dataset->Locate(QStringLiteral("ID"), QVariant::fromValue(id));
}

bool TFrameGridBase::ConfirmRowDelete() const
{
    return !m_confirmDelete || FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить строку?"),
                                       TMsgKind::Confirmation, mbYes | mbNo) == mrYes;
}

void TFrameGridBase::ReopenAtCurrent()
{
    if (!m_dataset->PDList())
        return;
    const TObjectID id = CurrentID();
    m_dataset->Close();
    m_dataset->Open();
    LocateID(id);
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
    TDescribedGridScope described(Grid());
    SelectFromReferenceBook(6113, params);
}

void TFrameGridBase::HookDatasetEvents()
{
    m_dataset->BeforeEdit = [this](TDataSet *) { DatasetBeforeEdit(); };
    m_dataset->BeforeInsert = [this](TDataSet *) { DatasetBeforeInsert(); };
    m_dataset->AfterPost = [this](TDataSet *) { DatasetAfterPost(); };
    m_dataset->AfterCancel = [this](TDataSet *) { DatasetAfterCancel(); };
    m_dataset->AfterDelete = [this](TDataSet *) { DatasetAfterDelete(); };
}

void TFrameGridBase::DatasetBeforeEdit()
{
    if (m_grid)
        m_grid->ClearSelection();
    SetEditingOptions(true);
}

void TFrameGridBase::DatasetBeforeInsert()
{
    DatasetBeforeEdit();
}

void TFrameGridBase::DatasetAfterPost()
{
    SetEditingOptions(false);
    UpdateMenuItems();
    if (!m_autoCommit)
        return;
    if (TPDObject *current = CurrentObject(); current && current->GetSession())
        current->GetSession()->Commit();
}

void TFrameGridBase::DatasetAfterCancel()
{
    SetEditingOptions(false);
    if (!m_autoCommit)
        return;
    if (TPDObject *current = CurrentObject(); current && current->GetSession())
        current->GetSession()->Rollback();
}

void TFrameGridBase::DatasetAfterDelete()
{
    UpdateMenuItems();
    if (m_autoCommit && MainSession)
        MainSession->Commit();
}
