/*
 * Builds a window around one chosen organisation and keeps its pages in step with it. Searching,
 * picking from the book, applying a row and clearing all lead to ChooseCounterparty, the one place
 * that sets m_org; ShowCounterparty then passes the identifier to the frames and RefreshAll
 * reloads them. The constructor only builds widgets. The first FormShow supplies the session,
 * attaches the bookmark tabs and embeds the two lists, and m_shown holds back page-change
 * refreshes until that is done. ShowBarCrm and RegisterCrmMonitor stand apart from the form and
 * tie the module to the application.
 */
#include "monitor/crm_monitor.h"

#include "bank/ref_bank_acc.h"
#include "bank/ref_bank_frame.h"
#include "contracts/fin_contract.h"
#include "crmframes/fin_org_frames.h"
#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "document/flow_pd_doc.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "jobs/crm_job.h"
#include "korvel_bar_factory.h"
#include "list/form_base_cx_grid.h"
#include "list/list_bookmarks.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "model/flow_process.h"
#include "monitor/crm_contacts_frame.h"
#include "monitor/crm_side_bar.h"
#include "moneydoc/fin_money_lists.h"
#include "org/ref_org.h"
#include "org/ref_org_frames.h"
#include "org/ref_org_list.h"
#include "pattern/flow_monitor_forms.h"
#include "pattern/flow_pd_pattern.h"
#include "reference_pickers.h"
#include "settings/fw_shared_path.h"
#include "shell_session.h"
#include "sql/sql_object.h"
#include "staff/ref_staff_forms.h"
#include "support_schema.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The reference books used here: organisations, people and parameters. The first two numbers also
// serve EmbedList as tree node numbers, so a change affects both the pickers and the embedded
// lists.
constexpr int MonitorOrgBook = 6001;
constexpr int MonitorPeopleBook = 6038;
constexpr int MonitorParamBook = 6056;
constexpr int MonitorOrgByName = 9;

// The identifier of the document a monitor line stands for.
TObjectID LineDocID(TpdFlowMonitorLine *line)
{
    // Rounds to the nearest raw value instead of truncating: a product of 1229.9999 gives 1230,
    // where a plain cast would give 1229.
    return TObjectID::fromRaw(std::llround(line->IdDoc() * TObjectID::Scale));
}

// A picker's key value may be a list or a single value. A single value is wrapped so that both
// take the same path; of several identifiers the first counts, and an empty list gives the null
// identifier.
TObjectID MonitorPickedID(const QVariant &value)
{
    const QVariantList values = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    return values.isEmpty() ? TObjectID() : IDFromValue(values.first());
}

} // namespace

TFormCrmMonitor::TFormCrmMonitor(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("CRM Monitor"));
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(ClientArea());
    top->setObjectName(QStringLiteral("pnTop"));
    BuildTopPanel(top);
    layout->addWidget(top);
    auto *splitter = new QSplitter(Qt::Horizontal, ClientArea());
    layout->addWidget(splitter, 1);
    m_sideBar = new TCrmSideBar(splitter);
    m_pages = new QTabWidget(splitter);
    m_pages->setObjectName(QStringLiteral("pcMain"));
    splitter->addWidget(m_sideBar);
    splitter->addWidget(m_pages);
    splitter->setStretchFactor(1, 1);
    // The pages and frames need m_pages, and the tab widget makes its first page current as it is
    // added, so the signal is connected only after this.
    BuildFrames();
    BuildSideBar();
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int) {
        // Until FormShow has finished, the frames may still lack a session, so a page change must
        // not refresh them.
        if (m_shown)
            Guarded([this] { RefreshAll(); });
    });
}

// Left to their pages, the lists would be deleted by the QWidget destructor, which runs after the
// members of this class, the parameters included, are gone. A QPointer reads null once its list
// has been destroyed, and deleting null does nothing.
TFormCrmMonitor::~TFormCrmMonitor()
{
    // The embedded lists go before the parameters they were made with.
    delete m_orgList.data();
    delete m_peopleList.data();
}

QString TFormCrmMonitor::BookmarkFileBase()
{
    return QStringLiteral("FormSettings\\TFormCrmMonitor\\FrameCrmContract");
}

int TFormCrmMonitor::CurrentPage() const
{
    return m_pages->currentIndex();
}

