// The user's actions on a grid list form: the action table and its English
// texts, the enabling rules, editing, inserting, copying and deleting rows
// with their rights and lock checks, the walk over the selected rows, the
// change of owner, the administrator entries and the exchange export and import.
#include "form_base_cx_grid.h"

#include "grid/db_grid.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "form_small_dialogs.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_exchange_db.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_services.h"
#include "grid/db_grid.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list_dialogs.h"
#include "list_export.h"
#include "list_services.h"
#include "proc_operations_params.h"
#include "reference_pickers.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_object.h"
#include "txt/fw_list_exchange.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QApplication>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <optional>
#include <QToolBar>

namespace {

// A row of the action table. The texts are UTF-8 literals, and the QAction takes its own QString
// copies, so the table need not outlive CreateActionTable.
struct TActionDef
{
    const char *Name;
    const char *Caption;
    const char *Hint;
    const char *Category;
    QKeySequence Shortcut;
    QKeySequence Second; // the menu item's own shortcut
};

const QString kDatabase = QStringLiteral("База данных");
const QString kTable = QStringLiteral("Таблица");

// English caption and hint of an action or menu item when the interface is localised.
struct TEnglishText
{
    // The object name of the action, which is also the middle part of its resource key.
    const char *Name;
    const char *Caption;
    // Empty means that no hint is registered and the tool tip stays as it was.
    const char *Hint;
};

// Both RegisterEnglishTexts and Localize walk this table, so a new entry is registered and applied
// without further code. "aEdit", for example, gives the keys sCxGrid_aEdit_Caption and
// sCxGrid_aEdit_Hint. A name must equal the object name of an action, or Localize passes over it.
const TEnglishText kEnglish[] = {
    {"aRefresh", "Refresh", "Load data from database"},
    {"aEdit", "Edit", "Edit current record"},
    {"aInsert", "Insert", "Insert new record"},
    {"aDelete", "Delete", "Delete current record"},
    {"aCopy", "Copy", "Copy current record to new"},
    {"aForm", "View", "View current record"},
    {"aSearch", "Search", "Search by template"},
    {"aSort", "Sort", "Sort by current column asc/dec"},
    {"aFilter", "Filter", "Edit filter"},
    {"aPrint", "Print", "Print grid"},
    {"aExport", "Export...", "Export grid to file"},
    {"aListNext", "Next", "Next bookmark"},
    {"aListPrev", "Previous", "Previous  bookmark"},
    {"aProperties", "Customize", "Customize"},
    {"aSelectAll", "Select all", "Select all records"},
    {"aLikeFind", "Find", "Find"},
    {"Like1", "Find", ""},
    {"btCancelSel", "Cancel selection", ""},
    {"pmSelectAll", "Select all", ""},
    {"pmGridList", "List", ""},
    {"pmFilter", "Filter", ""},
    {"pmSearch", "Search", ""},
    {"pmSort", "Sort", ""},
    {"pmExport", "Export...", ""},
    {"pmSettings", "Customize", ""},
    {"pmProperties", "Properties", ""},
    {"pmPrint", "Print", ""},
    {"btAdmin", "Administrator", ""},
    {"btShowPD", "Show PD", ""},
    {"btChangeOwner", "Change owner", ""},
    {"btColumnSet", "Culumns customization", ""},
    {"btFilterSettings", "Filter settings", ""},
    {"btVColumnSet", "Culumns customization vert. grid", ""},
    {"btTreeAdmin", "Other", ""},
};

const QString kResourceProduct = QStringLiteral("TFormBaseCxGrid");

void RegisterEnglishTexts()
{
    // The texts are shared by all forms of the process, so the first form registers them and later
    // ones return at once. The flag is set after the registration, so an exception on the way
    // leaves it to the next form.
    static bool done = false;
    if (done)
        return;
    TResourceStrings strings;
    for (const TEnglishText &t : kEnglish) {
        strings.append({QStringLiteral("sCxGrid_%1_Caption").arg(QLatin1String(t.Name)), QString::fromLatin1(t.Caption)});
        if (*t.Hint)
            strings.append({QStringLiteral("sCxGrid_%1_Hint").arg(QLatin1String(t.Name)), QString::fromLatin1(t.Hint)});
    }
    // The short toolbar caption of the edit action has its own key, because it differs from the
    // menu caption and belongs to no entry of the table.
    strings.append({QStringLiteral("sCxGrid_qrbEdit_Caption"), QStringLiteral("Edit")});
    strings.append({QStringLiteral("sCxGrid_qrbEdit_Hint"), QStringLiteral("Edit current record")});
    RegisterResourceStrings(kResourceProduct, strings);
    done = true;
}

} // namespace

// --- the action table ------------------------------------------------------------------------

void TFormBaseCxGrid::CreateActions()
{
    // The action table has to come before the handlers, the menu and the toolbar, since those look
    // actions up by name. The English texts are registered first so that Localize finds them
    // whenever it runs.
    RegisterEnglishTexts();
    CreateActionTable();
    BindActionHandlers();
    BuildMainMenu();
    ConnectGridEvents();
    BuildToolbar();
}

