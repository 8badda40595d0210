// The full receipt card "Оплата услуг" on the fake register: what a new
// check starts with, the totals and captions, the buttons by the fiscal
// switch and the printed state, the line rules, the additional-payment check
// made of the under-paid lines, printing a new check and the payer typed by
// name.

#include "receipts/cd_print_fixture.h"

#include "cashdesk_module.h"
#include "checkcards/cd_check_cards.h"
#include "checkcards/cd_check_dlg.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "script/script_value.h"
#include "flow_pickers.h"
#include "scripted_dialogs.h"
#include "staff/ref_employes.h"
#include "staff/ref_people.h"

#include <QLabel>
#include <QLineEdit>

namespace {

class CheckCardTest : public PrintCheckTest
{
protected:
    void RegisterModules() override
    {
        PrintCheckTest::RegisterModules();
        RegisterCashdeskModule();
    }

    void SetUp() override
    {
        PrintCheckTest::SetUp();
        SetUserDialogs(&dialogs);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        const quint16 port = server.port;
        SetCheckPrinterFactory([port] { return std::make_unique<TestPrinter>(port); });
        auto cash = MakeOwned(New<TpdTypePay>());
        cash->SetShortName(QStringLiteral("CA"));
        cash->SetName(QStringLiteral("Наличные услуги"));
        cash->SetTypeKassaCheck(1);
        cash->Save();
        caType = cash->GetID();
        // The operation type of the checks' process "CH".
        auto type = MakeOwned(New<TpdFormBaseNsi>());
        type->SetTableName(QStringLiteral("CH"));
        type->SetKod(QString());
        type->SetName(QStringLiteral("Оплата услуг"));
        type->Save();
        operationType = type->GetID();
        session->Commit();
    }

    void TearDown() override
    {
        SetCheckPrinterFactory({});
        SetExceptionHandler({});
        SetUserDialogs(nullptr);
        PrintCheckTest::TearDown();
    }

    // Runs the card on the check; a card left open is cancelled, dropping its changes.
    void RunCard(TpdFinCheck *check, int mode, const std::function<void(TFormFinCheckDlg *)> &act)
    {
        RunDocCard<TFormFinCheckDlg>(check, mode, act, [this](TFormFinCheckDlg *card) {
            dialogs.answers = {mrNo};
            card->reject();
            dialogs.answers.clear();
        });
    }

    // A stored check of two lines of 50, the first paid 30, the second paid
    // as given.
    TObjectID UnderPaidCheck(double secondPaid)
    {
        const TObjectID id = NewCheck(saleProcess);
        auto check = Loaded(id);
        check->Line(0)->SetPsumPay(30);
        check->Line(0)->SetInfo1(QStringLiteral("Место 3"));
        check->Line(1)->SetPsumPay(secondPaid);
        check->Line(0)->Save();
        check->Line(1)->Save();
        session->Commit();
        return id;
    }

    QString ColumnCaption(TFormFinCheckDlg *card, const char *field)
    {
        const int index = card->Grid()->FindColumn(QString::fromLatin1(field));
        return index < 0 ? QString() : card->Grid()->Column(index).Caption;
    }

    ScriptedDialogs dialogs;
    QStringList errors;
    TObjectID caType;
    TObjectID operationType;
    QList<QPair<TObjectID, int>> opened;
};

} // namespace

TEST_F(CheckCardTest, RegisteredAndChosenForAnyOtherProcessForm)
{
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinCheckDlg"), true), nullptr);
    EXPECT_EQ(CheckCardClassName(QStringLiteral("fin_.bpl;TFormFinCheckDlg")), QStringLiteral("TFormFinCheckDlg"));
}

