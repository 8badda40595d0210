/*
 * Runs the full card of a check: its head with two currencies and their rates, the payer, the
 * service lines, the totals and the buttons that print it. Edits go into the check document; the
 * leave handlers then redraw the head, reread the lines if the cross rate moved and refresh the
 * totals. The nested behaviour puts the check's own rules around the grid's insert, edit and
 * delete. Saving first looks for lines paid short and may move the rest into a child check, and
 * printing goes through that same saving before the register is used.
 */
#include "checkcards/cd_check_dlg.h"

#include "checkcards/cd_check_cards.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "finpay/fin_pay.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "grid/grid_view.h"
#include "kassabooks/fin_kassa_books.h"
#include "list/list_controller.h"
#include "model/flow_process.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "payments/cd_fin_pay_dlg.h"
#include "rates/ref_currency.h"
#include "receipts/cd_print_check.h"
#include "receipts/fin_check.h"
#include "reference_pickers.h"
#include "script/script_value.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "staff/ref_people.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QStyle>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString CheckCaption = QStringLiteral("Оплата услуг");
const QString CheckWarning = QStringLiteral("Внимание");
const QString TotalsFormat = QStringLiteral(",0.#######");
const QString LinesFormat = QStringLiteral(",0.######");
// The numbers are used in pairs where a list is needed: OrgBook with OrgListByName when a typed
// name is ambiguous, ClientBook with ClientList when a client is resolved. ReasonBook serves the
// button in the Name column.
constexpr int OrgBook = 6001;
constexpr int OrgListByName = 9;
constexpr int ClientBook = 6038;
constexpr int ClientList = 2;
constexpr int ReasonBook = 12014;
constexpr int EmployeeBook = 6039;
// The payment type a new check starts with.
const QString CashTypeShortName = QStringLiteral("CA");

// The line columns by band: "Описание услуги", "Сумма к оплате", "Комиссия".
struct TCheckLineColumn
{
    const char *caption;
    const char *field;
    // An index into the bands that ShapeLineColumns sets, 0 to 2 in the order named above.
    int band;
    TGridColumnKind kind;
};

// The columns a line from another document keeps as it came.
const char *const SaleLineColumns[] = {"Name", "Dat", "Num", "Info1", "Info2"};

} // namespace

const QString TFormFinCheckDlg::AdditionalPaymentQuestion =
    QStringLiteral("По квитанции оплачены не все услуги. Создать доплату?");

// Adds the check's rules to the base grid behaviour and refreshes the card's totals after the base
// has done its work. Refusals that concern a line's origin are silent; a head that is not filled
// in raises an exception.
class TFormFinCheckDlg::TBehaviour : public TFormBehaviour<TFormFinCheckDlg, TFormFlowCxDocNumDatDlg::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    void InsertRecord(bool copy) override
    {
        TFormFinCheckDlg &card = Owner();
        TpdFinCheck *check = card.Check();
        if (!check || card.LinesViewOnly())
            return;
        // A line with a SaleID stands for a particular sale, so copying it would bring the same
        // sale into the check twice. A line typed by hand can be copied.
        if (copy) {
            TpdFinCheckLine *line = card.CurrentLine();
            if (line && !line->SaleID().isNull())
                return;
        }
        // The type is filled in by OpenEditing from the check's process and stays null if no
        // matching record was found; lines are then refused here.
        if (check->FinCheckTypeId().isNull())
            throw Exception(QStringLiteral("Не указан тип операции!"));
        if (check->CurrencyId().isNull())
            throw Exception(QStringLiteral("Не указана валюта!"));
        // The base creates the line and makes it current, so the steps below have to come after
        // it.
        TFormFlowCxDocNumDatDlg::TBehaviour::InsertRecord(copy);
        if (TpdFinCheckLine *line = card.CurrentLine()) {
            // A new line starts with the check's date; a copy is left as the base made it.
            if (!copy)
                line->SetDat(check->Dat());
            card.SetLineColumnsEditable(line);
        }
        card.ShowTotals();
    }

    // A current line that came from a sale stays in the check, and the request is dropped without
    // a message.
    void DeleteRecords() override
    {
        TFormFinCheckDlg &card = Owner();
        TpdFinCheckLine *line = card.CurrentLine();
        if (card.LinesViewOnly() || (line && !line->SaleID().isNull()))
            return;
        TFormFlowCxDocNumDatDlg::TBehaviour::DeleteRecords();
        card.ShowTotals();
    }

    void EditRecord() override
    {
        // Column flags belong to the grid and not to a row, so they still reflect the line edited
        // before. They are set for this line before the base opens the editor.
        Owner().SetLineColumnsEditable(Owner().CurrentLine());
        TFormFlowCxDocNumDatDlg::TBehaviour::EditRecord();
    }

    void AfterPostRecord() override
    {
        TFormFlowCxDocNumDatDlg::TBehaviour::AfterPostRecord();
        // The totals are read after the base has posted, so that they include the new amounts.
        Owner().ShowTotals();
    }
};