void TFormBaseCxGrid::CreateActionTable()
{
    const TActionDef defs[] = {
        {"aRefresh", "Обновить", "Зачитать данные из базы", "База данных", QKeySequence(Qt::CTRL | Qt::Key_R), {}},
        {"aEdit", "Редактировать", "Редактировать текущую запись", "База данных", QKeySequence(Qt::Key_F4), {}},
        {"aInsert", "Добавить", "", "База данных", QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F2)},
        {"aCopy", "Копировать", "Копировать текущую строку в новую", "База данных", QKeySequence(Qt::Key_F5), {}},
        {"aDelete", "Удалить", "Удалить текущую запись", "База данных", QKeySequence(Qt::Key_Delete),
         QKeySequence(Qt::Key_F8)},
        {"aForm", "Просмотр", "", "База данных", QKeySequence(Qt::Key_F3), {}},
        {"aSearch", "Поиск", "Поиск по шаблону", "Таблица", QKeySequence(Qt::Key_F7), {}},
        {"aSort", "Сортировка", "Сортировка по текущей колонке по возрастанию или убыванию", "Таблица",
         QKeySequence(Qt::Key_F6), {}},
        {"aFilter", "Фильтр", "Редактор фильтров", "Таблица", QKeySequence(Qt::Key_F11), {}},
        {"aPrint", "Печать", "Печать таблицы", "Таблица", QKeySequence(Qt::Key_F9), {}},
        {"aExport", "Экспорт...", "Экспортировать таблицу в файлы других форматов", "Таблица", {}, {}},
        {"aExportPdf", "Экспортировать в PDF", "", "Таблица", {}, {}},
        {"aProperties", "Настройка", "", "", {}, {}},
        {"aSelectAll", "Выделить все", "", "", QKeySequence(Qt::CTRL | Qt::Key_A), {}},
        {"aLikeFind", "Поиск", "", "", QKeySequence(Qt::CTRL | Qt::Key_F), {}},
        {"aListNext", "Следующий", "", "", QKeySequence(Qt::CTRL | Qt::Key_Right), {}},
        {"aListPrev", "Предыдущий", "", "", QKeySequence(Qt::CTRL | Qt::Key_Left), {}},
        {"aShowPD", "aShowPD", "", "", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1), {}},
    };
    for (const TActionDef &def : defs) {
        auto *action = new QAction(QString::fromUtf8(def.Caption), this);
        action->setObjectName(QString::fromLatin1(def.Name));
        action->setToolTip(QString::fromUtf8(def.Hint));
        action->setProperty("category", QString::fromUtf8(def.Category));
        // The first key in the list is the primary one, which menus show; the second works as an
        // alternative. An action with neither gets an empty list.
        QList<QKeySequence> keys;
        if (!def.Shortcut.isEmpty())
            keys << def.Shortcut;
        if (!def.Second.isEmpty())
            keys << def.Second;
        action->setShortcuts(keys);
        // Together with addAction on the form, this limits the keys to the time when the focus is
        // in this form or its children. Several open lists can then use the same keys without
        // clashing.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        m_actions.insert(action->objectName(), action);
    }
}

