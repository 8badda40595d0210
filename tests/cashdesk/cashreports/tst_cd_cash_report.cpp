// The cash report's card on the fake register: opening a report and the
// refusal of a second open one, the side bar, the cash operations, the rests,
// X and Z reports (a failed one too), the emergency close, annulment and its
// undoing, the delete refusal and the administrator's corrections.

#include "receipts/cd_print_fixture.h"

#include "cashdesk_module.h"
#include "cashreports/cd_cash_report.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "session/shell_state.h"
#include "checkcards/cd_check_cards.h"
#include "checkcards/cd_check_dlg.h"
#include "checkcards/cd_check_short_dlg.h"
#include "fw_services.h"
#include "sql/sql_query.h"
#include "journal/flow_print.h"
#include "nsi/ref_nsi.h"
#include "scripted_dialogs.h"
#include "shell_users.h"
#include "staff/ref_employes.h"
#include "staff/ref_people.h"

#include <QListWidget>
#include <QPushButton>
#include <QToolBox>

namespace {

// Drives the cash report card against a scripted register on the loopback address and checks what
// remains in the database, the log and the recorded dialogs. CashReportTest points both register
// factories at the test server, installs recorders for questions, errors and messages, and creates
// the cashier, the cash processes and the constants that name them. A typical test makes a report
// with OpenedReport, adds checks with CheckOfReport, acts on the card through RunStored and reads
// the outcome back with Stored, Rest, Rows or LogRows. Answers are queued before the action that
// asks, and constants are reloaded with LoadSessionConstants after a change.
const QString Usd = QStringLiteral("USD");

class CashReportTest : public PrintCheckTest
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
        // This handler and the next capture the fixture, so they must be removed in TearDown
        // before the fixture is destroyed.
        SetExceptionHandler([this](const QString &message) { errors << message; });
        SetShowMsgHandler([this](const QString &text) { shown << text; });
        // The port is copied into a local value, so the two factories below do not refer to the
        // fixture.
        const quint16 port = server.port;
        SetCheckPrinterFactory([port] { return std::make_unique<TestPrinter>(port); });
        // The window starts from the common wire settings, and only its address and port are
        // replaced, so it talks to the test server.
        SetCashReportRegisterFactory([port](TDMSession *in) {
            auto window = std::make_unique<TFormFinCheckRegister>(in, RegisterWire::Settings());
            window->Host = QStringLiteral("127.0.0.1");
            window->Port = port;
            return window;
        });
        auto cash = MakeOwned(New<TpdTypePay>());
        cash->SetShortName(QStringLiteral("CA"));
        cash->SetName(QStringLiteral("Наличные услуги"));
        cash->SetTypeKassaCheck(1);
        cash->Save();
        // The cashier.
        auto people = MakeOwned(New<TpdPeople>());
        people->SetName(QStringLiteral("Петрова"));
        people->Save();
        // Kept as a fixture member because OpenedReport writes its id into reports and the new
        // report test compares with it. The name Петрова reaches the refusals and the rests
        // through the linked person.
        mol = MakeOwned(New<TpdEmployes>());
        mol->SetPeopleID(people->GetID());
        mol->Save();
        SetMol(session, mol.get());
        Direct(QStringLiteral("update flow_process_in set is_loged = 1 where id = %1").arg(IDToStr(reportProcess)));
        // The three cash processes share one number and one document class and differ by code.
        // Their ids are kept because the constants below, and the tests, refer to a process by id.
        auto collection = MakeOwned(NewProcess(QStringLiteral("INC"), 12016, QStringLiteral("TpdFinCheck")));
        collectionProcess = collection->GetID();
        auto deposit = MakeOwned(NewProcess(QStringLiteral("IN"), 12016, QStringLiteral("TpdFinCheck")));
        depositProcess = deposit->GetID();
        auto out = MakeOwned(NewProcess(QStringLiteral("OUT"), 12016, QStringLiteral("TpdFinCheck")));
        outProcess = out->GetID();
        SetConstant(QStringLiteral("FIN_CHECK_INC"), IDToStr(collectionProcess));
        SetConstant(QStringLiteral("FIN_CHECK_IN"), IDToStr(depositProcess));
        SetConstant(QStringLiteral("FIN_CHECK_OUT"), IDToStr(outProcess));
        // The money group of the side bar is filled from these constants in order: index 0 is the
        // collection and index 1 the deposit. The empty third one adds no entry.
        SetConstant(QStringLiteral("FIN_CHECK_OPER1"), IDToStr(collectionProcess));
        SetConstant(QStringLiteral("FIN_CHECK_OPER2"), IDToStr(depositProcess));
        SetConstant(QStringLiteral("FIN_CHECK_OPER3"), QString());
        session->Commit();
        // The constants were just written to the database; they are loaded into the session here
        // so that the cards see them.
        LoadSessionConstants(session);
    }

    void TearDown() override
    {
        // The replaced factories, handlers and dialogs are cleared before the base fixture is
        // taken down, so nothing global still points at members of this test.
        SetCashReportRegisterFactory({});
        SetCheckPrinterFactory({});
        SetShowMsgHandler({});
        SetExceptionHandler({});
        SetUserDialogs(nullptr);
        PrintCheckTest::TearDown();
    }

    // Puts the logged-in user into a group of the fiscal register's rights.
    void JoinGroup(const QString &group)
    {
        // Static, so the number keeps growing across calls and tests: the first group is 951, the
        // next 952. The same number serves as the id of the group and of its membership row.
        static int id = 950;
        ++id;
        Direct(QStringLiteral("insert into user_groups (group_id, name, ftype) values (%1, '%2', '8')")
                   .arg(id)
                   .arg(group));
        const TObjectID member = SessionUser()->GetID();
        Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (%1, %1, %2)")
                   .arg(id)
                   .arg(IDToStr(member)));
        session->Commit();
        // The user is read again with the new group.
        SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, member));
    }

    // Runs the card in the given mode, lets act work on it, and then has it rejected with No
    // queued for the question about unsaved changes. The queue is emptied afterwards, so answers
    // do not carry over from one card to the next and have to be set again before each run.
    void RunCard(TpdFinCheckReport *report, int mode, const std::function<void(TFormFinCheckReportDlg *)> &act)
    {
        RunDocCard<TFormFinCheckReportDlg>(report, mode, act, [this](TFormFinCheckReportDlg *card) {
            dialogs.answers = {mrNo};
            card->reject();
            dialogs.answers.clear();
        });
    }

    // Loads the report by id and refreshes the card before act runs, so the grid holds the
    // report's checks and CurrentCheckId can be used at once.
    void RunStored(TObjectID id, const std::function<void(TFormFinCheckReportDlg *)> &act)
    {
        auto report = MakeOwned(TPDObject::CreateById<TpdFinCheckReport>(session, id));
        RunCard(report.get(), emEdit, [&](TFormFinCheckReportDlg *card) {
            card->RefreshExecute();
            act(card);
        });
    }

    // A shift opened on 14 March 2026 on the register.
    TObjectID OpenedReport()
    {
        const TObjectID id = OpenReport(TDateTime::fromDate(QDate(2026, 3, 14)));
        // The opening time and the cashier are written by SQL, so the shift counts as open
        // although this function sends no opening document to the register.
        Direct(QStringLiteral("update fin_check_report set fr_open_dat = '2026-03-14 08:00:00', mol_id = %1 where "
                              "fin_check_report_id = %2")
                   .arg(IDToStr(mol->GetID()), IDToStr(id)));
        return id;
    }

    // A check of the report, printed when booked is set: the register's
    // rest in the national currency grows by its 100.
    TObjectID CheckOfReport(TObjectID report, bool booked)
    {
        const TObjectID id = NewCheck(saleProcess);
        Direct(QStringLiteral("update fin_check set fin_check_report_id = %1 where fin_check_id = %2")
                   .arg(IDToStr(report), IDToStr(id)));
        // Without a booking the check belongs to the report but has no register operation, which
        // is the state the Z report and the delete tests treat as unprinted.
        if (booked)
            Book(report, id, TFormBaseSalesRegister::NationalRestCode, 100);
        return id;
    }

    // The register booked an amount for a check.
    void Book(TObjectID report, TObjectID check, const QString &code, double amount)
    {
        // A code other than the national rest code is used as the currency code directly, while
        // the national one is booked under BYN. The amount is signed: -5 lowers the rest of its
        // currency by 5.
        auto client = Client(session);
        client->RegisterNum = PrintFrn;
        client->CurrencyKod = code == TFormBaseSalesRegister::NationalRestCode ? QStringLiteral("BYN") : code;
        client->RecordCheckOperation(amount, 1, report, check);
        session->Commit();
    }

    // Sets the rest directly, with no operation recorded, so it can differ from the sum of the
    // booked checks. It is an update only: a currency that has no row for this register stays
    // without one.
    void SetRest(const QString &code, double amount)
    {
        Direct(QStringLiteral("update fiscal_rest set psumm = %1 where register_num = '%2' and currency_kod = '%3'")
                   .arg(amount)
                   .arg(PrintFrn, code));
    }

    double Rest(const QString &code)
    {
        return Scalar(QStringLiteral("select sum(psumm) from fiscal_rest where register_num = '%1' and "
                                     "currency_kod = '%2'")
                          .arg(PrintFrn, code))
            .toDouble();
    }

    // Reads the report into an object of its own, so the expectations look at what was saved and
    // not at the copy the card worked on.
    TFWPtr<TpdFinCheckReport> Stored(TObjectID id)
    {
        return MakeOwned(TPDObject::CreateById<TpdFinCheckReport>(session, id));
    }

    // A Z report the register takes (false: the shift stays open).
    void ScriptZ(bool closes)
    {
        // Queues the replies for commands 17, 22 and 18. The replies are the same in both cases
        // except for the sixth field of the last one, which is 0 when closes is true and 1
        // otherwise; that single field decides whether the card accepts the shift as closed.
        server.Script(17, Reply{Ok()});
        server.Script(22, Reply{Ok()});
        server.Script(18, Reply{Answer(PrintFrn) + I(42) + I(0) + I(0) + I(3) + I(closes ? 0 : 1) + I(14) + I(3) +
                                I(2026) + I(8) + I(0) + I(0) + I(1) + Answer(QStringLiteral("R-1")) +
                                Answer(QStringLiteral("190000001")) + I(40) + I(8) + I(0) + I(5) + I(0) + Ok()});
    }

    // The checks a cash operation made: the controller's check is confirmed
    // as the one-line card would, and the register books its amount.
    void ConfirmChecksAndBook(TFormFinCheckReportDlg *card, double sign)
    {
        // Replaces the step that would show the check's card. The check counts as confirmed, its
        // process is noted, and the amount of its first line is booked with the given sign: -1 for
        // money taken out, 1 for money put in.
        card->RunCheckOperation = [this, sign](TProcOperCheck &operation) {
            auto *check = dynamic_cast<TpdFinCheck *>(operation.Document());
            // Noted before the lines are looked at, so an operation whose check has no line still
            // appears in made, though nothing is booked for it.
            made << check->FlowProcessInID();
            if (check->LineCount() > 0) {
                const QString code = check->Currency()->Kod();
                // With sign -1 a first line of 5 USD books -5, which takes a rest of 5 down to 0.
                // A check in the national currency goes under the national rest code instead of
                // its own currency code.
                Book(operation.ReportId(), check->GetID(),
                     check->CurrencyId() == PrintNational ? TFormBaseSalesRegister::NationalRestCode : code,
                     sign * check->Line(0)->Psum());
            }
            return true;
        };
    }

    // Counts the log entries of the report in which the text begins a new line. The text goes into
    // a like pattern and a quoted literal, so it must not hold percent signs, underscores or
    // quotes of its own.
    int LogRows(TObjectID report, const QString &text)
    {
        return Rows(QStringLiteral("flow_doc_log"),
                    QStringLiteral("doc_id = %1 and info like '%\r\n%2%'").arg(IDToStr(report), text));
    }

    ScriptedDialogs dialogs;
    QStringList errors;
    QStringList shown;
    // Filled only by the ShowText replacements of the tests that compare it; other tests install
    // an empty one to keep the message window away.
    QStringList texts;
    TFWPtr<TpdEmployes> mol;
    TObjectID collectionProcess;
    TObjectID depositProcess;
    TObjectID outProcess;
    // The processes of the confirmed checks in the order they were made. The list runs on over
    // several cards of one test.
    QList<TObjectID> made;
};

} // namespace

