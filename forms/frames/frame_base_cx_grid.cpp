/*
 * Runs a grid frame whose rows come from a list of objects shown through the frame's own dataset,
 * from a query opened with a script file, or from a dataset set from outside. Init picks list or
 * query mode once, LoadSettings builds the columns and the filter frame, and Reload stores the
 * filter value and runs the refresh action, which fills the grid. Editing and menu states follow
 * the dataset the grid shows at that moment. Commands are named actions, which the menu refers to
 * and the frame itself runs by name.
 */
#include "frame_base_cx_grid.h"

#include "dataset/pd_list_dataset.h"
#include "form_base.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/grid_builders.h"
#include "list/list_controller.h"
#include "list/list_detail.h"
#include "list/list_services.h"
#include "list_settings.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "settings/fw_report_column.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_files.h"
#include "sql/sql_object.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString KeyField = QStringLiteral("ID");
// Marked rows are drawn green.
const QColor MarkedColor(0x00ff00);

} // namespace

TFrameBasecxGrid::TFrameBasecxGrid(QWidget *owner) : TFrameGridBase(owner)
{
    layout()->setSpacing(0);
    auto *grid = new TGridView(this);
    grid->setObjectName(QStringLiteral("cxGrid"));
    grid->AddBand(TGridBand());
    // "#": the row's mark, a check box bound to no field.
    TGridColumn checked;
    checked.Name = QStringLiteral("ColumnChecked");
    checked.Caption = QStringLiteral("#");
    checked.Kind = TGridColumnKind::Check;
    checked.ReadOnly = true;
    checked.Sortable = false;
    checked.Groupable = false;
    m_markColumn = grid->AddColumn(checked);
    // The mark column has no field, so its value is worked out for each source row. The callback
    // reads m_markColumn when it is called, and so follows the column when LoadSettings finds it
    // at another index.
    grid->Model()->SetUnboundValues([this](int sourceRow, int column) -> QVariant {
        if (column != m_markColumn)
            return QVariant();
        return IsMarked(sourceRow) ? 1 : 0;
    });
    // The calls below reach the grid and its dataset through the base class, so the grid is
    // installed before them.
    InstallGrid(grid);
    Dataset()->SetStringWidth(100);
    HookDatasetEvents();
    BuildActions();
    // Menu items name their actions, so the actions are made first.
    BuildMenu();
    SetEditingOptions(false);

    connect(grid, &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { DblClick(); }); });
    connect(grid->Table(), &QAbstractItemView::pressed, this,
            [this](const QModelIndex &index) { Guarded([&] { CellPressed(index); }); });
    // Row and column changes end in the same handler, which ignores a move that stays in the same
    // column.
    connect(grid, &TGridView::currentSourceRowChanged, this, [this] { Guarded([this] { FocusedColumnChanged(); }); });
    connect(grid->Table()->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this] { Guarded([this] { FocusedColumnChanged(); }); });
}

TFrameBasecxGrid::~TFrameBasecxGrid()
{
    // A filter frame whose building broke off in LoadSettings leaves the flag off and is deleted
    // without being saved.
    if (m_settingsLoaded && m_filterFrame)
        Guarded([this] { m_filterFrame->SaveAndRelease(); });
    delete m_filterFrame;
    m_filterFrame = nullptr;
    // The grid goes back to the frame's own dataset before the others go,
    // emptied first: while the grid showed another dataset, the list the own
    // one last named may have been freed by its owner.
    Dataset()->Close();
    Dataset()->SetPDList(nullptr);
    Grid()->SetDataSet(Dataset());
    ShowRowsOf(Dataset());
}

