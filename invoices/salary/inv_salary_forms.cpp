/*
 * Builds three salary windows: an editable grid of rate records, a journal of accruals, and the
 * card that edits one accrual. The journal can generate accruals, pass the current one to an
 * installed payment callback or open its report. The card turns a typed month into a pair of
 * dates, calculates the document, and on saving also puts it on the balance. The grid and the card
 * share one condition that limits their organisation picks to the own ones. The payment callback
 * sits in a single process-wide slot and should be set before the journal is shown, because
 * showing it decides whether the payment action is visible.
 */
#include "salary/inv_salary_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "form_ref_grid.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "salary/inv_salary.h"
#include "salary/inv_salary_frame.h"
#include "report/flow_base_report_pattern.h"
#include "sql/sql_session.h"

#include <QAction>
#include <QKeySequence>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QToolBar>

namespace {

// The slot is a static inside the function, so it is constructed on the first call, whichever unit
// makes that call. It is returned by reference, so the setter replaces the very object the journal
// tests and calls. Until something is set the function is empty and converts to false.
TSalaryPaySheet &PaySheet()
{
    static TSalaryPaySheet sheet;
    return sheet;
}

// The own organisations only, in the organisations' book.
const QString OwnOrgCondition = QStringLiteral(" org_id in (select org_id from main_org)");

// Works on a copy of the column description, so the change reaches the grid only through
// UpdateColumn. The column is hidden, not removed: the indexes of the other columns stay as they
// were.
void HideColumn(TGridView *grid, int index)
{
    TGridColumn column = grid->Column(index);
    column.Visible = false;
    grid->UpdateColumn(index, column);
}

} // namespace

// --- "Сотрудники для зарплаты" ---

TFormFinEmployesSalary::TFormFinEmployesSalary(QWidget *owner) : TFormBaseDBGrid(owner)
{
    setWindowTitle(QStringLiteral("Сотрудники для зарплаты"));
    ListController().SetObjectClass(&TpdEmployesSalary::Class());
    ListController().SetListClass(&TpdEmployesSalaryList::Class());
    TPDListDataset *data = ListController().Dataset();
    // The dotted names reach through a reference of the rate record. Each of them is shown by a
    // column added below, which has to use exactly the same name.
    DeclareListFields(data, &TpdEmployesSalary::staticMetaObject,
                      {QStringLiteral("Employes.Name"), QStringLiteral("Employes.DatIn"),
                       QStringLiteral("Employes.DatOut"), QStringLiteral("Org.Name"), QStringLiteral("Currency.Kod"),
                       QStringLiteral("FinArticle.Name")});
    HideColumn(Grid(), AddDesignedColumn(QStringLiteral("ID"), QStringLiteral("ID")));
    const int employee = AddDesignedColumn(QStringLiteral("Сотрудник (Ф.И.О.)"), QStringLiteral("Employes.Name"));
    PickOnGridButton(this, employee, 6039, QStringLiteral("EmployesID"), QStringLiteral("Employes.Name"));
    AddDesignedColumn(QStringLiteral("Принят"), QStringLiteral("Employes.DatIn"));
    AddDesignedColumn(QStringLiteral("Уволен"), QStringLiteral("Employes.DatOut"));
    const int org = AddDesignedColumn(QStringLiteral("Организация (собств)"), QStringLiteral("Org.Name"));
    AddDesignedColumn(QStringLiteral("% от выручки"), QStringLiteral("Percent"));
    AddDesignedColumn(QStringLiteral("Оклад"), QStringLiteral("MinSalary"));
    const int currency = AddDesignedColumn(QStringLiteral("Вал "), QStringLiteral("Currency.Kod"));
    PickOnGridButton(this, currency, 6009, QStringLiteral("CurrencyID"), QStringLiteral("Currency.Kod"));
    const int article = AddDesignedColumn(QStringLiteral("Фин статья "), QStringLiteral("FinArticle.Name"));
    PickOnGridButton(this, article, 12015, QStringLiteral("FinArticleID"), QStringLiteral("FinArticle.Name"));
    HideColumn(Grid(), AddDesignedColumn(QStringLiteral("Владелец"), QStringLiteral("Owner")));
    HideColumn(Grid(), AddDesignedColumn(QStringLiteral("Время изменения"), QStringLiteral("ChangeTime")));
    // The employee, currency and article columns get their buttons from PickOnGridButton. This one
    // is wired by hand because its pick needs the own-organisations condition, which PickOwnOrg
    // supplies.
    SetGridColumnKind(Grid(), org, TGridColumnKind::Button);
    Grid()->SetColumnReadOnly(org, false, false);
    // The signal reports buttons of other columns too, hence the comparison with the index kept
    // from AddDesignedColumn. A read-only form ignores the click.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this, org](int column, int) {
        if (column == org && !IsReadOnly())
            Guarded([this] { PickOwnOrg(); });
    });
    QAction *freezes = MainMenu()->addAction(QStringLiteral("Нерабочие дни"));
    connect(freezes, &QAction::triggered, this, [this] { Guarded([this] { ShowFreezes(); }); });
}