// Two ways of registration are checked: the card is found by its class name among the document
// dialogs, and the journal form through tree node 12017.
TEST_F(CashReportTest, RegisteredWithTheJournalNode)
{
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinCheckReportDlg"), true), nullptr);
    TFormTreeNode *node = FormServices()->FindTreeNodeByNum(12017);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(FindTreeFormClass(node)->ClassName().toLatin1().constData(), "TFormFinCheckReport");
}

// A new report takes the cashier, the register's number and its date; a
// second one for the same register is refused while the first is open.
TEST_F(CashReportTest, NewReportTakesTheRegisterAndASecondOpenOneIsRefused)
{
    auto report = MakeOwned(New<TpdFinCheckReport>());
    report->SetFlowProcessInID(reportProcess);
    TObjectID first;
    RunCard(report.get(), emAdd, [&](TFormFinCheckReportDlg *card) {
        TpdFinCheckReport *shown = card->Report();
        EXPECT_EQ(shown->FrNum(), PrintFrn);
        EXPECT_EQ(shown->MolId(), mol->GetID());
        EXPECT_EQ(shown->Dat().toQDateTime().date(), QDate(2026, 3, 14));
        EXPECT_TRUE(card->FiscalGroup()->isVisibleTo(card));
        EXPECT_TRUE(card->windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(card->OpenShiftButton()->isEnabled());
        EXPECT_EQ(card->OperCaptions(TFormFinCheckReportDlg::grMoney),
                  (QStringList{QStringLiteral("Процесс INC"), QStringLiteral("Процесс IN")}));
        EXPECT_EQ(card->OperCaptions(TFormFinCheckReportDlg::grServices),
                  (QStringList{QStringLiteral("Продажа"), QStringLiteral("Возврат")}));
        card->OkButton()->click();
        // The id is taken out of the card, because the checks below need it after the card has
        // gone.
        first = shown->GetID();
    });
    // The first report is committed while its shift is still open, since that open report is the
    // reason for the refusal that follows.
    session->Commit();
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(Stored(first)->FrNum(), PrintFrn);

    errors.clear();
    auto second = MakeOwned(New<TpdFinCheckReport>());
    second->SetFlowProcessInID(reportProcess);
    TParamsFlowEdit params;
    params.EditObject = second.get();
    params.EditMode = emAdd;
    params.Session = session;
    // The refusal may leave the dialog as an exception or end in the installed exception handler,
    // so both places are looked at and the first text found is used.
    QString refusal;
    try {
        ExecuteEditDialog(TFormFinCheckReportDlg::Class(), &params);
    } catch (const Exception &error) {
        refusal = error.message();
    }
    if (refusal.isEmpty() && !errors.isEmpty())
        refusal = errors.first();
    // The report's number stands between the two tested parts of the message. It is not fixed by
    // the test, so only the beginning and the end are compared.
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Добавление отчета невозможно.\r\nЗакройте смену в предыдущем "
                                                  "отчете.\r\n№ ")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(QStringLiteral(" от 14.03.2026 кассир Петрова"))) << refusal.toStdString();
}

