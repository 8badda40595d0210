/*
 * Implements the dialog, the detail card and the list of support jobs. The list opens the dialog
 * through an operation object and creates the card as its detail form. In both editors most
 * controls are bound to fields of the head dataset, while buttons, combo boxes and key handlers
 * change the working copy of the job directly and then make the bound editors read the record
 * again. Opening a job sets rights, filters and defaults in a fixed order, and saving from the
 * dialog may first start a business process whose line is stored in the job.
 */
#include "forms/crm_job_forms.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "forms/crm_files.h"
#include "frames/form_adapters.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "fwobject.h"
#include "jobs/crm_attach.h"
#include "jobs/crm_job.h"
#include "list/list_controller.h"
#include "dataset/pd_list_dataset.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "nsi/ref_nsi_dlg.h"
#include "pattern/flow_pattern_operations.h"
#include "proc_operations_params.h"
#include "reference_pickers.h"
#include "process/proc_operations.h"
#include "form_services.h"
#include "shell_session.h"
#include "sql/sql_session.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The employees are shown and looked up by the name of their person.
constexpr int PeopleBookNum = 6038;

// The subquery refers to the outer table as employes, so it works only in a select from that table
// under that name. The lookups receive it as their field list in place of a plain name column.
const QString EmployeeNameExpression = QStringLiteral("(select name from people where id=employes.people_id)");

// The day as a date literal of the session's database, quotes included.
QString SqlDate(TDMSession *session, TDateTime date)
{
    // Only the calendar day is passed on, so the time of the argument never affects a comparison
    // with the result.
    return session->DateTimeToStrSession(TDateTime::fromDate(date.date()));
}

// The object name is more than a label: ApplyRights finds buttons by it when it locks them.
QToolButton *SideButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    return button;
}

// Moves the given widgets into one row without margins. Tool buttons and labels get stretch 0 and
// the others 1, so in a row of an editor and two buttons the editor takes all the spare width, and
// two editors share it equally.
QWidget *Row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets) {
        widget->setParent(row);
        layout->addWidget(widget, widget->inherits("QToolButton") || widget->inherits("QLabel") ? 0 : 1);
    }
    return row;
}

// The three headers must stay in the order in which FillCrmHistoryList fills the columns: author,
// time, text.
QTreeWidget *NewHistoryList(QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("tvHistory"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Автор"), QStringLiteral("Время"), QStringLiteral("Описание")});
    return list;
}

// The editors read the record again after the job changed past them: a
// value written back unchanged tells every editor of the record.
void ShowRecordAgain(TDataSet *record)
{
    // A closed dataset or a record that is not being edited is left alone, so callers in view mode
    // get no write.
    if (!record->Active() || !record->IsEditing())
        return;
    // TimeMin only carries the notification; its value is written back as it was read.
    TField *field = record->FieldByName(QStringLiteral("TimeMin"));
    field->SetAsVariant(field->AsVariant());
}

// The pattern run of a job sees an empty list of monitor lines of its own,
// and the lines the run starts are read from it afterwards.
class TJobLinesList : public IProcOperationsList
{
public:
    // The dataset is borrowed, not owned, so it must outlive this object.
    explicit TJobLinesList(TPDListDataset *lines) : m_lines(lines) {}
    bool SQLMode() const override { return false; }
    TPDListDataset *ListDataset() const override { return m_lines; }
    TDataSet *SqlDataset() const override { return nullptr; }
    TFormBaseCxGrid *ListForm() const override { return nullptr; }
    QStringList SelectedIDs() const override { return {}; }
    QList<int> SelectedRows() const override { return {}; }
    void SelectRows(const QList<int> &) override {}
    void ClearSelection() override {}
    bool IsFiltered() const override { return false; }
    void Refresh() override {}
    void BeforeLoadList() override {}
    TDataSet::TDataSetNotify SetAfterScroll(TDataSet::TDataSetNotify handler) override
    {
        // The old handler is moved out before the new one takes its place and is returned, so that
        // the caller can put it back after the run.
        TDataSet::TDataSetNotify previous = std::move(m_lines->AfterScroll);
        m_lines->AfterScroll = std::move(handler);
        return previous;
    }

private:
    TPDListDataset *m_lines;
};

// Starts the job's business-process pattern for its organisation through
// the pattern operation of the CRM monitor's node; the first monitor line
// started becomes the job's.
void StartJobPattern(TpdCrmJob *job, TDMSession *session)
{
    // The locals depend on each other in the order of their declaration: the dataset reads the
    // lines, the list adapter points to the dataset and the operation points to the adapter. They
    // are destroyed in reverse, so none is left pointing to a dead object.
    TFWPtr<TpdFlowMonitorLineList> lines(
        TPDList::CreateFromDM<TpdFlowMonitorLineList>(session, nullptr, &TpdFlowMonitorLine::Class()));
    TPDListDataset dataset;
    dataset.SetPDList(lines.get());
    dataset.Open();
    TJobLinesList list(&dataset);
    TProcOperationsPattern operations;
    operations.Session = session;
    operations.Kind = pkPattern;
    operations.List = &list;
    operations.MultiSelect = false;
    operations.ObjectID = job->OrgId();
    operations.PatternID = job->FlowPatternID();
    // Without form services there is no tree to search, and the operation gets a null node.
    operations.TreeNode = FormServices() ? FormServices()->FindTreeNodeByNum(CrmMonitorNum) : nullptr;
    operations.Run();
    // The exception leaves ApplyChanges before the base class is called, so a failed pattern run
    // also stops the saving of the job.
    if (operations.Failed)
        throw EAbort();
    // A run that adds no line leaves the job's line ID null. ApplyChanges tests that ID, so the
    // next save with the same pattern would run it again.
    if (lines->GetCount() > 0)
        job->SetFlowMonitorLineID(lines->GetItem(0)->GetID());
}

} // namespace

// Clears the list first, so the repeated calls on tab changes and refreshes do not pile up the
// same entries. The tree widget takes ownership of the new items.
void FillCrmHistoryList(QTreeWidget *list, const QString &history)
{
    list->clear();
    for (const TCrmHistoryEntry &entry : TpdCrmJob::SplitHistory(history))
        list->addTopLevelItem(new QTreeWidgetItem({entry.Author, entry.Time, entry.Text}));
}

// --- the job dialog ---

