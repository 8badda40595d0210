/*
 * Shows a list of records in a grid, with an optional filter frame, bookmarks, detail tabs, a
 * record card and sheet tabs that keep their own layouts. The form is the view of a
 * TListController: the controller holds the datasets and loads them, asks the form through the
 * View methods, and reports back through ViewListLoaded and ViewListRefreshed. Construction builds
 * the controls, FormCreate reads which settings files exist, and FormShow creates the columns,
 * restores the sheet and only then opens the list. At many of these steps m_kind is called and may
 * take the work over. The static Select functions run such a form as a modal picker and hand back
 * the chosen value.
 */
#include "form_base_cx_grid.h"

#include "dataset/fw_dataset_model.h"
#include "dataset/pd_list_dataset.h"
#include "db/db_sqltext.h"
#include "form_dialogs.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_rights.h"
#include "grid/db_grid.h"
#include "grid/grid_record_card.h"
#include "grid_selection.h"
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
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// --- services ----------------------------------------------------------------------------

namespace {

// Answers while no services are installed: nobody is an administrator, and the owner filter is a
// condition true for any row.
class TDefaultListServices : public IListServices
{
public:
    QString CurrentUserName() override { return ::CurrentUserName(); }
    bool IsAdministrator() override { return false; }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return false; }
    bool DeveloperMode() override { return false; }
    QString OwnerFilter(TFormTreeNode *) override { return QStringLiteral("0=0"); }
    int ShowToolbar(TFormTreeNode *) override { return 0; }
    TListUserValues UserValues() override { return {}; }
};

// The pointer lives in a function so that it is initialised on first use, whatever the order of
// static initialisation. The slot does not own the object: whoever installs the services must keep
// them alive while they are set.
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

// Keeps "Фильтр" checked exactly while the filter frame shows, whichever
// command or button of the frame showed or hid it.
class TFilterFrameCheck : public QObject
{
public:
    // The watcher is a child of the frame and is destroyed with it, so nobody has to keep or
    // delete it. The action is held by a QPointer because it may go first.
    TFilterFrameCheck(QWidget *frame, QAction *check) : QObject(frame), m_check(check)
    {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // These events tell of the frame's own showing and hiding, even while the window around it
        // is not on the screen. Plain show and hide events would also follow the window, and
        // minimising or closing it could then uncheck the action.
        if (m_check && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            m_check->setChecked(event->type() == QEvent::ShowToParent);
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAction> m_check;
};

} // namespace

void SetListServices(IListServices *services)
{
    ListServicesSlot() = services;
}

// Looked up on each call, so services installed later take effect at once. Setting null brings the
// defaults back.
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
    // A form of another class is passed over silently, here and in the two file name getters,
    // which then return an empty name.
    if (auto *form = qobject_cast<TFormBaseCxGrid *>(Form))
        form->ListController().LoadList();
}

QString TParamsCxGrid::GetSQLFileName()
{
    auto *form = qobject_cast<TFormBaseCxGrid *>(Form);
    return form ? form->ListController().SQLFileName() : QString();
}

QString TParamsCxGrid::GetDetailSQLFileName(int level)
{
    auto *form = qobject_cast<TFormBaseCxGrid *>(Form);
    return form ? form->ListController().DetailSQLFileName(level) : QString();
}

// --- construction --------------------------------------------------------------------------

TFormBaseCxGrid::TFormBaseCxGrid(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("FormBaseCxGrid"));
    ConnectListView();
    BuildControls();
    m_kind->ControlsBuilt();
}

// The generation given here later decides two things in this form: whether the record card may
// have its own query (DetailLevels) and whether the filter frame opens at start for everybody
// (FilterFrameForAll).
TFormBaseCxGrid::TFormBaseCxGrid(QWidget *owner, const TListGeneration &generation)
    : TFormBaseDB(owner), m_list(std::make_unique<TListController>(generation))
{
    ConnectListView();
    BuildControls();
    m_kind->ControlsBuilt();
}

void TFormBaseCxGrid::ConnectListView()
{
    m_list->SetView(this);
    // The virtual factory answers for the form's own class only once the form
    // is made, so the behaviour is made when the list is first asked.
    m_list->SetBehaviourFactory([this] { return CreateBehaviour(); });
}

std::unique_ptr<TListBehaviour> TFormBaseCxGrid::CreateBehaviour()
{
    return std::make_unique<TListBehaviour>(this);
}

// --- the form as the list's view -----------------------------------------------------------

TDMSession *TFormBaseCxGrid::ViewSession() const
{
    return GetSession();
}

TParamsCxGrid *TFormBaseCxGrid::ViewParams() const
{
    return GridParams();
}