TFormFinCheckDlg::TFormFinCheckDlg(QWidget *owner) : TFormFlowCxDocCurDlg(owner)
{
    setWindowTitle(CheckCaption);
    // The rows are added to the base card's layout, which has to be a QFormLayout: the cast does
    // not check it.
    auto *head = static_cast<QFormLayout *>(PanelHead()->layout());
    auto numberEdit = [this](QWidget *parent, const char *name, const QString &field) {
        auto *edit = new TqrbcxDBEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setProperty("floatField", true);
        edit->setAlignment(Qt::AlignRight);
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        return edit;
    };
    auto textEdit = [this](QWidget *parent, const char *name, const QString &field, int length) {
        auto *edit = new TqrbcxDBEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(length);
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        return edit;
    };

    // The service currency is the base card's; its rate stays where it is.
    if (auto *label = qobject_cast<QLabel *>(head->labelForField(CurrencyEdit())))
        label->setText(QStringLiteral("Валюта (в валюте услуги)"));

    m_typePay = new TqrbDBLookupEdit(PanelHead());
    m_typePay->setObjectName(QStringLiteral("edTypePay"));
    m_typePay->setToolTip(QStringLiteral("Тип оплаты"));
    m_typePay->SetDataSource(DatasetHead());
    m_typePay->SetDataFieldID(QStringLiteral("TypePayId"));
    // The editor stores the identifier in TypePayId and shows the text found through the linked
    // object, here its short name.
    m_typePay->DataFieldName = QStringLiteral("TypePay.ShortName");
    AddHeadRow(QStringLiteral("Тип"), m_typePay);
    AddHeadRow(QStringLiteral("Примечание"), textEdit(PanelHead(), "edInfo", QStringLiteral("Info"), 500));

    auto *pay = new QGroupBox(QStringLiteral("В валюте оплаты"), PanelHead());
    auto *payRows = new QFormLayout(pay);
    m_currencyPay = new TqrbDBLookupEdit(pay);
    m_currencyPay->setObjectName(QStringLiteral("edCurrencyPay"));
    m_currencyPay->SetDataSource(DatasetHead());
    m_currencyPay->SetDataFieldID(QStringLiteral("CurrencyPayId"));
    m_currencyPay->DataFieldName = QStringLiteral("CurrencyPay.Kod");
    payRows->addRow(QStringLiteral("Валюта"), m_currencyPay);
    m_coursePay = numberEdit(pay, "edCoursePay", QStringLiteral("CoursePay"));
    payRows->addRow(QStringLiteral("Курс к НДЕ"), m_coursePay);
    m_commission = numberEdit(pay, "edCommissionCourse", QStringLiteral("CommissionCourse"));
    payRows->addRow(QStringLiteral("% комиссии"), m_commission);
    m_crossCourse = numberEdit(pay, "edCrossCourse", QStringLiteral("CrossCourse"));
    payRows->addRow(QStringLiteral("Курс пересчета"), m_crossCourse);
    head->addRow(pay);

    auto *sums = new QGroupBox(QStringLiteral("Сальдо"), PanelHead());
    auto *sumRows = new QFormLayout(sums);
    auto addSum = [&](const char *name, const QString &caption) {
        auto *label = new QLabel(sums);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sumRows->addRow(caption, label);
        return label;
    };
    m_cost = addSum("lbCost", QStringLiteral("Стоимость"));
    m_total = addSum("lbTotal", QStringLiteral("Итого к оплате"));
    m_balance = new QLabel(sums);
    m_balance->setObjectName(QStringLiteral("lbBalance"));
    m_balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The row's caption is a label of its own because its text is the code of the payment currency
    // and changes with it; UpdateCurrencyCaptions writes it.
    m_balanceCaption = new QLabel(sums);
    m_balanceCaption->setObjectName(QStringLiteral("lbBalanceCurrency"));
    sumRows->addRow(m_balanceCaption, m_balance);
    head->addRow(sums);
    m_words = new QLabel(PanelHead());
    m_words->setObjectName(QStringLiteral("lbSumInWords"));
    m_words->setWordWrap(true);
    m_words->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    head->addRow(m_words);

    const QString passportHint = QStringLiteral("Паспортные данные вносите через / (Иванов И.И /  паспорт номер XX)");
    auto *legal = new QGroupBox(QStringLiteral("Плательщик юр. лицо"), PanelHead());
    auto *legalRows = new QFormLayout(legal);
    // The organisation, client and employee edits are not bound to the head dataset. ShowPayer
    // fills them from the check, and what the user enters reaches it through OrgTyped, ClientTyped
    // and PickEmployee.
    m_org = new QLineEdit(legal);
    m_org->setObjectName(QStringLiteral("edOrg"));
    legalRows->addRow(QStringLiteral("Организация"), m_org);
    m_client = new QLineEdit(legal);
    m_client->setObjectName(QStringLiteral("edPeopleClient"));
    legalRows->addRow(QStringLiteral("Сотрудник"), m_client);
    head->addRow(legal);
    auto *person = new QGroupBox(QStringLiteral("Плательщик физ. лицо"), PanelHead());
    auto *personRows = new QFormLayout(person);
    auto *name = textEdit(person, "edPeopleClientName", QStringLiteral("PeopleClientName"), 250);
    name->setToolTip(passportHint);
    personRows->addRow(QStringLiteral("Ф.И.О."), name);
    auto *passport = textEdit(person, "edPeopleClientPassport", QStringLiteral("PeopleClientPassport"), 250);
    passport->setToolTip(passportHint);
    // The signal comes from typing and not from setText, so the handler does not call itself.
    // Setting the text moves the caret to the end, hence it is put back; otherwise a correction in
    // the middle of the number would jump away after one letter.
    connect(passport, &QLineEdit::textEdited, passport, [passport](const QString &text) {
        if (text != text.toUpper()) {
            const int caret = passport->cursorPosition();
            passport->setText(text.toUpper());
            passport->setCursorPosition(caret);
        }
    });
    personRows->addRow(QStringLiteral("Номер паспорта"), passport);
    head->addRow(person);

    // Who drew the check up: an employee picked from the staff book.
    m_employee = new QLineEdit(PanelHead());
    m_employee->setObjectName(QStringLiteral("edEmployee"));
    m_employee->setToolTip(QStringLiteral("Оформил сотрудник"));
    // Typing is blocked because an employee has to come from the book; the action inside the edit
    // is the way to change it.
    m_employee->setReadOnly(true);
    QAction *pickEmployee =
        m_employee->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    pickEmployee->setObjectName(QStringLiteral("actPickEmployee"));
    connect(pickEmployee, &QAction::triggered, this, [this] { Guarded([this] { PickEmployee(); }); });
    head->addRow(QString(), m_employee);

    auto *buttons = new QHBoxLayout;
    m_check = new QPushButton(QStringLiteral("Пробить Чек"), PanelHead());
    m_check->setObjectName(QStringLiteral("btCheck"));
    m_check->setToolTip(QStringLiteral("Печать чека"));
    m_checkCopy = new QPushButton(QStringLiteral("Копия Чека"), PanelHead());
    m_checkCopy->setObjectName(QStringLiteral("btCheckCopy"));
    m_addPay = new QPushButton(QStringLiteral(">>"), PanelHead());
    m_addPay->setObjectName(QStringLiteral("btAddPay"));
    // Stays hidden until FormShow finds a parent or a child check to go to.
    m_addPay->setVisible(false);
    m_report = new QPushButton(QStringLiteral("Включена в отчет"), PanelHead());
    m_report->setObjectName(QStringLiteral("btShowReport"));
    m_report->setToolTip(QStringLiteral("Посмотреть касовый отчет"));
    for (QPushButton *button : {m_check, m_checkCopy, m_addPay, m_report})
        buttons->addWidget(button);
    buttons->addStretch();
    head->addRow(buttons);
    connect(m_check, &QPushButton::clicked, this, [this] { Guarded([this] { btCheckClick(); }); });
    connect(m_checkCopy, &QPushButton::clicked, this, [this] { Guarded([this] { btCheckCopyClick(); }); });
    connect(m_addPay, &QPushButton::clicked, this, [this] { Guarded([this] { btAddPayClick(); }); });
    connect(m_report, &QPushButton::clicked, this, [this] { Guarded([this] { btShowReportClick(); }); });

    // The rates: the editors that move the cross rate keep the lines in step.
    m_currencyPay->OnEnter() = [this](QObject *) { RememberCrossCourse(); };
    // The value on entry is kept so that leaving the edit can tell a real change from a mere
    // visit. The commission has no entry handler and is compared with the value remembered last.
    m_crossCourse->OnEnter() = [this](QObject *) { RememberCrossCourse(); };
    m_crossCourse->OnExit() = [this](QObject *) { Guarded([this] { RefreshOnCrossCourseChange(); }); };
    m_commission->OnExit() = [this](QObject *) { Guarded([this] { RefreshOnCrossCourseChange(); }); };
    // The casts bring the two edits to one base type, which the braced list needs.
    for (TqrbDBEdit *edit : {static_cast<TqrbDBEdit *>(CourseEdit()), static_cast<TqrbDBEdit *>(m_coursePay)})
        edit->OnExit() = [this](QObject *) { Guarded([this] { DateOrRateLeft(); }); };
    // The handler already in place is copied before it is replaced, and runs first. Capturing it
    // by value matters: a call through OnExit() inside the new handler would call the new handler
    // again. The currency edit below is treated the same way.
    auto dateExit = DateEdit()->OnExit();
    DateEdit()->OnExit() = [this, dateExit](QObject *sender) {
        if (dateExit)
            dateExit(sender);
        Guarded([this] { DateOrRateLeft(); });
    };
    auto currencyExit = CurrencyEdit()->OnExit();
    CurrencyEdit()->OnExit() = [this, currencyExit](QObject *sender) {
        if (currencyExit)
            currencyExit(sender);
        Guarded([this] { CurrencyLeft(); });
    };
    m_currencyPay->OnExit() = [this](QObject *) { Guarded([this] { CurrencyPayLeft(); }); };
    // The signal comes on Enter and can come again when the focus leaves, so OrgTyped and
    // ClientTyped ignore a name that the check already has.
    connect(m_org, &QLineEdit::editingFinished, this, [this] { Guarded([this] { OrgTyped(m_org->text()); }); });
    connect(m_client, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { ClientTyped(m_client->text()); }); });

    connect(Grid(), &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { ShowServicePayment(); }); });
    auto *showPayment = new QAction(Grid());
    showPayment->setShortcut(Qt::Key_F3);
    // With this context F3 also works while a child of the grid, such as a cell's editor, has the
    // focus.
    showPayment->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Grid()->addAction(showPayment);
    connect(showPayment, &QAction::triggered, this, [this] { Guarded([this] { ShowServicePayment(); }); });
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        Guarded([this, column] {
            if (Grid()->Column(column).FieldName.compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0)
                return;
            TpdFinCheckLine *line = CurrentLine();
            TSelectParams params;
            params.Session = GetSession();
            // Asks the book for the name itself and not for an identifier, because the line stores
            // the text.
            params.KeyField = QStringLiteral("name");
            if (line && SelectFromReferenceBook(ReasonBook, params) && !params.KeyValue.toString().isEmpty()) {
                line->SetName(params.KeyValue.toString());
                // The name was set on the line object, past the grid's dataset, so the dataset is
                // opened again to show it.
                ReopenLines();
            }
        });
    });
}