void TFormBaseCxGrid::BindActionHandlers()
{
    auto bind = [this](const char *name, std::function<void()> handler) {
        // The name must be in the action table: an unknown one gives a null action, and the
        // handler would never be connected.
        QAction *action = m_actions.value(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
    };
    // The record actions run their replaceable handlers.
    m_actionHandlers.insert(int(TListAction::Refresh), [this](QObject *) {
        RefreshExecute(true);
        m_kind->Reloaded();
    });
    m_actionHandlers.insert(int(TListAction::Edit), [this](QObject *) { EditExecute(); });
    m_actionHandlers.insert(int(TListAction::Insert), [this](QObject *) { InsertExecute(false); });
    m_actionHandlers.insert(int(TListAction::Copy), [this](QObject *) { CopyExecute(); });
    m_actionHandlers.insert(int(TListAction::Delete), [this](QObject *) { DeleteExecute(); });
    // OnViewRecord is read when the action runs, not now, so it can be assigned after the actions
    // are created.
    m_actionHandlers.insert(int(TListAction::Form), [this](QObject *) {
        if (OnViewRecord)
            OnViewRecord();
    });
    for (TListAction kind : {TListAction::Refresh, TListAction::Edit, TListAction::Insert, TListAction::Copy,
                             TListAction::Delete, TListAction::Form}) {
        QAction *action = ListAction(kind);
        // The signal leads to RunAction, which looks the handler up at that moment; a replacement
        // therefore takes effect on the next click or key.
        connect(action, &QAction::triggered, this, [this, kind, action] { Guarded([&] { RunAction(kind, action); }); });
    }
    bind("aSearch", [this] { SearchExecute(); });
    bind("aFilter", [this] { FilterExecute(); });
    bind("aExport", [this] { ExportExecute(); });
    bind("aPrint", [this] { PrintExecute(); });
    bind("aSelectAll", [this] { m_grid->SelectAll(); });
    bind("aLikeFind", [this] { LikeFindExecute(); });
    bind("aListNext", [this] { StepSheet(1); });
    bind("aListPrev", [this] { StepSheet(-1); });
    bind("aShowPD", [this] { ShowPDExecute(); });
    // Sorting and the PDF export have no work of their own in the base form.
    m_actions.value(QStringLiteral("aSort"))->setEnabled(false);
    m_actions.value(QStringLiteral("aExportPdf"))->setVisible(false);
    m_actions.value(QStringLiteral("aShowPD"))->setEnabled(false);
    // FilterExecute reads the checked state to tell opening from closing.
    m_actions.value(QStringLiteral("aFilter"))->setCheckable(true);
    // The view action is the descendants' own; without a handler F3 means nothing.
    m_actions.value(QStringLiteral("aForm"))->setEnabled(false);
    m_actions.value(QStringLiteral("aProperties"))->setEnabled(false);

}

QAction *TFormBaseCxGrid::ListAction(TListAction action) const
{
    // Indexed by the number of the enum value, so the order must follow TListAction and not the
    // action table. A change to the enum needs the same change here, or actions run under the
    // wrong name.
    static const char *const names[] = {"aRefresh", "aDelete", "aInsert", "aEdit", "aForm", "aCopy"};
    return Action(QString::fromLatin1(names[int(action)]));
}

TFormBaseCxGrid::TListActionHandler TFormBaseCxGrid::SetActionHandler(TListAction action, TListActionHandler handler)
{
    // The old handler is handed back so that a caller can keep it and call it from its own, or
    // restore it. Setting an empty handler turns the action into one that does nothing.
    TListActionHandler previous = std::move(m_actionHandlers[int(action)]);
    m_actionHandlers[int(action)] = std::move(handler);
    return previous;
}

TFormBaseCxGrid::TListActionHandler TFormBaseCxGrid::ActionHandler(TListAction action) const
{
    // Returns a copy, which is empty when no handler is set.
    return m_actionHandlers.value(int(action));
}

void TFormBaseCxGrid::RunAction(TListAction action, QObject *sender)
{
    // A copy: the handler may replace itself while it runs.
    const TListActionHandler handler = m_actionHandlers.value(int(action));
    if (handler)
        handler(sender);
}

QAction *TFormBaseCxGrid::AddMenuItem(QMenu *menu, const char *name, const QString &caption,
                                      std::function<void()> handler, const QKeySequence &shortcut)
{
    // The menu creates and owns the action, but it is also entered in m_actions, so Action() finds
    // it by name like those of the table. A null handler leaves it unconnected.
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (handler)
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
    m_actions.insert(action->objectName(), action);
    return action;
}

void TFormBaseCxGrid::BuildMainMenu()
{
    auto item = [this](QMenu *menu, const char *name, const QString &caption, std::function<void()> handler,
                       const QKeySequence &shortcut = {}) {
        return AddMenuItem(menu, name, caption, std::move(handler), shortcut);
    };
    // The menu and its menuAction get the same name, and the menuAction is what goes into
    // m_actions. That is how ApplyAdminMenus can show or hide a whole submenu and Localize can
    // translate its title.
    auto menuOf = [this](QMenu *parent, const char *name, const QString &caption) {
        QMenu *menu = parent->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        m_actions.insert(menu->menuAction()->objectName(), menu->menuAction());
        return menu;
    };
    QMenu *menu = m_mainMenu;
    for (const char *name : {"aForm", "aEdit", "aInsert", "aCopy"})
        menu->addAction(Action(QString::fromLatin1(name)));
    menu->addSeparator();
    menu->addAction(Action(QStringLiteral("aDelete")));
    menu->addSeparator();
    menu->addAction(Action(QStringLiteral("aRefresh")));
    menu->addSeparator();
    QAction *like = item(menu, "Like1", QStringLiteral("Поиск по шаблону"), [this] { LikeFindExecute(); });
    like->setVisible(m_likeEnabled);
    menu->addSeparator();
    menu->addAction(Action(QStringLiteral("aSelectAll")));
    item(menu, "btCancelSel", QStringLiteral("Отменить выделение"), [this] { m_grid->ClearSelection(); },
         QKeySequence(Qt::SHIFT | Qt::Key_Escape));
    menu->addSeparator();
    QMenu *list = menuOf(menu, "pmGridList", QStringLiteral("Список"));
    for (const char *name : {"aFilter", "aSearch", "aSort", "aExport", "aProperties", "aPrint"})
        list->addAction(Action(QString::fromLatin1(name)));
    // Has no handler here and starts hidden and disabled, so F12 does nothing until a form wires
    // it up and turns it on.
    QAction *sum = item(list, "pmSum", QStringLiteral("Итоги"), nullptr, QKeySequence(Qt::Key_F12));
    sum->setVisible(false);
    sum->setEnabled(false);
    menu->addSeparator();
    QMenu *admin = menuOf(menu, "btAdmin", QStringLiteral("Администратор"));
    admin->addAction(Action(QStringLiteral("aShowPD")));
    item(admin, "btChangeOwner", QStringLiteral("Изменить владельца"), [this] { ChangeOwnerExecute(); });
    // The full export copies objects with CopyFrom, the one under "Прочее" with Assign;
    // SelectedObjectsCopy makes the choice from this flag.
    item(admin, "btExportFull", QStringLiteral("Выгрузить"), [this] { ExchangeExport(true); });
    QMenu *settings = menuOf(admin, "pmSettings", QStringLiteral("Настройка"));
    item(settings, "btColumnSet", QStringLiteral("Внешних колонок"), [this] { OpenSettingsBook(6115); });
    item(settings, "btVColumnSet", QStringLiteral("Вертикального грида"), [this] { OpenSettingsBook(6123); });
    item(settings, "btFilterSettings", QStringLiteral("Фильтра"), [this] { FilterSettingsExecute(); });
    item(settings, "pmSettingsInspector", QStringLiteral("Грида"), [this] { ShowSettingsPanel(); });
    QMenu *other = menuOf(menu, "btTreeAdmin", QStringLiteral("Прочее"));
    item(other, "pmProcessExport", QStringLiteral("Экспортировать"), [this] { ExchangeExport(false); });
    item(other, "pdProcessImport", QStringLiteral("Импортировать"), [this] { ExchangeImport(); });
    // The rules are worked out again whenever the menu is about to open, so they fit the row that
    // is current then.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        try {
            UpdateListActions();
        } catch (const Exception &) {
            // The menu opens whatever the rules could not tell.
        }
    });
}

