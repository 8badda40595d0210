#include "frame_base_cx_grid.h"

#include "dataset/pd_list_dataset.h"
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

#include <algorithm>
#include <optional>

namespace {

const QString KeyField = QStringLiteral("ID");
// Marked rows are drawn green.
const QColor MarkedColor(0x00ff00);

struct TActionDef
{
    const char *Name;
    const char *Caption;
    QList<QKeySequence> Keys;
};

} // namespace

TFrameBasecxGrid::TFrameBasecxGrid(QWidget *owner) : QFrame(owner), m_dataset(std::make_unique<TPDListDataset>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_grid = new TGridView(this);
    m_grid->setObjectName(QStringLiteral("cxGrid"));
    layout->addWidget(m_grid, 1);
    m_dataset->SetStringWidth(100);
    m_grid->AddBand(TGridBand());
    // "#": the row's mark, a check box bound to no field.
    TGridColumn checked;
    checked.Name = QStringLiteral("ColumnChecked");
    checked.Caption = QStringLiteral("#");
    checked.Kind = TGridColumnKind::Check;
    checked.ReadOnly = true;
    checked.Sortable = false;
    checked.Groupable = false;
    m_markColumn = m_grid->AddColumn(checked);
    m_grid->Model()->SetUnboundValues([this](int sourceRow, int column) -> QVariant {
        if (column != m_markColumn)
            return QVariant();
        return IsMarked(sourceRow) ? 1 : 0;
    });
    ShowDataSet(m_dataset.get());
    SetupDatasetEvents(m_dataset.get());

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmMainMenu"));
    BuildActions();
    BuildMenu();
    SetEditingLook(false);

    m_grid->Table()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->Table(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        Guarded([this] { UpdateMenu(); });
        m_popup->popup(m_grid->Table()->viewport()->mapToGlobal(at));
    });
    connect(m_grid, &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { DblClick(); }); });
    connect(m_grid->Table(), &QAbstractItemView::pressed, this,
            [this](const QModelIndex &index) { Guarded([&] { CellPressed(index); }); });
    connect(m_grid, &TGridView::currentSourceRowChanged, this, [this] { Guarded([this] { FocusedColumnChanged(); }); });
    connect(m_grid->Table()->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this] { Guarded([this] { FocusedColumnChanged(); }); });
}

TFrameBasecxGrid::~TFrameBasecxGrid()
{
    if (m_settingsLoaded && m_filterFrame)
        Guarded([this] { m_filterFrame->SaveAndRelease(); });
    delete m_filterFrame;
    m_filterFrame = nullptr;
    // The grid goes before the datasets it shows.
    delete m_grid;
    m_grid = nullptr;
    m_detailDataSet.reset();
    m_query.reset();
    m_dataset->SetPDList(nullptr);
}