TFormCrmJobDlg::TFormCrmJobDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Задание"));
    DatasetHead()->StringWidth = 2000;
    auto *layout = new QVBoxLayout(ClientArea());
    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcMain"));
    layout->addWidget(m_pages, 1);
    auto *description = new QWidget(m_pages);
    auto *result = new QWidget(m_pages);
    auto *history = new QWidget(m_pages);
    m_pages->addTab(description, QStringLiteral("Описание"));
    m_pages->addTab(result, QStringLiteral("Результат"));
    m_pages->addTab(history, QStringLiteral("История"));
    // The pages are filled after all three tabs exist; each builder creates its controls and
    // stores the pointers which the update methods use later.
    BuildDescriptionPage(description);
    BuildResultPage(result);
    BuildHistoryPage(history);
    // Connected after the pages are built, because adding the first tab already emits
    // currentChanged and FillHistory writes to the list made by BuildHistoryPage.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { Guarded([this] { FillHistory(); }); });

    auto *bottom = new QWidget(ClientArea());
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_next = new QPushButton(QStringLiteral("Далее"), bottom);
    m_next->setObjectName(QStringLiteral("btnNext"));
    connect(m_next, &QPushButton::clicked, this, [this] { Guarded([this] { NextJob(); }); });
    bottomLayout->addWidget(m_next);
    m_navigation = new QWidget(bottom);
    m_navigation->setObjectName(QStringLiteral("dxBarNavigation"));
    auto *navigation = new QHBoxLayout(m_navigation);
    navigation->setContentsMargins(0, 0, 0, 0);
    // Each entry works out its target at the moment of the click. The middle two are clamped to
    // the list: with five jobs, going back from index 0 gives qMax(0, -1) = 0 and going forward
    // from 4 gives qMin(4, 5) = 4. GoTo ignores a step to the index it already holds.
    const struct
    {
        const char *name;
        const char *text;
        std::function<int(const TFormCrmJobDlg *)> target;
    } steps[] = {
        {"btnFirst", "Начало", [](const TFormCrmJobDlg *) { return 0; }},
        {"btnPrior", "Назад", [](const TFormCrmJobDlg *d) { return qMax(0, d->CurrentIndex() - 1); }},
        {"btnNextJob", "Вперед",
         [](const TFormCrmJobDlg *d) { return qMin(int(d->JobIDs().size()) - 1, d->CurrentIndex() + 1); }},
        {"btnLast", "Конец", [](const TFormCrmJobDlg *d) { return int(d->JobIDs().size()) - 1; }},
    };
    for (const auto &step : steps) {
        auto *button = new QPushButton(QString::fromUtf8(step.text), m_navigation);
        button->setObjectName(QString::fromLatin1(step.name));
        // The function is copied into the connection, since the local array it comes from is gone
        // when the constructor returns.
        const auto target = step.target;
        connect(button, &QPushButton::clicked, this, [this, target] { Guarded([&] { GoTo(target(this)); }); });
        navigation->addWidget(button);
    }
    // Stays hidden until ApplyRights finds a list of job IDs in the form's parameter.
    m_navigation->hide();
    bottomLayout->addWidget(m_navigation);
    bottomLayout->addStretch(1);
    layout->addWidget(bottom);
}

// The object name is "ed" plus the field, so Attachment becomes edAttachment, the name ApplyRights
// looks for. A second editor of the same field has to be renamed by the caller, because a search
// by name returns a single match.
TqrbDBEdit *TFormCrmJobDlg::AddEdit(QWidget *parent, const QString &field, bool readOnly)
{
    auto *edit = new TqrbcxDBEdit(parent);
    edit->setObjectName(QStringLiteral("ed") + field);
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    if (readOnly)
        edit->SetReadOnly(true);
    return edit;
}

// Follows the same scheme with the prefix "mm": Description becomes mmDescription, which
// ApplyRights locks by that name.
TqrbDBMemo *TFormCrmJobDlg::AddMemo(QWidget *parent, const QString &field)
{
    auto *memo = new TqrbcxDBMemo(parent);
    memo->setObjectName(QStringLiteral("mm") + field);
    memo->SetDataSource(DatasetHead());
    memo->SetDataField(field);
    return memo;
}

// Hands the editor and its label back through the reference parameters and returns only the row
// for the layout. The pointers are needed later to tell the two dates apart and to write the
// weekday.
QWidget *TFormCrmJobDlg::AddDate(QWidget *parent, const QString &field, TqrbDBDateEdit *&edit, QLabel *&weekday)
{
    edit = new TqrbcxDBDateEdit(parent);
    edit->setObjectName(QStringLiteral("ed") + field);
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    // Lets the dialog see Up and Down before the editor does. Typed dates come through
    // editingFinished instead.
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::editingFinished, this, [this] { Guarded([this] { UpdateWeekdays(); }); });
    weekday = new QLabel(parent);
    weekday->setObjectName(QStringLiteral("lb") + field + QStringLiteral("Week"));
    return Row(parent, {edit, weekday});
}

// The control name is passed apart from the field because one ID field can have an editor on two
// pages, as OrgId has in lcOrgId and lcOrgId2.
TqrbDBLookupEdit *TFormCrmJobDlg::AddLookup(QWidget *parent, const QString &name, const QString &idField,
                                            const QString &nameField, const QString &pdClass, const QString &fieldList)
{
    auto *edit = new TqrbDBLookupEdit(parent);
    edit->setObjectName(name);
    edit->SetDataSource(DatasetHead());
    edit->SetDataFieldID(idField);
    edit->DataFieldName = nameField;
    edit->SelectPDClass = pdClass;
    edit->SelectFieldList = fieldList;
    edit->SetHideEditButton(true);
    edit->SetHideInsButton(true);
    // SetLookupFilters walks this list to set the filters and prepare the lookups; a lookup
    // created without being added here would get neither.
    m_lookups << edit;
    return edit;
}

