#include "form_base_cx_grid.h"

#include "dataset/fw_dataset_model.h"
#include "dataset/pd_list_dataset.h"
#include "db/db_sqltext.h"
#include "form_dialogs.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_rights.h"
#include "grid/grid_record_card.h"
#include "grid/grid_view.h"
#include "grid_builders.h"
#include "list_bookmarks.h"
#include "list_services.h"
#include "proc_operations_params.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_report_column.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// --- services ----------------------------------------------------------------------------

namespace {

class TDefaultListServices : public IListServices
{
public:
    QString CurrentUserName() override { return MainSession ? MainSession->UserName : QString(); }
    bool IsAdministrator() override { return false; }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return false; }
    bool DeveloperMode() override { return false; }
    QString OwnerFilter(TFormTreeNode *) override { return QStringLiteral("0=0"); }
    int ShowToolbar(TFormTreeNode *) override { return 0; }
    TListUserValues UserValues() override { return {}; }
};

IListServices *&ListServicesSlot()
{
    static IListServices *services = nullptr;
    return services;
}

TListFilterFrameFactory &FilterFactorySlot()
{
    static TListFilterFrameFactory factory;
    return factory;
}

// The condition with every ":NAME" of values (outside quoted texts and
// comments) replaced by the value as a literal: numbers as they are,
// everything else quoted.
QString InlineQuoted(const QString &condition, const QVariantMap &values)
{
    if (values.isEmpty())
        return condition;
    return ReplaceNamedParams(condition, [&](const QString &name) -> std::optional<QString> {
        for (auto v = values.cbegin(); v != values.cend(); ++v) {
            if (v.key().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const auto type = v.value().typeId();
            const bool number = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
            return number ? v.value().toString() : SQLQuoted(v.value().toString());
        }
        return std::nullopt;
    });
}

} // namespace

void SetListServices(IListServices *services)
{
    ListServicesSlot() = services;
}

IListServices &ListServices()
{
    static TDefaultListServices defaults;
    IListServices *services = ListServicesSlot();
    return services ? *services : defaults;
}

void SetListFilterFrameFactory(TListFilterFrameFactory factory)
{
    FilterFactorySlot() = std::move(factory);
}

const TListFilterFrameFactory &ListFilterFrameFactory()
{
    return FilterFactorySlot();
}

// --- parameters ----------------------------------------------------------------------------

void TParamsCxGrid::LoadList()
{
    if (auto *form = qobject_cast<TFormBaseCxGrid *>(Form))
        form->LoadList();
}

QString TParamsCxGrid::GetSQLFileName()
{
    auto *form = qobject_cast<TFormBaseCxGrid *>(Form);
    return form ? form->GetSQLFileName() : QString();
}

QString TParamsCxGrid::GetDetailSQLFileName(int level)
{
    auto *form = qobject_cast<TFormBaseCxGrid *>(Form);
    return form ? form->GetDetailSQLFileName(level) : QString();
}

// --- construction --------------------------------------------------------------------------

TFormBaseCxGrid::TFormBaseCxGrid(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("FormBaseCxGrid"));
    m_dataset = new TPDListDataset;
    m_dataset->SetStringWidth(100);
    BuildControls();
}

TFormBaseCxGrid::~TFormBaseCxGrid()
{
    disconnect(qApp, nullptr, this, nullptr);
    m_filterFrame.reset();
    delete m_bookmarks;
    m_bookmarks = nullptr;
    // The views go before the datasets they show.
    delete m_grid;
    m_grid = nullptr;
    qDeleteAll(m_detailViews);
    m_detailViews.clear();
    delete m_cardModel;
    if (m_dataset)
        m_dataset->SetPDList(nullptr);
    delete m_dataset;
    delete m_listQuery;
    delete m_cardQuery;
    qDeleteAll(m_detailQueries);
    if (m_loadedList)
        m_loadedList->Free();
    for (TPDList *list : std::initializer_list<TPDList *>{m_columnList, m_bandList, m_vcolumnList}) {
        if (list)
            list->Free();
    }
}

void TFormBaseCxGrid::BuildControls()
{
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolbar = new QToolBar(ClientArea());
    m_toolbar->setObjectName(QStringLiteral("ToolButtonsPanel"));
    m_toolbar->setMaximumHeight(100);
    layout->addWidget(m_toolbar);

    m_filterResult = new QGroupBox(ClientArea());
    m_filterResult->setObjectName(QStringLiteral("cxFilterResultPanel"));
    QFont bold = m_filterResult->font();
    bold.setBold(true);
    m_filterResult->setFont(bold);
    m_filterResult->hide();
    layout->addWidget(m_filterResult);

    m_filterSplitter = new QSplitter(Qt::Horizontal, ClientArea());
    m_filterSplitter->setObjectName(QStringLiteral("cxSplitterFilter"));
    layout->addWidget(m_filterSplitter, 1);

    auto *gridArea = new QSplitter(Qt::Vertical, m_filterSplitter);
    gridArea->setObjectName(QStringLiteral("cxGrid"));
    m_grid = new TGridView(gridArea);
    m_grid->setObjectName(QStringLiteral("TableView1"));
    m_grid->SetShowFooter(true);
    m_grid->SetRecordCardDelay(1000);
    m_grid->SetRecordCardVisible(false);
    SetGridEditing(false);
    m_detailTabs = new QTabWidget(gridArea);
    m_detailTabs->setObjectName(QStringLiteral("cxGridLevel1"));
    m_detailTabs->hide();

    m_listSet = new QTabBar(ClientArea());
    m_listSet->setObjectName(QStringLiteral("ListSet"));
    m_listSet->addTab(QStringLiteral("Лист 1"));
    layout->addWidget(m_listSet);

    connect(m_grid, &TGridView::recordCardRequested, this, [this](int row) { Guarded([&] { LoadCard(row); }); });
    connect(m_grid, &TGridView::currentSourceRowChanged, this, [this] {
        UpdateDetailFilters();
        Guarded([this] { UpdateListActions(); });
    });

    m_mainMenu = new QMenu(this);
    m_mainMenu->setObjectName(QStringLiteral("pmMainMenu"));
    CreateActions();
    SetupDatasetEvents();
    SetupSheets();
}