void TFrameBasecxGrid::BuildActions()
{
    const TActionDef defs[] = {
        {"aRefresh", "Обновить", {QKeySequence(Qt::CTRL | Qt::Key_R)}},
        {"aEdit", "Редактировать", {QKeySequence(Qt::Key_F4)}},
        {"aInsert", "Добавить", {QKeySequence(Qt::Key_Insert)}},
        {"aDelete", "Удалить", {QKeySequence(Qt::Key_Delete)}},
        {"aCopy", "Копировать", {QKeySequence(Qt::Key_F5)}},
        {"aForm", "Подробнее", {QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_Return)}},
        {"aGridFilter", "Фильтр", {QKeySequence(Qt::ALT | Qt::Key_F)}},
        {"aAllowRefresh", "aAllowRefresh", {}},
        {"aSelectAll", "Выделить все", {QKeySequence(Qt::CTRL | Qt::Key_A)}},
        {"aUnSelectAll", "Отменить выделение", {QKeySequence(Qt::SHIFT | Qt::Key_Escape)}},
        {"aMark", "Выбрать", {QKeySequence(Qt::CTRL | Qt::Key_M)}},
        {"aUnMark", "Снять", {QKeySequence(Qt::CTRL | Qt::Key_U)}},
    };
    for (const TActionDef &def : defs) {
        auto *action = new QAction(QString::fromUtf8(def.Caption), this);
        const QString name = QString::fromLatin1(def.Name);
        action->setObjectName(name);
        action->setShortcuts(def.Keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        m_actions.insert(name, action);
        connect(action, &QAction::triggered, this, [this, name, action] { Guarded([&] { RunAction(name, action); }); });
    }
    m_handlers.insert(QStringLiteral("aRefresh"), [this](QObject *) { RefreshExecute(); });
    m_handlers.insert(QStringLiteral("aEdit"), [this](QObject *) { EditExecute(); });
    m_handlers.insert(QStringLiteral("aInsert"), [this](QObject *sender) { InsertExecute(sender); });
    m_handlers.insert(QStringLiteral("aCopy"), [this](QObject *) { InsertExecute(Action(QStringLiteral("aCopy"))); });
    m_handlers.insert(QStringLiteral("aDelete"), [this](QObject *) { DeleteExecute(); });
    m_handlers.insert(QStringLiteral("aGridFilter"), [this](QObject *) { GridFilterExecute(); });
    m_handlers.insert(QStringLiteral("aAllowRefresh"), [this](QObject *) { RefreshAllowed = true; });
    m_handlers.insert(QStringLiteral("aSelectAll"), [this](QObject *) { m_grid->SelectAll(); });
    m_handlers.insert(QStringLiteral("aUnSelectAll"), [this](QObject *) { m_grid->ClearSelection(); });
    m_handlers.insert(QStringLiteral("aMark"), [this](QObject *) { MarkExecute(); });
    m_handlers.insert(QStringLiteral("aUnMark"), [this](QObject *) { UnMarkExecute(); });
    // The view of a row is the descendants' own.
    Action(QStringLiteral("aCopy"))->setEnabled(false);
}

void TFrameBasecxGrid::BuildMenu()
{
    QMenu *menu = m_popup;
    auto item = [this](QMenu *in, const char *name, const QString &caption, std::function<void()> run,
                       const QKeySequence &key = {}) {
        QAction *action = in->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(action, &QAction::triggered, this, [run = std::move(run)] { Guarded(run); });
        m_actions.insert(action->objectName(), action);
        return action;
    };
    auto sub = [this](QMenu *in, const char *name, const QString &caption) {
        QMenu *child = in->addMenu(caption);
        child->setObjectName(QString::fromLatin1(name));
        child->menuAction()->setObjectName(QString::fromLatin1(name));
        m_actions.insert(child->menuAction()->objectName(), child->menuAction());
        return child;
    };
    // The editing actions stand in the menu themselves: their enabling is the items'.
    for (const char *name : {"aEdit", "aInsert", "aDelete"})
        menu->addAction(Action(QString::fromLatin1(name)));
    QAction *lineSel = menu->addSeparator();
    lineSel->setObjectName(QStringLiteral("pmLineSel"));
    m_actions.insert(lineSel->objectName(), lineSel);
    menu->addAction(Action(QStringLiteral("aMark")));
    menu->addAction(Action(QStringLiteral("aUnMark")));
    menu->addSeparator();
    menu->addAction(Action(QStringLiteral("aSelectAll")));
    menu->addAction(Action(QStringLiteral("aUnSelectAll")));
    item(menu, "btCopyText", QStringLiteral("Копировать текст"), [this] { CopyText(); });
    item(menu, "btPasteText", QStringLiteral("Вставить текст"), [this] { PasteText(); });
    menu->addAction(Action(QStringLiteral("aGridFilter")));
    // Without a handler of their own here: descendants give them their work.
    item(
        menu, "btFilter", QStringLiteral("Фильтр"), [this] { RunAction(QStringLiteral("btFilter")); },
        QKeySequence(Qt::Key_F11));
    item(menu, "btExport", QStringLiteral("Экспорт..."), [this] { RunAction(QStringLiteral("btExport")); });
    QMenu *admin = sub(menu, "btAdmin", QStringLiteral("Администратор"));
    QMenu *settings = sub(admin, "btSettingsMenu", QStringLiteral("Настройка"));
    item(settings, "btColumnSet", QStringLiteral("Настройка внешних колонок"), [this] { ColumnSettings(); });
    item(settings, "btFilterSettings", QStringLiteral("Настройка фильтра"), [this] { FilterSettings(); });
    item(admin, "btShowPD", QStringLiteral("Показать ПД"), [this] { ShowPD(); });
}