void TFrameBasecxGrid::BuildActions()
{
    // A row of the table below. An empty Handler leaves the work to descendants, and an empty Key
    // gives no shortcut.
    struct TActionDef
    {
        const char *Name;
        const char *Caption;
        QKeySequence Key;
        std::function<void()> Handler;
    };
    const TActionDef defs[] = {
        {"aRefresh", "Обновить", QKeySequence(Qt::CTRL | Qt::Key_R), [this] { RefreshExecute(); }},
        {"aEdit", "Редактировать", QKeySequence(Qt::Key_F4), [this] { EditExecute(); }},
        {"aInsert", "Добавить", QKeySequence(Qt::Key_Insert), [this] { InsertExecute(false); }},
        {"aDelete", "Удалить", QKeySequence(Qt::Key_Delete), [this] { DeleteExecute(); }},
        {"aCopy", "Копировать", QKeySequence(Qt::Key_F5), [this] { InsertExecute(true); }},
        // The view of a row is the descendants' own.
        {"aForm", "Подробнее", QKeySequence(Qt::Key_F3), {}},
        {"aGridFilter", "Фильтр", QKeySequence(Qt::ALT | Qt::Key_F), [this] { GridFilterExecute(); }},
        {"aAllowRefresh", "aAllowRefresh", {}, [this] { RefreshAllowed = true; }},
        {"aSelectAll", "Выделить все", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { Grid()->SelectAll(); }},
        {"aUnSelectAll", "Отменить выделение", QKeySequence(Qt::SHIFT | Qt::Key_Escape),
         [this] { Grid()->ClearSelection(); }},
        {"aMark", "Выбрать", QKeySequence(Qt::CTRL | Qt::Key_M), [this] { MarkExecute(); }},
        {"aUnMark", "Снять", QKeySequence(Qt::CTRL | Qt::Key_U), [this] { UnMarkExecute(); }},
    };
    for (const TActionDef &def : defs)
        AddAction(QString::fromLatin1(def.Name), QString::fromUtf8(def.Caption), def.Handler, QString(), def.Key);
    // Replaces the shortcut given from the table, so F3 has to be named again beside Ctrl+Return.
    Action(QStringLiteral("aForm"))->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_Return)});
    // UpdateMenuItems sets the insert, edit and delete actions but not this one, so copying stays
    // disabled until other code enables it.
    Action(QStringLiteral("aCopy"))->setEnabled(false);
}

void TFrameBasecxGrid::BuildMenu()
{
    AddMenuItem(QStringLiteral("pmEdit"), QStringLiteral("aEdit"));
    AddMenuItem(QStringLiteral("pmInsert"), QStringLiteral("aInsert"));
    AddMenuItem(QStringLiteral("pmCopy"), QStringLiteral("aCopy"), {}, false);
    AddMenuItem(QStringLiteral("pmDelete"), QStringLiteral("aDelete"), QKeySequence(Qt::Key_Delete));
    AddMenuSeparator(QStringLiteral("pmLineSel"));
    AddMenuItem(QStringLiteral("pmMark"), QStringLiteral("aMark"));
    AddMenuItem(QStringLiteral("pmUnMark"), QStringLiteral("aUnMark"));
    AddMenuSeparator();
    AddMenuItem(QStringLiteral("pmSelectAll"), QStringLiteral("aSelectAll"));
    AddMenuItem(QStringLiteral("pmUnSelectAll"), QStringLiteral("aUnSelectAll"));
    AddMenuCommand(QStringLiteral("btCopyText"), QStringLiteral("Копировать текст"), [this] { CopyText(); });
    AddMenuCommand(QStringLiteral("btPasteText"), QStringLiteral("Вставить текст"), [this] { PasteText(); });
    AddMenuItem(QStringLiteral("btShowFilterFrame"), QStringLiteral("aGridFilter"));
    AddMenuItem(QStringLiteral("pmRefresh"), QStringLiteral("aRefresh"), {}, false);
    // Without work of their own here: descendants give them their handlers.
    AddMenuCommand(QStringLiteral("btFilter"), QStringLiteral("Фильтр"), {}, QKeySequence(Qt::Key_F11));
    AddMenuCommand(QStringLiteral("btExport"), QStringLiteral("Экспорт..."), {});
    // "Администратор" holds "Настройка" (the column and filter settings) and "Показать ПД".
    QAction *admin = AddMenuCommand(QStringLiteral("btAdmin"), QStringLiteral("Администратор"), {});
    auto *adminMenu = new QMenu(PopupMenu());
    admin->setMenu(adminMenu);
    QAction *settingsItem = AddMenuCommand(QStringLiteral("btSettingsMenu"), QStringLiteral("Настройка"), {});
    auto *settingsMenu = new QMenu(PopupMenu());
    settingsItem->setMenu(settingsMenu);
    QAction *columns = AddMenuCommand(QStringLiteral("btColumnSet"), QStringLiteral("Настройка внешних колонок"),
                                      [this] { ColumnSettings(); });
    QAction *filter = AddMenuCommand(QStringLiteral("btFilterSettings"), QStringLiteral("Настройка фильтра"),
                                     [this] { FilterSettings(); });
    QAction *showPD = AddMenuCommand(QStringLiteral("btShowPD"), QStringLiteral("Показать ПД"), [this] { ShowPD(); });
    // The commands were added to the popup menu itself like the others. Removing them there does
    // not delete them, so the same QAction objects, with their handlers, go into the submenus
    // next.
    for (QAction *item : {settingsItem, columns, filter, showPD})
        PopupMenu()->removeAction(item);
    settingsMenu->addAction(columns);
    settingsMenu->addAction(filter);
    adminMenu->addAction(settingsItem);
    adminMenu->addAction(showPD);
    AddMenuItem(QStringLiteral("pmForm"), QStringLiteral("aForm"), QKeySequence(Qt::CTRL | Qt::Key_Return), false);
}