// A closed report locks its head and shift commands; an opened shift locks
// the date and number and cannot be opened again; a viewed one offers none.
TEST_F(CashReportTest, LocksOfAnOpenedAndOfAClosedShift)
{
    const TObjectID id = OpenedReport();
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        EXPECT_FALSE(card->OpenShiftButton()->isEnabled());
        EXPECT_TRUE(card->ZButton()->isEnabled());
        EXPECT_TRUE(card->DateEdit()->ReadOnly());
        // The command is hidden here because AUTO_LOAD_PRINT_CHECK is not set yet; the same stored
        // report shows it further down, once the constant is loaded.
        EXPECT_FALSE(card->Export1SAction()->isVisible());
    });
    // Viewed, the report offers no shift command; "Экспорт в 1С" needs the
    // edit mode and the constant.
    auto viewed = Stored(id);
    RunCard(viewed.get(), emView, [&](TFormFinCheckReportDlg *card) {
        for (QWidget *button : {static_cast<QWidget *>(card->XButton()), static_cast<QWidget *>(card->ZButton()),
                                static_cast<QWidget *>(card->CloseFrButton())})
            EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        EXPECT_FALSE(card->CancelAction()->isEnabled());
    });
    SetConstant(QStringLiteral("AUTO_LOAD_PRINT_CHECK"), QStringLiteral("True"));
    session->Commit();
    LoadSessionConstants(session);
    RunStored(id, [&](TFormFinCheckReportDlg *card) { EXPECT_TRUE(card->Export1SAction()->isVisible()); });
    // A filled fr_dat is what marks the shift as closed. Writing it by SQL gives a closed report
    // without a Z report on the register, and later tests use the same shortcut.
    Direct(QStringLiteral("update fin_check_report set fr_dat = '2026-03-14 20:00:00' where fin_check_report_id = %1")
               .arg(IDToStr(id)));
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        EXPECT_FALSE(card->ZButton()->isEnabled());
        EXPECT_FALSE(card->XButton()->isEnabled());
        EXPECT_FALSE(card->CancelAction()->isEnabled());
        EXPECT_TRUE(card->NumberEdit()->ReadOnly());
    });
}

// A cash operation check from the side bar belongs to the report, takes the
// check type named after its process and is the current row afterwards.
TEST_F(CashReportTest, MoneyOperationMakesACheckOfTheReportWithItsCashType)
{
    const TObjectID id = OpenedReport();
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        ConfirmChecksAndBook(card, 1);
        // Index 1 of the money group is the second configured operation, the deposit, as the
        // recorded process confirms.
        card->edOperItemClick(TFormFinCheckReportDlg::grMoney, 1);
        ASSERT_EQ(made, QList<TObjectID>{depositProcess});
        EXPECT_FALSE(card->CurrentCheckId().isNull());
    });
    TFWPtr<TpdFinCheckList> checks(TpdFinCheckList::CreateByReport(session, id));
    ASSERT_EQ(checks->GetCount(), 1);
    TpdFinCheck *check = checks->Item(0);
    EXPECT_EQ(check->FlowProcessInID(), depositProcess);
    ASSERT_FALSE(check->FinCheckTypeId().isNull());
    EXPECT_EQ(check->FinCheckType()->TableName(), QStringLiteral("FIN_CHECK_TYPE_CASH"));
    EXPECT_EQ(check->FinCheckType()->Name(), QStringLiteral("Процесс IN"));
    EXPECT_EQ(check->FinCheckType()->Kod(), QStringLiteral("IN"));

    // A cancelled dialog leaves nothing behind.
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        // Returning false stands for a cancelled check card. The count of 1 below is the deposit
        // made earlier, so the cancelled collection has added no row.
        card->RunCheckOperation = [](TProcOperCheck &) { return false; };
        card->edOperItemClick(TFormFinCheckReportDlg::grMoney, 0);
    });
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_check"), QStringLiteral("fin_check_report_id = %1").arg(IDToStr(id))), 1);
}