TFormTreeNode *TFormBaseCxGrid::ViewNode() const
{
    return ListNode();
}

TListSettingsFiles TFormBaseCxGrid::ViewSettingsFiles() const
{
    return SettingsFiles();
}

QString TFormBaseCxGrid::ViewSettingsName() const
{
    return GetSettingsName();
}

bool TFormBaseCxGrid::ViewReadOnly() const
{
    return IsReadOnly();
}

bool TFormBaseCxGrid::OpenedToEdit() const
{
    return GetEditMode() == emEdit;
}

bool TFormBaseCxGrid::ViewMultiSelect() const
{
    return GetMultiSelect();
}

bool TFormBaseCxGrid::ViewFiltered() const
{
    return m_grid->Model()->FilterActive();
}

bool TFormBaseCxGrid::ViewBookmarksShown() const
{
    return m_bookmarks != nullptr;
}

QString TFormBaseCxGrid::ViewBookmarkCondition() const
{
    return m_bookmarks ? m_bookmarks->GetCurrentTabCondition() : QString();
}

IListFilterFrame *TFormBaseCxGrid::ViewFilterFrame() const
{
    return m_filterFrame.get();
}

// In SQL mode the columns come from the column file, so only the detail rows need matching to the
// new current record. Otherwise a grid with no more than one column gets default columns, which
// needs an open dataset to take the fields from.
void TFormBaseCxGrid::ViewListLoaded()
{
    if (m_list->SQLMode) {
        UpdateDetailFilters();
        return;
    }
    if (m_grid->ColumnCount() <= 1 && m_list->Dataset()->Active())
        m_grid->CreateDefaultColumns();
}

// The bookmarks are told of the freed list so that they do not go on using a pointer to it.
void TFormBaseCxGrid::ViewListFreed(TPDList *list)
{
    if (m_bookmarks)
        m_bookmarks->ForgetList(list);
}

TFormBaseCxGrid::~TFormBaseCxGrid()
{
    // The teardown order matters. Callbacks and the selection adapter are unhooked first, because
    // closing datasets or deleting views could otherwise call into a half-destroyed form.
    disconnect(qApp, nullptr, this, nullptr);
    m_list->SetSelection(nullptr);
    m_list->OnEditingChanged = nullptr;
    m_list->OnGridDataSetChanged = nullptr;
    // The datasets outlive the handlers their scrolls would reach.
    m_afterScroll = nullptr;
    m_list->Dataset()->AfterScroll = nullptr;
    if (TSQLQuery *query = m_list->ListQuery())
        query->AfterScroll = nullptr;
    m_filterFrame.reset();
    delete m_bookmarks;
    m_bookmarks = nullptr;
    // The views go before the datasets they show (the controller's go with it).
    delete m_grid;
    m_grid = nullptr;
    qDeleteAll(m_detailViews);
    m_detailViews.clear();
    // The model goes after the grid whose card shows it and before m_cardQuery, which it reads:
    // the query is a member and is destroyed only after this body ends.
    delete m_cardModel;
}

// Stacks the toolbar, the filter result, the filter splitter and the sheet tabs from top to
// bottom. The grid and its detail tabs share a vertical splitter of their own inside the filter
// splitter, so the filter frame can later be put before both as one block.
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
    m_grid = m_kind->CreateGrid(gridArea);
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
    // A new current row changes the master of the detail views and may change which actions apply,
    // so both are brought up to date.
    connect(m_grid, &TGridView::currentSourceRowChanged, this, [this] {
        UpdateDetailFilters();
        Guarded([this] { UpdateListActions(); });
    });

    m_gridSelection = std::make_unique<TGridSelection>(m_grid);
    m_list->SetSelection(m_gridSelection.get());
    // When the grid moves to another dataset, the colour rule and the scroll handler must move
    // too, as both are tied to a particular dataset.
    m_list->OnGridDataSetChanged = [this](TDataSet *dataSet) {
        SetupRowColors(dataSet);
        BindAfterScroll(dataSet);
    };
    // The controller's own dataset is bound by hand, since its scrolls must reach the form before
    // any change of dataset is reported.
    BindAfterScroll(m_list->Dataset());

    m_mainMenu = new QMenu(this);
    m_mainMenu->setObjectName(QStringLiteral("pmMainMenu"));
    CreateActions();
    SetupDatasetEvents();
    SetupSheets();
}

// An unknown name gives null. Code that asks for an action only some forms have must check the
// result.
QAction *TFormBaseCxGrid::Action(const QString &name) const
{
    return m_actions.value(name);
}