QAction *TFormBaseCxGrid::Action(const QString &name) const
{
    return m_actions.value(name);
}

TParamsCxGrid *TFormBaseCxGrid::GridParams() const
{
    return dynamic_cast<TParamsCxGrid *>(Params());
}

TFormTreeNode *TFormBaseCxGrid::ListNode() const
{
    if (TParamsCxGrid *params = GridParams(); params && params->TreeNode)
        return params->TreeNode;
    return TreeNode();
}

TListSettingsFiles TFormBaseCxGrid::SettingsFiles() const
{
    TDMSession *session = Params() && Params()->Session ? Params()->Session : MainSession;
    TFormTreeNode *node = ListNode();
    return TListSettingsFiles(GetSettingsName(), ListNumber, SessionDialectSuffix(session),
                              node ? node->FilterName() : QString());
}

QString TFormBaseCxGrid::GetSettingsName() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString TFormBaseCxGrid::GetSQLFileName() const
{
    return SettingsFiles().SQLFileName();
}

QString TFormBaseCxGrid::GetDetailSQLFileName(int level) const
{
    return SettingsFiles().DetailSQLFileName(level);
}

const TPDClass *TFormBaseCxGrid::GetPDObjectClass() const
{
    return &TPDObject::Class();
}

const TPDListClass *TFormBaseCxGrid::GetPDListClass() const
{
    return &TPDList::Class();
}

bool TFormBaseCxGrid::HasBookmarks() const
{
    return SettingsFiles().HasBookmarks();
}

void TFormBaseCxGrid::FormCreate()
{
    TFormBaseDB::FormCreate();
    ApplyConstructionSettings();
    // A layout folder that cannot be made is reported; the list opens with one sheet.
    if (SettingsKey() != TempForCaptionKey)
        Guarded([this] { ReadSheetFile(); });
}

TFormBaseBookmark *TFormBaseCxGrid::CreateBookmarks()
{
    return new TFormBaseBookmark;
}

bool TFormBaseCxGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (m_bookmarks && event->type() == QEvent::KeyPress && watched->isWidgetType()
        && isAncestorOf(static_cast<QWidget *>(watched)) && m_bookmarks->GridKeyDown(static_cast<QKeyEvent *>(event)))
        return true;
    return TFormBaseDB::eventFilter(watched, event);
}

void TFormBaseCxGrid::AttachCachedList(TPDList *list)
{
    m_dataset->Close();
    m_dataset->SetPDList(list);
    m_loadedList = list;
    if (list)
        m_dataset->Open();
}

void TFormBaseCxGrid::InitWithParams(TParamsBase *params, const QString &key)
{
    TFormBaseDB::InitWithParams(params, key);
    if (TParamsCxGrid *grid = GridParams()) {
        if (grid->TreeNode)
            SetTreeNode(grid->TreeNode);
    }
}

void TFormBaseCxGrid::ApplyConstructionSettings()
{
    ListEnabled = false;
    ConfirmDelete = true;
    const TListSettingsFiles files = SettingsFiles();
    SQLMode = SharedFilePresent(files.Base() + QStringLiteral(".column"));
    m_likeEnabled = files.FilterKind() != 0;
    Action(QStringLiteral("aLikeFind"))->setEnabled(m_likeEnabled);
    Action(QStringLiteral("Like1"))->setVisible(m_likeEnabled);
    Action(QStringLiteral("qrbSearch"))->setVisible(m_likeEnabled);
    HasRecordCard = files.HasRecordCard();
    m_grid->SetRecordCardVisible(HasRecordCard);
}

// --- settings lists ------------------------------------------------------------------------

namespace {

// A settings list read once from its file (empty when the file is absent),
// sorted by Num when asked.
template<class L>
L *LoadSettingsList(L *&list, TDMSession *session, const QString &file, const TPDClass &itemClass, bool sorted)
{
    if (list)
        return list;
    if (!SharedFilePresent(file))
        return list = TPDList::CreateFromDM<L>(session, nullptr, &itemClass);
    list = L::CreateFromFile(session, file);
    if (sorted)
        list->Sort(QStringLiteral("Num"));
    return list;
}

} // namespace

TpdReportColumnList *TFormBaseCxGrid::GetColumnList()
{
    return LoadSettingsList(m_columnList, GetSession(), SettingsFiles().ColumnFile(), TpdReportColumn::Class(), true);
}

TpdReportBandList *TFormBaseCxGrid::GetBandList()
{
    return LoadSettingsList(m_bandList, GetSession(), SettingsFiles().BandFile(), TpdReportBand::Class(), false);
}

TpdReportVColumnList *TFormBaseCxGrid::GetVColumnList()
{
    return LoadSettingsList(m_vcolumnList, GetSession(), SettingsFiles().VColumnFile(), TpdReportVColumn::Class(),
                            true);
}