TFormBaseCxGrid *TFormCrmMonitor::OrgList() const
{
    // Null before the first FormShow has embedded the list and after the list is destroyed, so
    // callers have to check.
    return qobject_cast<TFormBaseCxGrid *>(m_orgList.data());
}

TFormBaseCxGrid *TFormCrmMonitor::PeopleList() const
{
    return qobject_cast<TFormBaseCxGrid *>(m_peopleList.data());
}

TObjectID TFormCrmMonitor::Counterparty() const
{
    return m_org ? m_org->GetID() : TObjectID();
}

// --- building ---

QWidget *TFormCrmMonitor::AddPage(const QString &name, const QString &caption)
{
    // A page's index is simply the order of the AddPage calls. The layout made here is a
    // QVBoxLayout, which BuildFrames relies on when it casts.
    auto *page = new QWidget(m_pages);
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages->addTab(page, caption);
    return page;
}

void TFormCrmMonitor::BuildTopPanel(QWidget *panel)
{
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(new QLabel(QStringLiteral("Контрагент"), panel));
    m_search = new QLineEdit(panel);
    m_search->setObjectName(QStringLiteral("edOrg"));
    m_search->setToolTip(QStringLiteral("Введите название для поиска"));
    m_search->setPlaceholderText(QStringLiteral("Введите название для поиска"));
    QAction *pick =
        m_search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("btOrgPick"));
    connect(pick, &QAction::triggered, this, [this] { Guarded([this] { PickCounterparty(); }); });
    layout->addWidget(m_search, 1);
    m_apply = new QPushButton(QStringLiteral("Применить"), panel);
    m_apply->setObjectName(QStringLiteral("btApply"));
    m_apply->setToolTip(QStringLiteral("Подставить"));
    m_clear = new QPushButton(QStringLiteral("Очистить"), panel);
    m_clear->setObjectName(QStringLiteral("btClear"));
    m_refresh = new QPushButton(QStringLiteral("Обновить"), panel);
    m_refresh->setObjectName(QStringLiteral("btRefresh"));
    // The three buttons share the row with the search field, which alone has a stretch factor and
    // so takes the spare width.
    for (QPushButton *button : {m_apply, m_clear, m_refresh})
        layout->addWidget(button);
    connect(m_apply, &QPushButton::clicked, this, [this] { Guarded([this] { ApplyClick(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { Guarded([this] { ClearClick(); }); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { Guarded([this] { RefreshAll(); }); });
}

// The AddPage calls must follow the order of TPage, since each frame is placed through
// m_pages->widget with an enum value. For example, tsParams is the third call and pgParams is 2; a
// page inserted between them without a matching enum entry would shift every later index.
void TFormCrmMonitor::BuildFrames()
{
    m_contacts = new TFrameCrmContacts(AddPage(QStringLiteral("tsContacts"), QStringLiteral("Контакты")));
    m_pages->widget(pgContacts)->layout()->addWidget(m_contacts);

    m_flow = new TFrameFlowMonitor(AddPage(QStringLiteral("tsMonitor"), QStringLiteral("Монитор")));
    m_pages->widget(pgMonitor)->layout()->addWidget(m_flow);

    QWidget *params = AddPage(QStringLiteral("tsParams"), QStringLiteral("Параметры"));
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Параметр"), params));
    m_paramFilter = new QLineEdit(params);
    m_paramFilter->setObjectName(QStringLiteral("edParam"));
    m_paramFilter->setReadOnly(true);
    // The field is read-only, so its text changes only through SetParamFilter; the event filter is
    // what lets Delete clear it.
    m_paramFilter->installEventFilter(this);
    QAction *pickParam =
        m_paramFilter->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    pickParam->setObjectName(QStringLiteral("btParamPick"));
    connect(pickParam, &QAction::triggered, this, [this] { Guarded([this] { PickParamFilter(); }); });
    filterRow->addWidget(m_paramFilter, 1);
    static_cast<QVBoxLayout *>(params->layout())->addLayout(filterRow);
    m_params = new TFrameOrgParams2(params);
    params->layout()->addWidget(m_params);

    // Stays an empty page until EmbedLists puts the people list on it; tsOrgs below is filled in
    // the same way.
    AddPage(QStringLiteral("tsPeople"), QStringLiteral("Сотрудники"));

    m_contracts =
        TFrameBasecxGrid::Create<TFrameFinContract>(AddPage(QStringLiteral("tsContracts"), QStringLiteral("Договоры")));
    m_pages->widget(pgContracts)->layout()->addWidget(m_contracts);
    m_balance =
        TFrameBasecxGrid::Create<TFrameMoneyControl>(AddPage(QStringLiteral("tsBalance"), QStringLiteral("Баланс")));
    m_pages->widget(pgBalance)->layout()->addWidget(m_balance);
    m_money = TFrameBasecxGrid::Create<TFrameMoneyDoc2>(AddPage(QStringLiteral("tsMoney"), QStringLiteral("Деньги")));
    m_pages->widget(pgMoney)->layout()->addWidget(m_money);
    m_accounts =
        TFrameBasecxGrid::Create<TFrameBankParams>(AddPage(QStringLiteral("tsAccounts"), QStringLiteral("Счета")));
    m_pages->widget(pgAccounts)->layout()->addWidget(m_accounts);
    AddPage(QStringLiteral("tsOrgs"), QStringLiteral("Организации"));

    // Each binding joins a frame to the function that makes its rows for an organisation.
    // RefreshAll drives all four by calling Show with the current counterparty.
    m_contractRows = std::make_unique<TOrgRowsBinding>(m_contracts, &TFrameFinContract::CreateRowsOf);
    m_balanceRows = std::make_unique<TOrgRowsBinding>(m_balance, &TFrameMoneyControl::CreateRowsOf);
    m_moneyRows = std::make_unique<TOrgRowsBinding>(m_money, &MoneyDocRowsOf);
    m_accountRows = std::make_unique<TOrgRowsBinding>(m_accounts, &BankAccountRowsOf);

    // New rows belong to the counterparty.
    m_accounts->OnNewAccount = [this](TpdOrgBankAcc *account) { account->SetOrgId(Counterparty()); };
    // Inserting goes through InsertContract, which runs the frame's own InsertExecute and then
    // assigns the counterparty.
    m_contracts->SetHandler(QStringLiteral("aInsert"), [this] { InsertContract(); });
}

void TFormCrmMonitor::BuildSideBar()
{
    const struct
    {
        const char *Group;
        const char *Caption;
        // The tag is the case number in SideBarClick, not a page index: "Платежи" has tag 2 but
        // opens pgMoney, which is 6, and "Организации" has tag 9 but opens pgOrgs, which is 8.
        int Tag;
        const char *Hint;
    } items[] = {
        {"Сообщения", "Входящие", 0, "Направленные для выполнения"},
        {"Сообщения", "Исходящие", 1, "Направленные для выполнения"},
        {"Действия", "Платежи", 2, "Список платежных операций"},
        {"Действия", "Операции", 3, "Бизнес-операции с клиентом"},
        {"Контакты", "Физические лица", 4, ""},
        {"Контакты", "Организации", 9, ""},
        {"Описание", "Параметры", 5, ""},
        {"Описание", "Р/С счета", 6, ""},
        {"Описание", "Договоры", 7, ""},
        {"Отчеты", "Платежный баланс", 8, ""},
    };
    QString group;
    int index = -1;
    for (const auto &item : items) {
        // A new group starts whenever the name differs from the previous item's, so items of one
        // group must be adjacent in the table. "Платежи" and "Операции" share one "Действия"
        // group; if another group stood between them, AddGroup would be called for "Действия"
        // twice.
        if (group != QString::fromUtf8(item.Group)) {
            group = QString::fromUtf8(item.Group);
            index = m_sideBar->AddGroup(group);
        }
        m_sideBar->AddItem(index, QString::fromUtf8(item.Caption), item.Tag, QString::fromUtf8(item.Hint));
    }
    connect(m_sideBar, &TCrmSideBar::ItemClicked, this, [this](int tag) { Guarded([&] { SideBarClick(tag); }); });
}

// --- opening ---

void TFormCrmMonitor::FormShow()
{
    TFormBaseDB::FormShow();
    // The base class runs on every show, while the setup below runs once, guarded by m_shown.
    if (m_shown)
        return;
    TDMSession *session = GetSession();
    // Parameters are edited only by administrators of the monitor's node.
    m_params->SetSession(session);
    m_params->SetEditMode(TreeNode() && ListServices().IsTreeNodeAdmin(TreeNode()));
    for (TFrameBasecxGrid *frame :
         {static_cast<TFrameBasecxGrid *>(m_contracts), static_cast<TFrameBasecxGrid *>(m_balance),
          static_cast<TFrameBasecxGrid *>(m_money), static_cast<TFrameBasecxGrid *>(m_accounts)})
        frame->SetSession(session);
    for (TFrameBasecxGrid *frame :
         {static_cast<TFrameBasecxGrid *>(m_balance), static_cast<TFrameBasecxGrid *>(m_money)}) {
        // Money control and money documents offer no insertion here: the handler is emptied and
        // the action switched off. SetEditingEnabled does not include these two frames, so it
        // never switches the action on again.
        frame->SetHandler(QStringLiteral("aInsert"), {});
        frame->Action(QStringLiteral("aInsert"))->setEnabled(false);
    }
    m_accounts->SetAutoCommit(true);
    m_contracts->SetAutoCommit(true);
    // The contacts frame passes this setting to the job dialog's operation as UseTransaction.
    m_contacts->SetAutoCommit(true);

    // The pages are reached only through the side bar.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabText(i, QString());
    // Hiding the bar leaves setCurrentIndex working, which is how ShowPage switches pages.
    m_pages->tabBar()->hide();
    m_pages->setStyleSheet(QStringLiteral("QTabBar::tab { width: 1px; height: 1px; }"));

    // No counterparty is chosen at the first show, so the editing actions and the flow frame start
    // locked; ShowCounterparty opens them.
    SetEditingEnabled(false);
    m_flow->SetSession(session);
    m_flow->SetReadOnly(true);

    // Attached before the first RefreshJobs, so that the first read already uses the condition of
    // the current tab. Without the file the frame keeps its single tab and reads by counterparty
    // alone.
    if (SharedFilePresent(BookmarkFileBase() + QStringLiteral(".bookmark")))
        AttachBookmarks();
    m_contacts->RefreshJobs();
    EmbedLists();
    // Set last, so page changes during the setup above do not start RefreshAll.
    m_shown = true;
}

void TFormCrmMonitor::AttachBookmarks()
{
    QTabBar *tabs = m_contacts->TabSet();
    {
        // Removing tabs moves the current index, and the blocker keeps those currentChanged
        // signals from the listeners while the placeholder tab goes.
        const QSignalBlocker block(tabs);
        while (tabs->count() > 0)
            tabs->removeTab(0);
    }
    m_bookmarks = std::make_unique<TFormBaseBookmark>();
    m_bookmarks->AttachToControls(this, m_contacts->Grid(), tabs, m_contacts->Dataset(),
                                  m_contacts->Action(QStringLiteral("aRefresh")));
    // The file base has to be set before LoadTabs, and the contacts frame gets its pointer before
    // then too, so a refresh started while tabs load would already find the bookmark object.
    m_bookmarks->FileBase = BookmarkFileBase();
    m_contacts->SetBookmarks(m_bookmarks.get());
    m_bookmarks->LoadTabs();
}

void TFormCrmMonitor::EmbedLists()
{
    m_orgList = EmbedList(pgOrgs, TFormOrg::Class(), MonitorOrgBook, m_orgParams);
    m_peopleList = EmbedList(pgPeople, TFormPeople::Class(), MonitorPeopleBook, m_peopleParams);
}

// Creates a list form and turns it into a child of a page. The parameters go into the caller's
// unique_ptr, not a local, because the list is made with a raw pointer to them and they have to
// outlive it.
TFormBaseCxGrid *TFormCrmMonitor::EmbedList(int page, const TFormClass &formClass, int bookNum,
                                            std::unique_ptr<TParamsCxGrid> &params)
{
    params = std::make_unique<TParamsCxGridMDI>();
    // The node stays null when form services are absent or the number is not found.
    params->TreeNode = FormServices() ? FormServices()->FindTreeNodeByNum(bookNum) : nullptr;
    params->MultiSelect = false;
    auto *list = static_cast<TFormBaseCxGrid *>(
        TFormBaseDB::CreateWithParams(formClass, params.get(), QStringLiteral("CrmMonitor"), GetSession()));
    // With this attribute on, closing the list would delete it and leave its page empty.
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    // The Qt::Widget flag makes the form an ordinary child instead of a window of its own.
    // Changing the parent also hides a widget, hence the explicit show below.
    list->setParent(m_pages->widget(page), Qt::Widget);
    list->BottomPanel()->hide();
    m_pages->widget(page)->layout()->addWidget(list);
    list->show();
    return list;
}

// --- pages ---

void TFormCrmMonitor::ShowPage(int page)
{
    // setCurrentIndex emits nothing when the index is unchanged, so a repeated click on the same
    // item has to refresh directly. Each path refreshes once.
    if (m_pages->currentIndex() == page)
        RefreshAll();
    else
        m_pages->setCurrentIndex(page); // the change refreshes
}

void TFormCrmMonitor::ShowListPage(int page, TFormBaseCxGrid *list)
{
    ShowPage(page);
    // RefreshAll does not touch the embedded lists, so they are refreshed here. The pointer is
    // null if the list has not been embedded.
    if (list)
        list->RefreshExecute(true);
}

void TFormCrmMonitor::SideBarClick(int tag)
{
    switch (tag) {
    case 0:
    case 1: {
        ShowPage(pgContacts);
        // Without the bookmark file the single tab stays as it is.
        QTabBar *tabs = m_contacts->TabSet();
        // Tags 0 and 1 double as tab indexes: "Исходящие" selects the second tab. With fewer tabs
        // than that in the bookmark file, the selection is left alone.
        if (m_bookmarks && tag < tabs->count())
            tabs->setCurrentIndex(tag);
        break;
    }
    case 2: ShowPage(pgMoney); break;
    case 3: ShowPage(pgMonitor); break;
    case 4: ShowListPage(pgPeople, PeopleList()); break;
    case 9: ShowListPage(pgOrgs, OrgList()); break;
    case 5: ShowPage(pgParams); break;
    case 6: ShowPage(pgAccounts); break;
    case 7: ShowPage(pgContracts); break;
    case 8: ShowPage(pgBalance); break;
    default: break;
    }
}

// --- the counterparty ---

void TFormCrmMonitor::PickCounterparty()
{
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    // KeyValue goes in as the current counterparty and comes back as the choice. A cancelled
    // picker or a null identifier changes nothing.
    params.KeyValue = Counterparty().isNull() ? QVariant() : IDValue(Counterparty());
    if (!SelectFromReferenceBook(MonitorOrgBook, params))
        return;
    const TObjectID id = MonitorPickedID(params.KeyValue);
    if (!id.isNull())
        ChooseCounterparty(id);
}

void TFormCrmMonitor::SearchTyped(const QString &text)
{
    // Blank input is ignored and does not clear the counterparty; ClearClick does that.
    if (text.trimmed().isEmpty())
        return;
    // List 9 of the book finds organisations by their name.
    const TObjectID id = ResolveReferenceValue(GetSession(), MonitorOrgBook, MonitorOrgByName, text.trimmed(),
                                               TObjectID(), QVariant(), false);
    // A null result leaves the present counterparty in place, along with the text that was typed.
    if (!id.isNull())
        ChooseCounterparty(id);
}

void TFormCrmMonitor::ChooseCounterparty(TObjectID orgId)
{
    // A vanished organisation raises before the counterparty changes.
    TFWPtr<TpdOrg> org(orgId.isNull() ? nullptr : TPDObject::CreateById<TpdOrg>(GetSession(), orgId));
    // Replaced only after loading has succeeded. A null identifier skips loading and leaves m_org
    // null, which is how the counterparty is cleared.
    m_org = std::move(org);
    ShowCounterparty();
}

// The flow, parameter and contacts frames keep their own copy of the identifier, so they must
// receive it before RefreshAll. The four row bindings get it from RefreshAll itself.
void TFormCrmMonitor::ShowCounterparty()
{
    const TObjectID org = Counterparty();
    // Overwrites what was typed with the organisation's full name, or empties the field when there
    // is none.
    m_search->setText(m_org ? m_org->Name() : QString());
    SetEditingEnabled(!org.isNull());
    m_flow->SetReadOnly(org.isNull());
    m_flow->SetObjectID(org);
    m_params->SetOrgID(org);
    m_contacts->SetOrgID(org);
    RefreshAll();
}

// An action is enabled only if the frame also has a handler for it, so a frame without "aEdit"
// does not gain a live but idle command. Frames lacking the action altogether are skipped.
void TFormCrmMonitor::SetEditingEnabled(bool on)
{
    m_editing = on;
    for (TFrameGridBase *frame : {static_cast<TFrameGridBase *>(m_params), static_cast<TFrameGridBase *>(m_accounts),
                                  static_cast<TFrameGridBase *>(m_contracts)}) {
        for (const char *name : {"aInsert", "aEdit"}) {
            if (QAction *action = frame->Action(QString::fromLatin1(name)))
                action->setEnabled(on && frame->HasHandler(QString::fromLatin1(name)));
        }
    }
}

// Reloads all the frames, whichever page is visible, but not the two embedded lists. With no
// counterparty the bindings are shown the null identifier.
void TFormCrmMonitor::RefreshAll()
{
    m_params->RefreshExecute();
    m_accountRows->Show(Counterparty());
    m_contractRows->Show(Counterparty());
    m_balanceRows->Show(Counterparty());
    m_moneyRows->Show(Counterparty());
    m_flow->RefreshLines();
    m_contacts->RefreshJobs();
    // A refreshed frame enables its own actions again.
    SetEditingEnabled(!Counterparty().isNull());
}

// Takes the counterparty from the current row where the page has one to offer: a monitor line, an
// organisation or a parameter value. On the other pages the button is a plain refresh.
void TFormCrmMonitor::ApplyClick()
{
    switch (CurrentPage()) {
    case pgMonitor: ApplyMonitorLine(); return;
    case pgOrgs: {
        TFormBaseCxGrid *list = OrgList();
        // The list may not be embedded yet, and its dataset may be closed or empty; in each case
        // the click does nothing.
        TDataSet *rows = list ? list->ListController().GridDataSet() : nullptr;
        if (!rows || !rows->Active() || rows->IsEmpty())
            return;
        ChooseCounterparty(IDFromValue(rows->FieldByName(QStringLiteral("ID"))->AsVariant()));
        return;
    }
    case pgParams: {
        TDataSet *rows = m_params->Rows();
        if (!rows || !rows->Active() || rows->IsEmpty())
            return;
        // The value rows carry their organisation as the column org_id.
        ChooseCounterparty(IDFromValue(rows->FieldByName(QStringLiteral("org_id"))->AsVariant()));
        return;
    }
    default: RefreshAll(); return;
    }
}

// Follows the line to its process, takes the document class named there, loads the document and
// asks it for its organisation. A line without a document identifier is ignored.
void TFormCrmMonitor::ApplyMonitorLine()
{
    auto *line = dynamic_cast<TpdFlowMonitorLine *>(m_flow->CurrentObject());
    if (!line || LineDocID(line).isNull())
        return;
    TpdProcessIn *process = line->FlowPatternObject()->FlowObject()->ProcessIn();
    // A line without a process and a class name that is not registered both end in the exception
    // below.
    const TPDClass *docClass = process ? FindPDClass(process->PDSClass()) : nullptr;
    if (!docClass)
        throw Exception(QStringLiteral("Класс документа ") + (process ? process->PDSClass() : QString()) +
                        QStringLiteral(" не найден"));
    // A document that no longer exists raises here; the counterparty stays.
    TFWPtr<TPDObject> doc(docClass->CreateById(GetSession(), LineDocID(line)));
    // A document that is not a TpdFlowDoc gives no organisation. The result is then a refresh, not
    // a cleared counterparty.
    auto *flowDoc = dynamic_cast<TpdFlowDoc *>(doc.get());
    const TObjectID org = flowDoc ? flowDoc->GetMonitorOrgID() : TObjectID();
    if (!org.isNull())
        ChooseCounterparty(org);
    else
        RefreshAll();
}

void TFormCrmMonitor::ClearClick()
{
    // The null identifier takes the usual route, so the frames are emptied and locked by the same
    // code that fills them.
    ChooseCounterparty(TObjectID());
}

void TFormCrmMonitor::InsertContract()
{
    // A contract needs an organisation to belong to, so nothing is inserted without a
    // counterparty.
    if (Counterparty().isNull())
        return;
    m_contracts->InsertExecute(false);
    TDataSet *rows = m_contracts->DataSet();
    TpdContract *contract = m_contracts->CurrentContract();
    if (!rows || rows->IsEmpty() || !contract)
        return;
    // The organisation is set on the object behind the current row. A dataset still in edit mode
    // is posted, which also ends the edit; otherwise the object is saved directly.
    contract->SetOrgID(Counterparty());
    if (rows->IsEditing())
        rows->Post();
    else
        contract->Save();
}

// --- the parameter filter ---

void TFormCrmMonitor::PickParamFilter()
{
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    if (!SelectFromReferenceBook(MonitorParamBook, params))
        return;
    const TObjectID id = MonitorPickedID(params.KeyValue);
    if (id.isNull())
        return;
    // The picker returns only the identifier, so the parameter is loaded to get the name shown in
    // the field.
    TFWPtr<TpdOrgParams> param(TPDObject::CreateById<TpdOrgParams>(GetSession(), id));
    SetParamFilter(id, param->NameRus());
}

// Keeps the field's text and the frame's filter together. Only the parameter frame is refreshed,
// since the other pages do not depend on this filter; a null identifier with an empty name removes
// it.
void TFormCrmMonitor::SetParamFilter(TObjectID paramId, const QString &name)
{
    m_paramFilter->setText(name);
    m_params->SetOrgParamID(paramId);
    m_params->RefreshExecute();
}

void TFormCrmMonitor::ClearParamFilter()
{
    SetParamFilter(TObjectID(), QString());
}

bool TFormCrmMonitor::ControlKey(QKeyEvent *event)
{
    // Enter in the search field looks the name up rather than moving on.
    if (focusWidget() == m_search && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Returning true marks the key as handled, so the base class does not process Enter as
        // well.
        Guarded([this] { SearchTyped(m_search->text()); });
        return true;
    }
    return TFormBaseDB::ControlKey(event);
}

bool TFormCrmMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // Only Delete in the filter field is taken; other events go on to the base class.
    if (watched == m_paramFilter && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        Guarded([this] { ClearParamFilter(); });
        return true;
    }
    return TFormBaseDB::eventFilter(watched, event);
}

// --- the filter bar ---

void ShowBarCrm(QMainWindow *mainWindow)
{
    // The bar is recognised by its window title. If several match, the last one found is used.
    QToolBar *bar = nullptr;
    const QList<QToolBar *> bars = mainWindow->findChildren<QToolBar *>();
    for (QToolBar *candidate : bars) {
        if (candidate->windowTitle() == QStringLiteral("Фильтр"))
            bar = candidate;
    }
    if (!bar)
        return;
    // Repainting is held until the items are in place and must be switched on again at the end, or
    // the bar would stay unpainted.
    bar->setUpdatesEnabled(false);
    // A toolbar is one line of items.
    if (!bar->findChild<QLabel *>(QStringLiteral("BarStaticCrmOrg"))) {
        auto *label = new QLabel(QStringLiteral("Организация"), bar);
        label->setObjectName(QStringLiteral("BarStaticCrmOrg"));
        // The label's object name marks the bar as already extended, so a second call adds neither
        // the label nor the button again.
        bar->addWidget(label)->setVisible(true);
        auto *refresh = new QAction(QStringLiteral("Обновить"), bar);
        refresh->setObjectName(QStringLiteral("BarButtonCrmRefresh"));
        QObject::connect(refresh, &QAction::triggered, bar, [refresh] {
            Guarded([refresh] { TKorvelBarFactory::Instance()->RefreshOpenListWindows(refresh); });
        });
        bar->addAction(refresh);
        refresh->setVisible(true);
    }
    // Applied on every call, so a changed user constant takes effect even when the items already
    // exist.
    bar->setVisible(GetUserConstBool(QStringLiteral("BAR_Фильтр")));
    bar->setUpdatesEnabled(true);
}

void RegisterCrmMonitor()
{
    // The flag lasts for the whole process, so the form class, the bar item and the schema script
    // are each registered once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormCrmMonitor::Class(), QStringLiteral("CRM монитор"));
    TKorvelBarFactory::Instance()->RegisterBarItem(QStringLiteral("ShowBarCrm"), &ShowBarCrm);
    // Saving a job with a business-process pattern runs it through this node.
    RegisterSchemaScript(QStringLiteral("support.monitor"), SupportDataOrder,
                         TreeNodeInsertSQL(-CrmMonitorNum, SupportFolderID, QStringLiteral("CRM монитор"),
                                           QString::fromLatin1(SupportLibrary), TFormCrmMonitor::Class().ClassName(),
                                           CrmMonitorNum, 40));
}