// A missing service process is named.
TEST_F(CashReportTest, MissingServiceProcessIsNamed)
{
    const TObjectID id = OpenedReport();
    // Renaming the code makes the lookup of SS fail. The card still opens normally, and the
    // missing process shows up only when the service entry is clicked.
    Direct(QStringLiteral("update flow_process_in set kod = 'SS-1' where kod = 'SS'"));
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        QString failure;
        try {
            card->edOperItemClick(TFormFinCheckReportDlg::grServices, 0);
        } catch (const Exception &error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, QStringLiteral("Не найден бизнес-процесс с кодом SS"));
    });
}

// "Остатки" shows the register's rest report of the shift.
TEST_F(CashReportTest, RestsAreShownInTheMessageWindow)
{
    const TObjectID id = OpenedReport();
    CheckOfReport(id, true);
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        // Takes the place of the message window and keeps "caption|text", so both parts can be
        // checked in one string.
        card->ShowText = [this](const QString &caption, const QString &text) { texts << caption + "|" + text; };
        card->btFiscalRestClick();
        card->pmOstClick();
    });
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts.at(0).startsWith(QStringLiteral("Остатки наличных денежных средств|Остатки наличных")));
    EXPECT_TRUE(texts.at(0).contains(QStringLiteral("Отчет кассира Петрова")));
    EXPECT_TRUE(texts.at(1).startsWith(
        QStringLiteral("Остатки наличных денежных средств|Проверка остатоков для администратора\r\n\r\n")));
}

// The Z report with a check nobody printed lists it and prints nothing.
TEST_F(CashReportTest, ZReportStopsAtAnUnprintedCheck)
{
    const TObjectID id = OpenedReport();
    CheckOfReport(id, false);
    // Drops what the setup may have sent, so the connection count below belongs to the card alone.
    server.Clear();
    RunStored(id, [&](TFormFinCheckReportDlg *card) { card->btCheckPrintClick(); });
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(QStringLiteral("Нет чека по документам \r")));
    EXPECT_TRUE(dialogs.messages.first().contains(QStringLiteral(" № ")));
    // The unprinted check ends the action before the question about closing the shift, and the
    // register is not contacted either.
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(Stored(id)->FrDat().isEmpty());
}

// With the rests required to be zero, a rest of 5 USD is collected first;
// then the shift closes with the Z report and takes the next Z number.
TEST_F(CashReportTest, ZReportCollectsTheRestAndClosesTheShift)
{
    // Switches on the demand for zero rests. Without it the Z report would not ask for a
    // collection.
    SetConstant(QStringLiteral("SCS_CHECK_MONEY_REST"), QStringLiteral("True"));
    session->Commit();
    LoadSessionConstants(session);
    const TObjectID id = OpenedReport();
    CheckOfReport(id, true);
    // CheckOfReport has left a national rest of 100. It is set to 0 so that the 5 USD below is the
    // one amount left to collect and one collection question is expected.
    SetRest(TFormBaseSalesRegister::NationalRestCode, 0);
    SetRest(Usd, 5);
    ScriptZ(true);
    // The first Yes agrees to the collection, the second to closing the shift.
    dialogs.answers = {mrYes, mrYes};
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        card->ShowText = [](const QString &, const QString &) {};
        // The collection check carries the rest of 5 USD; booked with -1 it brings the rest to 0,
        // which the closing needs.
        ConfirmChecksAndBook(card, -1);
        card->btCheckPrintClick();
        EXPECT_FALSE(card->ZButton()->isEnabled());
    });
    // The card left open asks about its changes as it closes.
    ASSERT_GE(dialogs.questions.size(), 2) << dialogs.questions.join('\n').toStdString();
    EXPECT_EQ(dialogs.questions.at(0), QStringLiteral("Вопрос: Остатки наличных денежных средств не равны 0!\r\n"
                                                      "Валюта USD сумма 5\r\nСформировать инкассацию?"));
    EXPECT_EQ(dialogs.questions.at(1), QStringLiteral("Вопрос: Будет закрыта смена. Вы уверены?"));
    EXPECT_EQ(made, QList<TObjectID>{collectionProcess});
    EXPECT_DOUBLE_EQ(Rest(Usd), 0);
    auto report = Stored(id);
    EXPECT_FALSE(report->FrDat().isEmpty());
    // The report had no Z number before, so the first successful Z report gives it number 1. In
    // the failed case the number stays 0.
    EXPECT_EQ(report->ZNum(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A Z report the register does not take leaves the shift open.
TEST_F(CashReportTest, FailedZReportLeavesTheShiftOpen)
{
    const TObjectID id = OpenedReport();
    CheckOfReport(id, true);
    ScriptZ(false);
    dialogs.answers = {mrYes};
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        card->ShowText = [](const QString &, const QString &) {};
        card->btCheckPrintClick();
        EXPECT_TRUE(card->ZButton()->isEnabled());
    });
    // The user has agreed and the commands were answered, but the status reply still says the
    // shift is open, so the failure is reported and the report keeps its empty closing date.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Ошибка закрытия смены!")});
    auto report = Stored(id);
    EXPECT_TRUE(report->FrDat().isEmpty());
    EXPECT_EQ(report->ZNum(), 0);
}

// No answer to the collection question stops the Z report; missing
// constants are named before anything is asked.
TEST_F(CashReportTest, CollectionRefusalsAndTheMissingConstant)
{
    SetConstant(QStringLiteral("SCS_CHECK_MONEY_REST"), QStringLiteral("True"));
    // Clears the constant that names the collection process. It is needed as soon as a rest has to
    // be collected, and here 100 in the national currency is waiting.
    SetConstant(QStringLiteral("FIN_CHECK_INC"), QString());
    session->Commit();
    LoadSessionConstants(session);
    const TObjectID id = OpenedReport();
    CheckOfReport(id, true);
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        card->ShowText = [](const QString &, const QString &) {};
        QString failure;
        try {
            card->btCheckPrintClick();
        } catch (const Exception &error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, QStringLiteral("Ошибка печати!\r\nНе заполнена константа FIN_CHECK_INC - Инкассация"));
    });
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(Stored(id)->FrDat().isEmpty());
}