int TFormBaseCxGrid::AddDesignedColumn(const QString &caption, const QString &fieldName, bool keepInSQLMode)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = fieldName;
    column.Tag = keepInSQLMode ? KeptDesignedColumnTag : DesignedColumnTag;
    if (m_grid->BandCount() == 0)
        m_grid->AddBand(TGridBand());
    return m_grid->AddColumn(column);
}

// --- showing -------------------------------------------------------------------------------

void TFormBaseCxGrid::CreateFilterFrame()
{
    if (m_filterFrame)
        return;
    const TListSettingsFiles files = SettingsFiles();
    const int kind = files.FilterKind();
    if (kind == 0 || !ListFilterFrameFactory())
        return;
    TListFilterFrameSetup setup;
    setup.ControlKind = kind == 2;
    setup.DefinitionFile = setup.ControlKind ? files.FilterControlFile() : files.FilterFile();
    setup.ScriptFile = files.FilterSQLFile();
    setup.ValuesFile = FilterValuesFileName(QString::fromLatin1(metaObject()->className()));
    m_filterFrame = ListFilterFrameFactory()(this, setup);
    if (!m_filterFrame)
        return;
    QWidget *frame = m_filterFrame->Widget();
    frame->hide();
    if (setup.ControlKind) {
        m_filterSplitter->setOrientation(Qt::Vertical);
    }
    m_filterSplitter->insertWidget(0, frame);
    ShowFilterDescription();
}

void TFormBaseCxGrid::ShowFilterDescription()
{
    if (!m_filterFrame)
        return;
    const QString description = m_filterFrame->Description();
    if (description.isEmpty())
        return;
    m_filterResult->setTitle(description);
    m_filterResult->show();
}

TSQLQuery *TFormBaseCxGrid::NewSessionQuery()
{
    auto *session = dynamic_cast<TSQLSession *>(GetSession());
    if (!session)
        throw Exception(QStringLiteral("Сессия не выполняет SQL-запросы"));
    return session->CreateQuery();
}

void TFormBaseCxGrid::CreateDetailLevels()
{
    for (int k = 1; SharedFilePresent(GetDetailSQLFileName(k)); ++k) {
        TSQLQuery *query = NewSessionQuery();
        m_detailQueries.append(query);
        auto *view = new TGridView;
        view->setObjectName(QStringLiteral("AView") + QString::number(k));
        view->setProperty("level", QStringLiteral("AChildLevel") + QString::number(k));
        view->SetReadOnly(true);
        view->SetDataSet(query);
        connect(view, &TGridView::rowDoubleClicked, this, [this, view](int row, int column) {
            Guarded([&] { DetailCellDblClick(view, row, column); });
        });
        m_detailViews.append(view);
        m_detailTabs->addTab(view, QStringLiteral("AChildLevel") + QString::number(k));
    }
    m_detailTabs->setVisible(!m_detailViews.isEmpty());
}

void TFormBaseCxGrid::DetailCellDblClick(TGridView *view, int sourceRow, int column)
{
    if (OnDetailDblClick)
        OnDetailDblClick(view, sourceRow, column);
}

QStringList TFormBaseCxGrid::SettingsObjectNames() const
{
    QStringList names;
    for (TGridView *view : m_detailViews)
        names << view->property("level").toString() << view->objectName();
    return names;
}

QString TFormBaseCxGrid::SaveObjectSettings(const QString &name)
{
    const QString folder = SettingsFiles().LevelsDir();
    QDir().mkpath(LocalFilePath(folder));
    for (int k = 0; k < m_detailViews.size(); ++k) {
        TGridView *view = m_detailViews.at(k);
        QString path;
        if (view->property("level").toString() == name) {
            path = SettingsFiles().LevelsIniFile();
            TLevelSettings settings;
            settings.Caption = m_detailTabs->tabText(k);
            settings.DetailTabsPosition = !m_detailTabs->tabBar()->isVisible() ? QStringLiteral("dtpNone")
                                          : m_detailTabs->tabPosition() == QTabWidget::West ? QStringLiteral("dtpLeft")
                                                                                            : QStringLiteral("dtpTop");
            WriteLevelSettings(LocalFilePath(path), name, settings);
        } else if (view->objectName() == name) {
            path = folder + QLatin1Char('\\') + name + QStringLiteral(".ini");
            view->SaveLayoutToFile(LocalFilePath(path));
        } else {
            continue;
        }
        ShowTrayHint(QStringLiteral("Сохранение настроек"), QStringLiteral("Сохранено в ") + path, 1);
        return path;
    }
    return QString();
}

void TFormBaseCxGrid::UpdateDetailFilters()
{
    if (m_detailViews.isEmpty())
        return;
    const QVariant master = CurrentID();
    for (int k = 0; k < m_detailViews.size(); ++k) {
        TGridView *view = m_detailViews.at(k);
        TSQLQuery *query = m_detailQueries.at(k);
        view->Model()->SetRowFilter([query, master](int row) {
            const TField *field = query->Active() ? query->FindField(QStringLiteral("PARENT_ID")) : nullptr;
            return field && !master.isNull() && query->ValueAt(row, field) == master;
        });
    }
}

void TFormBaseCxGrid::SetupRecordCard()
{
    // Built once: a form shown again keeps its card and the card's query.
    if (!HasRecordCard || FirstShowDone)
        return;
    m_grid->SetRecordCardRows(CreateVGridRows(GetVColumnList()));
    if (SettingsFiles().HasVGridSQL()) {
        m_cardQuery = NewSessionQuery();
        m_cardModel = new TDataSetModel(m_cardQuery);
        m_grid->RecordCard()->SetSourceModel(m_cardModel);
    }
}