TpdEmployesSalary *TFormFinEmployesSalary::CurrentRate() const
{
    return dynamic_cast<TpdEmployesSalary *>(ListController().CurrentObject());
}

void TFormFinEmployesSalary::CheckBeforePost(TpdEmployesSalary *rate)
{
    if (rate->EmployesId().isNull() || rate->OrgId().isNull() || rate->CurrencyId().isNull())
        throw Exception(QStringLiteral("Строка не заполнена"));
    rate->CheckConsistency();
}

void TFormFinEmployesSalary::FormCreate()
{
    // The base goes first, so that the handlers in place after it are the ones captured as
    // previous below. Each capture copies the old handler before the assignment replaces it, which
    // keeps the chain intact.
    TFormBaseDBGrid::FormCreate();
    TPDListDataset *data = ListController().Dataset();
    // The check comes before the earlier handler: when it throws, that handler is not reached and
    // the exception goes on to whoever is posting the row.
    data->BeforePost = [this, previous = data->BeforePost](TDataSet *rows) {
        if (TpdEmployesSalary *rate = CurrentRate())
            CheckBeforePost(rate);
        if (previous)
            previous(rows);
    };
    // A new record is for the organisation of the row current when it began.
    data->BeforeInsert = [this, previous = data->BeforeInsert](TDataSet *rows) {
        // By the time OnNewRecord runs, the current object is the new record, so the organisation
        // has to be remembered here. With no current row a null id is stored, which stops the
        // value of an earlier insertion from being reused.
        TpdEmployesSalary *rate = CurrentRate();
        m_insertOrg = rate ? rate->OrgId() : TObjectID();
        if (previous)
            previous(rows);
    };
    // Here the earlier handler runs first, so the remembered organisation overrides any default
    // which that handler gives.
    data->OnNewRecord = [this, previous = data->OnNewRecord](TDataSet *rows) {
        if (previous)
            previous(rows);
        if (TpdEmployesSalary *rate = CurrentRate())
            rate->SetOrgId(m_insertOrg);
    };
}

// KeyValue works both ways: it goes in as the id of the present organisation and comes back as the
// chosen one. A cancelled pick returns before the row is put into editing, so the row is left as
// it was.
void TFormFinEmployesSalary::PickOwnOrg()
{
    TpdEmployesSalary *rate = CurrentRate();
    TDataSet *rows = ListController().GridDataSet();
    if (!rate || !rows)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.Condition = OwnOrgCondition;
    params.KeyValue = IDToStr(rate->OrgId());
    if (!SelectFromReferenceBook(6001, params))
        return;
    // A field can be written only while the dataset is editing or inserting. A row already in one
    // of these states keeps it, so a pick made during an insertion does not break that insertion
    // off.
    if (!rows->IsEditing())
        rows->Edit();
    rows->FieldByName(QStringLiteral("OrgID"))->SetAsVariant(params.KeyValue);
    // The pick writes OrgID while the visible column is bound to Org.Name, so the grid is asked to
    // repaint.
    Grid()->Table()->viewport()->update();
}

// The book is opened for viewing and editing on its own, so the result of the selection is not
// used. Without a current row no filter value is set.
void TFormFinEmployesSalary::ShowFreezes()
{
    TSelectParams params;
    params.Session = GetSession();
    if (TpdEmployesSalary *rate = CurrentRate())
        params.FilterValue = IDToStr(rate->EmployesId());
    SelectFromReferenceBook(6062, params);
}

// --- "Начисление з/п" ---