std::unique_ptr<TListBehaviour> TFormFinCheckDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// Null when there is no document or it is of another type, which is why the handlers test the
// result before using it.
TpdFinCheck *TFormFinCheckDlg::Check() const
{
    return dynamic_cast<TpdFinCheck *>(GetDocument());
}

// Null also while the lines are closed, for instance when the dataset has not been opened yet.
TpdFinCheckLine *TFormFinCheckDlg::CurrentLine() const
{
    auto *lines = ListController().Dataset();
    if (!lines || !lines->Active())
        return nullptr;
    return dynamic_cast<TpdFinCheckLine *>(lines->GetCurrentObject());
}

// With a national identifier of 5 the text starts "(id = 5 or kod in". The outer brackets keep the
// OR together if the filter is joined to other conditions.
QString TFormFinCheckDlg::CurrencyFilter(TObjectID national)
{
    // The national currency by its identifier: its code differs between
    // databases, the register calls it "BYR" whatever it is.
    return QStringLiteral("(id = %1 or kod in ('EUR','USD','RUB','GBP'))").arg(IDToStr(national));
}

// The payer and the employee stay open in cases where the base would lock them; for other controls
// the base decides.
bool TFormFinCheckDlg::KeepControlEditable(const QString &controlName) const
{
    static const QStringList payer = {QStringLiteral("edEmployee"), QStringLiteral("edOrg"),
                                      QStringLiteral("edPeopleClient"), QStringLiteral("edPeopleClientName"),
                                      QStringLiteral("edPeopleClientPassport")};
    return payer.contains(controlName) || TFormFlowCxDocCurDlg::KeepControlEditable(controlName);
}