void TFormBaseCxGrid::LoadCard(int sourceRow)
{
    if (!m_cardQuery)
        return;
    TDataSet *data = GridDataSet();
    if (sourceRow < 0 || !data || !data->Active() || data->IsEmpty()) {
        m_grid->RecordCard()->ShowRow(-1);
        return;
    }
    QStringList params = BuildSQLParams();
    AddSessionSQLParams(params);
    AddSQLParams(params);
    params << QStringLiteral("MainID") << CurrentID().toString();
    TParamsCxGrid *grid = GridParams();
    OpenSQLFileByPath(GetSession(), GetRowPDClass(), m_cardQuery, &params, grid ? grid->FilterValue : QVariant(),
                      QStringLiteral("Filter"), SettingsFiles().VGridSQLFile());
    m_grid->RecordCard()->ShowRow(m_cardQuery->IsEmpty() ? -1 : 0);
}

void TFormBaseCxGrid::FormShow()
{
    if (!Params() && IsMdiChild()) {
        m_mdiParams = std::make_unique<TParamsCxGridMDI>();
        m_mdiParams->TreeNode = TreeNode();
        TFormBaseDB::InitWithParams(m_mdiParams.get(), SettingsKey());
    }
    TFormTreeNode *node = ListNode();
    if (IsReadOnly() || !node || ListServices().ShowToolbar(node) == 1)
        m_toolbar->hide();

    if (HasBookmarks() && !m_bookmarks) {
        m_bookmarks = CreateBookmarks();
        m_bookmarks->AttachToGridForm(this);
        m_bookmarks->LoadTabs();
    }
    CreateFilterFrame();

    const TListSettingsFiles files = SettingsFiles();
    if (SQLMode && !SharedFilePresent(files.SQLFileName())) {
        ApplyColumnCaptions(m_grid, GetColumnList());
        SQLMode = false;
    }
    if (SQLMode && !m_columnsBuilt) {
        for (int c = m_grid->ColumnCount() - 1; c >= 1; --c) {
            const TGridColumn &column = m_grid->Column(c);
            if (!column.FieldName.isEmpty() && column.Tag != KeptDesignedColumnTag)
                m_grid->RemoveColumn(c);
        }
        QList<TGridBand> bands;
        TGridBand first = m_grid->BandCount() > 0 ? m_grid->Band(0) : TGridBand();
        first.Visible = true;
        bands.append(first);
        m_grid->SetBands(bands);
        CreateDetailLevels();
        QList<TGridView *> views{m_grid};
        views.append(m_detailViews);
        TFormTreeNode *listNode = ListNode();
        const bool admin = ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(listNode);
        CreateGridColumns(views, GetColumnList(), GetBandList(), admin);
        m_columnsBuilt = true;
    }
    SetupRecordCard();

    TFormBaseDB::FormShow();

    if (!m_gridDataSet)
        SetGridDataSet(m_dataset);
    if (ApplyReadOnlyLook())
        SetCxGridReadOnly(IsReadOnly());
    if (TParamsCxGrid *params = GridParams())
        SetMultiSelect(params->MultiSelect);
    ApplyAdminMenus();

    if (CurrentSheetIndex >= 0 && CurrentSheetIndex < m_listSet->count())
        m_listSet->setCurrentIndex(CurrentSheetIndex);
    else if (m_listSet->count() > 0)
        m_listSet->setCurrentIndex(0);
    m_sheetCaption = GetListSetName();
    LoadLevelSettings();
    LoadListSettings(GetListSetName());

    if (m_filterFrame) {
        m_filterFrame->RefreshOnClose = true;
        m_filterFrame->Prepare();
        m_filterFrame->Widget()->show();
    } else {
        ListEnabled = true;
    }
    if (!GridDataSet()->Active() || m_bookmarks)
        RefreshExecute(true);

    TParamsCxGrid *params = GridParams();
    if (params && !params->Caption.isEmpty())
        setWindowTitle(params->Caption);
    if (params && !params->KeyField.isEmpty() && params->KeyValue.isValid() && !params->KeyValue.isNull()
        && !(params->KeyValue.typeId() == QMetaType::QString && params->KeyValue.toString().isEmpty())
        && GridDataSet()->Active() && !GridDataSet()->IsEmpty())
        LocateRecord(params->KeyField, params->KeyValue);
    if (IsMdiChild() && !FirstShowDone) {
        if (QWidget *sub = parentWidget())
            sub->showMaximized();
    }
    FirstShowDone = true;
}

void TFormBaseCxGrid::SetGridDataSet(TDataSet *dataSet)
{
    if (m_gridDataSet == dataSet)
        return;
    m_gridDataSet = dataSet;
    m_grid->SetDataSet(dataSet);
    // Rows whose "ContentStyle" is 1 show in the error style.
    m_grid->SetRowColors([dataSet](int row) -> QPair<QColor, QColor> {
        const TField *field = dataSet->Active() ? dataSet->FindField(QStringLiteral("ContentStyle")) : nullptr;
        if (field && dataSet->ValueAt(row, field).toInt() == 1)
            return {QColor(), QColor(Qt::red)};
        return {};
    });
}

void TFormBaseCxGrid::SetCxColumnVisible(int column, bool visible)
{
    if (column <= 0 || column >= m_grid->ColumnCount())
        return;
    m_grid->SetColumnVisible(column, visible);
}

TDataSet *TFormBaseCxGrid::GridDataSet() const
{
    return m_gridDataSet ? m_gridDataSet : m_dataset;
}