// Builds the page that states the task. The object names given here are repeated as plain strings
// in ApplyRights and UpdateCounterpartyRight, so renaming a control means changing it there too.
void TFormCrmJobDlg::BuildDescriptionPage(QWidget *page)
{
    auto *form = new QFormLayout(page);
    const QString name = QStringLiteral("Name");
    form->addRow(QStringLiteral("Тип"),
                 AddLookup(page, QStringLiteral("lcCrmIssueTypeId"), QStringLiteral("CrmIssueTypeId"),
                           QStringLiteral("CrmIssueTypeName"), QStringLiteral("TpdCrmIssueType"), name));
    form->addRow(QStringLiteral("Программа"),
                 AddLookup(page, QStringLiteral("lcCrmProgramID"), QStringLiteral("CrmProgramID"),
                           QStringLiteral("CrmProgramName"), QStringLiteral("TpdCrmProgram"), name));
    form->addRow(QStringLiteral("Контрагент"), AddLookup(page, QStringLiteral("lcOrgId"), QStringLiteral("OrgId"),
                                                         QStringLiteral("OrgName"), QStringLiteral("TpdOrg"), name));
    form->addRow(QStringLiteral("Создал"),
                 Row(page, {AddLookup(page, QStringLiteral("lcEmployesReportedId"),
                                      QStringLiteral("EmployesReportedId"), QStringLiteral("EmployesReportedName"),
                                      QStringLiteral("TpdEmployes"), EmployeeNameExpression),
                            AddEdit(page, QStringLiteral("EmployesReportedEmail"), true)}));
    form->addRow(QStringLiteral("Направить в подразделение "),
                 AddLookup(page, QStringLiteral("lcPdrAssignId"), QStringLiteral("PdrAssignId"),
                           QStringLiteral("PdrAssignName"), QStringLiteral("TpdPdr"), name));
    form->addRow(QStringLiteral("Направил"),
                 Row(page, {AddLookup(page, QStringLiteral("lcEmployesAssignId"), QStringLiteral("EmployesAssignId"),
                                      QStringLiteral("EmployesAssignName"), QStringLiteral("TpdEmployes"),
                                      EmployeeNameExpression),
                            AddEdit(page, QStringLiteral("EmployesAssignEmail"), true)}));
    auto *attach = SideButton(page, QStringLiteral("btnAttachment"), QStringLiteral("..."));
    connect(attach, &QToolButton::clicked, this, [this] { Guarded([this] { AttachFile(); }); });
    auto *open = SideButton(page, QStringLiteral("btnOpenAttachment"), QStringLiteral("Открыть"));
    connect(open, &QToolButton::clicked, this, [this] { Guarded([this] { OpenAttachment(); }); });
    form->addRow(QStringLiteral("Вложение"), Row(page, {AddEdit(page, QStringLiteral("Attachment")), attach, open}));
    auto *description = AddMemo(page, QStringLiteral("Description"));
    form->addRow(QStringLiteral("Описание"), description);
    m_priority = new QComboBox(page);
    m_priority->setObjectName(QStringLiteral("cbPriority"));
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // showing the job's own value does not write it back.
    connect(m_priority, &QComboBox::activated, this, [this](int index) { Guarded([&] { ChoosePriority(index); }); });
    form->addRow(QStringLiteral("Приоритет"), m_priority);
    form->addRow(QStringLiteral("Назначенная дата"),
                 AddDate(page, QStringLiteral("DatSpecified"), m_datSpecified, m_weekSpecified));
    auto *copy = SideButton(page, QStringLiteral("btnAttachmentSource"), QStringLiteral("..."));
    connect(copy, &QToolButton::clicked, this, [this] { Guarded([this] { AttachCopy(); }); });
    form->addRow(QStringLiteral("Источник"),
                 Row(page, {AddEdit(page, QStringLiteral("AttachmentSource"), true), copy}));
    auto *client = new TqrbcxDBButtonEdit(page);
    client->setObjectName(QStringLiteral("edPeopleClient"));
    client->SetDataSource(DatasetHead());
    client->SetDataField(QStringLiteral("PeopleClientName"));
    // The chosen person's ID goes into PeopleClientID, while the editor itself is bound to the
    // name field.
    client->SetSelectFieldID(QStringLiteral("PeopleClientID"));
    client->SetSelectFieldRefresh(QStringLiteral("PeopleClientName"));
    client->SelectTreeNum = PeopleBookNum;
    client->SelectPDListNum = 1;
    // A newly chosen person may bring an organisation of his own, so leaving the field decides
    // again whether the counterparty can be edited.
    client->OnExit() = [this](QObject *) { Guarded([this] { UpdateCounterpartyRight(); }); };
    // Enter hands over the typed text, which TypeClient resolves to a person.
    connect(client, &QLineEdit::returnPressed, this, [this, client] { Guarded([&] { TypeClient(client->text()); }); });
    auto *openClient = SideButton(page, QStringLiteral("btnOpenPeopleClient"), QStringLiteral("Открыть"));
    connect(openClient, &QToolButton::clicked, this, [this] { Guarded([this] { OpenClient(); }); });
    form->addRow(QStringLiteral("Контактное лицо"), Row(page, {client, openClient}));
    auto *comment = AddMemo(page, QStringLiteral("Comment"));
    form->addRow(QStringLiteral("Комментарии"), comment);
    // This box is not bound to the dataset. ShowNumberAndCaption fills it for a stored job, and
    // nothing fills it for a new one.
    m_number = new QLineEdit(page);
    m_number->setObjectName(QStringLiteral("edNumber"));
    m_number->setReadOnly(true);
    form->addRow(QStringLiteral("Номер"), m_number);
}

// Builds the page that records the outcome. Some fields of the description page appear here a
// second time; both editors are bound to the same head dataset, and the names ending in 2 keep
// them apart.
void TFormCrmJobDlg::BuildResultPage(QWidget *page)
{
    auto *form = new QFormLayout(page);
    const QString name = QStringLiteral("Name");
    form->addRow(QStringLiteral("Направил"),
                 AddLookup(page, QStringLiteral("lcEmployesAssignId2"), QStringLiteral("EmployesAssignId"),
                           QStringLiteral("EmployesAssignName"), QStringLiteral("TpdEmployes"),
                           EmployeeNameExpression));
    form->addRow(QStringLiteral("Выполнил"),
                 AddLookup(page, QStringLiteral("lcEmployesCompletedId"), QStringLiteral("EmployesCompletedId"),
                           QStringLiteral("EmployesCompletedName"), QStringLiteral("TpdEmployes"),
                           EmployeeNameExpression));
    form->addRow(QStringLiteral("Затрачено"),
                 Row(page, {AddEdit(page, QStringLiteral("TimeMin")), new QLabel(QStringLiteral("мин."), page)}));
    form->addRow(QStringLiteral("Программа"),
                 AddLookup(page, QStringLiteral("lcCrmProgramID2"), QStringLiteral("CrmProgramID"),
                           QStringLiteral("CrmProgramName"), QStringLiteral("TpdCrmProgram"), name));
    form->addRow(QStringLiteral("Начать процесс"),
                 AddLookup(page, QStringLiteral("lcFlowPatternID"), QStringLiteral("FlowPatternID"),
                           QStringLiteral("FlowPatternName"), QStringLiteral("TpdFlowPattern"),
                           QStringLiteral("name")));
    m_status = new QComboBox(page);
    m_status->setObjectName(QStringLiteral("cbStatus"));
    // The status goes on as the text of the chosen item, unlike the priority, which is passed by
    // index.
    connect(m_status, &QComboBox::activated, this,
            [this](int index) { Guarded([&] { ChooseStatus(m_status->itemText(index)); }); });
    form->addRow(QStringLiteral("Статус"), m_status);
    auto *resolution = AddMemo(page, QStringLiteral("Resolution"));
    form->addRow(QStringLiteral("Описание"), resolution);
    auto *attachment = AddEdit(page, QStringLiteral("Attachment"));
    // AddEdit has just named it edAttachment, like the editor on the description page. With its
    // own name, each of the two can be locked under a different condition.
    attachment->setObjectName(QStringLiteral("edAttachment2"));
    auto *open = SideButton(page, QStringLiteral("btnOpenAttachment2"), QStringLiteral("Открыть"));
    connect(open, &QToolButton::clicked, this, [this] { Guarded([this] { OpenAttachment(); }); });
    form->addRow(QStringLiteral("Вложение"), Row(page, {attachment, open}));
    form->addRow(QStringLiteral("Выполнено"), AddDate(page, QStringLiteral("DateEnd"), m_dateEnd, m_weekEnd));
    form->addRow(QStringLiteral("Контрагент"), AddLookup(page, QStringLiteral("lcOrgId2"), QStringLiteral("OrgId"),
                                                         QStringLiteral("OrgName"), QStringLiteral("TpdOrg"), name));
    form->addRow(QStringLiteral("Контактное лицо"), AddEdit(page, QStringLiteral("PeopleClientName"), true));
    auto *condition = AddLookup(page, QStringLiteral("lcConditionID"), QStringLiteral("ConditionID"),
                                QStringLiteral("ConditionName"), QStringLiteral("TpdCondition"), name);
    // This lookup is not added to the form layout and stays out of sight, yet it is in m_lookups
    // and is prepared with the rest.
    condition->hide();
    m_number2 = new QLineEdit(page);
    m_number2->setObjectName(QStringLiteral("edNumber2"));
    m_number2->setReadOnly(true);
    form->addRow(QStringLiteral("Номер"), m_number2);
}