void TFrameBasecxGrid::Init()
{
    if (m_initialised)
        return;
    m_initialised = true;
    const bool marks = UsesMarks();
    m_grid->SetColumnVisible(m_markColumn, marks);
    for (const char *name : {"pmLineSel", "aMark", "aUnMark"})
        Action(QString::fromLatin1(name))->setVisible(marks);
    Action(QStringLiteral("aMark"))->setEnabled(marks);
    Action(QStringLiteral("aUnMark"))->setEnabled(marks);
    if (marks) {
        m_grid->SetRowColors([this](int sourceRow) -> QPair<QColor, QColor> {
            if (IsMarked(sourceRow))
                return {MarkedColor, QColor(Qt::black)};
            return {};
        });
    }
    SqlMode = SharedFilePresent(DefinitionFile(QStringLiteral(".column")));
    RefreshAllowed = !SqlMode;
    Action(QStringLiteral("btAdmin"))->setVisible(ListServices().IsAdministrator());
}

// --- files -------------------------------------------------------------------------------------

QString TFrameBasecxGrid::ClassName() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString TFrameBasecxGrid::GetSettingsDir() const
{
    return TListSettingsFiles(ClassName()).SettingsDir();
}

QString TFrameBasecxGrid::DefinitionFile(const QString &suffix) const
{
    return GetSettingsDir() + QLatin1Char('\\') + ClassName() + suffix;
}

QString TFrameBasecxGrid::SQLFileName() const
{
    const QString plain = DefinitionFile(QStringLiteral(".sql"));
    const QString dialect = plain + SessionDialectSuffix(MainSession);
    return SharedFilePresent(dialect) ? dialect : plain;
}

TDMSession *TFrameBasecxGrid::Session() const
{
    if (!MainSession)
        throw Exception(QStringLiteral("Нет сессии базы данных"));
    return MainSession;
}

const TPDClass *TFrameBasecxGrid::GetPDObjectClass() const
{
    return &TPDObject::Class();
}

TpdReportColumnList *TFrameBasecxGrid::ColumnList()
{
    if (!m_columnList) {
        const QString file = DefinitionFile(QStringLiteral(".column"));
        if (SharedFilePresent(file)) {
            m_columnList.reset(TpdReportColumnList::CreateFromFile(Session(), file));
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
    Init();
    if (m_settingsLoaded)
        return;
    m_settingsFolder = folder;
    if (!folder.isEmpty())
        QDir().mkpath(LocalFilePath(folder));
    if (SqlMode && ColumnList()->GetCount() > 0) {
        // The designed columns give way to those of the column file, except
        // the ones kept in SQL mode (tag 1) and the "#" column.
        for (int c = m_grid->ColumnCount() - 1; c >= 1; --c) {
            const TGridColumn &column = m_grid->Column(c);
            if (!column.FieldName.isEmpty() && column.Tag != KeptDesignedColumnTag)
                m_grid->RemoveColumn(c);
        }
        TGridBand first = m_grid->BandCount() > 0 ? m_grid->Band(0) : TGridBand();
        first.Visible = true;
        m_grid->SetBands({first});
        CreateGridColumns({m_grid}, ColumnList(), BandList(), ListServices().IsAdministrator());
        m_markColumn = m_grid->FindColumn(QStringLiteral("ColumnChecked"));
    }
    CreateOwnFilterFrame();
    m_settingsLoaded = true;
    // The user's default font size for the frame's texts.
    if (IFormServices *services = FormServices()) {
        bool ok = false;
        const int size = services->GetUserConstStr(QStringLiteral("DEFAULT_FONT")).trimmed().toInt(&ok);
        if (ok && size > 0) {
            QFont f = m_grid->font();
            f.setPointSize(size);
            m_grid->setFont(f);
        }
    }
}

void TFrameBasecxGrid::CreateOwnFilterFrame()
{
    if (m_filterFrame)
        return;
    const TListSettingsFiles files(ClassName(), 0, SessionDialectSuffix(MainSession));
    m_filterFrame = CreateFilterFrame(files, ClassName(), this, this);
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
            m_filterFrame->FilterChanged = true;
            RunAction(QStringLiteral("aGridFilter"), Action(QStringLiteral("aGridFilter")));
        } else {
            RefreshAllowed = true;
        }
    }
    FilterValue = filterValue;
    RunAction(QStringLiteral("aRefresh"), Action(QStringLiteral("aRefresh")));
}