// The emergency close is armed by a right click; an empty reason does
// nothing; a reason closes the shift without a word to the register.
TEST_F(CashReportTest, EmergencyCloseStampsTheRestsAndLogsTheReason)
{
    // DeveloperMode is global and not part of the fixture, so it is set back to false after the
    // card; otherwise it would carry over into later tests.
    DeveloperMode = true;
    const TObjectID id = OpenedReport();
    server.Clear();
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        EXPECT_TRUE(card->CloseFrButton()->isVisibleTo(card));
        // Not armed yet: this click asks nothing and changes nothing.
        card->btCloseFrClick();
        EXPECT_TRUE(dialogs.questions.isEmpty());
        // Yes for the question that the right click asks before it arms the button.
        dialogs.answers = {mrYes};
        card->btCloseFrContextPopup();
        EXPECT_TRUE(card->CloseFrArmed());
        EXPECT_EQ(card->CloseFrButton()->text(), QStringLiteral("Закрыть смену аварийно"));
        // The prompt is accepted but left empty. That differs from cancelling it, and the shift
        // must still stay open.
        card->AskText = [](const QString &, QString &value) {
            value = QString();
            return true;
        };
        card->btCloseFrClick();
        EXPECT_TRUE(Stored(id)->FrDat().isEmpty());
        card->AskText = [](const QString &caption, QString &value) {
            EXPECT_EQ(caption, QStringLiteral("Укажите причину"));
            value = QStringLiteral("сбой питания");
            return true;
        };
        card->btCloseFrClick();
        EXPECT_FALSE(card->XButton()->isEnabled());
    });
    DeveloperMode = false;
    EXPECT_FALSE(Stored(id)->FrDat().isEmpty());
    EXPECT_EQ(server.Connections(), 0);
    // Rests left by an emergency close have a closing date but no report number; coalesce lets
    // both null and 0 pass as "no number". Five such rows are expected for this register.
    EXPECT_EQ(Rows(QStringLiteral("fiscal_rest"),
                   QStringLiteral("register_num = '%1' and fr_dat is not null and coalesce(scs_report_id, 0) = 0")
                       .arg(PrintFrn)),
              5);
    EXPECT_EQ(LogRows(id, QStringLiteral("-801 Аварийное закрытие смены. сбой питания")), 1);
}

// Annulment is refused to a cashier before anything is asked; a power user
// annuls a printed check and the administrator undoes it.
TEST_F(CashReportTest, AnnulmentByThePowerUserAndItsUndoing)
{
    const TObjectID id = OpenedReport();
    const TObjectID check = CheckOfReport(id, true);
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        int asked = 0;
        // Counts the prompts. A count of 0 after the refusal shows that the rights are checked
        // before a reason is requested.
        card->AskText = [&asked](const QString &, QString &) {
            ++asked;
            return true;
        };
        QString failure;
        try {
            card->pmCancelClick();
        } catch (const Exception &error) {
            failure = error.message();
        }
        EXPECT_EQ(failure,
                  QStringLiteral("Аннулирование ошибочно сформированных чеков доступно только старшему смены!"));
        EXPECT_EQ(asked, 0);
    });
    // JoinGroup replaces the session user, so it has to come before the card that should act with
    // the new rights is run.
    JoinGroup(GroupFrPowerUsers);
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        ASSERT_EQ(card->CurrentCheckId(), check);
        card->AskText = [](const QString &caption, QString &value) {
            // The reason holds a quote on purpose and must be stored exactly as typed. The doubled
            // quote in the condition below is only how SQL writes that one character.
            if (caption == QStringLiteral("Укажите причину аннулирования"))
                value = QStringLiteral("ошибка кассира ' или 1=1");
            return true;
        };
        card->pmCancelClick();
    });
    // An annulled operation is recognised by an ftype of 10 or more, and the reason is kept in its
    // info column.
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("fin_check_id = %1 and ftype >= 10 and info = 'ошибка кассира '' или 1=1'")
                       .arg(IDToStr(check))),
              1);
    EXPECT_EQ(LogRows(id, QStringLiteral("Аннулирование чека ")), 1);
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        card->AskText = [](const QString &, QString &value) {
            value = QStringLiteral("по ошибке");
            return true;
        };
        card->pmCancelAnnClick();
    });
    // Undoing brings ftype back below 10 and leaves the new reason in info, so one row has to
    // match both conditions.
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("fin_check_id = %1 and ftype < 10 and info = 'по ошибке'").arg(IDToStr(check))),
              1);
    EXPECT_EQ(LogRows(id, QStringLiteral("Отмена аннулирования чека ")), 1);
}

// A printed check is not deleted; an unprinted one goes after the question.
TEST_F(CashReportTest, DeleteRefusesAPrintedCheck)
{
    const TObjectID id = OpenedReport();
    const TObjectID printed = CheckOfReport(id, true);
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        ASSERT_EQ(card->CurrentCheckId(), printed);
        QString failure;
        try {
            card->DeleteExecute();
        } catch (const Exception &error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, QStringLiteral("Удаление невозможно.\r\nПо документу напечатан чек."));
    });
    // The refusal comes before the delete question, so nothing was asked and the check is still
    // stored.
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("fin_check"), QStringLiteral("fin_check_id = %1").arg(IDToStr(printed))), 1);
}

// The correction is the fiscal administrator's: others get the notice; the
// administrator books the negated rest as a correction without touching it.
TEST_F(CashReportTest, CorrectionOfTheRestsByTheAdministrator)
{
    const TObjectID id = OpenedReport();
    // The rest is given without any operation behind it, so the correction has 5 USD to balance.
    SetRest(Usd, 5);
    // The user is in no fiscal group at this point. The call ends with the notice alone, and no
    // question is recorded before the administrator's turn.
    RunStored(id, [&](TFormFinCheckReportDlg *card) { card->CorrectRests(); });
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Корректировка остатков: Функция доступна только администратору фискального "
                                         "регистратора\r\nПри открытой смене (не снят Z-отчет)")});
    JoinGroup(GroupFrAdministrators);
    dialogs.answers = {mrYes};
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        card->AskText = [](const QString &, QString &value) {
            value = QStringLiteral("пересчет");
            return true;
        };
        card->edOperItemClick(TFormFinCheckReportDlg::grAdmin, 0);
    });
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Произвести корректировку USD сумма -5?")});
    // The rest of 5 is booked negated as -5. The row is marked as a correction by its type and by
    // the text put before the reason.
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("currency_kod = 'USD' and psumm = -5 and ftype = 1 and type_oper = 12 and "
                                  "info = 'Корректировка. пересчет'")),
              1);
    // The rest row itself keeps its 5, since the correction is recorded as an operation but does
    // not change fiscal_rest.
    EXPECT_DOUBLE_EQ(Rest(Usd), 5);
    TFWPtr<TpdFinCheckList> checks(TpdFinCheckList::CreateByReport(session, id));
    ASSERT_EQ(checks->GetCount(), 1);
    EXPECT_EQ(checks->Item(0)->FlowProcessInID(), outProcess);
    auto report = Stored(id);
    ASSERT_FALSE(report->ConditionID().isNull());
    EXPECT_EQ(report->Condition()->Code(), QStringLiteral("FR_CORRECT"));
    EXPECT_EQ(LogRows(id, QStringLiteral("Корректировка пересчет USD -5")), 1);
}