void TFrameBasecxGrid::Init()
{
    // LoadSettings and Reload both call this, in either order; the second call does nothing.
    if (m_initialised)
        return;
    m_initialised = true;
    const bool marks = UsesMarks();
    Grid()->SetColumnVisible(m_markColumn, marks);
    for (const char *name : {"pmLineSel", "pmMark", "pmUnMark"})
        Action(QString::fromLatin1(name))->setVisible(marks);
    Action(QStringLiteral("aMark"))->setEnabled(marks);
    Action(QStringLiteral("aUnMark"))->setEnabled(marks);
    if (marks) {
        Grid()->SetRowColors([this](int sourceRow) -> QPair<QColor, QColor> {
            if (IsMarked(sourceRow))
                return {MarkedColor, QColor(Qt::black)};
            return {};
        });
    }
    // The presence of a .column file selects query mode. This is decided once, so a file added
    // later has no effect on a living frame.
    SqlMode = SharedFilePresent(DefinitionFile(QStringLiteral(".column")));
    // In list mode refreshing is open from the start. In query mode it stays shut until Reload or
    // the aAllowRefresh action opens it.
    RefreshAllowed = !SqlMode;
    Action(QStringLiteral("btAdmin"))->setVisible(ListServices().IsAdministrator());
}

// --- files -------------------------------------------------------------------------------------

QString TFrameBasecxGrid::ClassName() const
{
    // metaObject() is virtual: called from this class's constructor it would name this class and
    // not the descendant, and the wrong definition files would be looked up. Init therefore runs
    // later than construction.
    return QString::fromLatin1(metaObject()->className());
}

QString TFrameBasecxGrid::GetSettingsDir() const
{
    return TListSettingsFiles(ClassName()).SettingsDir();
}

QString TFrameBasecxGrid::DefinitionFile(const QString &suffix) const
{
    // For a class named TFrameLines and the suffix .sql this gives the settings folder, a
    // backslash and TFrameLines.sql.
    return GetSettingsDir() + QLatin1Char('\\') + ClassName() + suffix;
}

QString TFrameBasecxGrid::SQLFileName() const
{
    const QString plain = DefinitionFile(QStringLiteral(".sql"));
    const QString dialect = plain + SessionDialectSuffix(KnownSession());
    // The script for the session's dialect wins over the plain one. The plain name is returned
    // even when neither file is there, so the caller still has to check for the file.
    return SharedFilePresent(dialect) ? dialect : plain;
}

TDMSession *TFrameBasecxGrid::KnownSession() const
{
    // A session given to the frame itself goes before that of the form around it. File name lookup
    // makes do with this result, while work that needs a session calls Session().
    return m_session ? m_session : FormSessionOf(this);
}

TDMSession *TFrameBasecxGrid::Session() const
{
    return RequireSession(KnownSession());
}

const TPDClass *TFrameBasecxGrid::GetPDObjectClass() const
{
    return &TPDObject::Class();
}