void TFormCrmJobDlg::BuildHistoryPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *top = new QWidget(page);
    auto *form = new QFormLayout(top);
    form->addRow(
        QStringLiteral("Всего затрачено"),
        Row(top, {AddEdit(top, QStringLiteral("ProblemTimeHour"), true), new QLabel(QStringLiteral("ч."), top),
                  AddEdit(top, QStringLiteral("ProblemTimeMin"), true), new QLabel(QStringLiteral("мин."), top)}));
    form->addRow(QStringLiteral("Задание завершил"),
                 AddLookup(top, QStringLiteral("lcEmploesVerifiedId"), QStringLiteral("EmploesVerifiedId"),
                           QStringLiteral("EmploesVerifiedName"), QStringLiteral("TpdEmployes"),
                           EmployeeNameExpression));
    layout->addWidget(top);
    // FillHistory writes here, so the list must exist before the first job is shown.
    m_history = NewHistoryList(page);
    layout->addWidget(m_history, 1);
}

// Null when there is no working copy or it is of another class. ApplyRights, ShowNumberAndCaption
// and SetNewJobDefaults use the result unchecked, so they must be called after the test in
// AfterOpenEditing.
TpdCrmJob *TFormCrmJobDlg::Job() const
{
    return dynamic_cast<TpdCrmJob *>(WorkingCopy());
}

// Searches all descendants, so a control is found however deep the pages and rows put it. A name
// that matches nothing gives null.
QWidget *TFormCrmJobDlg::Field(const QString &name) const
{
    return findChild<QWidget *>(name);
}

QString TFormCrmJobDlg::NumberText() const
{
    return m_number->text();
}

QString TFormCrmJobDlg::WeekdayText(const QDate &date)
{
    static const char *const names[] = {"Пнд", "Вт", "Срд", "Чтв", "Птн", "Сбт", "Вск"};
    // Qt counts the days from Monday as 1 to Sunday as 7, so subtracting 1 gives an index from 0
    // to 6: Wednesday is 3 and takes names[2]. An invalid date gives an empty text and never
    // reaches the array.
    return date.isValid() ? QString::fromUtf8(names[date.dayOfWeek() - 1]) : QString();
}

void TFormCrmJobDlg::UpdateWeekdays()
{
    TpdCrmJob *job = Job();
    if (!job)
        return;
    // The dates are read from the job and not from the editors, so the labels also follow changes
    // made by MoveDate or by the defaults.
    const std::pair<QLabel *, TDateTime> labels[] = {{m_weekSpecified, job->DatSpecified()},
                                                     {m_weekEnd, job->DateEnd()}};
    for (const auto &[label, date] : labels) {
        const QDate day = date.isEmpty() ? QDate() : date.date();
        label->setText(WeekdayText(day));
        QPalette palette = label->palette();
        // The colour is set on each pass in both cases. Otherwise a label turned red for a Sunday
        // would stay red after the date moves to Monday.
        palette.setColor(QPalette::WindowText, day.isValid() && day.dayOfWeek() == Qt::Sunday
                                                   ? QColor(Qt::red)
                                                   : QApplication::palette().color(QPalette::WindowText));
        label->setPalette(palette);
    }
}

// Shifts one of the two dates by whole days. An empty date counts from today, so Up gives tomorrow
// and Down gives yesterday; 31 January plus one day becomes 1 February. A read-only editor stops
// the change, which keeps the locks set by ApplyRights valid for the arrow keys too.
void TFormCrmJobDlg::MoveDate(TqrbDBDateEdit *edit, int days)
{
    TpdCrmJob *job = Job();
    if (!job || edit->ReadOnly())
        return;
    const bool specified = edit == m_datSpecified;
    const TDateTime current = specified ? job->DatSpecified() : job->DateEnd();
    const QDate day = current.isEmpty() ? QDate::currentDate() : current.date();
    const TDateTime moved = TDateTime::fromDate(day.addDays(days));
    if (specified)
        job->SetDatSpecified(moved);
    else
        job->SetDateEnd(moved);
    // The date was written straight to the job, so the editor and the weekday label have to be
    // brought up to date.
    RefreshFields();
}

bool TFormCrmJobDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Both date editors share this filter and are told apart by pointer; other objects and events
    // go on to the base.
    if ((watched == m_datSpecified || watched == m_dateEnd) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Guarded([&] { MoveDate(static_cast<TqrbDBDateEdit *>(watched), key == Qt::Key_Up ? 1 : -1); });
            // The two arrow keys are swallowed even when MoveDate changed nothing, so the editor
            // does not act on them itself.
            return true;
        }
    }
    return TFormBaseDB::eventFilter(watched, event);
}

void TFormCrmJobDlg::UpdateChoices()
{
    TpdCrmJob *job = Job();
    if (!job)
        return;
    // While the flag is set, ChooseStatus and ChoosePriority return at once, so a signal raised by
    // filling the boxes cannot change the job.
    m_filling = true;
    const auto fill = [](QComboBox *box, const QStringList &names, int index) {
        // An empty box is filled on the first call, and later calls only move the selection. This
        // relies on the names staying the same while the dialog exists, since only their number is
        // compared.
        if (box->count() != names.size()) {
            box->clear();
            box->addItems(names);
        }
        box->setCurrentIndex(index);
    };
    fill(m_priority, TpdCrmJob::PriorityNames(), job->PriorityIndex());
    fill(m_status, TpdCrmJob::StatusNames(), job->StatusIndex());
    m_filling = false;
}