TDataSet *TFrameBasecxGrid::DataSet() const
{
    return m_grid ? m_grid->DataSet() : nullptr;
}

void TFrameBasecxGrid::ShowDataSet(TDataSet *dataSet)
{
    if (m_grid->DataSet() != dataSet)
        m_grid->SetDataSet(dataSet);
}

TPDObject *TFrameBasecxGrid::CurrentObject() const
{
    return DataSet() == m_dataset.get() && m_dataset->Active() ? m_dataset->GetCurrentObject() : nullptr;
}

QVariant TFrameBasecxGrid::CurrentID() const
{
    TDataSet *data = DataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return QVariant();
    const TField *field = data->FindField(KeyField);
    return field ? field->AsVariant() : QVariant();
}

bool TFrameBasecxGrid::LocateID(const QVariant &id)
{
    TDataSet *data = DataSet();
    if (!data || !data->Active() || id.isNull() || !data->FindField(KeyField))
        return false;
    return data->Locate(KeyField, id);
}

void TFrameBasecxGrid::SetList(TPDList *list)
{
    m_dataset->Close();
    m_dataset->SetPDList(list);
    m_ownList.reset();
    ShowDataSet(m_dataset.get());
    if (list)
        m_dataset->Open();
    UpdateMenu();
}

void TFrameBasecxGrid::SetDetailDataSet(TDataSet *dataSet)
{
    ShowDataSet(dataSet ? dataSet : m_dataset.get());
    m_detailDataSet.reset(dataSet);
    UpdateMenu();
}

void TFrameBasecxGrid::RefreshExecute()
{
    if (!RefreshAllowed)
        return;
    TDataSet *data = DataSet();
    const QVariant key = CurrentID();
    const bool filtered = m_grid->Model()->FilterActive();
    if (!filtered)
        data->DisableControls();
    auto restore = qScopeGuard([&] {
        if (!filtered)
            data->EnableControls();
    });
    const QString script = SQLFileName();
    if (SharedFilePresent(script)) {
        TDMSession *session = Session();
        if (!SqlMode) {
            m_dataset->Close();
            m_dataset->SetPDList(nullptr);
            m_ownList.reset(TPDList::CreateBySQLFileName(session, GetPDObjectClass(), FilterValue,
                                                         QStringLiteral("Filter"), script));
            m_dataset->SetPDList(m_ownList.get());
            ShowDataSet(m_dataset.get());
            m_dataset->Open();
        } else {
            QStringList values;
            TListController::AddSessionSQLParams(session, values);
            // The filter frame's values are bound as parameters: they come after the clearing.
            SQLFileParams.Clear();
            SQLFileParams.CreateParam(TFieldType::Float, QStringLiteral("DocID"))->Value =
                Variant::ToFloat(FilterValue);
            values << QStringLiteral("ExternalFilter")
                   << (m_filterFrame ? m_filterFrame->GetFilterCondition() : QString());
            if (!m_query) {
                auto *sql = dynamic_cast<TSQLSession *>(session);
                if (!sql)
                    throw Exception(QStringLiteral("Сессия не выполняет SQL-запросы"));
                m_query = sql->CreateQuery();
            }
            m_query->Close();
            OpenSQLFileByPathParams(session, GetPDObjectClass(), m_query.get(), &values, FilterValue,
                                    QStringLiteral("Filter"), script);
            ShowDataSet(m_query.get());
        }
        data = DataSet();
    } else if (m_dataset->PDList()) {
        const QVariant id = CurrentID();
        m_dataset->Close();
        m_dataset->Open();
        LocateID(id);
    }
    if (!key.isNull())
        LocateID(key);
    UpdateMenu();
}

// --- editing -----------------------------------------------------------------------------------

void TFrameBasecxGrid::EditExecute()
{
    TDataSet *data = DataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return;
    if (data == m_dataset.get() && !CurrentObject())
        return;
    if (data->State() == TDataSetState::Browse)
        data->Edit();
    else if (data->IsEditing())
        data->Post();
}