void TFormBaseCxGrid::ConnectGridEvents()
{
    connect(m_grid, &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { CellDblClick(); }); });
    // This signal covers focus moves in the whole application; GridFocusChanged picks out those
    // that cross the border of the grid.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { Guarded([&] { GridFocusChanged(old, now); }); });
    // The position reported by a scroll area is in viewport coordinates, so it is the viewport
    // that maps it to the screen.
    m_grid->Table()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->Table(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_mainMenu->popup(m_grid->Table()->viewport()->mapToGlobal(pos)); });

}

void TFormBaseCxGrid::BuildToolbar()
{
    for (const char *name : {"aInsert", "aEdit", "aCopy", "aDelete", "aRefresh", "aFilter", "aPrint", "aExport"})
        m_toolbar->addAction(Action(QString::fromLatin1(name)));
    // The toolbar has room for a short caption only; the menu keeps the full one.
    Action(QStringLiteral("aEdit"))->setIconText(QStringLiteral("Редактир."));
    // AddMenuItem is used for its wiring and registration; the entry is then taken out of the menu
    // again. removeAction does not delete the action: the menu still owns it, and the toolbar
    // merely shows it.
    QAction *save = AddMenuItem(m_mainMenu, "qrbSave", QStringLiteral("Сохранить"), [this] { SaveExecute(); });
    m_mainMenu->removeAction(save);
    save->setToolTip(QStringLiteral("Сохранить текущую запись"));
    m_toolbar->addAction(save);
    QAction *search = AddMenuItem(m_mainMenu, "qrbSearch", QStringLiteral("Настройка"), [this] { LikeFindExecute(); });
    m_mainMenu->removeAction(search);
    search->setToolTip(QStringLiteral("Скрыть/показать панель настройки фильтров"));
    // Follows the same switch as the menu item Like1, since both run LikeFindExecute.
    search->setVisible(m_likeEnabled);
    m_toolbar->addAction(search);
}

void TFormBaseCxGrid::CellDblClick()
{
    // Three outcomes: in a picker the row is chosen unless it is being edited; otherwise the view
    // handler runs if there is one; without it, a double click during editing opens the editor of
    // the cell.
    const bool editing = m_list->GridDataSet()->IsEditing();
    if (!IsMdiChild() && !editing) {
        // A picker: the double click chooses the row.
        OkButton()->click();
        return;
    }
    if (OnViewRecord)
        OnViewRecord();
    else if (editing)
        m_grid->Table()->edit(m_grid->Table()->currentIndex());
}

void TFormBaseCxGrid::ShowSettingsPanel()
{
    // The panel is built on first use and then kept. The click handler may hold the combo box
    // pointer because the box and the button are children of the same panel and go together.
    if (!m_settingsPanel) {
        m_settingsPanel = new QGroupBox(QStringLiteral("Настройка"), ClientArea());
        m_settingsPanel->setObjectName(QStringLiteral("dxDockPanelSettings"));
        auto *layout = new QHBoxLayout(m_settingsPanel);
        auto *objects = new QComboBox(m_settingsPanel);
        objects->setObjectName(QStringLiteral("cbFormObjects"));
        auto *save = new QPushButton(QStringLiteral("Сохранить"), m_settingsPanel);
        save->setObjectName(QStringLiteral("bSaveSettings"));
        layout->addWidget(objects, 1);
        layout->addWidget(save);
        ClientArea()->layout()->addWidget(m_settingsPanel);
        connect(save, &QPushButton::clicked, this,
                [this, objects] { Guarded([&] { SaveObjectSettings(objects->currentText()); }); });
    }
    auto *objects = m_settingsPanel->findChild<QComboBox *>(QStringLiteral("cbFormObjects"));
    // Filled again each time the panel is shown, so the names are current; without clear() they
    // would pile up.
    objects->clear();
    objects->addItems(SettingsObjectNames());
    m_settingsPanel->show();
}