// To be called after any change made to the job directly. The bound editors are told first,
// through the record; then come the controls with no field behind them, which are the two combo
// boxes, the weekday labels and the history list.
void TFormCrmJobDlg::RefreshFields()
{
    // The record's worked-out values follow a change made past the editors.
    if (DatasetHead()->Active())
        ShowRecordAgain(DatasetHead());
    UpdateChoices();
    UpdateWeekdays();
    FillHistory();
}

// The job itself turns the name into a status. The refresh then selects the item by the job's
// StatusIndex, so the box ends up showing what the job holds and not merely what was clicked.
void TFormCrmJobDlg::ChooseStatus(const QString &name)
{
    if (m_filling || !Job() || IsReadOnly())
        return;
    Job()->SetStatusByName(name);
    RefreshFields();
}

// Works like ChooseStatus but by position, so the items must stay in the order of PriorityNames,
// which UpdateChoices uses to fill the box.
void TFormCrmJobDlg::ChoosePriority(int index)
{
    if (m_filling || !Job() || IsReadOnly())
        return;
    Job()->SetPriorityIndex(index);
    RefreshFields();
}

void TFormCrmJobDlg::FillHistory()
{
    if (TpdCrmJob *job = Job())
        FillCrmHistoryList(m_history, job->History());
}

void TFormCrmJobDlg::ApplyRights()
{
    TpdCrmJob *job = Job();
    if (GetEditMode() != emView) {
        // A dialog opened without a tree node is judged by the rights on the job list's node.
        const int node = TreeNode() ? TreeNode()->Num() : CrmJobListNum;
        if (!NsiUserIsAdministrator(node)) {
            SetControlReadOnly(true, Field(QStringLiteral("lcEmployesReportedId")));
            // When the job was reported by someone other than the current user, the controls that
            // state the task are locked. The list names editors of the description page;
            // lcCrmProgramID2 on the result page, which gets the focus on opening, is not among
            // them.
            if (job->EmployesReportedId() != GetMolId()) {
                for (const char *name : {"lcCrmIssueTypeId", "lcCrmProgramID", "lcOrgId", "edAttachment",
                                         "btnAttachment", "btnAttachmentSource", "mmDescription", "cbPriority",
                                         "edDatSpecified", "lcPdrAssignId", "lcEmployesAssignId"})
                    SetControlReadOnly(true, Field(QString::fromLatin1(name)));
            }
            // On the result page the attachment can be typed in only while the job has none at
            // opening.
            if (!job->Attachment().isEmpty())
                SetControlReadOnly(true, Field(QStringLiteral("edAttachment2")));
            SetControlReadOnly(true, Field(QStringLiteral("lcEmployesCompletedId")));
        }
    }
    // Only a list parameter switches on the navigation. Any other value leaves the list empty and
    // the bar hidden; for a new job SetNewJobDefaults reads such a value as an organisation.
    m_ids = GetParamValue().typeId() == QMetaType::QVariantList ? GetParamValue().toList() : QVariantList();
    m_navigation->setVisible(!m_ids.isEmpty());
}

void TFormCrmJobDlg::SetLookupFilters()
{
    // The filters use the session's working date and not the computer's clock, so the choices
    // follow a working date that the user has changed.
    const QString day = SqlDate(GetSession(), GetDateWork());
    // The products still offered on the working date; the employees not
    // dismissed by it.
    const QString program = QStringLiteral(" (date_to is null or date_to >= ") + day + QStringLiteral(") ");
    // The two limits differ on the day itself. With a working date of 5 March, a product valid
    // until 5 March is still offered because of >=, while an employee with dat_out on 5 March is
    // left out because of the strict <. A null date means no end in both filters.
    const QString employee = QStringLiteral(" ") + day + QStringLiteral(" < dat_out or dat_out is null ");
    // The class name decides the filter. The reporter's lookup is the exception among the
    // employees and stays unfiltered, so it can also offer people who have left.
    for (TqrbDBLookupEdit *lookup : std::as_const(m_lookups)) {
        if (lookup->SelectPDClass == QLatin1String("TpdCrmProgram"))
            lookup->SelectFilter = program;
        else if (lookup->SelectPDClass == QLatin1String("TpdEmployes") &&
                 lookup->objectName() != QLatin1String("lcEmployesReportedId"))
            lookup->SelectFilter = employee;
        // Called for each lookup, filtered or not, and only after its filter has been set.
        lookup->Prepare();
    }
}

void TFormCrmJobDlg::ShowNumberAndCaption()
{
    TpdCrmJob *job = Job();
    const QString number = job->NumberText();
    m_number->setText(number);
    m_number2->setText(number);
    setWindowTitle(number + QLatin1Char(' ') + QStringLiteral("Задание"));
}

// Fills a new job before the user sees it. The values go straight to the job, and the refresh at
// the end of AfterOpenEditing makes the editors show them.
void TFormCrmJobDlg::SetNewJobDefaults()
{
    TpdCrmJob *job = Job();
    job->SetEmployesReportedId(GetMolId());
    job->SetPriorityIndex(2);
    job->SetDat(TDateTime::Now());
    // The wanted date is a bare day while Dat holds the current moment. ApplyChanges compares
    // calendar days only, so a job created at 15:00 with today as the working date still passes
    // its check.
    job->SetDatSpecified(TDateTime::fromDate(GetDateWork().date()));
    const QVariant value = GetParamValue();
    // A list parameter carries job IDs for navigation and must not be read as an organisation.
    if (value.isValid() && value.typeId() != QMetaType::QVariantList)
        job->SetOrgId(StrToID(Variant::ToString(value)));
    TFWPtr<TpdCrmIssueTypeList> types(TPDList::CreateAll<TpdCrmIssueTypeList>(GetSession(), &TpdCrmIssueType::Class()));
    for (int i = 0; i < types->GetCount(); ++i) {
        // The first kind marked as default wins and the break skips the rest. When none is marked,
        // the kind stays as it was.
        if (types->GetItem(i)->Def() == 1) {
            job->SetCrmIssueTypeId(types->GetItem(i)->GetID());
            break;
        }
    }
}

// The counterparty can be edited only in emEdit and only while the contact person has no
// organisation of his own. View and add modes leave both lookups locked.
void TFormCrmJobDlg::UpdateCounterpartyRight()
{
    TpdCrmJob *job = Job();
    if (!job)
        return;
    // The test of the ID comes first, so PeopleClient() is not followed for a job without a
    // contact person.
    const bool personOrg = !job->PeopleClientID().isNull() && !job->PeopleClient()->OrgID().isNull();
    const bool editable = GetEditMode() == emEdit && !personOrg;
    for (const char *name : {"lcOrgId", "lcOrgId2"})
        SetControlReadOnly(!editable, Field(QString::fromLatin1(name)));
    // The person picker gets the job's current organisation as its list value, so it has to be
    // passed again whenever the organisation may have changed.
    if (auto *client = qobject_cast<TqrbDBButtonEdit *>(Field(QStringLiteral("edPeopleClient"))))
        client->SelectPDListValue = IDToStr(job->OrgId());
}