// Finds the operation type by the code of the check's process. Null means there is no process or
// no such record. The check itself must exist, as it is used here without a test.
TObjectID TFormFinCheckDlg::OperationTypeId()
{
    TpdFinCheck *check = Check();
    if (check->FlowProcessInID().isNull())
        return TObjectID();
    auto type = MakeOwned(TFWObject::Create<TpdFormBaseNsi>(GetSession()));
    if (!type->LoadByKeyValue(QVariantList{check->FlowProcessIn()->Kod(), QString()}) || !type->HasID())
        return TObjectID();
    return type->GetID();
}

void TFormFinCheckDlg::OpenEditing()
{
    const TObjectID national = GetCurrencyId();
    // Set before the base opens the card, so the service currency is already limited when its
    // lookup is prepared. The payment currency gets the same filter further down.
    CurrencyEdit()->SelectFilter = CurrencyFilter(national);
    TFormFlowCxDocCurDlg::OpenEditing();
    TpdFinCheck *check = Check();
    if (!check)
        return;
    // Defaults are for a new check; an existing or copied one keeps its own currency and payment
    // type.
    if (GetEditMode() == emAdd) {
        check->SetCurrencyId(national);
        auto cash = MakeOwned(TFWObject::Create<TpdTypePay>(GetSession()));
        if (cash->LoadByKeyValue(CashTypeShortName) && cash->HasID()) {
            check->SetTypePayId(cash->GetID());
            // Puts 1 into the type object the check holds in memory, a value that passes the
            // picker's filter type_kassa_check<>0 below. The assignment is made between the two
            // loading switches, and nothing here saves the type.
            check->TypePay()->SetLoading(true);
            check->TypePay()->SetTypeKassaCheck(1);
            check->TypePay()->SetLoading(false);
        }
        check->SetFinCheckTypeId(OperationTypeId());
        ShowHead();
    }
    m_currencyPay->SelectFilter = CurrencyFilter(national);
    SetupCurrencyLookup(m_currencyPay);
    SetupCurrencyLookup(CurrencyEdit());
    m_typePay->SelectPDClass = QStringLiteral("TpdTypePay");
    m_typePay->SelectFieldList = QStringLiteral("ShortName,Name");
    m_typePay->SelectNameList = QStringLiteral("Тип,Название");
    m_typePay->SelectWithList = QStringLiteral("45,150");
    m_typePay->SelectFilter = QStringLiteral("type_kassa_check<>0");
    m_typePay->SetSelectFieldRefresh(QStringLiteral("1"));
    m_typePay->SetHideEditButton(true);
    m_typePay->SetHideInsButton(true);
    m_typePay->Prepare();
    UpdateCurrencyCaptions();
    // Outside view mode the check counts as changed from the start, even if the user types
    // nothing.
    if (GetEditMode() != emView) {
        check->SetModified(true);
        MarkModified();
    }
    // The button carries the date of the report the check went into, and is hidden for a check
    // that is in no report yet.
    if (!check->FinCheckReportId().isNull()) {
        m_report->setText(QStringLiteral("Прошло по кассе ") +
                          check->FinCheckReport()->Dat().date().toString(QStringLiteral("dd.MM.yyyy")));
        m_report->setVisible(true);
    } else {
        m_report->setVisible(false);
    }
    ShowPayer();
    ShowTotals();
}