TpdReportColumnList *TFrameBasecxGrid::ColumnList()
{
    // Read on the first call and kept, so a changed file is not seen by a living frame. Without a
    // file the caller still gets a list object and needs no null check.
    if (!m_columnList) {
        const QString file = DefinitionFile(QStringLiteral(".column"));
        if (SharedFilePresent(file)) {
            m_columnList.reset(TpdReportColumnList::CreateFromFile(Session(), file));
            // The grid columns are made from this list, so it is put in the order of Num first.
            m_columnList->Sort(QStringLiteral("Num"));
        } else {
            m_columnList.reset(
                TPDList::CreateFromDM<TpdReportColumnList>(Session(), nullptr, &TpdReportColumn::Class()));
        }
    }
    return m_columnList.get();
}

TpdReportBandList *TFrameBasecxGrid::BandList()
{
    // Kept after the first call like the columns, but not sorted here.
    if (!m_bandList) {
        const QString file = DefinitionFile(QStringLiteral(".band"));
        if (SharedFilePresent(file))
            m_bandList.reset(TpdReportBandList::CreateFromFile(Session(), file));
        else
            m_bandList.reset(TPDList::CreateFromDM<TpdReportBandList>(Session(), nullptr, &TpdReportBand::Class()));
    }
    return m_bandList.get();
}

// --- settings ----------------------------------------------------------------------------------

void TFrameBasecxGrid::LoadSettings(const QString &folder)
{
    // Init sets SqlMode, which decides below whether the columns come from the definition files.
    Init();
    if (m_settingsLoaded)
        return;
    m_settingsFolder = folder;
    if (!folder.isEmpty())
        QDir().mkpath(LocalFilePath(folder));
    // With an empty column list the columns made in code stay, as they do in list mode.
    if (SqlMode && ColumnList()->GetCount() > 0) {
        // The "#" column has no field: it stays.
        DropDesignedColumns(Grid());
        CreateGridColumns({Grid()}, ColumnList(), BandList(), ListServices().IsAdministrator());
        // Rebuilding can shift the column indexes, so the mark column is looked up again by name.
        // A stale index would put the check box and the mouse toggle on another column.
        m_markColumn = Grid()->FindColumn(QStringLiteral("ColumnChecked"));
    }
    CreateOwnFilterFrame();
    // Set after the columns and the filter frame are done: if either throws, the next call tries
    // again and the destructor does not save a half-built filter.
    m_settingsLoaded = true;
    // The user's default font size for the frame's texts.
    if (const int size = ListServices().DefaultFontSize(); size > 0) {
        QFont f = Grid()->font();
        f.setPointSize(size);
        Grid()->setFont(f);
    }
}

void TFrameBasecxGrid::CreateOwnFilterFrame()
{
    if (m_filterFrame)
        return;
    const TListSettingsFiles files(ClassName(), 0, SessionDialectSuffix(KnownSession()));
    m_filterFrame = CreateFilterFrame(files, ClassName(), this, this);
    // Having no filter frame is a normal outcome: the query then gets an empty ExternalFilter, and
    // the filter action shows a message.
    if (!m_filterFrame)
        return;
    // Above the grid.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_filterFrame);
    m_filterFrame->BuildFilter();
    m_filterFrame->show();
}

// --- loading -----------------------------------------------------------------------------------

void TFrameBasecxGrid::Reload(const QVariant &filterValue)
{
    Init();
    if (FirstLoad) {
        FirstLoad = false;
        if (m_filterFrame) {
            // The filter has not been applied to these rows yet, so it counts as changed before it
            // is shown.
            m_filterFrame->FilterChanged = true;
            RunAction(QStringLiteral("aGridFilter"));
        } else {
            // There is no filter to wait for, so the first query may run at once.
            RefreshAllowed = true;
        }
    }
    // Stored before the action runs, because the refresh hands this value to the script.
    FilterValue = filterValue;
    RunAction(QStringLiteral("aRefresh"));
}

TDataSet *TFrameBasecxGrid::DataSet() const
{
    return Grid() ? Grid()->DataSet() : nullptr;
}

void TFrameBasecxGrid::ShowDataSet(TDataSet *dataSet)
{
    if (Grid()->DataSet() != dataSet)
        Grid()->SetDataSet(dataSet);
    // Runs even when the grid already has this dataset, since a refresh may have changed its rows.
    ShowRowsOf(dataSet);
}