void TFormBaseCxGrid::LoadLevelSettings()
{
    const TListSettingsFiles files = SettingsFiles();
    if (m_detailViews.isEmpty() || !DiskFilePresent(files.LevelsIniFile()))
        return;
    try {
        const QString ini = FindDiskPathNoCase(files.LevelsIniFile());
        for (int k = 0; k < m_detailViews.size(); ++k) {
            const QString level = m_detailViews.at(k)->property("level").toString();
            const TLevelSettings settings = ReadLevelSettings(ini, level);
            if (!settings.Caption.isEmpty())
                m_detailTabs->setTabText(k, settings.Caption);
        }
        const TLevelSettings main = ReadLevelSettings(ini, QStringLiteral("cxGridLevel1"));
        if (main.DetailTabsPosition == QLatin1String("dtpLeft"))
            m_detailTabs->setTabPosition(QTabWidget::West);
        else
            m_detailTabs->setTabPosition(QTabWidget::North);
        m_detailTabs->tabBar()->setVisible(main.DetailTabsPosition != QLatin1String("dtpNone"));
    } catch (const Exception &) {
        // Level captions are a convenience: a broken file leaves the defaults.
    }
}

// --- sheets and layouts (the per-sheet files) -------------------------------------------------

QString TFormBaseCxGrid::GetListSetName() const
{
    if (!m_listSet || m_listSet->count() == 0)
        return QString();
    const int index = m_listSet->currentIndex() < 0 ? 0 : m_listSet->currentIndex();
    return m_listSet->tabText(index);
}

void TFormBaseCxGrid::SaveListSettings(const QString &listSetName)
{
    if (OnSaveSettings)
        OnSaveSettings(this);
    const QString path = GetGridLayoutFileName(QString::fromLatin1(metaObject()->className()), listSetName);
    try {
        m_grid->SaveLayoutToFile(path);
    } catch (const Exception &) {
        QFile::remove(path);
        ShowTrayHint(QStringLiteral("Сохранение настроек"),
                     QStringLiteral("Ошибка сохранения в ") + path + QStringLiteral(" настройка удалена"), 3);
    }
}

void TFormBaseCxGrid::LoadListSettings(const QString &listSetName)
{
    if (!UseDefaultSettings && !IgnoreSavedLayout() && !SettingsReset()) {
        const QString path = GetGridLayoutFileName(QString::fromLatin1(metaObject()->className()), listSetName);
        m_grid->LoadLayoutFile(path);
    }
    TDataSet *data = GridDataSet();
    if (ListEnabled && data->Active() && !data->IsEmpty()) {
        const QVariant id = CurrentID();
        data->Close();
        data->Open();
        LocateID(id);
    }
    if (GridParams()) {
        if (ListEnabled)
            m_grid->Table()->setFocus();
        SetMultiSelect(GetMultiSelect());
    }
}

void TFormBaseCxGrid::closeEvent(QCloseEvent *event)
{
    Guarded([this] { SaveSheetsOnClose(); });
    TFormBaseDB::closeEvent(event);
}

// --- condition and parameters ------------------------------------------------------------------

void TFormBaseCxGrid::SetLikeFilter(const QString &condition, const QVariantMap &values)
{
    m_likeFilter = condition;
    m_likeValues = values;
}

QString TFormBaseCxGrid::LikeFindCondition(const QStringList &fields, const QString &text, QVariantMap &values,
                                           const QString &paramName)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.$]*$"));
    QStringList terms;
    for (const QString &field : fields) {
        // Field names come from the list's definitions; anything else is refused.
        if (!identifier.match(field).hasMatch())
            throw Exception(QStringLiteral("Неверное имя поля для поиска: ") + field);
        terms << QStringLiteral("upper(") + field + QStringLiteral(") like :") + paramName;
    }
    values.insert(paramName, QLatin1Char('%') + text.toUpper() + QLatin1Char('%'));
    return QStringLiteral("(") + terms.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

QString TFormBaseCxGrid::ConsumeLikeFilter(bool bind)
{
    QString condition = m_likeFilter;
    if (bind)
        m_boundLikeValues.insert(m_likeValues);
    else
        condition = InlineQuoted(condition, m_likeValues);
    m_likeFilter.clear();
    m_likeValues.clear();
    return condition;
}

QString TFormBaseCxGrid::GetWhereCondition()
{
    TParamsCxGrid *params = GridParams();
    QString result = ListServices().OwnerFilter(ListNode());
    if (params && !params->Condition.isEmpty())
        result += QStringLiteral(" and (") + params->Condition + QLatin1Char(')');
    if (OnGetCondition) {
        QString extra;
        OnGetCondition(extra);
        if (!extra.isEmpty())
            result += QStringLiteral(" and (") + extra + QLatin1Char(')');
    }
    if (!m_likeFilter.isEmpty()) {
        // In SQL mode the values are bound to the query (BuildSQLParams
        // asks for that); object-mode conditions carry them quoted.
        result += QStringLiteral(" and ( ") + ConsumeLikeFilter(SQLMode) + QStringLiteral(" ) ");
    }
    if (m_bookmarks)
        result += m_bookmarks->GetCurrentTabCondition();
    result += GetTreeScriptCondition();
    if (m_filterFrame) {
        // The filter frame's condition and parameters: its values are bound
        // in SQL mode and carried quoted in object mode, whose load binds none.
        const QString condition = m_filterFrame->Condition();
        if (SQLMode) {
            result += condition;
            m_boundLikeValues.insert(m_filterFrame->Params());
        } else {
            result += InlineQuoted(condition, m_filterFrame->Params());
        }
    }
    return result;
}