// A new check takes the national currency, the cash type "CA" and the
// operation type of its process; it is modified at once, shows no report
// button, and its balance and columns are named by the currencies.
TEST_F(CheckCardTest, NewCheckStartsNationalInCashWithTheProcessOperationType)
{
    auto check = MakeOwned(New<TpdFinCheck>());
    check->SetFlowProcessInID(saleProcess);
    RunCard(check.get(), emAdd, [&](TFormFinCheckDlg *card) {
        TpdFinCheck *shown = card->Check();
        EXPECT_EQ(shown->CurrencyId(), PrintNational);
        EXPECT_EQ(shown->TypePayId(), caType);
        EXPECT_EQ(shown->TypePay()->TypeKassaCheck(), 1);
        EXPECT_EQ(shown->FinCheckTypeId(), operationType);
        EXPECT_TRUE(card->IsModified());
        EXPECT_FALSE(card->ReportButton()->isVisible());
        const QString kod = shown->Currency()->Kod();
        EXPECT_EQ(ColumnCaption(card, "Psum"), QStringLiteral("Цена (") + kod + ")");
        EXPECT_EQ(ColumnCaption(card, "PsumPay"), QStringLiteral("Оплата (") + kod + ")");
        EXPECT_EQ(card->BalanceCaption()->text(), kod);
        EXPECT_TRUE(card->CheckButton()->isVisible());
        EXPECT_TRUE(card->CheckButton()->isEnabled());
        EXPECT_FALSE(card->CheckCopyButton()->isVisible());
    });
    // Without an operation type of the process nothing is found.
    auto other = MakeOwned(New<TpdFinCheck>());
    other->SetFlowProcessInID(refundProcess);
    RunCard(other.get(), emAdd, [&](TFormFinCheckDlg *card) { EXPECT_TRUE(card->Check()->FinCheckTypeId().isNull()); });
}

// The totals are the lines' sums and the amount in words is the sum to pay;
// with lines the payment type and currency are locked.
TEST_F(CheckCardTest, TotalsWordsAndTheLockedHeadOfACheckWithLines)
{
    const TObjectID id = UnderPaidCheck(50);
    auto check = Loaded(id);
    RunCard(check.get(), emView, [&](TFormFinCheckDlg *card) {
        EXPECT_EQ(card->CostLabel()->text(), ScriptFormatFloat(QStringLiteral(",0.#######"), 100));
        EXPECT_EQ(card->TotalLabel()->text(), ScriptFormatFloat(QStringLiteral(",0.#######"), 80));
        EXPECT_EQ(card->WordsLabel()->text(),
                  card->Check()->CurrencyPay()->SumInWords(80, false, false, QStringLiteral(" "), true));
        EXPECT_FALSE(card->WordsLabel()->text().isEmpty());
        EXPECT_TRUE(card->CurrencyEdit()->ReadOnly());
        // View mode: the copy instead of printing, disabled for an unprinted check.
        EXPECT_FALSE(card->CheckButton()->isEnabled());
        EXPECT_TRUE(card->CheckButton()->isVisible());
        EXPECT_FALSE(card->CheckCopyButton()->isVisible());
    });
}