QVariant TFrameBasecxGrid::CurrentRowID() const
{
    TDataSet *data = DataSet();
    // An invalid value stands both for no current row and for rows without an ID field; callers
    // test it with isNull.
    if (!data || !data->Active() || data->IsEmpty())
        return QVariant();
    const TField *field = data->FindField(KeyField);
    return field ? field->AsVariant() : QVariant();
}

bool TFrameBasecxGrid::LocateRowID(const QVariant &id)
{
    // These checks let callers pass on the result of CurrentRowID unchecked: a null ID, a closed
    // dataset or a missing ID field just gives false.
    TDataSet *data = DataSet();
    if (!data || !data->Active() || id.isNull() || !data->FindField(KeyField))
        return false;
    return data->Locate(KeyField, id);
}

void TFrameBasecxGrid::SetList(TPDList *list)
{
    // The base switches to the new list first and the frame's own list is freed after that; the
    // other way round the dataset would still point at freed objects.
    TFrameGridBase::SetList(list);
    m_ownList.reset();
}

void TFrameBasecxGrid::RefreshExecute()
{
    // The rows come from the script file when there is one, as a list of objects or as a query
    // depending on SqlMode; otherwise the list already given is shown again. The current row's ID
    // is taken before the reading and looked up after it, so the cursor returns to the same
    // record.
    if (!RefreshAllowed)
        return;
    TDataSet *data = DataSet();
    const QVariant key = CurrentRowID();
    // The dataset held is the one let go, even when the rows move to the query.
    TDataSet *held = Grid()->Model()->FilterActive() ? nullptr : data;
    // Stays null when there is no dataset or the grid's own filter is active; then neither this
    // step nor its counterpart in the guard runs.
    if (held)
        held->DisableControls();
    // Runs on an exception from the script too, so DisableControls and EnableControls stay paired.
    // It captures the pointer by value, which keeps it on the dataset that was held.
    auto restore = qScopeGuard([held] {
        if (held)
            held->EnableControls();
    });
    const QString script = SQLFileName();
    if (SharedFilePresent(script)) {
        TDMSession *session = Session();
        if (!SqlMode) {
            // The dataset is closed and lets go of the old list before the reset below frees that
            // list.
            Dataset()->Close();
            Dataset()->SetPDList(nullptr);
            m_ownList.reset(TPDList::CreateBySQLFileName(session, GetPDObjectClass(), FilterValue,
                                                         QStringLiteral("Filter"), script));
            Dataset()->SetPDList(m_ownList.get());
            ShowDataSet(Dataset());
            Dataset()->Open();
        } else {
            QStringList values;
            TListController::AddSessionSQLParams(session, values);
            // The filter frame's values are bound as parameters beside DocID.
            TSQLParams params;
            params.CreateParam(TFieldType::Float, QStringLiteral("DocID"))->Value = Variant::ToFloat(FilterValue);
            // The name is followed by its value, so without a filter frame an empty string still
            // takes the value's place. GetFilterCondition also receives params, which is why it is
            // called before the script is opened.
            values << QStringLiteral("ExternalFilter")
                   << (m_filterFrame ? m_filterFrame->GetFilterCondition(params) : QString());
            // A session that runs no SQL refuses the query itself.
            if (!m_query)
                m_query = session->CreateQuery();
            // The query object is made once and reopened by later refreshes, so from the second
            // time on the grid already shows it and keeps its after-scroll event.
            m_query->Close();
            OpenSQLFileByPath(session, GetPDObjectClass(), m_query.get(), &values, FilterValue,
                              QStringLiteral("Filter"), script, &params);
            // The rows move to the query with the after-scroll event of the dataset shown so far.
            if (data != m_query.get())
                m_query->AfterScroll = data->AfterScroll;
            ShowDataSet(m_query.get());
        }
    } else if (Dataset()->PDList()) {
        // Without a script there is nothing to read from, so the frame reopens its dataset on the
        // list it holds.
        ReopenAtCurrent();
    }
    // A record that has gone is no error: the result of the lookup is ignored.
    if (!key.isNull())
        LocateRowID(key);
    UpdateMenuItems();
}

// --- editing -----------------------------------------------------------------------------------