void TFormBaseCxGrid::GetIDsCondition(QString &text)
{
    if (!IDsCondition.isEmpty()) {
        text += QStringLiteral(" or ( ") + IDsCondition + QStringLiteral(" ) ");
        IDsCondition.clear();
    }
}

QString TFormBaseCxGrid::GetTreeScriptCondition()
{
    TFormTreeNode *node = ListNode();
    if (!node || node->FilterName().isEmpty())
        return QString();
    const QString file = SettingsFiles().TreeSQLFile();
    if (!SharedFilePresent(file))
        return QString();
    TDMSession *session = GetSession();
    const TListUserValues user = ListServices().UserValues();
    TScript script;
    script.SetText(ReadSharedText(file));
    const QString str = QStringLiteral("string");
    script.AddVariable(QStringLiteral("FilterName"), str, node->FilterName());
    script.AddVariable(QStringLiteral("DateWPeriodBegin"), str, session->DateToStrSession(user.PeriodBegin));
    script.AddVariable(QStringLiteral("DateWPeriodEnd"), str, session->DateToStrSession(user.PeriodEnd));
    script.AddVariable(QStringLiteral("DateWork"), str, session->DateToStrSession(user.DateWork));
    script.AddVariable(QStringLiteral("CurrentMol"), str, IDToStr(user.MolId));
    script.AddVariable(QStringLiteral("CurrentPdr"), str, IDToStr(user.PdrId));
    script.AddVariable(QStringLiteral("CurrentOrg"), str, IDToStr(user.OrgId));
    script.AddVariable(QStringLiteral("BaseCurrencyID"), str, IDToStr(user.BaseCurrencyId));
    script.AddVariable(QStringLiteral("CurrentUser"), str, IDToStr(user.UserId));
    script.AddVariable(QStringLiteral("DateWorkTomorrow"), str,
                       session->DateToStrSession(TDateTime(user.DateWork.value() + 1)));
    if (!script.Compile())
        throw Exception(script.ErrorMsg());
    script.Execute();
    return script.ResultText();
}

void TFormBaseCxGrid::AddSessionSQLParams(QStringList &params)
{
    TDMSession *session = GetSession();
    const TListUserValues user = ListServices().UserValues();
    params << QStringLiteral("DateWPeriodBegin") << session->DateToStrSession(user.PeriodBegin)
           << QStringLiteral("DateWPeriodEnd") << session->DateToStrSession(user.PeriodEnd)
           << QStringLiteral("DateWork") << session->DateToStrSession(user.DateWork)
           << QStringLiteral("CurrentMol") << IDToStr(user.MolId) << QStringLiteral("CurrentPdr")
           << IDToStr(user.PdrId) << QStringLiteral("CurrentOrg") << IDToStr(user.OrgId)
           << QStringLiteral("BaseCurrencyID") << IDToStr(user.BaseCurrencyId) << QStringLiteral("CurrentUser")
           << IDToStr(user.UserId);
}

QStringList TFormBaseCxGrid::BuildSQLParams()
{
    TFormTreeNode *node = ListNode();
    TDMSession *session = GetSession();
    const TListUserValues user = ListServices().UserValues();
    m_boundLikeValues.clear();
    QStringList params;
    params << QStringLiteral("FilterName") << (node ? node->FilterName() : QString());
    params << QStringLiteral("LikeFilter") << m_likeFilter;
    params << QStringLiteral("GetFilterStr") << GetWhereCondition();
    params << QStringLiteral("ExternalFilter") << (m_filterFrame ? m_filterFrame->Condition() : QString());
    if (m_bookmarks)
        params << QStringLiteral("GetBookmarkFilterStr") << m_bookmarks->GetCurrentTabCondition();
    params << QStringLiteral("GetFilterStrForTree") << ListServices().OwnerFilter(node);
    QString ids;
    GetIDsCondition(ids);
    params << QStringLiteral("GetFilterStrDocIds") << ids;
    params << QStringLiteral("DateWPeriodBegin") << session->DateToStrSession(user.PeriodBegin)
           << QStringLiteral("DateWPeriodEnd") << session->DateToStrSession(user.PeriodEnd)
           << QStringLiteral("DateWork") << session->DateToStrSession(user.DateWork)
           << QStringLiteral("CurrentMol") << IDToStr(user.MolId) << QStringLiteral("CurrentMolOrg")
           << IDToStr(user.MolOrgId) << QStringLiteral("CurrentPdr") << IDToStr(user.PdrId)
           << QStringLiteral("CurrentOrg") << IDToStr(user.OrgId) << QStringLiteral("BaseCurrencyID")
           << IDToStr(user.BaseCurrencyId) << QStringLiteral("CurrentUser") << IDToStr(user.UserId);
    AddSQLParams(params);

    SQLFileParams.Clear();
    auto date = [](TDateTime value) {
        return QVariant::fromValue(value.value() == UnsetWorkDate ? TDateTime() : value);
    };
    SQLFileParams.Ensure(TFieldType::Date, QStringLiteral("DateWPeriodBegin"))->Value = date(user.PeriodBegin);
    SQLFileParams.Ensure(TFieldType::Date, QStringLiteral("DateWPeriodEnd"))->Value = date(user.PeriodEnd);
    SQLFileParams.Ensure(TFieldType::Date, QStringLiteral("DateWork"))->Value = date(user.DateWork);
    const std::pair<const char *, TObjectID> ids2[] = {{"CurrentMol", user.MolId},
                                                       {"CurrentPdr", user.PdrId},
                                                       {"CurrentOrg", user.OrgId},
                                                       {"BaseCurrencyID", user.BaseCurrencyId},
                                                       {"CurrentUser", user.UserId}};
    for (const auto &[name, id] : ids2)
        SQLFileParams.Ensure(TFieldType::Float, QString::fromLatin1(name))->Value = id.toDouble();
    for (auto it = m_boundLikeValues.cbegin(); it != m_boundLikeValues.cend(); ++it)
        SQLFileParams.SetValue(it.key(), it.value());
    return params;
}