// A cashier's whole shift: a new report, the shift opened on the register,
// a sale, the X report, the cash collected through the one-line card from
// the shift's own figures, and the Z report that closes the shift.
TEST_F(CashReportTest, AWholeShiftOnTheLoopbackRegister)
{
    SetConstant(QStringLiteral("SCS_CHECK_MONEY_REST"), QStringLiteral("True"));
    auto payout = MakeOwned(New<TpdFlowType>());
    payout->SetName(QStringLiteral("Выдача"));
    payout->SetShortName(QStringLiteral("-"));
    payout->SetKod(7);
    payout->Save();
    session->Commit();
    // The collection process gets the one-line card as its form, so clicking it later opens a real
    // TFormFinCheckShortDlg. RunCheckOperation is left alone in this test, unlike in the other
    // collection tests.
    Direct(QStringLiteral("update flow_process_in set form = 'TFormFinCheckShortDlg', flow_type_id = %1 where id = %2")
               .arg(IDToStr(payout->GetID()), IDToStr(collectionProcess)));
    session->Commit();
    LoadSessionConstants(session);
    // The replies for the Z report are queued before the card runs, although they are used only at
    // its end.
    ScriptZ(true);
    auto report = MakeOwned(New<TpdFinCheckReport>());
    report->SetFlowProcessInID(reportProcess);
    TObjectID id;
    // The first answer goes to the question about the collection, the second to the one about
    // closing the shift.
    dialogs.answers = {mrYes, mrYes};
    RunCard(report.get(), emAdd, [&](TFormFinCheckReportDlg *card) {
        card->ShowText = [this](const QString &caption, const QString &) { texts << caption; };
        card->btOpenShiftClick();
        id = card->Report()->GetID();
        // The register printed the opening document and a zero operation
        // was booked; the shift counts as opened from its first check.
        EXPECT_TRUE(server.Commands().contains(8));
        EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("psumm = 0")), 1);
        CheckOfReport(id, true);
        // The sale was added through the database behind the open card, so the card has to reload
        // before it can take it into account.
        card->RefreshExecute();
        card->btCheckPrintXClick();
        // The X report leaves the shift open; only the Z report further down fills the closing
        // date.
        EXPECT_TRUE(card->Report()->FrDat().isEmpty());
        RunWithModal<TFormFinCheckShortDlg, int>(
            [&](TFormFinCheckShortDlg *receipt) {
                // The card proposes the register's rest, which is the 100 booked for the sale
                // above.
                EXPECT_DOUBLE_EQ(receipt->Check()->PSumLine(), 100);
                receipt->PrintButton()->click();
            },
            [&] {
                card->edOperItemClick(TFormFinCheckReportDlg::grMoney, 0);
                return 0;
            });
        // The sale added 100 and the collection took 100 out. With a rest of 0 the Z report goes
        // straight to its closing question and needs no collection of its own.
        EXPECT_DOUBLE_EQ(Rest(TFormBaseSalesRegister::NationalRestCode), 0);
        card->btCheckPrintClick();
        EXPECT_FALSE(card->ZButton()->isEnabled());
        card->OkButton()->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_GE(dialogs.questions.size(), 2) << dialogs.questions.join('\n').toStdString();
    EXPECT_EQ(dialogs.questions.at(0), QStringLiteral("Вопрос: Сформировать Процесс INC по данным СКС?\r\n"
                                                      "Валюта BYN сумма 100"));
    EXPECT_EQ(dialogs.questions.at(1), QStringLiteral("Вопрос: Будет закрыта смена. Вы уверены?"));
    // The rests before the X and before the Z report.
    EXPECT_EQ(texts, QStringList(2, QStringLiteral("Остатки наличных денежных средств")));
    auto stored = Stored(id);
    EXPECT_FALSE(stored->FrDat().isEmpty());
    EXPECT_EQ(stored->ZNum(), 1);
    // The two checks are the sale and the collection; the zero operation of the opening adds no
    // check to the report.
    EXPECT_EQ(Rows(QStringLiteral("fin_check"), QStringLiteral("fin_check_report_id = %1").arg(IDToStr(id))), 2);
    EXPECT_TRUE(server.Commands().contains(17));
}

// The annulment warns of the tickets a check sold and asks; cancelling the
// reason stops it; a closed shift refuses after the reason; a check with a
// continuing one annuls both.
TEST_F(CashReportTest, AnnulmentWarnsOfTicketsAndStopsWithoutAReason)
{
    JoinGroup(GroupFrPowerUsers);
    const TObjectID id = OpenedReport();
    const TObjectID check = CheckOfReport(id, true);
    // Marks every line of the check as sold through a sale record. These lines are the tickets
    // that the warning lists one by one.
    Direct(QStringLiteral("update fin_check_line set sale_table = 'SCS_SALE', sale_id = 77 where fin_check_id = %1")
               .arg(IDToStr(check)));
    const TObjectID child = CheckOfReport(id, true);
    Direct(QStringLiteral("update fin_check set parent_id = %1 where fin_check_id = %2")
               .arg(IDToStr(check), IDToStr(child)));
    // Turns the outcome into a text. An empty result means only that no exception was thrown, so
    // it stands both for a declined question and for a completed annulment.
    const auto annul = [this](TFormFinCheckReportDlg *card) {
        try {
            card->pmCancelClick();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    };
    int asked = 0;
    // Builds a prompt that counts its calls and always fills in the same reason; given tells
    // whether the user confirmed it or cancelled.
    const auto reason = [&asked](bool given) {
        return [&asked, given](const QString &, QString &value) {
            ++asked;
            value = QStringLiteral("ошибка");
            return given;
        };
    };
    // One answer for each of the three attempts. No ends the first before the reason is asked, Yes
    // leads the second to the cancelled reason, and Yes lets the third go through.
    dialogs.answers = {mrNo, mrYes, mrYes};
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        ASSERT_EQ(card->CurrentCheckId(), check);
        card->AskText = reason(true);
        EXPECT_EQ(annul(card), QString());
        EXPECT_EQ(asked, 0);
        card->AskText = reason(false);
        EXPECT_EQ(annul(card), QStringLiteral("Отмена"));
        card->AskText = reason(true);
        EXPECT_EQ(annul(card), QString());
    });
    ASSERT_EQ(dialogs.questions.size(), 3);
    EXPECT_EQ(dialogs.questions.first(),
              QStringLiteral("Вопрос: Предупреждение!\r\nБилет 1 М0 будет перемещен в напечатанные со статусом "
                             "напечатан\r\nБилет 2 М1 будет перемещен в напечатанные со статусом напечатан"));
    // One annulment gives two rows, since the check joined by parent_id is annulled together with
    // its parent.
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("ftype >= 10 and fin_check_id in (%1, %2)").arg(IDToStr(check), IDToStr(child))),
              2);

    Direct(QStringLiteral("update fin_check_report set fr_dat = '2026-03-14 20:00:00' where fin_check_report_id = %1")
               .arg(IDToStr(id)));
    // Takes the annulment back for both checks, for example from 11 to 1, so that the next attempt
    // is stopped by the closed shift and not by an earlier annulment.
    Direct(QStringLiteral("update fiscal_operations set ftype = ftype - 10 where ftype >= 10"));
    dialogs.answers = {mrYes};
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        card->AskText = reason(true);
        EXPECT_EQ(annul(card), QStringLiteral("Аннулирование невозможно. Смена закрыта"));
    });
    // The reason was given, but the refusal came before anything was written, so no operation is
    // marked as annulled.
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("ftype >= 10")), 0);
}