// Sets the state of the buttons, the columns and the locks once the base has shown the form. Mode
// decides which print button is enabled, and the printed mark decides which one is visible.
void TFormFinCheckDlg::FormShow()
{
    TFormFlowCxDocCurDlg::FormShow();
    TpdFinCheck *check = Check();
    if (!check)
        return;
    const bool view = GetEditMode() == emView;
    // Printing needs the fiscal mode and an editable card, a copy needs the fiscal mode and view
    // mode. An unprinted check opened for viewing therefore shows the print button greyed out.
    m_check->setEnabled(FiscalMode && !view);
    m_checkCopy->setEnabled(FiscalMode && view);
    ShapeLineColumns();
    ShowTotals();
    if (view) {
        m_check->setVisible(false);
        m_checkCopy->setVisible(true);
    }
    const bool printed = check->IsPrinted();
    m_check->setVisible(!printed);
    m_checkCopy->setVisible(printed);
    // A check whose rest was moved into a child has its lines frozen. Both marks are needed: the
    // flag stops the behaviour's insert and delete, the grid's own mode stops typing in cells.
    if (check->HasID() && check->Childs()->GetCount() > 0) {
        m_addPay->setText(QStringLiteral(">>"));
        m_addPay->setToolTip(QStringLiteral("Перейти к доплате"));
        m_addPay->setVisible(true);
        m_linesViewOnly = true;
        Grid()->SetReadOnly(true);
    }
    // Comes second, so a check with both a parent and a child points back to its parent.
    // btAddPayClick tests in the same order, and the two have to agree.
    if (!check->ParentId().isNull()) {
        m_addPay->setText(QStringLiteral("<<"));
        m_addPay->setToolTip(QStringLiteral("Перейти к оплате"));
        m_addPay->setVisible(true);
    }
    // Line amounts are already expressed in the chosen currency, so currency and payment type are
    // closed once the check has lines.
    if (check->LineCount() > 0) {
        SetControlReadOnly(true, m_typePay);
        CurrencyEdit()->SetReadOnly(true);
    }
    if (QAction *add = CurrencyEdit()->Button(2))
        add->setVisible(false);
}

void TFormFinCheckDlg::ShapeLineColumns()
{
    TGridView *grid = Grid();
    grid->SetBands({TGridBand{QStringLiteral("Описание услуги")}, TGridBand{QStringLiteral("Сумма к оплате")},
                    TGridBand{QStringLiteral("Комиссия"), false}});
    using K = TGridColumnKind;
    const TCheckLineColumn columns[] = {
        {"Ст.", "Status", 0, K::Image},      {"Наименование", "Name", 0, K::Button},
        {"Дата", "Dat", 0, K::Date},         {"Номер", "Num", 0, K::Text},
        {"Содержание", "Info1", 0, K::Text}, {"Описание", "Info2", 0, K::Text},
        {"Цена", "Psum", 1, K::Number},      {"Оплата", "PsumPay", 1, K::Number},
        {"В вал.", "PSumCom", 2, K::Number}, {"В вал. опл.", "PSumComPay", 2, K::Number},
    };
    for (const TCheckLineColumn &c : columns) {
        const QString field = QString::fromLatin1(c.field);
        // A column the grid already has is reshaped in place, a missing one is added. This makes
        // repeated calls harmless.
        int index = grid->FindColumn(field);
        if (index < 0)
            index = AddDesignedColumn(QString::fromUtf8(c.caption), field);
        // This is a copy; changes reach the grid through UpdateColumn at the end of the pass.
        TGridColumn column = grid->Column(index);
        column.Caption = QString::fromUtf8(c.caption);
        column.Band = c.band;
        column.Kind = c.kind;
        if (c.kind == K::Number)
            column.Format = LinesFormat;
        if (c.kind == K::Image) {
            column.ReadOnly = true;
            column.Items = {TGridLookupItem{0, QString(), 20}, TGridLookupItem{1, QString(), 56}};
        }
        grid->UpdateColumn(index, column);
    }
    // The loop has just written the bare captions, so the currency codes are added after it.
    UpdateCurrencyCaptions();
}