void TFrameBasecxGrid::EditExecute()
{
    TDataSet *data = DataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return;
    // Rows of the frame's own list are edited through the controller. For another dataset the
    // action works as a toggle: from browsing it starts editing, and run again it posts the
    // changes.
    if (data == Dataset()) {
        Controller()->Edit();
        return;
    }
    // Rows of another dataset are edited as that dataset allows.
    if (data->State() == TDataSetState::Browse)
        data->Edit();
    else if (data->IsEditing())
        data->Post();
}

void TFrameBasecxGrid::InsertExecute(bool copy)
{
    if (!Controller()->Insert(copy))
        return;
    // When the current cell of the new row is an empty picker cell, its picker opens at once and
    // Abort ends the action here.
    if (OpenEmptyPicker())
        Abort();
}

bool TFrameBasecxGrid::OpenEmptyPicker()
{
    TDataSet *data = DataSet();
    const QModelIndex index = Grid()->Table()->currentIndex();
    if (!data || !index.isValid() || !data->IsEditing())
        return false;
    const TGridColumn &column = Grid()->Column(index.column());
    // The cell must be a button column bound to a field, and that field must be empty and
    // read-only. Nothing can be typed into such a cell, so its button is the way to fill it. A
    // cell that already has a value returns false and keeps it.
    if (column.Kind != TGridColumnKind::Button || column.FieldName.isEmpty())
        return false;
    const TField *field = data->FindField(column.FieldName);
    if (!field || !field->IsNull() || !field->ReadOnly())
        return false;
    Grid()->Table()->closePersistentEditor(index);
    Grid()->EmitButtonClicked(index);
    return true;
}

void TFrameBasecxGrid::FocusedColumnChanged()
{
    TDataSet *data = DataSet();
    const int column = Grid()->Table()->currentIndex().column();
    // Moving down within one column ends here; entering another column is what can open a picker.
    if (column == m_lastFocusedColumn)
        return;
    // Stored before the picker opens, so a focus signal that arrives meanwhile for the same column
    // does not open it a second time.
    m_lastFocusedColumn = column;
    if (data && data->IsEditing() && OpenEmptyPicker())
        Abort();
}

// --- deleting ----------------------------------------------------------------------------------

QList<QVariant> TFrameBasecxGrid::SelectedIDs() const
{
    QList<QVariant> ids;
    TDataSet *data = DataSet();
    // A closed dataset or one without an ID field gives an empty result, the same as no selection.
    const TField *field = data && data->Active() ? data->FindField(KeyField) : nullptr;
    if (!field)
        return ids;
    for (int row : Grid()->SelectedSourceRows())
        ids << data->ValueAt(row, field);
    return ids;
}

void TFrameBasecxGrid::DeleteExecute()
{
    if (IsReadOnly())
        return;
    TDataSet *data = DataSet();
    // Rows of a dataset set from outside are not deleted here; just the frame's own list and its
    // query are handled.
    if (!data || (data != Dataset() && data != m_query.get()))
        return;
    // Query rows are read afresh as objects of the rows' class in the
    // frame's session; the list's rows carry their own.
    TDetailListController *controller = Controller();
    controller->SetClasses(GetPDObjectClass());
    if (data == m_query.get())
        controller->SetSession(Session());
    // Taken before the deletion because the refresh reads the rows again. If this very row was
    // deleted, the lookup finds nothing and its result is ignored.
    const QVariant current = CurrentRowID();
    if (!controller->Delete())
        return;
    RunAction(QStringLiteral("aRefresh"));
    LocateRowID(current);
}

// --- the selection -----------------------------------------------------------------------------

void TFrameBasecxGrid::ForEachSelected(const QVariant &value, bool keepSelection, bool refreshAfter,
                                       const TSelectedProc &proc)
{
    TDataSet *data = DataSet();
    // With no rows the method ends before the last two steps, so neither the selection nor the
    // data is touched.
    if (!data || !data->Active() || data->IsEmpty())
        return;
    // Works on the current row. A query row is read by its ID into an object that is freed after
    // the call, so proc must not keep the pointer; otherwise proc gets the current object itself.
    auto visit = [&] {
        if (SqlMode && data == m_query.get()) {
            TFWPtr<TPDObject> object(GetPDObjectClass()->CreateById(Session(), IDFromValue(CurrentRowID())));
            proc(object.get(), value);
        } else if (TPDObject *object = CurrentObject()) {
            proc(object, value);
        }
    };
    if (m_multiSelect && Grid()->SelectedCount() > 0) {
        // The IDs are gathered before the first call, because locating a row moves the cursor.
        // They are visited from last to first: 10, 20, 30 are handled as 30, 20, 10, and an ID no
        // longer found is skipped.
        const QList<QVariant> ids = SelectedIDs();
        for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
            if (LocateRowID(*it))
                visit();
        }
    } else {
        // Without multi-selection, or with nothing selected, the current row alone is handled.
        visit();
    }
    if (!keepSelection)
        Grid()->ClearSelection();
    if (refreshAfter)
        RunAction(QStringLiteral("aRefresh"));
}