// A service sale opens the check's full card for a check of this report;
// a cancelled card leaves no check.
TEST_F(CashReportTest, ServiceSaleOpensTheFullCardForTheReport)
{
    const TObjectID id = OpenedReport();
    TObjectID shownReport;
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        RunWithModal<TFormFinCheckDlg, int>(
            [&](TFormFinCheckDlg *sale) {
                // Read inside the card, because the check belongs to a sale that is dropped as
                // soon as the card is rejected.
                shownReport = sale->Check()->FinCheckReportId();
                // Queued here for the question the sale card may ask on closing; the report card
                // outside it is still open.
                dialogs.answers = {mrNo};
                sale->reject();
            },
            [&] {
                card->edOperItemClick(TFormFinCheckReportDlg::grServices, 0);
                return 0;
            });
    });
    EXPECT_EQ(shownReport, id);
    // Committing before the count makes sure that a leftover check would be seen if the cancelled
    // card had saved one.
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_check"), QStringLiteral("fin_check_report_id = %1").arg(IDToStr(id))), 0);
}

// A service sale confirmed in the full card: the check is printed on the
// register for this report, stays committed after the card closes and the
// report's grid stands on it.
TEST_F(CashReportTest, AConfirmedServiceSaleJoinsTheReport)
{
    const TObjectID id = OpenedReport();
    TObjectID sold;
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        // Three windows are nested here: the report card opens the sale card, and its print button
        // opens the register window. Each RunWithModal must close its own window before the outer
        // one can go on.
        RunWithModal<TFormFinCheckDlg, int>(
            [&](TFormFinCheckDlg *sale) {
                TpdFinCheck *shown = sale->Check();
                EXPECT_EQ(shown->FinCheckReportId(), id);
                shown->SetTypePayId(cashType);
                TpdFinCheckLine *line = shown->AddLine();
                line->SetName(QStringLiteral("Консультация"));
                line->SetNum(QStringLiteral("1"));
                line->SetDat(shown->Dat());
                line->SetPsum(40);
                RunWithModal<TFormFinCheckRegister, int>(
                    [&](TFormFinCheckRegister *window) {
                        // The amount received equals the line of 40, so the payment is exact and
                        // leaves no change.
                        window->SetReceived(40);
                        window->findChild<QPushButton *>()->click();
                    },
                    [&] {
                        sale->CheckButton()->click();
                        return 0;
                    });
                EXPECT_FALSE(sale->isVisible()) << "a printed check closes its card";
                // The id is read after printing and kept outside, because the later checks compare
                // it with the grid and the tables.
                sold = shown->GetID();
            },
            [&] {
                card->edOperItemClick(TFormFinCheckReportDlg::grServices, 0);
                return 0;
            });
        ASSERT_FALSE(sold.isNull());
        EXPECT_EQ(card->CurrentCheckId(), sold);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // What the card left is in the database for any other session to see.
    session->Rollback();
    // These rows are still found after the rollback, which would have removed whatever had not
    // been committed.
    EXPECT_EQ(Rows(QStringLiteral("fin_check"),
                   QStringLiteral("fin_check_id = %1 and fin_check_report_id = %2").arg(IDToStr(sold), IDToStr(id))),
              1);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("fin_check_id = %1").arg(IDToStr(sold))), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_check_line"), QStringLiteral("fin_check_id = %1").arg(IDToStr(sold))), 1);
}

// Edit opens a printed check, or any check of a closed report, read-only;
// an unprinted check is deleted after the question.
TEST_F(CashReportTest, GridActionsFollowThePrintedStateAndTheShift)
{
    const TObjectID id = OpenedReport();
    const TObjectID printed = CheckOfReport(id, true);
    const TObjectID draft = CheckOfReport(id, false);
    QList<int> kinds;
    const auto record = [&kinds](TFormFinCheckReportDlg *card) {
        // Notes the mode in which a check would have been opened and reports success, so no check
        // card appears during the test.
        card->RunCheckOperation = [&kinds](TProcOperCheck &operation) {
            kinds << operation.Kind;
            return true;
        };
    };
    // The first Yes is for deleting the document, the second for the further question about its
    // lines.
    dialogs.answers = {mrYes, mrYes};
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        // The checks' lines are the grid's detail level.
        ASSERT_EQ(card->ListController().DetailQueries().size(), 1);
        TSQLQuery *lines = card->ListController().DetailQueries().first();
        ASSERT_TRUE(lines->Active());
        // The detail level holds the lines of both checks, two for each: 2 + 2 = 4.
        EXPECT_EQ(lines->RecordCount(), 4);
        record(card);
        card->ListController().LocateID(IDToStr(printed));
        card->EditExecute();
        card->ListController().LocateID(IDToStr(draft));
        card->EditExecute();
        card->aFormExecute();
        card->DeleteExecute();
    });
    // The printed check opens for viewing and the draft for editing. The third entry is the form
    // action, which only views even though the current check is still the draft.
    EXPECT_EQ(kinds, (QList<int>{pkView, pkEdit, pkView}));
    // The check asks again about its lines as it goes.
    ASSERT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(dialogs.questions.first(), QStringLiteral("Вопрос: Удалить документ?"));
    EXPECT_EQ(Rows(QStringLiteral("fin_check"), QStringLiteral("fin_check_id = %1").arg(IDToStr(draft))), 0);

    kinds.clear();
    Direct(QStringLiteral("update fin_check_report set fr_dat = '2026-03-14 20:00:00' where fin_check_report_id = %1")
               .arg(IDToStr(id)));
    // Without operations the remaining check no longer counts as printed, so the view mode
    // expected below can come only from the closed shift.
    Direct(QStringLiteral("delete from fiscal_operations"));
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        record(card);
        card->EditExecute();
    });
    EXPECT_EQ(kinds, QList<int>{pkView});
}