// --- loading -----------------------------------------------------------------------------------

void TFormBaseCxGrid::FreeLoadedList()
{
    m_dataset->SetPDList(nullptr);
    if (m_loadedList) {
        if (m_bookmarks)
            m_bookmarks->ForgetList(m_loadedList);
        m_loadedList->Free();
    }
    m_loadedList = nullptr;
}

TPDList *TFormBaseCxGrid::CreateDefaultList()
{
    const QString condition = GetWhereCondition();
    TPDList *list = GetPDListClass()->Create(GetSession(), GetPDObjectClass());
    try {
        list->LoadByFilter(condition, GetPDObjectClass());
    } catch (...) {
        list->Free();
        throw;
    }
    return list;
}

void TFormBaseCxGrid::LoadList()
{
    if (!SQLMode)
        FreeLoadedList();
    BeforeLoadList();
    const QString script = GetSQLFileName();
    const bool present = SharedFilePresent(script);
    TParamsCxGrid *params = GridParams();
    const QVariant filter = params ? params->FilterValue : QVariant();
    if (present && SQLMode) {
        QStringList values = BuildSQLParams();
        AddSessionSQLParams(values);
        AddSQLParams(values);
        if (!m_listQuery)
            m_listQuery = NewSessionQuery();
        OpenSQLFileByPathParams(GetSession(), GetPDObjectClass(), m_listQuery, &values, filter,
                                QStringLiteral("Filter"), script);
        SetGridDataSet(m_listQuery);
        for (int k = 0; k < m_detailQueries.size(); ++k) {
            OpenSQLFileByPathParams(GetSession(), GetPDObjectClass(), m_detailQueries.at(k), &values, filter,
                                    QStringLiteral("Filter"), GetDetailSQLFileName(k + 1));
        }
        UpdateDetailFilters();
        return;
    }
    if (present) {
        m_loadedList = TPDList::CreateBySQLFileName(GetSession(), GetPDObjectClass(), filter,
                                                    QStringLiteral("Filter"), script);
    } else if (ListNumber != 0) {
        m_loadedList = CreateNumberedList();
    } else {
        m_loadedList = CreateDefaultList();
    }
    m_dataset->Close();
    m_dataset->SetPDList(m_loadedList);
    if (m_loadedList)
        m_dataset->Open();
    if (m_grid->ColumnCount() <= 1 && m_dataset->Active())
        m_grid->CreateDefaultColumns();
}

QVariant TFormBaseCxGrid::CurrentID() const
{
    TDataSet *data = GridDataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return QVariant();
    if (data == m_dataset) {
        TPDObject *object = m_dataset->GetCurrentObject();
        return object ? QVariant::fromValue(object->GetID().toInt()) : QVariant();
    }
    const TField *field = data->FindField(QStringLiteral("ID"));
    return field ? field->AsVariant() : QVariant();
}

bool TFormBaseCxGrid::LocateID(const QVariant &id)
{
    TDataSet *data = GridDataSet();
    if (id.isNull() || !id.isValid() || !data->Active())
        return false;
    if (data == m_dataset)
        return m_dataset->Locate(QStringLiteral("ID"), QVariant::fromValue(TObjectID::fromInt(id.toLongLong())));
    return data->Locate(QStringLiteral("ID"), id);
}