void TFrameBasecxGrid::SetMultiSelect(bool on)
{
    // The frame keeps its own copy for ForEachSelected; the grid and the controller are told as
    // well, so that the three agree.
    m_multiSelect = on;
    Grid()->SetMultiSelect(on);
    Controller()->SetMultiSelect(on);
}

// --- marks -------------------------------------------------------------------------------------

void TFrameBasecxGrid::MarkExecute()
{
    if (!UsesMarks())
        return;
    // MarkedRecords holds source row numbers, not IDs. With nothing selected the current row is
    // taken, if there is one.
    QList<int> rows = Grid()->SelectedSourceRows();
    if (rows.isEmpty() && Grid()->CurrentSourceRow() >= 0)
        rows << Grid()->CurrentSourceRow();
    // The check keeps a row from being listed twice: with 5 already marked, selecting 2 and 5 adds
    // just 2.
    for (int row : std::as_const(rows)) {
        if (!MarkedRecords.contains(row))
            MarkedRecords << row;
    }
    // A mark is not a dataset value, so no data change announces it; the repaint brings out the
    // check box and the row colour.
    Grid()->Table()->viewport()->update();
}

void TFrameBasecxGrid::UnMarkExecute()
{
    if (!UsesMarks())
        return;
    QList<int> rows = Grid()->SelectedSourceRows();
    if (rows.isEmpty() && Grid()->CurrentSourceRow() >= 0)
        rows << Grid()->CurrentSourceRow();
    // A selected row that has no mark is passed over without effect.
    for (int row : std::as_const(rows))
        MarkedRecords.removeAll(row);
    Grid()->Table()->viewport()->update();
}

void TFrameBasecxGrid::ToggleMark(int sourceRow)
{
    if (!UsesMarks() || sourceRow < 0)
        return;
    // removeAll returns how many entries it took out, and 0 means the row was not marked. With
    // marks 3 and 7, toggling 7 leaves 3, and toggling it again gives 3 and 7.
    if (!MarkedRecords.removeAll(sourceRow))
        MarkedRecords << sourceRow;
    Grid()->Table()->viewport()->update();
}

void TFrameBasecxGrid::CellPressed(const QModelIndex &index)
{
    if (!UsesMarks() || !index.isValid() || index.column() != m_markColumn)
        return;
    // The row of the view can differ from the row of the data, for example after sorting, so the
    // source row is read from the model's role.
    const int sourceRow = index.data(GridSourceRowRole).toInt();
    ToggleMark(sourceRow);
}

// --- other handlers ----------------------------------------------------------------------------

void TFrameBasecxGrid::GridFilterExecute()
{
    if (!m_filterFrame) {
        ShowFormMessage(QStringLiteral("Фильтр не настроен."));
        return;
    }
    // A frame closed with "Закрыть" comes back.
    m_filterFrame->show();
}

void TFrameBasecxGrid::DblClick()
{
    // The row's view is tried when the edit handler did not run.
    if (!RunHandler(QStringLiteral("aEdit")))
        RunHandler(QStringLiteral("aForm"));
}

void TFrameBasecxGrid::CopyText()
{
    const QModelIndex index = Grid()->Table()->currentIndex();
    // The display role gives the text as the cell shows it, not the stored field value.
    if (index.isValid())
        QApplication::clipboard()->setText(index.data(Qt::DisplayRole).toString());
}