bool TFormBaseCxGrid::KeepsEnterKey() const
{
    // True while a cell or its editor has the focus and the row is being edited. With no focused
    // widget, or with the focus on the grid widget itself, the answer is false.
    QWidget *focus = QApplication::focusWidget();
    return focus && m_grid->isAncestorOf(focus) && m_list->GridDataSet()->IsEditing();
}

void TFormBaseCxGrid::FocusNextColumn(bool includeCurrent)
{
    TGridTable *table = m_grid->Table();
    // Column numbers in the order the user sees them, so the walk follows moved columns and not
    // the order in which they were created.
    const QList<int> order = m_grid->VisualColumns();
    const int current = table->currentIndex().isValid() ? table->currentIndex().column() : -1;
    int start = order.indexOf(current);
    // With the order 0, 3, 1, 2 and column 3 current, the search starts at position 1 when the
    // current column counts and at 2 when it does not. A current column that is not in the list,
    // or no current cell, starts it at 0.
    start = start < 0 ? 0 : (includeCurrent ? start : start + 1);
    for (int i = start; i < order.size(); ++i) {
        const int column = order.at(i);
        const TGridColumn &c = m_grid->Column(column);
        const int band = m_grid->BandOfColumn(column);
        // A column whose band number is out of range counts as shown, so a grid without bands can
        // still be walked.
        const bool bandShown = band < 0 || band >= m_grid->BandCount() || m_grid->Band(band).Visible;
        // Column 0 is never a stop, nor is a column that cannot take the focus, is hidden, or lies
        // in a hidden band.
        if (column == 0 || !c.Focusable || !m_grid->IsColumnShown(column) || !bandShown)
            continue;
        const QModelIndex index = table->currentIndex().siblingAtColumn(column);
        // The current cell keeps the editor it may have open.
        const bool moved = index != table->currentIndex();
        table->setCurrentIndex(index);
        // An editor is opened just when the grid is in editing mode, the cell really changed and
        // the model allows editing it.
        if (m_gridEditing && moved && (index.flags() & Qt::ItemIsEditable))
            table->edit(index);
        return;
    }
    // After the last column: the row is stored and the next one taken up.
    // Moving the cell first hands an open cell editor's value to its own row.
    if (table->currentIndex().isValid())
        table->setCurrentIndex(table->currentIndex().siblingAtColumn(0));
    TDataSet *data = m_list->GridDataSet();
    // The row has to be posted before the record changes, while the dataset still stands on it.
    if (data->IsEditing())
        data->Post();
    // On the last row nothing moves: with 5 records and RecNo 5 the same row is taken up again.
    if (data->RecNo() < data->RecordCount())
        data->SetRecNo(data->RecNo() + 1);
    // Lists in automatic editing are left alone here; for the others the next row is put into
    // editing explicitly.
    if (!m_list->IsAutoEdit())
        EditExecute();
}

void TFormBaseCxGrid::GridFocusChanged(QWidget *old, QWidget *now)
{
    // Focus moves before the form was first shown are ignored, so opening the form neither starts
    // nor posts an edit.
    if (!m_grid || !FirstShowDone)
        return;
    // Cell editors are descendants of the grid, so going from the table to an editor is no
    // crossing and does nothing. A null widget, as when the application loses the focus, counts as
    // outside and therefore leads to GridExit.
    const bool wasIn = old && (old == m_grid || m_grid->isAncestorOf(old));
    const bool isIn = now && (now == m_grid || m_grid->isAncestorOf(now));
    if (wasIn == isIn)
        return;
    if (wasIn)
        GridExit();
    else
        GridEnter();
}

void TFormBaseCxGrid::GridEnter()
{
    // Editing starts by itself only if the grid shows the list's own dataset and that dataset is
    // open and has rows. The kind object is told of the entry in either case.
    if (m_list->IsAutoEdit() && m_list->GridDataSet() == m_list->Dataset() && m_list->Dataset()->Active() &&
        !m_list->Dataset()->IsEmpty())
        EditExecute();
    m_kind->Entered();
}

void TFormBaseCxGrid::GridExit()
{
    // Leaving the grid stores the row being edited.
    if (m_list->GridDataSet()->IsEditing())
        m_list->GridDataSet()->Post();
    // Comes after the post, so the row is stored by the time the kind object hears of it; if Post
    // throws, this call is not reached.
    m_kind->Left();
}