// Insert is refused without an operation type, then without a currency;
// a line from a sale is neither deleted nor copied.
TEST_F(CheckCardTest, LineRulesRefuseInsertAndKeepSaleLines)
{
    auto check = MakeOwned(New<TpdFinCheck>());
    check->SetFlowProcessInID(refundProcess);
    RunCard(check.get(), emAdd, [&](TFormFinCheckDlg *card) {
        errors << Failure([&] { card->InsertExecute(); });
        card->Check()->SetFinCheckTypeId(operationType);
        card->Check()->SetCurrencyId(TObjectID());
        errors << Failure([&] { card->InsertExecute(); });
        EXPECT_EQ(card->Check()->LineCount(), 0);
    });
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Не указан тип операции!"), QStringLiteral("Не указана валюта!")}));

    errors.clear();
    const TObjectID id = NewCheck(saleProcess, TObjectID::fromInt(77));
    auto stored = Loaded(id);
    RunCard(stored.get(), emEdit, [&](TFormFinCheckDlg *card) {
        card->Grid()->SetCurrentSourceRow(1);
        ASSERT_NE(card->CurrentLine(), nullptr);
        EXPECT_EQ(card->CurrentLine()->SaleTable(), SaleTableTicket);
        card->DeleteExecute();
        card->CopyExecute();
        EXPECT_EQ(card->Check()->LineCount(), 2);
        card->SetLineColumnsEditable(card->CurrentLine());
        const int name = card->Grid()->FindColumn(QStringLiteral("Name"));
        const int price = card->Grid()->FindColumn(QStringLiteral("Psum"));
        EXPECT_TRUE(card->Grid()->Column(name).ReadOnly);
        EXPECT_TRUE(card->Grid()->Column(price).ReadOnly);
        // A service payment's line keeps its price editable.
        card->SetLineColumnsEditable(card->Check()->Line(0));
        EXPECT_TRUE(card->Grid()->Column(name).ReadOnly);
        EXPECT_FALSE(card->Grid()->Column(price).ReadOnly);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Two under-paid lines make one child check with a line for each remainder,
// opened for editing; the check itself is saved.
TEST_F(CheckCardTest, UnderPaidLinesGoIntoOneAdditionalPaymentCheck)
{
    const TObjectID id = UnderPaidCheck(45);
    auto check = Loaded(id);
    dialogs.answers = {mrYes};
    ASSERT_EQ(check->Line(0)->PsumPay(), 30);
    ASSERT_EQ(check->Line(0)->PsumPayOrig(), 50);
    RunCard(check.get(), emEdit, [&](TFormFinCheckDlg *card) {
        card->RunDocumentOperation = [&](TProcOperationsDoc &operation) {
            opened << qMakePair(operation.DocumentID, operation.Kind);
        };
        ASSERT_EQ(card->Check()->Line(0)->PsumPay(), 30);
        ASSERT_EQ(card->Check()->Line(0)->PsumPayOrig(), 50);
        card->btnOkClick();
        EXPECT_FALSE(card->isVisible());
    });
    session->Commit();
    EXPECT_EQ(dialogs.questions,
              QStringList{QStringLiteral("Внимание: ") + TFormFinCheckDlg::AdditionalPaymentQuestion});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().second, int(pkEdit));
    auto child = Loaded(opened.first().first);
    EXPECT_EQ(child->ParentId(), id);
    EXPECT_EQ(child->CurrencyId(), Loaded(id)->CurrencyPayId());
    ASSERT_EQ(child->LineCount(), 2);
    EXPECT_EQ(child->Line(0)->Psum(), 20);
    EXPECT_EQ(child->Line(0)->PsumPay(), 20);
    EXPECT_EQ(child->Line(0)->Info1(), QStringLiteral("Место 3"));
    EXPECT_EQ(child->Line(1)->Psum(), 5);
    EXPECT_EQ(Loaded(id)->Childs()->GetCount(), 1);
}

// No keeps the check without a child but still saves it; a fully paid
// check asks nothing.
TEST_F(CheckCardTest, NoOrAFullyPaidCheckMakesNoChild)
{
    const TObjectID id = UnderPaidCheck(50);
    auto check = Loaded(id);
    dialogs.answers = {mrNo};
    RunCard(check.get(), emEdit, [&](TFormFinCheckDlg *card) {
        card->RunDocumentOperation = [&](TProcOperationsDoc &operation) {
            opened << qMakePair(operation.DocumentID, operation.Kind);
        };
        card->Check()->SetInfo(QStringLiteral("сохранено"));
        card->btnOkClick();
    });
    session->Commit();
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(Loaded(id)->Info(), QStringLiteral("сохранено"));
    EXPECT_EQ(Loaded(id)->Childs()->GetCount(), 0);

    dialogs.questions.clear();
    const TObjectID paid = NewCheck(saleProcess);
    auto full = Loaded(paid);
    RunCard(full.get(), emEdit, [&](TFormFinCheckDlg *card) { card->btnOkClick(); });
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

// "Пробить Чек" on a new check commits it before the register prints, then
// closes with OK; the check joins the day's report.
TEST_F(CheckCardTest, PrintingANewCheckCommitsPrintsAndCloses)
{
    const TObjectID report = OpenReport(TDateTime::fromDate(QDate(2026, 3, 10)));
    auto check = MakeOwned(New<TpdFinCheck>());
    check->SetFlowProcessInID(saleProcess);
    check->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
    TObjectID id;
    RunCard(check.get(), emAdd, [&](TFormFinCheckDlg *card) {
        TpdFinCheck *shown = card->Check();
        shown->SetTypePayId(cashType);
        shown->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
        for (int i = 0; i < 2; ++i) {
            TpdFinCheckLine *line = shown->AddLine();
            line->SetName(QStringLiteral("Билет"));
            line->SetNum(QString::number(i + 1));
            line->SetInfo1(QStringLiteral("П") + QString::number(i));
            line->SetInfo2(QStringLiteral("М") + QString::number(i));
            line->SetDat(shown->Dat());
            line->SetPsum(50);
        }
        RunWithModal<TFormFinCheckRegister, int>(
            [&](TFormFinCheckRegister *window) {
                window->SetReceived(100);
                window->findChild<QPushButton *>()->click();
            },
            [&] {
                card->CheckButton()->click();
                return 0;
            });
        EXPECT_FALSE(card->isVisible());
        EXPECT_EQ(card->result(), 1);
        id = shown->GetID();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(Loaded(id)->FinCheckReportId(), report);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("fin_check_id = %1").arg(IDToStr(id))), 1);
}

// A printer failure keeps the card open; the new check stays committed.
TEST_F(CheckCardTest, APrinterFailureKeepsTheCardAndTheCommittedCheck)
{
    // No cash report is open: the printer refuses.
    const TObjectID id = NewCheck(saleProcess);
    auto check = Loaded(id);
    RunCard(check.get(), emEdit, [&](TFormFinCheckDlg *card) {
        card->CheckButton()->click();
        EXPECT_TRUE(card->isVisible());
    });
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("fin_check_id = %1").arg(IDToStr(id))), 0);
}

// A typed organisation: none found is said, one found is set.
TEST_F(CheckCardTest, PayerOrganisationTypedByName)
{
    auto org = MakeOwned(New<TpdOrg>());
    org->SetName(QStringLiteral("Ромашка"));
    org->Save();
    session->Commit();
    const TObjectID id = NewCheck(saleProcess);
    auto check = Loaded(id);
    RunCard(check.get(), emEdit, [&](TFormFinCheckDlg *card) {
        card->OrgTyped(QStringLiteral("Лютик"));
        EXPECT_TRUE(card->Check()->OrgId().isNull());
        card->OrgTyped(QStringLiteral("ромаш"));
        EXPECT_EQ(card->Check()->OrgId(), org->GetID());
        EXPECT_EQ(card->OrgEdit()->text().toUpper(), QStringLiteral("РОМАШКА"));
    });
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Внимание: Организация Лютик не найдена")});
}

TEST_F(CheckCardTest, EmployeeWhoDrewTheCheckUpIsShownAndPickedFromTheStaffBook)
{
    const auto newEmployee = [&](const QString &name) {
        auto person = MakeOwned(New<TpdPeople>());
        person->SetName(name);
        person->Save();
        auto employee = MakeOwned(New<TpdEmployes>());
        employee->SetPeopleID(person->GetID());
        employee->Save();
        return employee->GetID();
    };
    const TObjectID first = newEmployee(QStringLiteral("Петрова"));
    const TObjectID second = newEmployee(QStringLiteral("Сидоров"));
    const TObjectID id = NewCheck(saleProcess);
    auto check = Loaded(id);
    check->SetEmployeeId(first);
    check->Save();
    session->Commit();
    FlowPickers books;
    // Any registered list form stands for the staff book.
    books.node.form = QStringLiteral("TFormFinPay");
    IReferenceFormServices *previous = &ReferenceFormServices();
    SetReferenceFormServices(&books);
    RunCard(check.get(), emView, [&](TFormFinCheckDlg *card) {
        QLineEdit *edit = card->EmployeeEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->objectName(), QStringLiteral("edEmployee"));
        EXPECT_EQ(edit->toolTip(), QStringLiteral("Оформил сотрудник"));
        EXPECT_EQ(edit->text(), QStringLiteral("Петрова"));
    });
    RunCard(check.get(), emEdit, [&](TFormFinCheckDlg *card) {
        books.answers[6039] = second.toDouble();
        card->PickEmployee();
        EXPECT_EQ(card->Check()->EmployeeId(), second);
        EXPECT_EQ(card->EmployeeEdit()->text(), QStringLiteral("Сидоров"));
        books.answers.clear();
        card->PickEmployee();
        EXPECT_EQ(card->Check()->EmployeeId(), second) << "no pick keeps the employee";
    });
    SetReferenceFormServices(previous);
    ASSERT_FALSE(books.asked.isEmpty());
    EXPECT_TRUE(books.asked.first().startsWith(QStringLiteral("6039"))) << books.asked.first().toStdString();
}