// Prepares the controls once the base has opened the record. LoadJob calls it again for each
// navigation step, so nothing here may assume a freshly built dialog.
void TFormCrmJobDlg::AfterOpenEditing()
{
    TFormBaseDB::AfterOpenEditing();
    TpdCrmJob *job = Job();
    if (!job)
        return;
    // Cleared on every opening, or the mark left by one job would carry over to the next one in
    // the navigation.
    m_receivedOnOpen = false;
    // 1: the choices, the result page with its program field; the numbers greyed.
    UpdateChoices();
    m_pages->setCurrentIndex(1);
    Field(QStringLiteral("lcCrmProgramID2"))->setFocus();
    for (QLineEdit *number : {m_number, m_number2})
        number->setEnabled(false);
    // 2 and 3: the rights, the navigation bar and the lookups.
    ApplyRights();
    SetLookupFilters();
    // 4: the number of a stored job, the defaults of a new one.
    if (GetEditMode() != emAdd)
        ShowNumberAndCaption();
    else
        SetNewJobDefaults();
    // 5: a new job sent to the user is received when he opens it to edit.
    if (GetEditMode() == emEdit && job->StatusIndex() == TpdCrmJob::stNew && job->EmployesAssignId() == GetMolId() &&
        !GetMolId().isNull()) {
        // This happens before the history mode is set below; the other way round, the automatic
        // change would meet a job already told that it is being edited.
        job->SetStatusIndex(TpdCrmJob::stReceived);
        // Remembers that the opening itself changed the job, as opposed to an edit by the user.
        m_receivedOnOpen = true;
    }
    // 6: only editing a stored job records history.
    job->SetHistoryMode(GetEditMode());
    // 7 and 8.
    UpdateCounterpartyRight();
    // Comes last so that the editors, boxes and labels show everything the steps above wrote
    // directly to the job.
    RefreshFields();
}

// Reuses the open dialog for another job. The record is loaded into the existing edit object, the
// form is set up again with the same parameters, and only then is editing opened and
// AfterOpenEditing run. Without parameters or an edit object nothing happens.
void TFormCrmJobDlg::LoadJob(TObjectID id)
{
    TParamsEdit *params = EditParams();
    if (!params || !params->EditObject)
        return;
    params->EditObject->Load(id);
    InitWithParams(params, QString());
    OpenEditing();
    AfterOpenEditing();
    // The refresh writes a field back and may mark the job as changed. Clearing the mark keeps
    // GoTo from asking about a job the user has not touched, unless KeepsModifiedOnOpen says that
    // the mark must stay.
    if (!KeepsModifiedOnOpen())
        WorkingCopy()->SetModified(false);
}

void TFormCrmJobDlg::GoTo(int index)
{
    // Nothing happens without a list, for an index outside it or for the current one, so the
    // clamped steps at either end cause no reload.
    if (m_ids.isEmpty() || index < 0 || index >= m_ids.size() || index == m_index)
        return;
    TDMSession *session = GetSession();
    // The question must come before the loading, which replaces the record being edited. If
    // ApplyChanges throws, for example because of the date check, the index has not moved yet and
    // the dialog stays on the same job.
    if (GetEditMode() != emView && IsModified()) {
        if (AskUser(QStringLiteral("Вопрос"), QStringLiteral("Сохранить изменения?"), TMsgKind::Confirmation,
                    mbYes | mbNo) == mrYes) {
            ApplyChanges();
            session->Commit();
        } else {
            session->Rollback();
        }
    }
    m_index = index;
    // LoadJob ends in ApplyRights, which assigns m_ids anew from the form's parameter and may hide
    // the bar. The copy lets the list, the index and the bar be restored afterwards, so the next
    // step still works.
    const QVariantList ids = m_ids;
    LoadJob(StrToID(Variant::ToString(ids.at(index))));
    m_ids = ids;
    m_index = index;
    m_navigation->show();
}

// The date check and the start of the process come before the base saves, so an exception from
// either leaves the job unsaved. View mode skips both.
bool TFormCrmJobDlg::ApplyChanges()
{
    TpdCrmJob *job = Job();
    if (!job || GetEditMode() == emView)
        return TFormBaseDB::ApplyChanges();
    // Only the days are compared, and an empty date passes. For a document of 10 March 16:00 the
    // date 10 March is accepted and 9 March throws.
    if (!job->DatSpecified().isEmpty() && job->DatSpecified().date() < job->Dat().date())
        throw Exception(QStringLiteral("Дата назначения меньше даты документа"));
    // The line ID shows that the process has already been started, so later saves do not start a
    // second one. It is set on the job before the base saves and is thus part of the same save.
    if (!job->FlowPatternID().isNull() && job->FlowMonitorLineID().isNull())
        StartJobPattern(job, GetSession());
    return TFormBaseDB::ApplyChanges();
}

void TFormCrmJobDlg::AttachFile()
{
    TpdCrmJob *job = Job();
    if (!job || IsReadOnly())
        return;
    const QString path = PickCrmFile();
    if (path.isEmpty())
        return;
    const QString folder = job->CrmIssueTypeId().isNull() ? QString() : job->CrmIssueType()->Attachment();
    // Looks for the folder's text within the chosen path, ignoring case: with the folder D:\Crm,
    // the path D:\crm\a.txt is accepted. A kind of work without a folder takes a file from
    // anywhere.
    if (!folder.isEmpty() && !path.contains(folder, Qt::CaseInsensitive))
        throw Exception(QStringLiteral("Файл должен находится в директории ") + folder);
    job->SetAttachment(path);
    RefreshFields();
}