void TFrameBasecxGrid::InsertExecute(QObject *sender)
{
    if (DataSet() != m_dataset.get() || !m_dataset->Active())
        return;
    TPDObject *source = nullptr;
    if (sender && sender == Action(QStringLiteral("aCopy"))) {
        if (m_dataset->IsEditing())
            m_dataset->Post();
        source = CurrentObject();
    }
    {
        m_dataset->DisableControls();
        auto enable = qScopeGuard([this] { m_dataset->EnableControls(); });
        m_dataset->Append();
        if (source) {
            m_dataset->GetCurrentObject()->Assign(source);
            m_dataset->RewriteFields();
        }
    }
    if (OpenEmptyPicker())
        Abort();
}

bool TFrameBasecxGrid::OpenEmptyPicker()
{
    TDataSet *data = DataSet();
    const QModelIndex index = m_grid->Table()->currentIndex();
    if (!data || !index.isValid() || !data->IsEditing())
        return false;
    const TGridColumn &column = m_grid->Column(index.column());
    if (column.Kind != TGridColumnKind::Button || column.FieldName.isEmpty())
        return false;
    const TField *field = data->FindField(column.FieldName);
    if (!field || !field->IsNull() || !field->ReadOnly())
        return false;
    m_grid->Table()->closePersistentEditor(index);
    m_grid->EmitButtonClicked(index);
    return true;
}

void TFrameBasecxGrid::FocusedColumnChanged()
{
    TDataSet *data = DataSet();
    const int column = m_grid->Table()->currentIndex().column();
    if (column == m_lastFocusedColumn)
        return;
    m_lastFocusedColumn = column;
    if (data && data->IsEditing() && OpenEmptyPicker())
        Abort();
}

// --- deleting ----------------------------------------------------------------------------------

QList<QVariant> TFrameBasecxGrid::SelectedIDs() const
{
    QList<QVariant> ids;
    TDataSet *data = DataSet();
    const TField *field = data && data->Active() ? data->FindField(KeyField) : nullptr;
    if (!field)
        return ids;
    for (int row : m_grid->SelectedSourceRows())
        ids << data->ValueAt(row, field);
    return ids;
}

void TFrameBasecxGrid::DeleteExecute()
{
    if (m_readOnly)
        return;
    if (SqlMode && DataSet() == m_query.get())
        DeleteSQLRows();
    else
        DeleteListRows();
}

void TFrameBasecxGrid::DeleteListRows()
{
    TDataSet *data = DataSet();
    if (data != m_dataset.get() || !m_dataset->Active() || (m_dataset->IsEditing() && !IsAutoEdit()))
        return;
    if (!CurrentObject())
        return;
    if (ConfirmDelete &&
        FormAsk(sMs_Question, QStringLiteral("Удалить строку?"), TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
        return;
    const QVariant current = CurrentID();
    const QList<QVariant> ids = m_multiSelect && m_grid->SelectedCount() > 0 ? SelectedIDs() : QList<QVariant>{};
    if (ids.isEmpty()) {
        CurrentObject()->BeforeDelete();
        m_dataset->Delete();
        RunAction(QStringLiteral("aRefresh"), Action(QStringLiteral("aRefresh")));
        return;
    }
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        if (!LocateID(*it))
            continue;
        m_dataset->GetCurrentObject()->BeforeDelete();
        m_dataset->Delete();
    }
    RunAction(QStringLiteral("aRefresh"), Action(QStringLiteral("aRefresh")));
    LocateID(current);
}

void TFrameBasecxGrid::DeleteSQLRows()
{
    TDataSet *data = DataSet();
    if (!data->Active() || data->IsEmpty())
        return;
    QList<QVariant> ids = m_multiSelect && m_grid->SelectedCount() > 0 ? SelectedIDs() : QList<QVariant>{CurrentID()};
    std::reverse(ids.begin(), ids.end());
    // Every row is checked before any is deleted: it still exists and may be
    // deleted. The rows that fail stay and are named in one message.
    TDMSession *session = Session();
    std::vector<TFWPtr<TPDObject>> loaded;
    QList<TPDObject *> victims;
    QStringList refused;
    for (const QVariant &id : std::as_const(ids)) {
        loaded.emplace_back(GetPDObjectClass()->Create(session));
        TPDObject *object = loaded.back().get();
        try {
            object->Load(IDFromValue(id));
        } catch (const Exception &) {
            object->Clear();
        }
        // A row another user deleted meanwhile reads as no record at all.
        if (object->GetID().isNull()) {
            refused << TListController::RefusedLine(id, sMs_Recod_Deleted);
            continue;
        }
        if (!object->CanDelete()) {
            refused << TListController::RefusedLine(id, QStringLiteral("удаление запрещено"));
            continue;
        }
        victims << object;
    }
    if (!victims.isEmpty()) {
        if (ConfirmDelete &&
            FormAsk(sMs_Question, sMs_Del_Question, TMsgKind::Confirmation, mbYes | mbNo, mbNo) != mrYes)
            return;
        TListController::DeleteObjects(session, victims, AutoCommit, refused);
    }
    loaded.clear();
    TListController::ReportRefused(refused);
    if (!victims.isEmpty())
        RunAction(QStringLiteral("aRefresh"), Action(QStringLiteral("aRefresh")));
}

// --- the selection -----------------------------------------------------------------------------

void TFrameBasecxGrid::ForEachSelected(const QVariant &value, bool keepSelection, bool refreshAfter,
                                       const TSelectedProc &proc)
{
    TDataSet *data = DataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return;
    auto visit = [&] {
        if (SqlMode && data == m_query.get()) {
            TFWPtr<TPDObject> object(GetPDObjectClass()->CreateById(Session(), IDFromValue(CurrentID())));
            proc(object.get(), value);
        } else if (TPDObject *object = CurrentObject()) {
            proc(object, value);
        }
    };
    if (m_multiSelect && m_grid->SelectedCount() > 0) {
        const QList<QVariant> ids = SelectedIDs();
        for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
            if (LocateID(*it))
                visit();
        }
    } else {
        visit();
    }
    if (!keepSelection)
        m_grid->ClearSelection();
    if (refreshAfter)
        RunAction(QStringLiteral("aRefresh"), Action(QStringLiteral("aRefresh")));
}