// The side bar ends its money operations at a process that does not exist,
// and offers the report's print forms that are not hidden.
TEST_F(CashReportTest, SideBarStopsAtAMissingProcessAndSkipsHiddenPrintForms)
{
    SetConstant(QStringLiteral("FIN_CHECK_OPER2"), QStringLiteral("999999"));
    // This process exists, but it stands after the missing one. Its absence from the side bar
    // shows that the reading stops there and does not skip ahead.
    SetConstant(QStringLiteral("FIN_CHECK_OPER3"), IDToStr(outProcess));
    // The flag also makes the ids: the visible form gets 9900 and the hidden one 9901, so the
    // recorded id tells which form was printed.
    for (const auto &[name, disable] : {std::pair{"Отчет кассира", 0}, {"Скрытый", 1}})
        Direct(QStringLiteral("insert into flow_process_out (id, process_in_id, name, proc_export, type_object, "
                              "disable) values (%1, %2, '%3', 'TFormFinCheckReportPrint', 8, %4)")
                   .arg(9900 + disable)
                   .arg(IDToStr(reportProcess), QString::fromUtf8(name))
                   .arg(disable));
    session->Commit();
    LoadSessionConstants(session);
    const TObjectID id = OpenedReport();
    QList<TObjectID> printed;
    TFlowPrintServices services;
    // Replaces the print service by one that notes the document and the print form. The services
    // are global and are reset to empty ones after the card.
    services.PrintFlowDoc = [&printed](TpdFlowDoc *doc, bool, bool, const QVariant &, TObjectID entry, int) {
        printed << doc->GetID() << entry;
    };
    SetFlowPrintServices(services);
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        EXPECT_EQ(card->OperCaptions(TFormFinCheckReportDlg::grMoney), QStringList{QStringLiteral("Процесс INC")});
        EXPECT_EQ(card->OperCaptions(TFormFinCheckReportDlg::grPrint), QStringList{QStringLiteral("Отчет кассира")});
        card->edOperItemClick(TFormFinCheckReportDlg::grPrint, 0);
    });
    SetFlowPrintServices({});
    // The pair is the report's own id followed by 9900, the id of the form that was not hidden.
    EXPECT_EQ(printed, (QList<TObjectID>{id, TObjectID::fromInt(9900)}));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Сообщение: Процесс 999999 не найден!")});
}

// The administrator's Z report only shows the rests that are not zero and
// collects nothing; "Исключить из отчета" takes a check out of the report.
TEST_F(CashReportTest, AdministratorsZReportShowsTheRestsAndACheckLeavesTheReport)
{
    SetConstant(QStringLiteral("SCS_CHECK_MONEY_REST"), QStringLiteral("True"));
    session->Commit();
    LoadSessionConstants(session);
    const TObjectID id = OpenedReport();
    const TObjectID check = CheckOfReport(id, true);
    SetRest(Usd, 5);
    // No declines the closing of the shift, so the report stays open; Yes confirms taking the
    // check out of it.
    dialogs.answers = {mrNo, mrYes};
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        card->ShowText = [](const QString &, const QString &) {};
        card->pmPrintZReportAdminClick();
        card->pmUloadFromReportClick();
    });
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The rests are shown as a plain message, not as a question, although the text ends with a
    // question mark. That is why the expected questions below do not include it.
    EXPECT_TRUE(dialogs.messages.first().endsWith(QStringLiteral("Валюта USD сумма 5\r\nСформировать инкассацию?")));
    EXPECT_EQ(dialogs.questions, (QStringList{QStringLiteral("Вопрос: Будет закрыта смена. Вы уверены?"),
                                              QStringLiteral("Вопрос: Предупреждение! Квитанция будет исклчена из "
                                                             "очтета!")}));
    EXPECT_TRUE(Stored(id)->FrDat().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("fin_check"), QStringLiteral("fin_check_report_id = %1").arg(IDToStr(id))), 0);
    // The check has lost only its link to the report: it is counted by its own id here but no
    // longer by the report's.
    EXPECT_EQ(Rows(QStringLiteral("fin_check"), QStringLiteral("fin_check_id = %1").arg(IDToStr(check))), 1);
}

// On a closed report only an administrator books an operation without a
// check; the fiscal administrator sees the emergency close in fiscal mode.
TEST_F(CashReportTest, ClosedReportOperationsWithoutCheckAreTheAdministrators)
{
    SetConstant(QStringLiteral("FIN_CHECK_OPER_NOT_CHECK1"), IDToStr(outProcess));
    // A cashier of no group.
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype) values (940, 'KASSIR', '0')"));
    session->Commit();
    // Works as the new entry 940 from here on, and the later JoinGroup calls add their memberships
    // to it.
    SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(940)));
    ASSERT_FALSE(IsAdministrator());
    LoadSessionConstants(session);
    const TObjectID id = OpenedReport();
    Direct(QStringLiteral("update fin_check_report set fr_dat = '2026-03-14 20:00:00' where fin_check_report_id = %1")
               .arg(IDToStr(id)));
    // The same steps run for both users. The operation is offered in the side bar each time, and
    // the difference lies in whether clicking it makes a check.
    const auto book = [&] {
        RunStored(id, [&](TFormFinCheckReportDlg *card) {
            EXPECT_EQ(card->OperCaptions(TFormFinCheckReportDlg::grNoCheck),
                      QStringList{QStringLiteral("Процесс OUT")});
            EXPECT_FALSE(card->CloseFrButton()->isVisibleTo(card));
            ConfirmChecksAndBook(card, 1);
            card->edOperItemClick(TFormFinCheckReportDlg::grNoCheck, 0);
        });
    };
    book();
    EXPECT_TRUE(made.isEmpty());
    JoinGroup(GroupAdministrators);
    book();
    // One entry after two runs: the first click, without the administrator's rights, added
    // nothing.
    EXPECT_EQ(made, QList<TObjectID>{outProcess});

    // The ordinary administrator did not see the emergency close in the second run; this further
    // group is what makes the button appear.
    JoinGroup(GroupFrAdministrators);
    RunStored(id, [&](TFormFinCheckReportDlg *card) {
        EXPECT_TRUE(card->CloseFrButton()->isVisibleTo(card));
        EXPECT_FALSE(card->CloseFrButton()->isEnabled()) << "the shift is closed";
    });
}