void TFormBaseCxGrid::ApplyAdminMenus()
{
    IListServices &services = ListServices();
    const bool admin = services.IsAdministrator();
    // Administrators see both submenus. Developer mode adds only the administrator one, and rights
    // on the node of this list add only "Прочее".
    Action(QStringLiteral("btAdmin"))->setVisible(admin || services.DeveloperMode());
    Action(QStringLiteral("btTreeAdmin"))->setVisible(admin || services.IsTreeNodeAdmin(ListNode()));
    // BindActionHandlers left this disabled; the action also has a shortcut, so hiding the submenu
    // would not be enough to block it.
    Action(QStringLiteral("aShowPD"))->setEnabled(admin || services.DeveloperMode());
}

void TFormBaseCxGrid::Localize()
{
    TFormBaseDB::Localize();
    for (const TEnglishText &t : kEnglish) {
        QAction *action = Action(QString::fromLatin1(t.Name));
        // The table may name actions this form does not have; they are passed over.
        if (!action)
            continue;
        action->setText(GetResString(QStringLiteral("sCxGrid_%1_Caption").arg(QLatin1String(t.Name))));
        if (*t.Hint)
            action->setToolTip(GetResString(QStringLiteral("sCxGrid_%1_Hint").arg(QLatin1String(t.Name))));
    }
    // An icon text that was set explicitly does not follow setText, so the short toolbar caption
    // has to be translated separately.
    Action(QStringLiteral("aEdit"))->setIconText(GetResString(QStringLiteral("sCxGrid_qrbEdit_Caption")));
    m_kind->Localized();
}

// --- enabling ---------------------------------------------------------------------------------

void TFormBaseCxGrid::UpdateListActions()
{
    // In SQL mode the states are left as they are, since the rules below ask the current object.
    if (m_list->SQLMode)
        return;
    const bool inserting = m_list->Dataset()->State() == TDataSetState::Insert;
    TPDObject *object = m_list->CurrentObject();
    const bool readOnly = IsReadOnly() || m_list->ViewOnly;
    auto set = [this](const char *name, bool enabled) {
        QAction *action = Action(QString::fromLatin1(name));
        // A non-zero tag takes an action out of these rules, so a form can fix its state without
        // having it overwritten at the next update.
        if (action && action->property("tag").toInt() == 0)
            action->setEnabled(enabled);
    };
    // A read-only list may still permit editing. This exception holds for the edit action alone:
    // inserting, deleting and copying stay off.
    const bool editable = !readOnly || m_list->EditAllowedReadOnly();
    set("aEdit", object && editable && !inserting && object->CanEdit());
    set("aInsert", !readOnly && !inserting);
    set("aDelete", object && !readOnly && !inserting && object->CanDelete());
    set("aCopy", !readOnly && object);
    QAction *form = Action(QStringLiteral("aForm"));
    // Needs both a current object and a view handler, so forms that never assign OnViewRecord keep
    // the action disabled.
    const bool formEnabled = object && bool(OnViewRecord);
    if (form->property("tag").toInt() == 0) {
        form->setEnabled(formEnabled);
        // The shortcut goes together with the enabled state, so F3 is not bound while there is
        // nothing to view.
        form->setShortcut(formEnabled ? QKeySequence(Qt::Key_F3) : QKeySequence());
    }
    m_kind->ActionsUpdated();
}

// --- rights and locks ---------------------------------------------------------------------------

// --- editing ---------------------------------------------------------------------------------

void TFormBaseCxGrid::SetGridEditing(bool editing)
{
    // FocusNextColumn reads this flag to decide whether to open the editor of the cell it moves
    // to.
    m_gridEditing = editing;
    m_kind->SetEditing(editing);
}

void TFormBaseCxGrid::EditExecute()
{
    // The work is left to the behaviour object of the list, so the action, entering the grid and
    // stepping to the next row all start an edit in the same way.
    m_list->Behaviour().EditRecord();
}

void TFormBaseCxGrid::EditSingleObject(TPDObject *object)
{
    // The object is made the list's content first, because EditExecute takes no object and works
    // on what the list holds.
    m_list->ShowSingleObject(object);
    EditExecute();
}

void TFormBaseCxGrid::InsertExecute(bool copy)
{
    m_list->Behaviour().InsertRecord(copy);
}

void TFormBaseCxGrid::CopyExecute()
{
    // Copying is an insert with the copy flag set, which means that replacing the Insert handler
    // does not affect it.
    InsertExecute(true);
}

void TFormBaseCxGrid::SaveExecute()
{
    m_list->Post();
}

void TFormBaseCxGrid::SetupDatasetEvents()
{
    // Editing a row gives the grid its editing triggers and takes the delete
    // keys away from the menu; leaving it gives them back.
    m_list->OnEditingChanged = [this](bool editing) {
        // In a cell editor Delete has to remove text, not the record. The keys restored afterwards
        // repeat those of aDelete in CreateActionTable; a change there must be made here too.
        if (QAction *del = Action(QStringLiteral("aDelete")))
            del->setShortcuts(editing ? QList<QKeySequence>{}
                                      : QList<QKeySequence>{QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_F8)});
        SetGridEditing(editing);
        // Recomputed only after editing has ended, once the grid has left its editing mode.
        if (!editing)
            UpdateListActions();
    };
}