void SetSalaryPaySheet(TSalaryPaySheet sheet)
{
    // An empty function takes the payment away again: PayExecute then does nothing, and the menu
    // item disappears the next time the journal is shown.
    PaySheet() = std::move(sheet);
}

void TFinSalaryBookmark::FillTabNames(QStringList &names)
{
    names << QStringLiteral("В обработке") << QStringLiteral("Обработан") << QStringLiteral("Все");
}

TFormFinSalaryNew::TFormFinSalaryNew(QWidget *owner) : TFormFlowDocCur(owner)
{
    setWindowTitle(QStringLiteral("Начисление з/п"));
    ListController().SetObjectClass(&TpdFinSalary::Class());
    ListController().SetListClass(&TpdFinSalaryList::Class());
    // The first element spells out std::pair so that the element type of the list can be deduced;
    // the plain braces after it convert to that type. Captions hold Cyrillic and are read as
    // UTF-8, while field names are plain Latin.
    for (const auto &[caption, field] : {std::pair{"С", "Dat"},
                                         {"По", "DatEnd"},
                                         {"Рассчитано", "DatCalc"},
                                         {"Организация", "Org.Name"},
                                         {"Сотрудник", "Employes.Name"},
                                         {"Оклад", "PSumOklad"},
                                         {"Начислено", "PSumFin"},
                                         {"Процент", "PSumPercent"},
                                         {"Сальдо", "Rest"},
                                         {"Всего", "DayAll"},
                                         {"Рабочих", "DayWork"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
    // These two columns are not added above, so they are looked up by field name rather than by a
    // fixed index. Hiding does not change the column count, which makes it possible inside the
    // loop.
    for (int i = 0; i < Grid()->ColumnCount(); ++i) {
        const QString field = Grid()->Column(i).FieldName;
        if (field == QLatin1String("Course") || field == QLatin1String("Num"))
            HideColumn(Grid(), i);
    }
    QAction *calculate = ToolButtonsPanel()->addAction(QStringLiteral("Рассчитать"));
    calculate->setObjectName(QStringLiteral("btNew"));
    connect(calculate, &QAction::triggered, this, [this] { Guarded([this] { CalculateExecute(); }); });
    m_pay = MainMenu()->addAction(QStringLiteral("Разноска платежей"));
    m_pay->setObjectName(QStringLiteral("btPay"));
    m_pay->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    connect(m_pay, &QAction::triggered, this, [this] { Guarded([this] { PayExecute(); }); });
    QAction *report = MainMenu()->addAction(QStringLiteral("Отчет по ЗП"));
    report->setObjectName(QStringLiteral("btShowReportZP"));
    connect(report, &QAction::triggered, this, [this] { Guarded([this] { ShowReportExecute(); }); });
}

// The report receives only the id as text, not the object, so a document that has no id yet cannot
// be reported.
void TFormFinSalaryNew::ShowReportExecute()
{
    auto *current = dynamic_cast<TpdFinSalary *>(ListController().CurrentObject());
    if (!current || !current->HasID())
        return;
    TFormBaseReportPatternInt::ExecuteReport(TFormBaseReportPattern::Class(), GetSession(), IDToStr(current->GetID()),
                                             true, nullptr, QString::fromLatin1(SalaryReportCode), 0, QVariant(),
                                             QString(), QString(), QString(), QString());
}

TFormFinSalaryNew::~TFormFinSalaryNew()
{
    // The frame lets the list go before the form does.
    DetailAdapter = nullptr;
    // DetailAdapter is a plain pointer to this same object. It is cleared first because the base
    // part of the form outlives m_lines and must not be left with a dangling pointer.
    m_lines.reset();
}

void TFormFinSalaryNew::FormShow()
{
    TFormFlowDocCur::FormShow();
    // Tested on each show, so a callback installed while the journal is open counts from the next
    // show.
    m_pay->setVisible(static_cast<bool>(PaySheet()));
    // The adapter is made on the first show only; a later show keeps it instead of docking a
    // second frame.
    if (!m_lines) {
        m_lines = TDetailAdapter::Create<TFormFrameSalaryLine>(this);
        DetailAdapter = m_lines.get();
    }
}

void TFormFinSalaryNew::PayExecute()
{
    auto *current = dynamic_cast<TpdFinSalary *>(ListController().CurrentObject());
    // The callback is tested here as well as in FormShow, because calling an empty std::function
    // throws.
    if (!current || !current->HasID() || !PaySheet())
        return;
    // The id is copied now because it is needed after Refresh, when the current object of the list
    // may be a different one.
    const TObjectID id = current->GetID();
    TDMSession *session = GetSession();
    // The process names the class the document is reloaded as. An unknown name, or a class not
    // derived from TpdFinSalary, falls back to TpdFinSalary itself; this test is what makes the
    // static_cast below valid.
    const TPDClass *docClass = FindPDClass(current->FlowProcessIn()->PDSClass());
    if (!docClass || !docClass->InheritsFrom(TpdFinSalary::Class()))
        docClass = &TpdFinSalary::Class();
    auto *salary = static_cast<TpdFinSalary *>(docClass->CreateById(session, id));
    TFWPtr<TpdFinMoneyDocPaySalary> item(TpdFinMoneyDocPaySalary::CreateFor(session, salary));
    const bool paid = PaySheet()(session, item.get());
    // When the list does not commit by itself, neither branch runs, and the outcome stays in the
    // open transaction for its owner to settle.
    if (ListController().AutoCommit()) {
        if (paid)
            session->Commit();
        else
            session->Rollback();
    }
    // The list is reread after a cancelled payment too, and the cursor is then put back on the
    // accrual that was being paid.
    ListController().Refresh();
    ListController().LocateID(IDToStr(id));
}

void TFormFinSalaryNew::CalculateExecute()
{
    TFormTreeNode *node = ListController().Node();
    // Without a tree node the generation gets a null id. If it throws, both the commit and the
    // refresh are skipped.
    GenerateMonthlySalary(GetSession(), ListController().LoadedList(), node ? node->ID() : TObjectID());
    if (ListController().AutoCommit())
        GetSession()->Commit();
    ListController().Refresh();
}

// --- the accrual card ---

TFormFinSalatyNewDlg::TFormFinSalatyNewDlg(QWidget *owner) : TFormFlowDocCurDlg(owner)
{
    setWindowTitle(QStringLiteral("Начисление з/п"));
    ListController().SetObjectClass(&TpdFinSalary::Class());
    // The inherited editors are hidden, not deleted, since the base class still refers to them.
    // Their labels are separate widgets of the form layout and would stay visible on their own.
    // The casts give the list one element type.
    for (QWidget *inherited : {static_cast<QWidget *>(ProcessEdit()), static_cast<QWidget *>(TypeEdit()),
                               static_cast<QWidget *>(NumberEdit()), static_cast<QWidget *>(DateEdit())}) {
        if (!inherited)
            continue;
        inherited->hide();
        if (auto *form = qobject_cast<QFormLayout *>(PanelHead()->layout()))
            if (QWidget *label = form->labelForField(inherited))
                label->hide();
    }
    AddBookRow(QStringLiteral("edpOrg"), QStringLiteral("Организация"), QStringLiteral("Org.Name"),
               QStringLiteral("OrgID"), 6001);
    TqrbDBButtonEdit *employee = AddBookRow(QStringLiteral("edpEmployes"), QStringLiteral("Сотрудник"),
                                            QStringLiteral("Employes.Name"), QStringLiteral("EmployesID"), 6039);
    employee->SelectPDListNum = 11;
    employee->SelectPDListValue = QStringLiteral("OrgID");
    m_period = new QLineEdit(PanelHead());
    m_period->setObjectName(QStringLiteral("edPeriod"));
    // In the mask 9 is a required digit, and the backslashes make 2 and 0 literal, since a bare 0
    // would mean an optional digit. Typing 0324 therefore gives "03.2024". The mask lets 13
    // through as a month; that is left to ApplyPeriod.
    m_period->setInputMask(QStringLiteral("99.\\2\\099"));
    // This editor is not bound to the dataset, so typing has to mark the card modified by hand.
    // textEdited, unlike textChanged, is not emitted by setText, so filling the field in
    // OpenEditing does not count as a change.
    connect(m_period, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    AddHeadRow(QStringLiteral("Период"), m_period);
    auto *calculated = new TqrbDBEdit(PanelHead());
    calculated->setObjectName(QStringLiteral("edDatCalc"));
    calculated->SetDataSource(DatasetHead());
    calculated->SetDataField(QStringLiteral("DatCalc"));
    calculated->SetReadOnly(true);
    AddHeadRow(QStringLiteral("Рассчитано"), calculated);
    AddBookRow(QStringLiteral("qrbDBButtonEditLabeled2"), QStringLiteral("Касса"), QStringLiteral("OrgSobstv.Name"),
               QStringLiteral("OrgSobstvID"), 6001);
    auto *sums = new QFormLayout;
    for (const auto &[caption, field, readOnly] :
         {std::tuple{"Рассчитано", "PsumCalc", true}, std::tuple{"Оклад", "PsumMin", false},
          std::tuple{"Начислено", "PSumFin", true}}) {
        auto *edit = new TqrbDBEdit(BottomPanel());
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(QString::fromLatin1(field));
        edit->SetReadOnly(readOnly);
        sums->addRow(QString::fromUtf8(caption), edit);
    }
    m_calc = new QPushButton(QStringLiteral("Рассчитать"), BottomPanel());
    m_calc->setObjectName(QStringLiteral("btCalc"));
    sums->addRow(m_calc);
    // Position 0 places the sums ahead of whatever the panel already holds.
    if (BottomPanel()->layout())
        if (auto *box = qobject_cast<QBoxLayout *>(BottomPanel()->layout()))
            box->insertLayout(0, sums);
    connect(m_calc, &QPushButton::clicked, this, [this] { Guarded([this] { CalculateExecute(); }); });
    for (const auto &[caption, field] : {std::pair{"Дата", "Dat"},
                                         {"Процесс", "FlowProcessIn.Name"},
                                         {"Статья ", "FinArticle.Name"},
                                         {"Сумма", "PsumCurr"},
                                         {"Начислено", "Psum"},
                                         {"Примечание", "Info"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
    TPDListDataset *lines = ListController().Dataset();
    // Shared by the two handlers below, so the totals follow the lines whether a line is posted or
    // deleted. The head is shown again because the totals are set on the document, not through the
    // head's editors.
    const auto recalc = [this] {
        if (TpdFinSalary *salary = Salary()) {
            salary->RecalcTotals();
            ShowHead();
        }
    };
    // The earlier handler runs first, so the totals are computed after it has finished with the
    // line.
    lines->AfterPost = [recalc, previous = lines->AfterPost](TDataSet *data) {
        if (previous)
            previous(data);
        Guarded(recalc);
    };
    lines->AfterDelete = [recalc, previous = lines->AfterDelete](TDataSet *data) {
        if (previous)
            previous(data);
        Guarded(recalc);
    };
}

// The editor displays one field and stores its pick in another: the employee row shows
// Employes.Name and writes EmployesID.
TqrbDBButtonEdit *TFormFinSalatyNewDlg::AddBookRow(const QString &name, const QString &caption, const QString &shown,
                                                   const QString &idField, int bookNum)
{
    auto *editor = new TqrbDBButtonEdit(PanelHead());
    editor->setObjectName(name);
    editor->SelectTreeNum = bookNum;
    editor->SetSelectFieldID(idField);
    editor->SetSelectFieldRefresh(QStringLiteral("1"));
    editor->SetDataSource(DatasetHead());
    editor->SetDataField(shown);
    AddHeadRow(caption, editor);
    // The organisations are the own ones only.
    if (bookNum == 6001 && !editor->Buttons().isEmpty()) {
        QAction *button = editor->Buttons().first();
        // Removes every connection of the button's signal, including the editor's own pick.
        // Without this a click would start the unrestricted pick as well as the restricted one.
        QObject::disconnect(button, &QAction::triggered, nullptr, nullptr);
        // Both organisation rows use book 6001, so the id field tells which of the two the button
        // serves.
        const bool cashDesk = idField == QLatin1String("OrgSobstvID");
        connect(button, &QAction::triggered, this, [this, cashDesk] { Guarded([&] { PickOwnOrg(cashDesk); }); });
    }
    return editor;
}

// Null when the card has no document or one of another class, so callers test the result before
// using it.
TpdFinSalary *TFormFinSalatyNewDlg::Salary() const
{
    return dynamic_cast<TpdFinSalary *>(GetDocument());
}

// Writes to the document directly, not through a dataset field as the rate grid does. That is why
// the card has to be marked modified and the head shown again afterwards.
void TFormFinSalatyNewDlg::PickOwnOrg(bool cashDesk)
{
    TpdFinSalary *salary = Salary();
    if (!salary || GetEditMode() == emView)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.Condition = OwnOrgCondition;
    params.KeyValue = IDToStr(cashDesk ? salary->OrgSobstvId() : salary->OrgId());
    if (!SelectFromReferenceBook(6001, params))
        return;
    const TObjectID id = IDFromValue(params.KeyValue);
    if (cashDesk)
        salary->SetOrgSobstvId(id);
    else
        salary->SetOrgId(id);
    MarkModified();
    ShowHead();
}

void TFormFinSalatyNewDlg::OpenEditing()
{
    TFormFlowDocCurDlg::OpenEditing();
    TpdFinSalary *salary = Salary();
    if (!salary)
        return;
    // Only a new document gets defaults: the working date, and the current organisation as its
    // cash desk. They are set after the base has opened the card, so the head needs showing once
    // more.
    if (GetEditMode() == emAdd) {
        salary->SetDat(GetDateWork());
        salary->SetOrgSobstvId(GetOrgId());
        ShowHead();
    }
    m_period->setText(salary->Dat().isEmpty() ? QString() : SalaryPeriodText(salary->Dat(), false));
    // Comes last, so that the defaults set above do not count as the user's changes.
    salary->SetModified(false);
}

// Missing values raise an exception instead of returning false. The date tested is the document's,
// not the text of the period field, so a typed month counts only after ApplyPeriod.
bool TFormFinSalatyNewDlg::ValidateInput()
{
    TpdFinSalary *salary = Salary();
    if (salary && (salary->Dat().isEmpty() || salary->OrgId().isNull() || salary->CurrencyId().isNull() ||
                   salary->EmployesId().isNull()))
        throw Exception(QStringLiteral("Документ не заполнен."));
    return TFormFlowDocCurDlg::ValidateInput();
}

void TFormFinSalatyNewDlg::CalculateExecute()
{
    TpdFinSalary *salary = Salary();
    if (!salary)
        return;
    // Must precede the validation, which would otherwise judge the dates from before the last
    // typing.
    ApplyPeriod();
    ValidateInput();
    salary->Calculate();
    RefreshLines(false);
    ShowHead();
}

// Needs a document; CalculateExecute and ApplyChanges make sure of one before calling. The text is
// parsed before either date is set, so a text that raises leaves both old dates in place.
void TFormFinSalatyNewDlg::ApplyPeriod()
{
    TDateTime first;
    TDateTime last;
    ParseSalaryPeriod(m_period->text(), first, last);
    Salary()->SetDat(first);
    Salary()->SetDatEnd(last);
}

bool TFormFinSalatyNewDlg::ApplyChanges()
{
    TpdFinSalary *salary = Salary();
    if (!salary || GetEditMode() == emView)
        return TFormFlowDocCurDlg::ApplyChanges();
    // A text that names no month stops here, before anything is written.
    ApplyPeriod();
    // Relies on the dates just set by ApplyPeriod, and still precedes the base's saving, so a
    // refusal raised here leaves nothing stored.
    salary->CheckPeriodUnique();
    if (!TFormFlowDocCurDlg::ApplyChanges())
        return false;
    // The record refers to the stored document: it is written after it.
    salary->PutOnBalance();
    // The base saved the document before PutOnBalance ran, so whatever that call changes in the
    // document needs this second save.
    salary->Save();
    return true;
}

void TFormFinSalatyNewDlg::FormShow()
{
    TFormFlowDocCurDlg::FormShow();
    m_calc->setVisible(GetEditMode() != emView);
}

// Each class is looked up by name before it is registered, so a repeated call adds nothing. The
// card goes into the registry of document dialogs, the other two into that of ordinary forms.
void RegisterSalaryForms()
{
    if (!FindFormClass(TFormFinEmployesSalary::Class().ClassName()))
        RegisterFormClass(TFormFinEmployesSalary::Class(), QStringLiteral("Сотрудники для зарплаты"));
    if (!FindFormClass(TFormFinSalaryNew::Class().ClassName()))
        RegisterFormClass(TFormFinSalaryNew::Class(), QStringLiteral("Начисление з/п"));
    if (!FindDocDialogForm(TFormFinSalatyNewDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinSalatyNewDlg::Class(), QStringLiteral("Начисление з/п"));
}