// Copies a chosen file into the folder of the job's kind of work and keeps both the source and the
// copy in the job. All questions are asked before the copying, so an early return leaves the files
// and the job unchanged.
void TFormCrmJobDlg::AttachCopy()
{
    TpdCrmJob *job = Job();
    if (!job || IsReadOnly())
        return;
    const QString source = PickCrmFile();
    if (source.isEmpty())
        return;
    const QString folder = job->CrmIssueTypeId().isNull() ? QString() : job->CrmIssueType()->Attachment();
    // AttachFile accepts a kind without a folder, but here the copy needs a destination.
    if (folder.isEmpty())
        throw Exception(QStringLiteral("У типа работ не указан каталог для вложений"));
    const QString old = job->Attachment();
    const QString name = CrmFileNameOf(source);
    bool deleteOld = false;
    if (!old.isEmpty()) {
        // With a.txt attached and b.txt chosen, the user is asked about deleting a.txt, and the
        // copying goes on whatever the answer. With a.txt chosen again, he is asked about
        // replacing it, and a refusal ends the whole operation.
        if (CrmFileNameOf(old) != name) {
            deleteOld = AskUser(QString(), QStringLiteral("Удалить файл ") + old + QStringLiteral("?"),
                                TMsgKind::Confirmation, mbYes | mbNo, mbNo) == mrYes;
        } else if (AskUser(QString(), QStringLiteral("Заменить файл?"), TMsgKind::Confirmation, mbYes | mbNo, mbNo) !=
                   mrYes) {
            return;
        }
    }
    const QString target = CrmCopyTarget(folder, name, old);
    // The job keeps its attachment, and the old file stays, until the copy
    // is made.
    CrmCopyFile(source, target);
    if (deleteOld)
        QFile::remove(old);
    job->SetAttachmentSource(source);
    job->SetAttachment(target);
    RefreshFields();
}

// Resolves the typed text together with the job's organisation against the book of people. Blank
// text is ignored, and text that finds nobody leaves the stored person in place; the refresh then
// brings the editor back to what the job holds.
void TFormCrmJobDlg::TypeClient(const QString &text)
{
    TpdCrmJob *job = Job();
    if (!job || IsReadOnly() || text.trimmed().isEmpty())
        return;
    const TObjectID id =
        ResolveReferenceValue(GetSession(), PeopleBookNum, 2, QVariantList{text.trimmed(), IDToStr(job->OrgId())},
                              job->PeopleClientID(), QVariant(), false);
    if (!id.isNull())
        job->SetPeopleClientID(id);
    // The person may have changed, so the lock on the counterparty is decided again before the
    // fields are shown.
    UpdateCounterpartyRight();
    RefreshFields();
}

void TFormCrmJobDlg::OpenClient()
{
    TpdCrmJob *job = Job();
    if (!job || job->PeopleClientID().isNull())
        return;
    // The person's record may be changed there, so the refresh below follows whatever the result.
    EditReferenceRecord(GetSession(), PeopleBookNum, job->PeopleClientID());
    RefreshFields();
}

// A job without an attachment needs no test here, since OpenCrmFile ignores an empty path.
void TFormCrmJobDlg::OpenAttachment()
{
    if (TpdCrmJob *job = Job())
        OpenCrmFile(job->Attachment());
}

// Stores a follow-up job assigned to the current user and then finishes this one as if OK had been
// pressed. The source is the working copy, so edits not yet saved here go into the follow-up as
// well.
void TFormCrmJobDlg::NextJob()
{
    TpdCrmJob *job = Job();
    if (!job)
        return;
    TFWPtr<TpdCrmJob> next(TFWObject::Create<TpdCrmJob>(GetSession()));
    next->CopyFrom(job, false, true);
    // The null ID removes any identity taken over from the source, so that Save makes a record of
    // its own and does not write over the current job.
    next->SetID(TObjectID());
    next->SetEmployesAssignId(GetMolId());
    next->Save();
    // Marks the job as changed even when the user has edited nothing, before the OK handling looks
    // at it.
    job->SetModified(true);
    btnOkClick();
}

// --- the job card ---

TFormCrmJobDlgFrame::TFormCrmJobDlgFrame(QWidget *owner) : TFormBaseDB(owner)
{
    // Kept in a member because AfterOpenEditing puts the job's number in front of it.
    m_caption = QStringLiteral("линии CRM документа");
    DatasetHead()->StringWidth = 2000;
    setWindowTitle(m_caption);
    auto *layout = new QVBoxLayout(ClientArea());
    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcMain"));
    m_pages->setTabPosition(QTabWidget::South);
    layout->addWidget(m_pages, 1);
    // Names and binds editors by the same scheme as the dialog, but always sets the read-only
    // state explicitly.
    const auto edit = [this](QWidget *parent, const QString &field, bool readOnly) {
        auto *editor = new TqrbcxDBEdit(parent);
        editor->setObjectName(QStringLiteral("ed") + field);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        editor->SetReadOnly(readOnly);
        return editor;
    };
    const auto memo = [this](QWidget *parent, const QString &field) {
        auto *editor = new TqrbcxDBMemo(parent);
        editor->setObjectName(QStringLiteral("mm") + field);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        return editor;
    };

    auto *task = new QWidget(m_pages);
    auto *taskForm = new QFormLayout(task);
    taskForm->addRow(QStringLiteral("Описание"), memo(task, QStringLiteral("Description")));
    auto *attach = SideButton(task, QStringLiteral("btnAttachment"), QStringLiteral("..."));
    connect(attach, &QToolButton::clicked, this, [this] { Guarded([this] { AttachFile(); }); });
    auto *open = SideButton(task, QStringLiteral("btnOpenAttachment"), QStringLiteral("Открыть"));
    connect(open, &QToolButton::clicked, this, [this] {
        Guarded([this] {
            if (TpdCrmJob *job = Job())
                OpenCrmFile(job->Attachment());
        });
    });
    taskForm->addRow(QStringLiteral("Вложение"),
                     Row(task, {edit(task, QStringLiteral("Attachment"), false), attach, open}));
    taskForm->addRow(QStringLiteral("ID"), edit(task, QStringLiteral("ID"), true));
    m_pages->addTab(task, QStringLiteral("Задание"));

    auto *result = new QWidget(m_pages);
    auto *resultForm = new QFormLayout(result);
    resultForm->addRow(QStringLiteral("Описание"), memo(result, QStringLiteral("Resolution")));
    auto *attachment = edit(result, QStringLiteral("Attachment"), false);
    // Attachment and ID have an editor on both pages, so the second ones get names of their own.
    attachment->setObjectName(QStringLiteral("edAttachment2"));
    resultForm->addRow(QStringLiteral("Вложение"), attachment);
    auto *id = edit(result, QStringLiteral("ID"), true);
    id->setObjectName(QStringLiteral("edID2"));
    resultForm->addRow(QStringLiteral("ID"), id);
    m_pages->addTab(result, QStringLiteral("Результат"));

    auto *history = new QWidget(m_pages);
    auto *historyLayout = new QVBoxLayout(history);
    auto *top = new QWidget(history);
    auto *topForm = new QFormLayout(top);
    topForm->addRow(
        QStringLiteral("Всего затрачено"),
        Row(top, {edit(top, QStringLiteral("ProblemTimeHour"), true), new QLabel(QStringLiteral("ч."), top),
                  edit(top, QStringLiteral("ProblemTimeMin"), true), new QLabel(QStringLiteral("мин."), top)}));
    topForm->addRow(QStringLiteral("Создал"), edit(top, QStringLiteral("EmployesReportedName"), true));
    topForm->addRow(QStringLiteral("Выполнил"), edit(top, QStringLiteral("EmployesCompletedName"), true));
    topForm->addRow(QStringLiteral("Задание завершил"), edit(top, QStringLiteral("EmploesVerifiedName"), true));
    historyLayout->addWidget(top);
    m_history = NewHistoryList(history);
    m_history->header()->setMinimumSectionSize(0);
    const int widths[] = {100, 110, 295};
    for (int column = 0; column < 3; ++column)
        m_history->setColumnWidth(column, widths[column]);
    // The sum is 505 pixels, exactly the three columns above, so a change of one width has to be
    // made here as well.
    m_history->setMinimumWidth(100 + 110 + 295);
    historyLayout->addWidget(m_history, 1);
    m_pages->addTab(history, QStringLiteral("История"));
    // Connected once the history list exists, because adding the first tab already emits this
    // signal.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        if (TpdCrmJob *job = Job())
            FillCrmHistoryList(m_history, job->History());
    });
}