// --- deleting --------------------------------------------------------------------------------------

void TFormBaseCxGrid::DeleteExecute()
{
    m_list->Behaviour().DeleteRecords();
}

// --- walking the selection -------------------------------------------------------------------------

// --- owner, administrator entries, exchange ---------------------------------------------------------

void TFormBaseCxGrid::ChangeOwnerExecute()
{
    TSelectParams params;
    params.Session = GetSession();
    // The key value that comes back is the name of the chosen owner, as text.
    params.KeyField = QStringLiteral("Name");
    params.ReadOnly = true;
    params.ListNumber = 1;
    params.AutoCommit = true;
    // Cancelling the choice ends here, before a transaction is opened or an object is touched.
    if (!SelectFromReferenceBook(6060, params))
        return;
    const QString owner = params.KeyValue.toString();
    // The owners change together, or not at all when one save fails.
    std::optional<TTransactionGuard> transaction;
    // Opened only when the list commits by itself; otherwise no transaction is started or
    // committed here, and that stays with whoever runs the list.
    if (m_list->AutoCommit())
        transaction.emplace(GetSession());
    m_list->ForEachSelected(
        owner, false,
        [](TPDObject *object, const QVariant &value) {
            // The order matters: the owner is set before Save, and AfterOwnerChange runs once the
            // save has gone through. An exception in one object leaves the walk before Commit.
            object->SetModified(true);
            object->SetOwner(value.toString());
            object->Save();
            object->AfterOwnerChange();
        },
        false);
    m_grid->ClearSelection();
    if (transaction)
        transaction->Commit();
    // Reloads after the commit, so the grid shows the stored owners.
    RefreshExecute(true);
}

void TFormBaseCxGrid::OpenSettingsBook(int bookNum)
{
    TSelectParams params;
    params.Session = GetSession();
    // Limits the book to the settings of this list. The result of the choice is not used: the book
    // is opened for editing the settings, not for picking one.
    params.FilterValue = GetSettingsName();
    params.ListNumber = 2;
    params.AutoCommit = true;
    SelectFromReferenceBook(bookNum, params);
}

void TFormBaseCxGrid::FilterSettingsExecute()
{
    const QString className = QStringLiteral("TFormBaseReportInfoLine");
    const TFormClass *formClass = FindFormClass(className);
    // The form is found by class name at run time, so it has to be registered; otherwise the
    // message names the missing class.
    if (!formClass)
        throw Exception(QStringLiteral("Класс ") + className + QStringLiteral(" не найден"));
    const TListSettingsFiles files = SettingsFiles();
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.AutoCommit = true;
    params.ListNumber = 2;
    // The settings lines belong to a file name: the filter control file if it exists on disk,
    // otherwise the plain filter file.
    params.FilterValue = DiskFilePresent(files.FilterControlFile()) ? files.FilterControlFile() : files.FilterFile();
    ReferenceFormServices().SelectRecordEx(*formClass, params);
}

void TFormBaseCxGrid::ShowPDExecute()
{
    TSelectParams params;
    params.Session = GetSession();
    params.ReadOnly = true;
    params.ListNumber = 1;
    // Three values in a fixed order: the class of the list's objects, the class of this form and
    // its tree ID.
    params.FilterValue = QVariantList{m_list->ObjectClass()->MetaObject()->className(),
                                      QString::fromLatin1(metaObject()->className()), FormClass().GetTreeID()};
    // Publishes the grid of this form while the book is open; the scope ends with the method, even
    // if the book throws.
    TDescribedGridScope described(Grid());
    SelectFromReferenceBook(6113, params);
}

namespace {
// Not owned. Set and reset by TDescribedGridScope alone, and null while no scope is open.
TGridView *g_describedGrid = nullptr;
} // namespace

TDescribedGridScope::TDescribedGridScope(TGridView *grid) : m_previous(g_describedGrid)
{
    g_describedGrid = grid;
}

TDescribedGridScope::~TDescribedGridScope()
{
    // Puts back the grid of the enclosing scope, not null, so scopes can be nested as long as they
    // end in reverse order.
    g_describedGrid = m_previous;
}

TGridView *TDescribedGridScope::Current()
{
    return g_describedGrid;
}

TPDList *TFormBaseCxGrid::SelectedObjectsCopy(bool withSubObjects)
{
    // The smart pointer holds the list during the walk, so an exception while copying frees what
    // was gathered. release() then passes ownership to the caller, who must delete the list.
    TFWPtr<TPDList> list(m_list->ListClass()->Create(GetSession(), m_list->ObjectClass()));
    m_list->ForEachSelected(
        {}, true,
        [&](TPDObject *object, const QVariant &) {
            // Copies are filled instead of the list's own objects being handed out, so the export
            // works on a separate list.
            TPDObject *copy = list->Append();
            if (withSubObjects)
                copy->CopyFrom(object, false, false);
            else
                copy->Assign(object);
        },
        false);
    return list.release();
}