void TFrameBasecxGrid::PasteText()
{
    TDataSet *data = DataSet();
    const QModelIndex index = Grid()->Table()->currentIndex();
    // Pasting does not start editing by itself: the row must already be in an editing state.
    if (!data || !data->IsEditing() || !index.isValid())
        return;
    const TGridColumn &column = Grid()->Column(index.column());
    // A column bound to no field, such as the mark column, is passed over.
    if (TField *field = column.FieldName.isEmpty() ? nullptr : data->FindField(column.FieldName))
        field->SetAsString(QApplication::clipboard()->text());
}

void TFrameBasecxGrid::ColumnSettings()
{
    TSelectParams params;
    params.FilterValue = ClassName();
    params.ListNumber = 2;
    params.AutoCommit = true;
    params.Session = Session();
    SelectFromReferenceBook(6115, params);
}

void TFrameBasecxGrid::FilterSettings()
{
    const TFormClass &formClass = GetFormClass(QStringLiteral("TFormBaseReportInfoLine"));
    TSelectParams params;
    params.KeyField = KeyField;
    params.AutoCommit = true;
    params.ListNumber = 2;
    const QString control = DefinitionFile(QStringLiteral(".filter_control"));
    // The .filter_control file goes first when it is on disk; otherwise the .filter name is used
    // without a check that the file is there.
    params.FilterValue = DiskFilePresent(control) ? control : DefinitionFile(QStringLiteral(".filter"));
    params.Session = Session();
    ReferenceFormServices().SelectRecordEx(formClass, params);
}

void TFrameBasecxGrid::ShowPD()
{
    ShowStoredData(QVariantList{GetPDObjectClass()->ClassName(), ClassName(), 0});
}

void TFrameBasecxGrid::FocusGrid()
{
    Grid()->Table()->setFocus();
}

// --- actions, menu and read-only ----------------------------------------------------------------

void TFrameBasecxGrid::RunAction(const QString &action)
{
    // A name without an action, or an action without a handler, is passed over silently, so
    // callers need not check what a descendant provides.
    if (QAction *item = Action(action); item && HasHandler(action)) {
        // A disabled action still runs when the frame itself asks.
        const bool enabled = item->isEnabled();
        item->setEnabled(true);
        // The state read before the call is put back even after an exception. A handler that
        // enables or disables its own action here has that change overwritten.
        auto restore = qScopeGuard([item, enabled] { item->setEnabled(enabled); });
        RunHandler(action);
    }
}

void TFrameBasecxGrid::UpdateMenuItems()
{
    TDataSet *data = DataSet();
    if (!data)
        return;
    auto set = [this](const char *name, bool enabled) {
        const QString action = QString::fromLatin1(name);
        // A command needs three things: the state of the rows, a handler and a frame that is not
        // read-only.
        enabled = enabled && HasHandler(action) && !IsReadOnly();
        if (QAction *item = MenuItemOf(action))
            item->setEnabled(enabled);
        // Set even when there is no menu item, so the shortcut follows the same rule.
        Action(action)->setEnabled(enabled);
    };
    // On an open dataset without rows inserting is enabled while editing and deleting are not; on
    // a closed one the three are disabled.
    const bool open = data->Active();
    const bool rows = open && !data->IsEmpty();
    set("aInsert", open);
    set("aEdit", rows);
    set("aDelete", rows);
}

void TFrameBasecxGrid::ApplyGridReadOnly(bool readOnly)
{
    // Starts at 1 to pass over the first column, where the constructor puts the mark.
    for (int c = 1; c < Grid()->ColumnCount(); ++c) {
        const TGridColumn &column = Grid()->Column(c);
        // Lifting read-only does not open each column: one that is not Focusable stays read-only
        // either way.
        Grid()->SetColumnReadOnly(c, readOnly ? true : !column.Focusable, readOnly);
    }
}

void TFrameBasecxGrid::SetEditingOptions(bool editing)
{
    // With auto-edit the cell editors stay available even when editing is false. Otherwise no
    // click or key opens an editor, and editing begins through the edit action.
    const auto triggers =
        editing || IsAutoEdit()
            ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
            : QAbstractItemView::NoEditTriggers;
    Grid()->Table()->setEditTriggers(triggers);
}

void TFrameBasecxGrid::DatasetAfterCancel()
{
    // The menu is updated after the base class has finished: cancelling an insert can leave no
    // rows, and then editing and deleting have to be switched off.
    TFrameGridBase::DatasetAfterCancel();
    UpdateMenuItems();
}
