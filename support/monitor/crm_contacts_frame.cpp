/*
 * Shows a counterparty's jobs through a dataset that reads from a list the frame itself owns.
 * RefreshJobs is the centre: the refresh action and the history item call it, and the job dialog
 * receives it as its refresh action. It detaches and frees the old list, queries a new one and
 * attaches that. A bookmark object, when set, supplies the condition of the chosen tab to the
 * query. SetOrgID and SetBookmarks only store their values, so RefreshJobs has to follow a change
 * of either.
 */
#include "monitor/crm_contacts_frame.h"

#include "dataset/pd_list_dataset.h"
#include "form_services.h"
#include "forms/crm_job_forms.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "jobs/crm_job.h"
#include "list/list_bookmarks.h"
#include "nsi/ref_nsi.h"
#include "proc_operations_params.h"
#include "sql/sql_file_list.h"

#include <QAction>
#include <QBoxLayout>
#include <QTabBar>

namespace {

// Columns are added in this order and the constructor sorts by index 0, so the date must stay
// first.
const struct
{
    const char *Caption;
    const char *Field;
    bool Visible;
} ContactJobColumns[] = {
    {"Дата", "Dat", true},
    {"Тип", "CrmIssueTypeName", true},
    {"Приоритет", "PriorityName", true},
    {"Выполнить к", "DatSpecified", true},
    {"Отправитель", "EmployesReportedName", true},
    {"Корреспондент", "EmployesAssignName", true},
    {"Выполнено", "DateEnd", true},
    {"Статус", "StatusName", true},
    {"Выполнил", "EmployesCompletedName", true},
    {"Проверил", "EmploesVerifiedName", true},
    {"Проект", "CrmProgramShortName", true},
    {"Идентификатор", "ID", false},
};

} // namespace

TFrameCrmContacts::TFrameCrmContacts(QWidget *owner) : TFrameBaseGrid(owner)
{
    setObjectName(QStringLiteral("FrameCrmContacts"));
    TGridView *grid = Grid();
    for (const auto &def : ContactJobColumns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(def.Caption);
        column.FieldName = QString::fromLatin1(def.Field);
        column.Visible = def.Visible;
        column.ReadOnly = true;
        grid->AddColumn(column);
    }
    grid->SortBy(0, Qt::DescendingOrder);
    Dataset()->SetStringWidth(250);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tsViews"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->addTab(QStringLiteral("Лист 1"));
    // The cast holds only while the base frame's layout is a QBoxLayout.
    static_cast<QBoxLayout *>(layout())->addWidget(m_tabs);
    // Connected after addTab, because the first tab added to a QTabBar becomes current and emits
    // currentChanged.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { Guarded([&] { TabChanged(index); }); });

    SetHandler(QStringLiteral("aRefresh"), [this] { RefreshJobs(); });
    SetHandler(QStringLiteral("aInsert"), [this] { EditJob(emAdd); });
    SetHandler(QStringLiteral("aEdit"), [this] { EditJob(emEdit); });
    AddMenuSeparator(QStringLiteral("pmHistorySeparator"));
    // The checkable item toggles its mark itself before the refresh.
    m_history = AddMenuCommand(QStringLiteral("pmHistory"), QStringLiteral("История"), [this] { RefreshJobs(); });
    m_history->setCheckable(true);
}

// m_jobs is destroyed after this body, so the dataset must close and drop its pointer to the list
// first.
TFrameCrmContacts::~TFrameCrmContacts()
{
    Dataset()->Close();
    Dataset()->SetPDList(nullptr);
}

bool TFrameCrmContacts::UseHistory() const
{
    return m_history->isChecked();
}

void TFrameCrmContacts::SetUseHistory(bool on)
{
    m_history->setChecked(on);
}

void TFrameCrmContacts::TabChanged(int index)
{
    // The bookmark object hears the tab set itself once attached; a tab set
    // without one has nothing to select.
    if (m_bookmarks && m_bookmarks->TabSet != m_tabs)
        m_bookmarks->SelectTab(index);
}

void TFrameCrmContacts::RefreshJobs()
{
    // Read before the dataset is closed, so that LocateID can return to the same job in the new
    // list.
    const TObjectID current = CurrentID();
    Dataset()->Close();
    Dataset()->SetPDList(nullptr);
    // The bookmark object keeps the list a tab showed; every refresh reads
    // anew, so no tab may keep the list freed here.
    if (m_bookmarks)
        m_bookmarks->ForgetList(m_jobs.get());
    m_jobs.reset();
    TDMSession *session = FrameSession();
    // The result stays local until the query succeeds; if it throws, the frame is left with a
    // closed dataset and no list.
    TFWPtr<TpdCrmJobList> jobs;
    if (m_bookmarks) {
        // The tab condition is the shipped tab script's text; the
        // counterparty is bound.
        jobs.reset(ListBySQLFile<TpdCrmJobList>(
            session, TpdCrmJob::Class(), QStringLiteral("CreateByOrgIDFilter"),
            {{QStringLiteral("OrgID"), IDValue(m_orgId)},
             {QStringLiteral("AddFilter"), m_bookmarks->GetCurrentTabCondition()},
             {QStringLiteral("UseHistory"), UseHistory() ? QStringLiteral("1") : QStringLiteral("0")}},
            true));
    } else {
        // This branch filters by the counterparty alone, so the history mark has no effect on it.
        jobs.reset(TPDList::CreateByFilterValues<TpdCrmJobList>(session, {IDValue(m_orgId)}, QStringLiteral("OrgId"),
                                                                &TpdCrmJob::Class()));
    }
    m_jobs = std::move(jobs);
    Dataset()->SetPDList(m_jobs.get());
    Dataset()->Open();
    if (!current.isNull())
        LocateID(current);
}

bool TFrameCrmContacts::EditJob(int mode)
{
    // Missing form services and a missing node end in the same exception, before the operation is
    // set up.
    TFormTreeNode *node = FormServices() ? FormServices()->FindTreeNodeByNum(CrmJobListNum) : nullptr;
    if (!node)
        throw Exception(QStringLiteral("Узел 20002 не найден"));
    TProcOperationsParams operation;
    operation.Session = FrameSession();
    operation.Mode = mode;
    operation.Dataset = Dataset();
    operation.TreeNode = node;
    operation.ObjectClass = &TpdCrmJob::Class();
    operation.DialogClass = &TFormCrmJobDlg::Class();
    // The counterparty goes along in both modes, not only for a new job.
    operation.Value = IDValue(m_orgId);
    operation.UseTransaction = AutoCommit();
    operation.RefreshAction = [this] { RefreshJobs(); };
    return operation.Execute();
}