bool TFormBaseCxGrid::LocateRecord(const QString &keyFields, const QVariant &keyValues)
{
    TDataSet *data = GridDataSet();
    if (!data->Active())
        return false;
    if (keyFields.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return LocateID(keyValues);
    return data->Locate(keyFields, keyValues, TLocateOptions(TLocateOption::CaseInsensitive) | TLocateOption::PartialKey);
}

void TFormBaseCxGrid::RefreshExecute(bool fromAction)
{
    if (!ListEnabled)
        return;
    TDataSet *before = GridDataSet();
    const bool disable = !m_grid->Model()->FilterActive();
    if (disable)
        before->DisableControls();
    QVariant kept;
    try {
        kept = CurrentID();
    } catch (const Exception &) {
    }
    try {
        if (fromAction && GridParams()) {
            GetSession()->ClearCaches();
            LoadList();
        } else {
            TDataSet *data = GridDataSet();
            if (data != m_dataset || m_dataset->PDList()) {
                data->Close();
                data->Open();
            }
        }
    } catch (...) {
        if (disable)
            before->EnableControls();
        throw;
    }
    if (disable)
        before->EnableControls();
    if (!kept.isNull())
        LocateID(kept);
    ShowFilterDescription();
    UpdateListActions();
    if (HasRecordCard)
        m_grid->RecordCardTimer()->start();
}

void TFormBaseCxGrid::ReopenList()
{
    RefreshExecute(false);
}

// --- read-only look and view-only -------------------------------------------------------------

void TFormBaseCxGrid::SetCxGridReadOnly(bool readOnly)
{
    const bool keepTagged = readOnly && GetEditMode() == emEdit && EditParams();
    for (int c = 1; c < m_grid->ColumnCount(); ++c) {
        const TGridColumn &column = m_grid->Column(c);
        if (keepTagged && KeepControlEditable(column.EffectiveName()))
            continue;
        m_grid->SetColumnReadOnly(c, readOnly ? true : !column.Focusable, readOnly);
    }
}

void TFormBaseCxGrid::SetViewOnly(bool value)
{
    ViewOnly = value;
    for (const char *name : {"aInsert", "aEdit", "aDelete"}) {
        if (QAction *action = Action(QString::fromLatin1(name)))
            action->setEnabled(!value);
    }
    SetCxGridReadOnly(value);
}

// --- selection -------------------------------------------------------------------------------

bool TFormBaseCxGrid::GetMultiSelect() const
{
    TParamsCxGrid *params = GridParams();
    return params ? params->MultiSelect : m_grid->MultiSelect();
}

void TFormBaseCxGrid::SetMultiSelect(bool multi)
{
    m_grid->SetMultiSelect(multi);
    if (Params())
        Params()->MultiSelect = multi;
}

QVariant TFormBaseCxGrid::GetSelectedValue()
{
    TParamsCxGrid *params = GridParams();
    const QString keyField = params ? params->KeyField : QString();
    if (keyField.isEmpty())
        return QVariant();
    TDataSet *data = GridDataSet();
    auto valueOfCurrent = [&]() -> QVariant {
        if (keyField.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            return CurrentID();
        const TField *field = data->FindField(keyField);
        return field ? field->AsVariant() : QVariant();
    };
    if (!GetMultiSelect())
        return valueOfCurrent();
    if (OnGetSelected) {
        QVariant value;
        OnGetSelected(value);
        return value;
    }
    QVariantList values;
    if (m_grid->SelectedCount() == 0) {
        values.append(valueOfCurrent());
        return values;
    }
    const QList<int> rows = m_grid->SelectedSourceRows();
    const TField *field = data->FindField(keyField);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (keyField.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 && data == m_dataset) {
            TPDObject *object = m_dataset->PDList()->GetItem(*it);
            values.append(object ? QVariant::fromValue(object->GetID().toInt()) : QVariant());
        } else {
            values.append(field ? data->ValueAt(*it, field) : QVariant());
        }
    }
    return values;
}

bool TFormBaseCxGrid::ExecuteSelect(const TFormClass &formClass, TParamsCxGrid &params)
{
    TFormBaseDB *created = TFormBaseDB::CreateWithParams(formClass, &params, QStringLiteral("DEF"));
    auto *form = qobject_cast<TFormBaseCxGrid *>(created);
    if (!form) {
        delete created;
        throw Exception(formClass.ClassName() + QStringLiteral(" не является списком"));
    }
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TFormBaseCxGrid> owner(form);
    form->SetTreeNode(params.TreeNode);
    if (params.OnCreateForm)
        params.OnCreateForm(form);
    form->SetReadOnly(params.ReadOnly);
    if (params.ListNumber != -100)
        form->ListNumber = params.ListNumber;
    form->SetMultiSelect(params.MultiSelect);
    if (QAction *a = form->Action(QStringLiteral("pmProcessExport")))
        a->setVisible(false);
    if (QAction *a = form->Action(QStringLiteral("pdProcessImport")))
        a->setVisible(false);
    const int result = form->exec();
    TDataSet *data = form->GridDataSet();
    if (result != erSaved || !data->Active() || data->IsEmpty())
        return false;
    params.SelectedValue = form->GetSelectedValue();
    return true;
}

bool TFormBaseCxGrid::SelectRecordWith(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                       const std::function<void(TFormBaseCxGrid *)> &onCreateForm)
{
    TParamsCxGrid params;
    params.KeyField = keyField;
    params.KeyValue = value;
    params.OnCreateForm = onCreateForm;
    if (!ExecuteSelect(formClass, params))
        return false;
    value = params.SelectedValue;
    return true;
}

bool TFormBaseCxGrid::SelectRecordEx(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                     TFormTreeNode *treeNode, int listNumber, const QVariant &filterValue,
                                     const QString &caption, bool readOnly, bool multiSelect,
                                     const QString &condition, TDMSession *session, bool autoCommit,
                                     TFWObject *filterObject)
{
    TParamsCxGrid params;
    params.KeyField = keyField;
    params.KeyValue = value;
    params.TreeNode = treeNode;
    params.ListNumber = listNumber;
    params.FilterValue = filterValue;
    params.Caption = caption;
    params.ReadOnly = readOnly;
    params.MultiSelect = multiSelect;
    params.Condition = condition;
    params.Session = session;
    params.AutoCommit = autoCommit;
    params.FilterObject = filterObject;
    params.DefaultField.clear();
    params.DefaultValue = QString();
    if (!ExecuteSelect(formClass, params))
        return false;
    value = params.SelectedValue;
    return true;
}

bool TFormBaseCxGrid::SelectRecord(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                   const QString &defaultField, const QVariant &defaultValue, bool multiSelect,
                                   const QString &condition, TFormTreeNode *treeNode, TDMSession *session,
                                   bool autoCommit)
{
    TParamsCxGrid params;
    params.KeyField = keyField;
    params.KeyValue = value;
    params.DefaultField = defaultField;
    params.DefaultValue = defaultValue;
    params.MultiSelect = multiSelect;
    params.Condition = condition;
    params.TreeNode = treeNode;
    params.Session = session;
    params.AutoCommit = autoCommit;
    if (!ExecuteSelect(formClass, params))
        return false;
    value = params.SelectedValue;
    return true;
}