void TFrameBasecxGrid::SetMultiSelect(bool on)
{
    m_multiSelect = on;
    m_grid->SetMultiSelect(on);
}

// --- marks -------------------------------------------------------------------------------------

void TFrameBasecxGrid::MarkExecute()
{
    if (!UsesMarks())
        return;
    QList<int> rows = m_grid->SelectedSourceRows();
    if (rows.isEmpty() && m_grid->CurrentSourceRow() >= 0)
        rows << m_grid->CurrentSourceRow();
    for (int row : std::as_const(rows)) {
        if (!MarkedRecords.contains(row))
            MarkedRecords << row;
    }
    m_grid->Table()->viewport()->update();
}

void TFrameBasecxGrid::UnMarkExecute()
{
    if (!UsesMarks())
        return;
    QList<int> rows = m_grid->SelectedSourceRows();
    if (rows.isEmpty() && m_grid->CurrentSourceRow() >= 0)
        rows << m_grid->CurrentSourceRow();
    for (int row : std::as_const(rows))
        MarkedRecords.removeAll(row);
    m_grid->Table()->viewport()->update();
}

void TFrameBasecxGrid::ToggleMark(int sourceRow)
{
    if (!UsesMarks() || sourceRow < 0)
        return;
    if (!MarkedRecords.removeAll(sourceRow))
        MarkedRecords << sourceRow;
    m_grid->Table()->viewport()->update();
}

void TFrameBasecxGrid::CellPressed(const QModelIndex &index)
{
    if (!UsesMarks() || !index.isValid() || index.column() != m_markColumn)
        return;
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
    QAction *edit = Action(QStringLiteral("aEdit"));
    if (edit->isEnabled() && HasHandler(QStringLiteral("aEdit")))
        RunAction(QStringLiteral("aEdit"), edit);
    else
        RunAction(QStringLiteral("aForm"), Action(QStringLiteral("aForm")));
}

void TFrameBasecxGrid::CopyText()
{
    const QModelIndex index = m_grid->Table()->currentIndex();
    if (index.isValid())
        QApplication::clipboard()->setText(index.data(Qt::DisplayRole).toString());
}

void TFrameBasecxGrid::PasteText()
{
    TDataSet *data = DataSet();
    const QModelIndex index = m_grid->Table()->currentIndex();
    if (!data || !data->IsEditing() || !index.isValid())
        return;
    const TGridColumn &column = m_grid->Column(index.column());
    if (TField *field = column.FieldName.isEmpty() ? nullptr : data->FindField(column.FieldName))
        field->SetAsString(QApplication::clipboard()->text());
}