void TFormBaseCxGrid::ExchangeExport(bool withSubObjects)
{
    TDMSession *target = ExchangeSession();
    // Checked before the selection is copied, so a missing exchange database costs no work.
    if (!target)
        throw Exception(QStringLiteral("База обмена не подключена"));
    // Takes over the list that SelectedObjectsCopy released and deletes it at the end, also when
    // the export throws.
    TFWPtr<TPDList> list(SelectedObjectsCopy(withSubObjects));
    // The exchange routine gets the file work as callbacks, one that restores an empty exchange
    // database and one that backs it up, so it need not know the program folder.
    ExportObjectList(
        list.get(), GetSession(), target, [] { RestoreEmptyExchangeDatabase(); },
        [](const QString &) { BackupExchangeDatabase(ProgramFolder(), true, QString()); }, m_list->ObjectClass(),
        ExchangeDatabaseFile(), false);
}

void TFormBaseCxGrid::ExchangeImport()
{
    TDMSession *fileSession = ExchangeSession();
    // Tested before the file dialog, so the user is not asked for an archive that could not be
    // read in.
    if (!fileSession)
        throw Exception(QStringLiteral("База обмена не подключена"));
    const QString archive = ListFileDialogs().OpenZip(this);
    // An empty name means the dialog was cancelled; nothing is imported and the list is not
    // reloaded.
    if (archive.isEmpty())
        return;
    ImportObjectList(
        GetSession(), fileSession, archive, false, *m_list->ListClass(), m_list->ObjectClass(),
        [](const QString &file) { return RestoreExchangeDatabase(file); }, ListServices().CurrentUserName());
    // The import writes through the session, not through this list, so the new records appear only
    // after a reload.
    RefreshExecute(true);
}

// --- search and view tools -------------------------------------------------------------------------

void TFormBaseCxGrid::SearchExecute()
{
    TDataSet *data = m_list->GridDataSet();
    if (!data->Active())
        return;
    TFormBaseListSearch search(this);
    search.SetDataSet(data);
    for (int c = 1; c < m_grid->ColumnCount(); ++c) {
        // Offers only what the user can see and what has a field to search in; column 0 is left
        // out by the start of the loop.
        if (m_grid->IsColumnShown(c) && !m_grid->Column(c).FieldName.isEmpty())
            search.AddColumn(m_grid->Column(c).Caption, m_grid->Column(c).FieldName);
    }
    search.exec();
}

void TFormBaseCxGrid::FilterExecute()
{
    QAction *filter = Action(QStringLiteral("aFilter"));
    // A checkable action changes its state before it reports the trigger, so this is already the
    // state the user asked for.
    const bool shown = filter->isChecked();
    // A list with a filter definition edits its filter in its frame.
    if (m_filterFrame) {
        ShowFilterFrame(shown);
        return;
    }
    // Without a filter frame, checking the action changes nothing here; unchecking it clears the
    // filters of the grid model.
    if (!shown)
        m_grid->Model()->ClearFilters();
}

void TFormBaseCxGrid::ShowFilterFrame(bool show)
{
    QWidget *frame = m_filterFrame->Widget();
    // Already in the wanted state, so neither Prepare nor a reload runs twice. isHidden() tells
    // whether the frame itself was hidden, and unlike isVisible() it does not depend on the parent
    // being on screen.
    if (show == !frame->isHidden())
        return;
    if (show) {
        // Prepared before it is shown, so the frame does not appear with old content.
        m_filterFrame->Prepare();
        frame->show();
    } else {
        frame->hide();
        if (m_filterFrame->RefreshOnClose) {
            // When the frame asks for it, closing it switches the list on and then reloads; the
            // switch comes first so that the reload finds the list enabled.
            m_list->ListEnabled = true;
            RefreshExecute(true);
        }
    }
}

void TFormBaseCxGrid::LikeFindExecute()
{
    if (!m_filterFrame) {
        ShowFormMessage(QStringLiteral("Поиск не настроен."));
        return;
    }
    // Works as a toggle: a hidden frame is shown and a shown one is hidden, which may reload the
    // list as described by RefreshOnClose.
    ShowFilterFrame(m_filterFrame->Widget()->isHidden());
}

// --- export ------------------------------------------------------------------------------------------

void TFormBaseCxGrid::ExportExecute()
{
    ExportGridToFile(this, m_grid);
}

// --- printing ------------------------------------------------------------------------------------------

void TFormBaseCxGrid::PrintGrid(QPrinter *printer)
{
    // The document is built anew from the grid on each call, so it can serve any printer the
    // preview passes in and holds no state between calls.
    QTextDocument document;
    document.setHtml(QString::fromUtf8(GridRowsHtml(m_grid)));
    document.print(printer);
}

void TFormBaseCxGrid::PrintExecute()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(PrintMargins(), QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for the pages again whenever its settings change, so PrintGrid may run
    // several times. The printer and the dialog can be locals because exec() returns only when the
    // preview is closed.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { Guarded([&] { PrintGrid(target); }); });
    preview.exec();
}