TpdCrmJob *TFormCrmJobDlgFrame::Job() const
{
    return dynamic_cast<TpdCrmJob *>(WorkingCopy());
}

void TFormCrmJobDlgFrame::AttachFile()
{
    TpdCrmJob *job = Job();
    if (!job || IsReadOnly())
        return;
    const QString path = PickCrmFile();
    if (path.isEmpty())
        return;
    job->SetAttachment(path);
    // SetAttachment goes past the dataset, so both attachment editors have to be told to read the
    // field again.
    if (DatasetHead()->Active())
        ShowRecordAgain(DatasetHead());
}

// Sets up the card for the record just opened, always starting on the first page. The defaults and
// the change of status come before the history mode, as in the dialog, and the refresh comes last
// so that the editors show the result.
void TFormCrmJobDlgFrame::AfterOpenEditing()
{
    TFormBaseDB::AfterOpenEditing();
    m_pages->setCurrentIndex(0);
    TpdCrmJob *job = Job();
    if (!job) {
        // Without a job the entries of the previous one must not stay on view.
        m_history->clear();
        return;
    }
    if (GetEditMode() != emAdd && job->HasID()) {
        // A job of kind "A1" with the ID 25 gets a title starting with "A1/25", followed by the
        // fixed caption.
        setWindowTitle(job->CrmIssueTypeKod() + QLatin1Char('/') + IDToStr(job->GetID()) + QLatin1Char(' ') +
                       m_caption);
    } else if (GetEditMode() == emAdd) {
        job->SetEmployesReportedId(GetMolId());
        job->SetPriorityIndex(2);
        job->SetDat(TDateTime::Now());
    }
    if (GetEditMode() == emEdit && job->StatusIndex() == TpdCrmJob::stNew)
        job->SetStatusIndex(TpdCrmJob::stReceived);
    job->SetHistoryMode(GetEditMode());
    FillCrmHistoryList(m_history, job->History());
    if (DatasetHead()->Active())
        ShowRecordAgain(DatasetHead());
}

// --- the job list ---

class TFormCrmJob::TBehaviour : public TFormBehaviour<TFormCrmJob>
{
public:
    using TFormBehaviour::TFormBehaviour;

    void InsertRecord(bool copy) override
    {
        // A request to copy a record is ignored; only a plain insert opens the dialog.
        if (!copy)
            Owner().RunDialog(emAdd);
    }
    void EditRecord() override { Owner().RunDialog(emEdit); }
};

// The record and list classes are set before the fields are declared and the columns added. Each
// column names a property of the job, so a property renamed there has to be renamed in the table
// below.
TFormCrmJob::TFormCrmJob(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdCrmJob::Class());
    ListController().SetListClass(&TpdCrmJobList::Class());
    setWindowTitle(QStringLiteral("CRM задания"));
    TPDListDataset *data = ListController().Dataset();
    DeclareListFields(data, &TpdCrmJob::staticMetaObject, {});
    const std::pair<const char *, const char *> columns[] = {
        {"Дата", "Dat"},
        {"Тип", "CrmIssueTypeName"},
        {"Приоритет", "PriorityName"},
        {"Выполнить к", "DatSpecified"},
        {"Отправитель", "EmployesReportedName"},
        {"Корреспондент", "EmployesAssignName"},
        {"Контрагент", "OrgName"},
        {"Статус", "StatusName"},
        {"Выполнил", "EmployesCompletedName"},
        {"Проверил", "EmploesVerifiedName"},
        {"Проект", "CrmProgramShortName"},
        {"ID", "ID"},
    };
    // The captions hold Cyrillic text and are read as UTF-8, while the field names are plain
    // Latin. The order of the pairs is the order in which the columns are added.
    for (const auto &[caption, field] : columns)
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
    // Viewing comes through this callback, while inserting and editing come through TBehaviour;
    // all three end in RunDialog with a different mode.
    OnViewRecord = [this] { Guarded([this] { RunDialog(emView); }); };
}

TFormCrmJob::~TFormCrmJob() = default;

std::unique_ptr<TListBehaviour> TFormCrmJob::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormCrmJob::FormShow()
{
    TFormBaseDBGrid::FormShow();
    // The card is made on the first showing and kept, so it takes the read-only state the list has
    // at that moment.
    if (!m_card)
        m_card = TDetailAdapter::Create<TFormFormAdapter>(this, IsReadOnly(), TFormCrmJobDlgFrame::Class());
}

// Gathers everything the dialog needs into one local operation and returns its result. The mode is
// the only thing that differs between viewing, adding and editing.
bool TFormCrmJob::RunDialog(int mode)
{
    TProcOperationsParams operation;
    operation.Session = GetSession();
    operation.Mode = mode;
    operation.Dataset = ListController().GridDataSet();
    operation.TreeNode = ListNode();
    operation.ObjectClass = &TpdCrmJob::Class();
    operation.DialogClass = &TFormCrmJobDlg::Class();
    TParamsCxGrid *params = GridParams();
    // The operation uses a transaction unless the list has grid parameters with AutoCommit
    // switched off.
    operation.UseTransaction = !params || params->AutoCommit;
    operation.RefreshAction = [this] { RefreshExecute(true); };
    return operation.Execute();
}

void RegisterCrmJobForms()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The two editors are registered as document dialogs under the same caption, and the list as
    // an ordinary form.
    RegisterDocDialogForm(TFormCrmJobDlg::Class(), QStringLiteral("линии CRM документа"));
    RegisterDocDialogForm(TFormCrmJobDlgFrame::Class(), QStringLiteral("линии CRM документа"));
    RegisterFormClass(TFormCrmJob::Class(), QStringLiteral("CRM задания"));
}