// Puts the codes into the headings: with USD the price column reads "Цена (USD)", without a
// currency "Цена ()". It may run before the columns exist, and then skips them.
void TFormFinCheckDlg::UpdateCurrencyCaptions()
{
    TpdFinCheck *check = Check();
    if (!check)
        return;
    const QString kod = check->CurrencyId().isNull() ? QString() : check->Currency()->Kod();
    const QString payKod = check->CurrencyPayId().isNull() ? QString() : check->CurrencyPay()->Kod();
    TGridView *grid = Grid();
    const QList<QPair<QString, QString>> captions = {
        {QStringLiteral("Psum"), QStringLiteral("Цена (") + kod + ")"},
        {QStringLiteral("PsumPay"), QStringLiteral("Оплата (") + payKod + ")"}};
    for (const auto &[field, caption] : captions) {
        const int index = grid->FindColumn(field);
        if (index < 0)
            continue;
        TGridColumn column = grid->Column(index);
        column.Caption = caption;
        grid->UpdateColumn(index, column);
    }
    if (m_balanceCaption)
        m_balanceCaption->setText(payKod);
}

void TFormFinCheckDlg::ShowTotals()
{
    TpdFinCheck *check = Check();
    if (!check)
        return;
    m_cost->setText(ScriptFormatFloat(TotalsFormat, check->Psum()));
    m_total->setText(ScriptFormatFloat(TotalsFormat, check->PsumPay()));
    m_balance->setText(ScriptFormatFloat(TotalsFormat, check->PSumDiscount()));
    // The sum in words follows the payment currency, since that object knows how to spell its
    // amounts. Without one the label is emptied, so no words from an earlier currency remain.
    TpdCurrency *currency = check->CurrencyPayId().isNull() ? nullptr : check->CurrencyPay();
    m_words->setText(currency ? currency->SumInWords(check->PsumPay(), false, false, QStringLiteral(" "), true)
                              : QString());
}

// Closing and opening makes the grid read the lines again after they were changed through their
// objects. A dataset that is not open is left closed.
void TFormFinCheckDlg::ReopenLines()
{
    if (TDataSet *lines = ListController().GridDataSet(); lines && lines->Active()) {
        lines->Close();
        lines->Open();
    }
}

void TFormFinCheckDlg::RememberCrossCourse()
{
    if (TpdFinCheck *check = Check())
        m_rememberedCross = check->CrossCourse();
}

// Rereads the lines if the cross rate differs from the remembered one. The comparison is exact
// because both values come from the same field: an untouched rate is equal to itself.
void TFormFinCheckDlg::RefreshOnCrossCourseChange()
{
    TpdFinCheck *check = Check();
    if (!check || check->CrossCourse() == m_rememberedCross || check->LineCount() == 0)
        return;
    // Remembered before the reread, so the next edit that is left does not repeat it for the same
    // rate. For a check without lines the method has returned earlier and the old value stays.
    m_rememberedCross = check->CrossCourse();
    ReopenLines();
    ShowTotals();
}

void TFormFinCheckDlg::DateOrRateLeft()
{
    // The lines come first, then the head, which is redrawn even if the cross rate stayed the
    // same, as the date or one of the rates may have changed.
    RefreshOnCrossCourseChange();
    ShowHead();
}

void TFormFinCheckDlg::CurrencyLeft()
{
    TpdFinCheck *check = Check();
    if (!check || GetEditMode() == emView)
        return;
    // Hands the current identifier back to the document's setter before anything is redrawn. View
    // mode has returned above, so looking at a check does not touch it.
    check->SetCurrencyId(check->CurrencyId());
    ShowHead();
    RefreshOnCrossCourseChange();
    UpdateCurrencyCaptions();
}

void TFormFinCheckDlg::CurrencyPayLeft()
{
    TpdFinCheck *check = Check();
    if (!check || GetEditMode() == emView)
        return;
    check->SetCurrencyPayId(check->CurrencyPayId());
    ShowHead();
    RefreshOnCrossCourseChange();
    UpdateCurrencyCaptions();
    // Needed even though the step above may refresh the totals: that one returns early if the
    // cross rate is the same or there are no lines, while the sum in words depends on the currency
    // itself.
    ShowTotals();
}

// Opens or closes the descriptive columns and the price for one line. It has to run again whenever
// another line is edited, as the grid keeps one set of flags. Without a line the flags stay as
// they were.
void TFormFinCheckDlg::SetLineColumnsEditable(TpdFinCheckLine *line)
{
    if (!line)
        return;
    const bool fromSale = !line->SaleID().isNull();
    TGridView *grid = Grid();
    auto setEditable = [grid](const QString &field, bool editable) {
        const int index = grid->FindColumn(field);
        if (index < 0)
            return;
        TGridColumn column = grid->Column(index);
        column.Focusable = editable;
        column.ReadOnly = !editable;
        grid->UpdateColumn(index, column);
    };
    for (const char *field : SaleLineColumns)
        setEditable(QString::fromLatin1(field), !fromSale);
    // The price is closed for a line that comes from a ticket and open for other sales and for
    // lines typed by hand. The paid amount is not touched here, so paying a part remains possible.
    setEditable(QStringLiteral("Psum"), !(fromSale && line->SaleTable() == SaleTableTicket));
    // Gives the grid its own mode again after the columns were changed, so a read-only grid
    // remains read-only.
    grid->SetReadOnly(grid->IsReadOnly());
}