TParamsCxGrid *TFormBaseCxGrid::GridParams() const
{
    return dynamic_cast<TParamsCxGrid *>(Params());
}

// The node in the parameters comes before the form's own, so a picker can show a list under
// another node's filter name and rights.
TFormTreeNode *TFormBaseCxGrid::ListNode() const
{
    if (TParamsCxGrid *params = GridParams(); params && params->TreeNode)
        return params->TreeNode;
    return TreeNode();
}

// Made anew on each call because the list number and the node can change after construction;
// ExecuteSelect, for one, sets the number on a finished form. Do not keep the result across such a
// change.
TListSettingsFiles TFormBaseCxGrid::SettingsFiles() const
{
    TFormTreeNode *node = ListNode();
    return TListSettingsFiles(GetSettingsName(), m_list->ListNumber, SessionDialectSuffix(FormSession()),
                              node ? node->FilterName() : QString());
}

// The name comes from Qt's meta-object, so it is that of the most derived class with its own
// Q_OBJECT. It goes into settings file names: renaming the class cuts the form off from its saved
// files.
QString TFormBaseCxGrid::GetSettingsName() const
{
    return QString::fromLatin1(metaObject()->className());
}

TPDList *TFormBaseCxGrid::FindByValue(int, const QVariant &)
{
    return m_list->ListClass()->Create(GetSession(), m_list->ObjectClass());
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
    m_kind->Created();
}

TFormBaseBookmark *TFormBaseCxGrid::CreateBookmarks()
{
    return GetBookmarkFormClass().Create();
}

const TBookmarkClass &TFormBaseCxGrid::GetBookmarkFormClass() const
{
    return TFormBaseBookmark::Class();
}

// The key is offered to m_kind, then to the bookmarks, then to the base form, and the first to use
// it ends the search. The flag stays false if the guarded call does not complete, so the key then
// goes on to the next.
bool TFormBaseCxGrid::ControlKey(QKeyEvent *event)
{
    bool used = false;
    Guarded([&] { used = m_kind->GridKey(event); });
    if (used)
        return true;
    if (m_bookmarks && m_bookmarks->GridKeyDown(event))
        return true;
    return TFormBaseDB::ControlKey(event);
}

// The base call comes first because GridParams reads the parameters it takes in. Parameters
// without a node leave the form's present node alone.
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
    // The list stays disabled until OpenListOnShow, so that restoring the layout does not reopen
    // data before the form is ready.
    m_list->ListEnabled = false;
    m_list->ConfirmDelete = true;
    const TListSettingsFiles files = SettingsFiles();
    // The mere presence of a column file turns SQL mode on. This is provisional: BuildSQLColumns
    // turns it off again when the matching SQL file is absent.
    m_list->SQLMode = SharedFilePresent(files.Base() + QStringLiteral(".column"));
    m_likeEnabled = files.FilterKind() != 0;
    // These three actions are used without a null check, so CreateActions must have made them
    // under exactly these names.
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
L *LoadSettingsList(TFWPtr<L> &list, TDMSession *session, const QString &file, const TPDClass &itemClass, bool sorted)
{
    // The first call fixes the list: a later change of list number or node does not make it read
    // another file.
    if (list)
        return list.get();
    if (!SharedFilePresent(file)) {
        list.reset(TPDList::CreateFromDM<L>(session, nullptr, &itemClass));
        return list.get();
    }
    list.reset(L::CreateFromFile(session, file));
    if (sorted)
        list->Sort(QStringLiteral("Num"));
    return list.get();
}

} // namespace

// Columns are put in order of Num, as are the card's columns below, while bands keep the order of
// their file.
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
    // The tag decides the column's fate in SQL mode: DropDesignedColumns tells by it which
    // designed columns give way to the column file and which stay.
    column.Tag = keepInSQLMode ? KeptDesignedColumnTag : DesignedColumnTag;
    // A column needs a band to lie in, so the first designed column brings one when the grid has
    // none.
    if (m_grid->BandCount() == 0)
        m_grid->AddBand(TGridBand());
    return m_grid->AddColumn(column);
}

// --- showing -------------------------------------------------------------------------------