void TFrameBasecxGrid::ColumnSettings()
{
    TSelectParams params;
    params.FilterValue = ClassName();
    params.ListNumber = 2;
    params.AutoCommit = true;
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
    params.FilterValue = DiskFilePresent(control) ? control : DefinitionFile(QStringLiteral(".filter"));
    ReferenceFormServices().SelectRecordEx(formClass, params);
}

void TFrameBasecxGrid::ShowPD()
{
    if (!ListServices().IsAdministrator()) {
        ShowFormMessage(QStringLiteral("Данная функция доступно только для администратора."));
        return;
    }
    TSelectParams params;
    params.ReadOnly = true;
    params.ListNumber = 1;
    params.FilterValue = QVariantList{GetPDObjectClass()->ClassName(), ClassName(), 0};
    SelectFromReferenceBook(6113, params);
}

void TFrameBasecxGrid::FocusGrid()
{
    m_grid->Table()->setFocus();
}

// --- actions, menu and read-only ----------------------------------------------------------------

TFrameBasecxGrid::THandler TFrameBasecxGrid::SetActionHandler(const QString &action, THandler handler)
{
    THandler previous = std::move(m_handlers[action]);
    m_handlers[action] = std::move(handler);
    UpdateMenu();
    return previous;
}

void TFrameBasecxGrid::RunAction(const QString &action, QObject *sender)
{
    const THandler handler = m_handlers.value(action);
    if (handler)
        handler(sender);
}

void TFrameBasecxGrid::UpdateMenu()
{
    TDataSet *data = DataSet();
    if (!data)
        return;
    auto set = [this](const char *name, bool enabled) { Action(QString::fromLatin1(name))->setEnabled(enabled); };
    if (!data->Active()) {
        for (const char *name : {"aInsert", "aEdit", "aDelete"})
            set(name, false);
        return;
    }
    const bool rows = !data->IsEmpty();
    set("aInsert", HasHandler(QStringLiteral("aInsert")) && !m_readOnly);
    set("aEdit", HasHandler(QStringLiteral("aEdit")) && !m_readOnly && rows);
    set("aDelete", HasHandler(QStringLiteral("aDelete")) && !m_readOnly && rows);
}

void TFrameBasecxGrid::SetReadOnly(bool on)
{
    m_readOnly = on;
    for (const char *name : {"aInsert", "aEdit", "aDelete"}) {
        const QString action = QString::fromLatin1(name);
        Action(action)->setEnabled(!on && HasHandler(action));
    }
    // The grid-wide read-only look, as the list forms have it.
    for (int c = 1; c < m_grid->ColumnCount(); ++c) {
        const TGridColumn &column = m_grid->Column(c);
        m_grid->SetColumnReadOnly(c, on ? true : !column.Focusable, on);
    }
}

void TFrameBasecxGrid::SetEditingLook(bool editing)
{
    const auto triggers = editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers;
    m_grid->Table()->setEditTriggers(triggers);
}

void TFrameBasecxGrid::SetupDatasetEvents(TDataSet *dataSet)
{
    auto transaction = std::make_shared<std::optional<TTransactionGuard>>();
    auto begin = [this, transaction] {
        if (AutoCommit && !*transaction)
            transaction->emplace(Session());
    };
    auto end = [this, transaction](bool commit) {
        if (!AutoCommit || !*transaction)
            return;
        if (commit)
            (*transaction)->Commit();
        transaction->reset();
    };
    dataSet->BeforeEdit = [this, begin](TDataSet *) {
        m_grid->ClearSelection();
        begin();
        SetEditingLook(true);
    };
    dataSet->BeforeInsert = dataSet->BeforeEdit;
    dataSet->AfterPost = [this, end](TDataSet *) {
        SetEditingLook(IsAutoEdit());
        UpdateMenu();
        end(true);
    };
    dataSet->AfterCancel = [this, end](TDataSet *) {
        SetEditingLook(IsAutoEdit());
        end(false);
    };
    dataSet->BeforeDelete = [begin](TDataSet *) { begin(); };
    dataSet->AfterDelete = [this, end](TDataSet *) {
        UpdateMenu();
        end(true);
    };
}