// The rest has to be split off before the base saves and the card may close.
bool TFormFinCheckDlg::ApplyChanges()
{
    if (!CreateAdditionalPayment())
        return false;
    return TFormFlowCxDocCurDlg::ApplyChanges();
}

// Moves what was paid short into a child check. It returns true on each path, also when the user
// declines, so the check itself is still saved; a failure leaves as an exception.
bool TFormFinCheckDlg::CreateAdditionalPayment()
{
    TpdFinCheck *check = Check();
    if (!check)
        return true;
    // The child stores this check's identifier as its parent, so the check has to be saved first.
    check->SaveKeepingModified();
    TObjectID childId;
    for (int i = 0; i < check->LineCount(); ++i) {
        TpdFinCheckLine *line = check->Line(i);
        // Negative for a line paid short: 60 paid of 100 gives -40, and the child's line gets 40.
        // Lines paid in full or above are skipped.
        const double unpaid = line->PsumPay() - line->PsumPayOrig();
        if (!(line->PsumPay() < line->PsumPayOrig()) || unpaid == 0)
            continue;
        // The question is put at the first short line and not again: after a yes childId is set,
        // after a no the loop ends.
        if (childId.isNull()) {
            if (AskUser(CheckWarning, AdditionalPaymentQuestion, TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
                break;
            auto child = MakeOwned(TFWObject::Create<TpdFinCheck>(GetSession()));
            child->CopyFromCheck(check);
            // The rest is counted in the payment currency, so that becomes the child's service
            // currency. This is why price and payment of the new line can carry the same amount.
            child->SetCurrencyId(check->CurrencyPayId());
            child->SetParentId(check->GetID());
            child->Save();
            childId = child->GetID();
        }
        // The child is loaded by its identifier for each line added, as the object that created it
        // lives just inside the block above.
        auto child = MakeOwned(TPDObject::CreateById<TpdFinCheck>(GetSession(), childId));
        TpdFinCheckLine *rest = child->AddLine();
        rest->SetDat(line->Dat());
        rest->SetNum(line->Num());
        rest->SetName(line->Name());
        rest->SetInfo1(line->Info1());
        rest->SetInfo2(line->Info2());
        rest->SetSaleID(line->SaleID());
        rest->SetSaleTable(line->SaleTable());
        rest->SetPsum(std::abs(unpaid));
        rest->SetPsumPay(std::abs(unpaid));
        rest->SetDocId(childId);
        rest->Save();
    }
    // Opened after the loop, so the card shows the complete set of lines.
    if (!childId.isNull())
        OpenCheckCard(childId, pkEdit);
    return true;
}

// Opens a document in the card of its own process. The document is loaded first because the
// operation needs its process as well as its identifier. RunDocumentOperation, if set, takes the
// place of the real run.
void TFormFinCheckDlg::OpenCheckCard(TObjectID checkId, int kind)
{
    auto target = MakeOwned(TPDObject::CreateById<TpdFinCheck>(GetSession(), checkId));
    TProcOperationsDoc operation(TListGeneration::CxGrid());
    operation.Session = GetSession();
    operation.Kind = kind;
    operation.ByIdentifier = true;
    operation.DocumentID = checkId;
    operation.ProcessInID = target->FlowProcessInID();
    operation.MultiSelect = Grid()->MultiSelect();
    if (RunDocumentOperation)
        RunDocumentOperation(operation);
    else
        operation.Run();
}

void TFormFinCheckDlg::btCheckClick()
{
    TpdFinCheck *check = Check();
    // The order counts: input is checked, then saved, and a failure of either stops before the
    // register prints.
    if (!check || !ValidateInput() || !ApplyChanges())
        return;
    // The printer gets an identifier and not the object. A new or copied check is committed first,
    // so a receipt on paper has its record even if later work is rolled back.
    if (GetEditMode() == emAdd || GetEditMode() == emCopy)
        GetSession()->Commit();
    const TObjectID id = check->GetID();
    try {
        NewCheckPrinter()->PrintCheck(GetSession(), id, false);
    } catch (...) {
        // Printing may have got part of the way, so the card reloads what is stored before the
        // error goes on to the caller. The dialog stays open.
        check->Load(id);
        ShowHead();
        throw;
    }
    // The object in the card dates from before printing. Without the reload the save below would
    // write the old values over those that printing stored.
    check->Load(id);
    ShowHead();
    check->SaveKeepingModified();
    done(1);
}

void TFormFinCheckDlg::btCheckCopyClick()
{
    // Prints from the stored check, so one without an identifier is skipped. Nothing is saved
    // first.
    if (TpdFinCheck *check = Check(); check && check->HasID())
        NewCheckPrinter()->PrintCheckCopy(GetSession(), check->GetID());
}

void TFormFinCheckDlg::btAddPayClick()
{
    TpdFinCheck *check = Check();
    if (!check)
        return;
    // One button serves both directions: a child check goes back to its parent, otherwise a parent
    // goes on to its child.
    if (!check->ParentId().isNull()) {
        OpenCheckCard(check->ParentId(), pkEdit);
        return;
    }
    if (!check->HasID())
        return;
    TpdFinCheckList *childs = check->Childs();
    if (childs->GetCount() == 0)
        return;
    // The list may have no current item yet; the first one is taken then, and it exists because
    // the empty list was ruled out above.
    TPDObject *current = childs->GetCurrent();
    if (!current)
        current = childs->First();
    OpenCheckCard(current->GetID(), pkEdit);
}

void TFormFinCheckDlg::btShowReportClick()
{
    TpdFinCheck *check = Check();
    if (!check || check->FinCheckReportId().isNull())
        return;
    OpenCheckCard(check->FinCheckReportId(), pkView);
}

// Shows the payment behind the current line, for viewing. SaleID is a payment's identifier just
// when SaleTable says so; with another table the same number would mean a different record, so
// such lines are ignored.
void TFormFinCheckDlg::ShowServicePayment()
{
    TpdFinCheck *check = Check();
    TpdFinCheckLine *line = CurrentLine();
    if (!check || check->LineCount() == 0 || !line || line->SaleID().isNull() || line->SaleTable() != SaleTableFinPay)
        return;
    auto pay = MakeOwned(TPDObject::CreateById<TpdFinPay>(GetSession(), line->SaleID()));
    ShowEditDialogInSession(TFormFinPayDlg::Class(), pay.get(), emView, GetSession());
}

void TFormFinCheckDlg::ShowPayer()
{
    TpdFinCheck *check = Check();
    if (!check)
        return;
    // A null identifier gives an empty text without following the link. Calling this after a
    // failed or cancelled choice puts the stored name back over what was typed.
    m_org->setText(check->OrgId().isNull() ? QString() : check->Org()->Name());
    m_client->setText(check->PeopleClientId().isNull() ? QString() : check->PeopleClient()->Name());
    m_employee->setText(check->EmployeeId().isNull() ? QString() : check->Employee()->Name());
}

void TFormFinCheckDlg::PickEmployee()
{
    TpdFinCheck *check = Check();
    if (!check)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyValue = IDToStr(check->EmployeeId());
    if (!SelectFromReferenceBook(EmployeeBook, params))
        return;
    // The book may return a list of key values; its first element is the identifier. A single
    // value is used as it is.
    const QVariant picked =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList().value(0) : params.KeyValue;
    check->SetEmployeeId(IDFromValue(picked));
    MarkModified();
    ShowPayer();
}

void TFormFinCheckDlg::OrgTyped(const QString &text)
{
    TpdFinCheck *check = Check();
    const QString typed = text.trimmed();
    // Clearing the edit does not remove the organisation, and a name equal to the stored one
    // starts no new search.
    if (!check || GetEditMode() == emView || typed.isEmpty() ||
        (!check->OrgId().isNull() && check->Org()->Name() == typed))
        return;
    TFWPtr<TpdOrgList> found(TpdOrgList::CreateLikeName(GetSession(), typed));
    if (found->GetCount() == 0) {
        ShowUserMessage(CheckWarning, QStringLiteral("Организация ") + typed + QStringLiteral(" не найдена"),
                        TMsgKind::Warning);
    } else if (found->GetCount() == 1) {
        // A single match is taken without asking, so a part of the name is enough if it fits one
        // organisation. With several the user picks from a list filtered by the typed text, and
        // cancelling keeps the former one.
        check->SetOrgId(found->Item(0)->GetID());
    } else {
        TSelectParams params;
        params.Session = GetSession();
        params.ListNumber = OrgListByName;
        params.FilterValue = typed;
        if (SelectFromReferenceBook(OrgBook, params) && !params.KeyValue.isNull())
            check->SetOrgId(IDFromValue(params.KeyValue));
    }
    ShowPayer();
    ShowHead();
}

void TFormFinCheckDlg::ClientTyped(const QString &text)
{
    TpdFinCheck *check = Check();
    const QString typed = text.trimmed();
    if (!check || GetEditMode() == emView || typed.isEmpty() ||
        (!check->PeopleClientId().isNull() && check->PeopleClient()->Name() == typed))
        return;
    // The current client and the check's organisation go along with the typed text; without an
    // organisation an empty value is passed. The result is stored as it comes back.
    const TObjectID client =
        ResolveReferenceValue(GetSession(), ClientBook, ClientList, typed, check->PeopleClientId(),
                              check->OrgId().isNull() ? QVariant() : IDValue(check->OrgId()), false);
    check->SetPeopleClientId(client);
    check->SetModified(true);
    MarkModified();
    ShowPayer();
    ShowHead();
}

// Kept apart from the registration of the short cards, which calls it first. The lookup before
// registering makes a second call harmless.
void RegisterCheckCard()
{
    if (!FindDocDialogForm(TFormFinCheckDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinCheckDlg::Class(), CheckCaption);
}