void TFormBaseCxGrid::CreateFilterFrame()
{
    // PrepareShow calls this at every showing; an existing frame is kept with the values entered
    // in it.
    if (m_filterFrame)
        return;
    const TListSettingsFiles files = SettingsFiles();
    const int kind = files.FilterKind();
    if (kind == 0 || !ListFilterFrameFactory())
        return;
    TListFilterFrameSetup setup;
    // Kind 2 takes its definition from the filter control file and puts the frame above the grid.
    // Another non-zero kind, such as 1, uses the plain filter file and stays beside the grid.
    setup.ControlKind = kind == 2;
    setup.DefinitionFile = setup.ControlKind ? files.FilterControlFile() : files.FilterFile();
    setup.ScriptFile = files.FilterSQLFile();
    setup.ValuesFile = FilterValuesFileName(QString::fromLatin1(metaObject()->className()));
    m_filterFrame = ListFilterFrameFactory()(this, setup);
    if (!m_filterFrame)
        return;
    QWidget *frame = m_filterFrame->Widget();
    // Hidden before the watcher is attached, so this first hiding does not touch the action.
    frame->hide();
    new TFilterFrameCheck(frame, Action(QStringLiteral("aFilter")));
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
    return m_list->NewSessionQuery();
}

void TFormBaseCxGrid::CreateDetailLevels()
{
    m_list->CreateDetailQueries();
    const QList<TSQLQuery *> &queries = m_list->DetailQueries();
    // Starts after the views already made, so a repeated call adds only what is missing. With two
    // views and three queries, k runs from 3 to 3 and makes AView3 on queries.at(2).
    for (int k = m_detailViews.size() + 1; k <= queries.size(); ++k) {
        auto *view = new TGridView;
        view->setObjectName(QStringLiteral("AView") + QString::number(k));
        // The level name and the object name are separate keys for saved settings: the first for
        // the tab's caption and position, the second for the view's column layout. Changing either
        // loses touch with the files already saved.
        view->setProperty("level", QStringLiteral("AChildLevel") + QString::number(k));
        view->SetReadOnly(true);
        view->SetDataSet(queries.at(k - 1));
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

// Gives two names for each detail view, the level and then the view. SaveObjectSettings accepts
// exactly these.
QStringList TFormBaseCxGrid::SettingsObjectNames() const
{
    QStringList names;
    for (TGridView *view : m_detailViews)
        names << view->property("level").toString() << view->objectName();
    return names;
}

// A level name writes the tab's caption and position to the common levels file; a view name writes
// the grid layout to a file of its own. Returns the path written, or an empty string when the name
// belongs to no detail view.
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
            // A hidden tab bar is stored as dtpNone, tabs on the left as dtpLeft, and any other
            // position as dtpTop.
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

// Shows in the detail views only the rows of the current master record. With master 7, a detail
// row whose PARENT_ID is 7 stays and one with 8 is hidden. A null master, a closed query or a
// missing PARENT_ID field hides the rows altogether.
void TFormBaseCxGrid::UpdateDetailFilters()
{
    if (m_detailViews.isEmpty())
        return;
    const QVariant master = m_list->CurrentID();
    for (int k = 0; k < m_detailViews.size(); ++k) {
        TGridView *view = m_detailViews.at(k);
        TSQLQuery *query = m_list->DetailQueries().at(k);
        // The master is captured by value, so the filter keeps comparing with the old record until
        // it is set again; that is why each change of the current row calls this method. The field
        // is looked up at each test because the query may have been reopened since.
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
    m_kind->BuildRecordCard(GetVColumnList());
    // Without detail levels or the card's SQL file m_cardQuery stays null, and LoadCard then
    // returns at once.
    if (m_list->Generation().DetailLevels && SettingsFiles().HasVGridSQL()) {
        m_cardQuery.reset(NewSessionQuery());
        m_cardModel = new TDataSetModel(m_cardQuery.get());
        m_grid->RecordCard()->SetSourceModel(m_cardModel);
    }
}

// Fills the card from its own query for the current record. The row number only tells whether
// there is a record to show: the query is selected by the CurrentID of the list, not by the row.
void TFormBaseCxGrid::LoadCard(int sourceRow)
{
    if (!m_cardQuery)
        return;
    TDataSet *data = m_list->GridDataSet();
    if (sourceRow < 0 || !data || !data->Active() || data->IsEmpty()) {
        m_grid->RecordCard()->ShowRow(-1);
        return;
    }
    QStringList params = m_list->BuildSQLParams();
    m_list->AddSessionSQLParams(params);
    m_list->AddSQLParams(params);
    // The parameter list alternates names and values, so the two must be added together and in
    // this order.
    params << QStringLiteral("MainID") << m_list->CurrentID().toString();
    TParamsCxGrid *grid = GridParams();
    OpenSQLFileByPath(GetSession(), m_list->RowClass(), m_cardQuery.get(), &params,
                      grid ? grid->FilterValue : QVariant(), QStringLiteral("Filter"), SettingsFiles().VGridSQLFile());
    // The card shows the first row of its query, or none (-1) when the query found nothing.
    m_grid->RecordCard()->ShowRow(m_cardQuery->IsEmpty() ? -1 : 0);
}

// The steps build on each other. PrepareShow supplies the parameters and the node that the
// settings files depend on, the columns must exist before a sheet's layout can be applied to them,
// and the data is opened last.
void TFormBaseCxGrid::FormShow()
{
    // Taken now because FirstShowDone is set before m_kind is told of the showing.
    const bool firstShow = !FirstShowDone;
    m_kind->Showing();
    PrepareShow();
    BuildSQLColumns();
    SetupRecordCard();

    TFormBaseDB::FormShow();

    if (!m_list->HasGridDataSet())
        SetGridDataSet(m_list->Dataset());
    if (ApplyReadOnlyLook())
        SetCxGridReadOnly(IsReadOnly());
    if (TParamsCxGrid *params = GridParams())
        SetMultiSelect(params->MultiSelect);
    ApplyAdminMenus();
    ShowCurrentSheet();
    OpenListOnShow();
    // Only the first showing maximises the window; afterwards the size the user gave it is left
    // alone.
    if (IsMdiChild() && !FirstShowDone) {
        if (QWidget *sub = parentWidget())
            sub->showMaximized();
    }
    FirstShowDone = true;
    m_kind->Shown(firstShow);
}

void TFormBaseCxGrid::PrepareShow()
{
    // A child window opened without parameters gets its own, kept by the form, so that later code
    // can read the node from the parameters in both cases.
    if (!Params() && IsMdiChild()) {
        m_mdiParams.reset(CreateMDIParams());
        m_mdiParams->TreeNode = TreeNode();
        TFormBaseDB::InitWithParams(m_mdiParams.get(), SettingsKey());
    }
    TFormTreeNode *node = ListNode();
    // The toolbar goes for a read-only list, for a list without a node, and where the services
    // answer 1.
    if (IsReadOnly() || !node || ListServices().ShowToolbar(node) == 1)
        m_toolbar->hide();
    // Bookmarks are created once and attached before their tabs are loaded, so that the tabs are
    // read with the form already known to them.
    if (HasBookmarks() && !m_bookmarks) {
        m_bookmarks = CreateBookmarks();
        m_bookmarks->AttachToGridForm(this);
        m_bookmarks->LoadTabs();
    }
    CreateFilterFrame();
}

void TFormBaseCxGrid::BuildSQLColumns()
{
    // A column file without an SQL file serves only to rename existing columns, and the list then
    // works in the ordinary mode.
    if (m_list->SQLMode && !SharedFilePresent(SettingsFiles().SQLFileName())) {
        m_kind->ApplyColumnCaptions(GetColumnList());
        m_list->SQLMode = false;
    }
    if (!m_list->SQLMode || m_columnsBuilt)
        return;
    // The designed columns give way to those of the column file, except the
    // ones the form keeps in SQL mode.
    DropDesignedColumns(m_grid);
    const bool admin = ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(ListNode());
    if (m_kind->BuildColumns(GetColumnList(), GetBandList(), admin)) {
        m_columnsBuilt = true;
        return;
    }
    // The detail views must exist before the columns are created, because one call fills them
    // together with the main grid. In the list of views the main grid is at 0 and detail k at k.
    CreateDetailLevels();
    QList<TGridView *> views{m_grid};
    views.append(m_detailViews);
    CreateGridColumns(views, GetColumnList(), GetBandList(), admin);
    m_columnsBuilt = true;
}

void TFormBaseCxGrid::ShowCurrentSheet()
{
    // An index outside the tabs falls back to the first sheet: with two tabs, index 4 opens tab 0.
    if (CurrentSheetIndex >= 0 && CurrentSheetIndex < m_listSet->count())
        m_listSet->setCurrentIndex(CurrentSheetIndex);
    else if (m_listSet->count() > 0)
        m_listSet->setCurrentIndex(0);
    m_list->Sheets().SetShownCaption(GetListSetName());
    // Level settings and the sheet's layout are read while the list is still disabled at the first
    // showing, so no data is reopened for them.
    LoadLevelSettings();
    LoadListSettings(GetListSetName());
}

void TFormBaseCxGrid::OpenListOnShow()
{
    // The older generation opens the frame at start for administrators only;
    // everybody else sees the rows at once.
    if (m_filterFrame && (m_list->Generation().FilterFrameForAll || ListServices().IsAdministrator())) {
        // The list is not enabled in this branch: the frame is shown first, so that the user can
        // narrow the rows before they are read.
        m_filterFrame->RefreshOnClose = true;
        m_filterFrame->Prepare();
        m_filterFrame->Widget()->show();
    } else {
        m_list->ListEnabled = true;
    }
    // With bookmarks the list is read again even when already open, because the current tab adds
    // its own condition.
    if (!m_list->GridDataSet()->Active() || m_bookmarks)
        RefreshExecute(true);

    TParamsCxGrid *params = GridParams();
    if (params && !params->Caption.isEmpty())
        setWindowTitle(params->Caption);
    // The caller's key is sought only after the refresh, when there are rows to search. An empty
    // string is tested apart because a variant that holds one is valid and not null.
    if (params && !params->KeyField.isEmpty() && params->KeyValue.isValid() && !params->KeyValue.isNull() &&
        !(params->KeyValue.typeId() == QMetaType::QString && params->KeyValue.toString().isEmpty()) &&
        m_list->GridDataSet()->Active() && !m_list->GridDataSet()->IsEmpty())
        m_list->LocateRecord(params->KeyField, params->KeyValue);
}

void TFormBaseCxGrid::SetGridDataSet(TDataSet *dataSet)
{
    m_list->SetGridDataSet(dataSet);
}

void TFormBaseCxGrid::BindAfterScroll(TDataSet *dataSet)
{
    if (!dataSet)
        return;
    // Whichever dataset the rows show from, its scrolls reach the form's present handler.
    dataSet->AfterScroll = [this](TDataSet *scrolled) {
        if (m_afterScroll)
            m_afterScroll(scrolled);
    };
}

// The datasets hold a forwarding function set by BindAfterScroll, so a new handler works at once
// without binding again. The previous one is returned so that the caller can chain it or put it
// back.
TDataSet::TDataSetNotify TFormBaseCxGrid::SetAfterScroll(TDataSet::TDataSetNotify handler)
{
    TDataSet::TDataSetNotify previous = std::move(m_afterScroll);
    m_afterScroll = std::move(handler);
    return previous;
}

void TFormBaseCxGrid::SetupRowColors(TDataSet *dataSet)
{
    m_grid->SetDataSet(dataSet);
    // Rows whose "ContentStyle" is 1 show in the error style.
    m_grid->SetRowColors([dataSet](int row) -> QPair<QColor, QColor> {
        // The field is looked up for each row because the dataset may be reopened with other
        // fields. Without the field rows keep their usual colours.
        const TField *field = dataSet->Active() ? dataSet->FindField(QStringLiteral("ContentStyle")) : nullptr;
        if (field && dataSet->ValueAt(row, field).toInt() == 1)
            return {QColor(), QColor(Qt::red)};
        return {};
    });
}

void TFormBaseCxGrid::SetCxColumnVisible(int column, bool visible)
{
    // Column 0 is refused along with numbers out of range; SetCxGridReadOnly leaves it alone too.
    if (column <= 0 || column >= m_grid->ColumnCount())
        return;
    m_grid->SetColumnVisible(column, visible);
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
            // An empty caption keeps the tab's built-in name, such as AChildLevel1.
            if (!settings.Caption.isEmpty())
                m_detailTabs->setTabText(k, settings.Caption);
        }
        const TLevelSettings main = ReadLevelSettings(ini, QStringLiteral("cxGridLevel1"));
        // Anything but dtpLeft puts the tabs on top; dtpNone also hides the bar, which leaves the
        // first shown page without a visible switch.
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
    return m_list->Sheets().CurrentCaption();
}

void TFormBaseCxGrid::SaveListSettings(const QString &listSetName)
{
    // The handler runs before either way of saving, so it can still change what will be stored.
    if (OnSaveSettings)
        OnSaveSettings(this);
    if (m_kind->SaveLayout(listSetName))
        return;
    const QString path = GetGridLayoutFileName(QString::fromLatin1(metaObject()->className()), listSetName);
    if (path.isEmpty())
        return; // a caption that names no file keeps no layout
    try {
        m_grid->SaveLayoutToFile(path);
    } catch (const Exception &) {
        // A file left by a failed save may be incomplete. It is removed so that the next opening
        // starts from the default layout instead of reading it.
        QFile::remove(path);
        ShowTrayHint(QStringLiteral("Сохранение настроек"),
                     QStringLiteral("Ошибка сохранения в ") + path + QStringLiteral(" настройка удалена"), 3);
    }
}

void TFormBaseCxGrid::LoadListSettings(const QString &listSetName)
{
    if (m_kind->LoadLayout(listSetName))
        return;
    // Any of the three conditions skips only the reading of the layout; reopening the data and
    // setting the selection mode still follow.
    if (!UseDefaultSettings && !IgnoreSavedLayout() && !SettingsReset()) {
        const QString path = GetGridLayoutFileName(QString::fromLatin1(metaObject()->className()), listSetName);
        m_grid->LoadLayoutFile(path);
    }
    ReopenKeepingID();
    if (GridParams()) {
        if (m_list->ListEnabled)
            m_grid->Table()->setFocus();
        // GetMultiSelect prefers the parameters, so this call brings the grid back into line with
        // them after the layout was loaded.
        SetMultiSelect(GetMultiSelect());
    }
}

void TFormBaseCxGrid::ReopenKeepingID()
{
    TDataSet *data = m_list->GridDataSet();
    if (!m_list->ListEnabled || !data->Active() || data->IsEmpty())
        return;
    // The identifier is taken before closing, since the dataset has no current record afterwards.
    // If the record is gone after reopening, there is nothing to return to.
    const QVariant id = m_list->CurrentID();
    data->Close();
    data->Open();
    m_list->LocateID(id);
}

void TFormBaseCxGrid::closeEvent(QCloseEvent *event)
{
    // Sheets are saved before the base form decides on closing, so they are stored even if the
    // closing is refused. m_kind is told only of an accepted one, as a refused closing leaves the
    // form in use.
    Guarded([this] { SaveSheetsOnClose(); });
    TFormBaseDB::closeEvent(event);
    if (event->isAccepted())
        m_kind->Closed();
}

// --- condition and parameters ------------------------------------------------------------------

// --- loading -----------------------------------------------------------------------------------

void TFormBaseCxGrid::FreeLoadedList()
{
    m_list->FreeLoadedList();
}

void TFormBaseCxGrid::RefreshExecute(bool fromAction)
{
    m_list->Refresh(fromAction);
}

void TFormBaseCxGrid::ViewListRefreshed()
{
    ShowFilterDescription();
    UpdateListActions();
    // The card is refreshed through its timer and not directly, so its query does not hold up the
    // list itself.
    if (HasRecordCard)
        m_grid->RecordCardTimer()->start();
}

// --- read-only look and view-only -------------------------------------------------------------

void TFormBaseCxGrid::SetCxGridReadOnly(bool readOnly)
{
    // Columns stay editable only in a read-only form that was opened to edit and has edit
    // parameters, and then only those KeepControlEditable names.
    const bool keepTagged = readOnly && GetEditMode() == emEdit && EditParams();
    for (int c = 1; c < m_grid->ColumnCount(); ++c) {
        const TGridColumn &column = m_grid->Column(c);
        if (keepTagged && KeepControlEditable(column.EffectiveName()))
            continue;
        // Lifting read-only does not open every column: one that is not focusable stays read-only,
        // since !Focusable gives true for it.
        m_grid->SetColumnReadOnly(c, readOnly ? true : !column.Focusable, readOnly);
    }
}

void TFormBaseCxGrid::SetViewOnly(bool value)
{
    m_list->ViewOnly = value;
    // A form may lack some of these actions, so each is checked before use.
    for (const char *name : {"aInsert", "aEdit", "aDelete"}) {
        if (QAction *action = Action(QString::fromLatin1(name)))
            action->setEnabled(!value);
    }
    SetCxGridReadOnly(value);
}

// --- selection -------------------------------------------------------------------------------

bool TFormBaseCxGrid::GetMultiSelect() const
{
    // Parameters take precedence over the grid. SetMultiSelect writes to both, which keeps the two
    // answers the same.
    TParamsCxGrid *params = GridParams();
    return params ? params->MultiSelect : m_grid->MultiSelect();
}

void TFormBaseCxGrid::SetMultiSelect(bool multi)
{
    m_grid->SetMultiSelect(multi);
    if (Params())
        Params()->MultiSelect = multi;
    m_kind->MultiSelectChanged(multi);
}

QVariant TFormBaseCxGrid::GetSelectedValue()
{
    // m_kind may supply the value itself. Otherwise the controller decides and first asks the
    // form's handler; false from the function below means that no handler is set.
    if (QVariant value; m_kind->SelectedValue(value))
        return value;
    return m_list->SelectedValue([this](QVariant &value) {
        if (!OnGetSelected)
            return false;
        OnGetSelected(value);
        return true;
    });
}

// Runs a list form as a modal picker on the caller's parameters. Returns true only when the user
// confirmed and the list is open with rows; otherwise SelectedValue is left as it was. A class
// that is not a list form raises an exception.
bool TFormBaseCxGrid::ExecuteSelect(const TFormClass &formClass, TParamsCxGrid &params)
{
    TFormBaseDB *created = TFormBaseDB::CreateWithParams(formClass, &params, QStringLiteral("DEF"));
    auto *form = qobject_cast<TFormBaseCxGrid *>(created);
    if (!form) {
        delete created;
        throw Exception(formClass.ClassName() + QStringLiteral(" не является списком"));
    }
    // The form belongs to the pointer below and is still read after exec returns. Deletion on
    // closing would leave that pointer dangling and free the form twice.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    std::unique_ptr<TFormBaseCxGrid> owner(form);
    form->SetTreeNode(params.TreeNode);
    // The caller's hook runs before the read-only state, list number and multi-selection are
    // applied, so for these the parameters override what the hook sets.
    if (params.OnCreateForm)
        params.OnCreateForm(form);
    form->SetReadOnly(params.ReadOnly);
    // The number -100 leaves the form's own list number unchanged.
    if (params.ListNumber != -100)
        form->ListController().ListNumber = params.ListNumber;
    form->SetMultiSelect(params.MultiSelect);
    // A picker offers neither the exchange export and import nor (where the
    // form has it) switching multi-selection.
    for (const char *name : {"pmMultiSelect", "pmProcessExport", "pdProcessImport"}) {
        if (QAction *a = form->Action(QString::fromLatin1(name)))
            a->setVisible(false);
    }
    const int result = form->exec();
    TDataSet *data = form->ListController().GridDataSet();
    if (result != erSaved || !data->Active() || data->IsEmpty())
        return false;
    // Read while the form still exists, because the value comes from its datasets.
    params.SelectedValue = form->GetSelectedValue();
    return true;
}

bool TFormBaseCxGrid::SelectRecordWith(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                       const std::function<void(TFormBaseCxGrid *)> &onCreateForm)
{
    // Local parameters are enough although the form receives a pointer to them: ExecuteSelect
    // destroys the form before it returns.
    TParamsCxGrid params;
    return SelectWithParams(params, formClass, keyField, value, onCreateForm);
}

bool TFormBaseCxGrid::SelectRecordEx(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                     TFormTreeNode *treeNode, int listNumber, const QVariant &filterValue,
                                     const QString &caption, bool readOnly, bool multiSelect, const QString &condition,
                                     TDMSession *session, bool autoCommit, TFWObject *filterObject)
{
    TParamsCxGrid params;
    return SelectExWithParams(params, formClass, keyField, value, treeNode, listNumber, filterValue, caption, readOnly,
                              multiSelect, condition, session, autoCommit, filterObject);
}

bool TFormBaseCxGrid::SelectRecord(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                   const QString &defaultField, const QVariant &defaultValue, bool multiSelect,
                                   const QString &condition, TFormTreeNode *treeNode, TDMSession *session,
                                   bool autoCommit)
{
    TParamsCxGrid params;
    return SelectWithParams(params, formClass, keyField, value, defaultField, defaultValue, multiSelect, condition,
                            treeNode, session, autoCommit);
}

// The value works both ways: on entry it is the key to position the list by, on success it becomes
// the chosen value. When nothing is chosen it is not touched.
bool TFormBaseCxGrid::SelectWithParams(TParamsCxGrid &params, const TFormClass &formClass, const QString &keyField,
                                       QVariant &value, const std::function<void(TFormBaseCxGrid *)> &onCreateForm)
{
    params.KeyField = keyField;
    params.KeyValue = value;
    params.OnCreateForm = onCreateForm;
    if (!ExecuteSelect(formClass, params))
        return false;
    value = params.SelectedValue;
    return true;
}

bool TFormBaseCxGrid::SelectExWithParams(TParamsCxGrid &params, const TFormClass &formClass, const QString &keyField,
                                         QVariant &value, TFormTreeNode *treeNode, int listNumber,
                                         const QVariant &filterValue, const QString &caption, bool readOnly,
                                         bool multiSelect, const QString &condition, TDMSession *session,
                                         bool autoCommit, TFWObject *filterObject)
{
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
    // The parameters come from the caller and may carry defaults from earlier use. This form of
    // the call has no default arguments, so they are cleared.
    params.DefaultField.clear();
    params.DefaultValue = QString();
    if (!ExecuteSelect(formClass, params))
        return false;
    value = params.SelectedValue;
    return true;
}

// The list number, caption, filter and read-only state are not arguments here, so they stay as the
// caller's parameters hold them.
bool TFormBaseCxGrid::SelectWithParams(TParamsCxGrid &params, const TFormClass &formClass, const QString &keyField,
                                       QVariant &value, const QString &defaultField, const QVariant &defaultValue,
                                       bool multiSelect, const QString &condition, TFormTreeNode *treeNode,
                                       TDMSession *session, bool autoCommit)
{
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
