// Printing checks on the fake register with an embedded database: a sale
// shown in the check window, a refund cancelled there, a cash receipt, a
// copy, a shift opening and a check booked without printing, each with the
// bytes the register got, the cash report it joined and what was booked;
// and the failures with their texts, nothing of them left in the database.

#include "cd_print_fixture.h"

// A sale shown to the cashier: the register gets the document, the lines
// and the amount received; a cash report of the register is opened with
// the automatic condition, the check joins it, is booked, closed and
// logged, and the service payment it sold gets the check's number.
TEST_F(PrintCheckTest, SaleShownInTheWindowIsPrintedAndBooked)
{
    auto pay = MakeOwned(New<TpdFinPay>());
    pay->SetCurrencyId(PrintNational);
    pay->SetAddDat(TDateTime::fromDate(QDate(2026, 3, 1)));
    pay->Save();
    session->Commit();
    const TObjectID checkId = NewCheck(saleProcess, pay->GetID());
    QString caption;
    QString amountCaption;
    QString total;
    QString type;
    const int result = RunWithModal<TFormFinCheckRegister, int>(
        [&](TFormFinCheckRegister *window) {
            caption = window->windowTitle();
            amountCaption = window->AmountCaption();
            total = window->TotalText();
            type = window->TypeText();
            EXPECT_FALSE(window->ReceivedReadOnly());
            EXPECT_TRUE(window->ChangeShown());
            EXPECT_TRUE(window->testAttribute(Qt::WA_WState_Visible));
            EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
            window->SetReceived(120);
            window->findChild<QPushButton *>()->click();
        },
        [&] {
            Printer().PrintCheck(session, checkId, false);
            return 0;
        });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(caption, QStringLiteral("Фискальный чек - 41 от 10.03.2026"));
    EXPECT_EQ(amountCaption, QStringLiteral("Получено"));
    EXPECT_EQ(total, QStringLiteral("100"));
    EXPECT_EQ(type, QStringLiteral("НАЛ"));
    EXPECT_EQ(server.Received().toHex(' '),
              (ReadNumberBytes() + Open(1) + Items() + Close(QStringLiteral("120"))).toHex(' '));

    auto check = Loaded(checkId);
    ASSERT_FALSE(check->FinCheckReportId().isNull());
    EXPECT_EQ(check->ProcessStatusID(), FlowStatus::InWork);
    TpdFinCheckReport *report = check->FinCheckReport();
    EXPECT_EQ(report->FrNum(), PrintFrn);
    EXPECT_EQ(report->FlowProcessInID(), reportProcess);
    EXPECT_EQ(report->Dat().toQDateTime(), QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    EXPECT_NE(report->FrOpenDat(), TDateTime());
    EXPECT_EQ(report->ConditionName(), QStringLiteral("Авто"));
    EXPECT_EQ(Rows(QStringLiteral("flow_condition"), QStringLiteral("tree_num = 12017 and code = 'FR_ADD' and "
                                                                    "icon_index = 44 and is_auto = 1 and "
                                                                    "is_blocked = 1 and is_can_del = 1")),
              1);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("fin_check_id = %1 and num_check = 41 and psumm = 100 and type_oper = 1")
                       .arg(IDToStr(checkId))),
              1);
    EXPECT_EQ(
        Rows(QStringLiteral("flow_doc_log"), QStringLiteral("doc_id = %1 and change_type = 12").arg(IDToStr(checkId))),
        1);
    auto paid = MakeOwned(TPDObject::CreateById<TpdFinPay>(session, pay->GetID()));
    EXPECT_EQ(paid->AddNum(), QStringLiteral("41"));
    EXPECT_EQ(paid->AddDat(), TDateTime::fromDate(QDate(2026, 3, 10)));
    EXPECT_DOUBLE_EQ(paid->PsumCurrOpl(), 50);

    // Printed once: a second call does not reach the register.
    server.Clear();
    Printer().PrintCheck(session, checkId, true);
    EXPECT_EQ(server.Connections(), 0);
}

// A refund opens document type 3 and the window asks "К возврату";
// cancelling it stops the printing and leaves the check and the reports
// as they were.
TEST_F(PrintCheckTest, CancelledRefundLeavesTheDatabaseAsItWas)
{
    const TObjectID checkId = NewCheck(refundProcess);
    QString amountCaption;
    const QString failure = RunWithModal<TFormFinCheckRegister, QString>(
        [&](TFormFinCheckRegister *window) {
            amountCaption = window->AmountCaption();
            window->reject();
        },
        [&] { return Failure([&] { Printer().PrintCheck(session, checkId, false); }); });
    EXPECT_EQ(failure, QStringLiteral("Операция печати чека прекращена.\r\nОтмена"));
    EXPECT_EQ(amountCaption, QStringLiteral("К возврату"));
    EXPECT_TRUE(server.Received().startsWith(ReadNumberBytes() + Open(3)));
    EXPECT_EQ(Rows(QStringLiteral("fin_check_report")), 0);
    EXPECT_EQ(Rows(QStringLiteral("flow_condition"), QStringLiteral("code = 'FR_ADD'")), 0);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations")), 0);
    auto check = Loaded(checkId);
    EXPECT_TRUE(check->FinCheckReportId().isNull());
}

// A silent sale closes with the amount of the check and joins the day's
// open report; a cash receipt of the check's sum joins it too.
TEST_F(PrintCheckTest, SilentSaleAndReceiptJoinTheDaysReport)
{
    const TObjectID report = OpenReport(TDateTime::fromDate(QDate(2026, 3, 10)));
    const TObjectID sale = NewCheck(saleProcess);
    Printer().PrintCheck(session, sale, true);
    EXPECT_TRUE(server.Received().endsWith(Close(QStringLiteral("100"))));
    EXPECT_EQ(Loaded(sale)->FinCheckReportId(), report);

    server.Clear();
    const TObjectID receipt = NewCheck(saleProcess);
    Printer().PrintReceiptLine(session, receipt, true, QStringLiteral("Внесение"));
    EXPECT_EQ(server.Received().toHex(' '),
              (ReadNumberBytes() + Open(9) + I(12) + L(QStringLiteral("SALE")) + L(QStringLiteral("BYN")) + I(12) +
               L(QStringLiteral("REM")) + L(QStringLiteral("Внесение")) + I(14) + L(QStringLiteral("100")) + I(3))
                  .toHex(' '));
    EXPECT_EQ(Loaded(receipt)->FinCheckReportId(), report);
    EXPECT_EQ(Rows(QStringLiteral("fin_check_report")), 1);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("fin_check_id = %1 and psumm = 100").arg(IDToStr(receipt))),
              1);
}

// A card check (check type 1) pays in the first slot with the amount the
// customer tendered, the window's amount read-only and no change shown.
TEST_F(PrintCheckTest, CardCheckTakesItsAcceptedAmountReadOnly)
{
    auto card = MakeOwned(New<TpdTypePay>());
    card->SetShortName(QStringLiteral("КАРТА"));
    card->SetName(QStringLiteral("Карта"));
    card->SetTypeKassaCheck(1);
    card->Save();
    auto check = Loaded(NewCheck(saleProcess));
    check->SetTypePayId(card->GetID());
    check->SetAccepted(100);
    check->Save();
    session->Commit();
    bool readOnly = false;
    bool change = true;
    RunWithModal<TFormFinCheckRegister, int>(
        [&](TFormFinCheckRegister *window) {
            readOnly = window->ReceivedReadOnly();
            change = window->ChangeShown();
            window->btnOkClick();
        },
        [&] {
            Printer().PrintCheck(session, check->GetID(), false);
            return 0;
        });
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(change);
    EXPECT_TRUE(server.Received().endsWith(I(21) + L(QStringLiteral("100")) + L(QStringLiteral("0")) +
                                           L(QStringLiteral("0")) + L(QStringLiteral("0")) + L(QStringLiteral("0")) +
                                           I(3) + I(7)));

    // Silent, the accepted amount is what the customer tendered; the check
    // names the report opened for the first (the register's own day).
    server.Clear();
    auto silent = Loaded(NewCheck(saleProcess));
    silent->SetFinCheckReportId(Loaded(check->GetID())->FinCheckReportId());
    silent->SetTypePayId(card->GetID());
    silent->SetAccepted(150);
    silent->Save();
    session->Commit();
    Printer().PrintCheck(session, silent->GetID(), true);
    EXPECT_TRUE(server.Received().contains(I(21) + L(QStringLiteral("150"))));
}

// A copy prints every operation of the check again with its own number and
// books nothing.
TEST_F(PrintCheckTest, CopyReprintsWithoutBooking)
{
    const TObjectID checkId = NewCheck(saleProcess);
    Printer().PrintCheck(session, checkId, true);
    server.Clear();
    Printer().PrintCheckCopy(session, checkId);
    const QByteArray received = server.Received();
    EXPECT_TRUE(received.contains(I(24) + I(1) + I(0) + I(41)));
    EXPECT_TRUE(received.contains(L(QStringLiteral("14/03/2026 10:00:00 КОПИЯ ЧЕКА"))));
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations")), 1);
}

// Opening a shift prints the opening texts and books a zero operation on
// the report.
TEST_F(PrintCheckTest, ShiftOpeningBooksAZeroOperation)
{
    const TObjectID reportId = OpenReport(TDateTime::fromDate(QDate(2026, 3, 14)));
    auto report = MakeOwned(TPDObject::CreateById<TpdFinCheckReport>(session, reportId));
    Printer().OpenShift(session, report.get());
    const QByteArray received = server.Received();
    EXPECT_TRUE(received.startsWith(ReadNumberBytes() + Open(1) + I(12) + L(QStringLiteral("SALE"))));
    EXPECT_TRUE(received.contains(L(QStringLiteral("Открытие смены ")).chopped(2)));
    EXPECT_TRUE(received.contains(I(12) + L(QStringLiteral("REM")) + L(QString())));
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("report_id = %1 and psumm = 0 and fin_check_id is null").arg(IDToStr(reportId))),
              1);
}

// A check booked without printing needs its currency, its sum and the
// register's report of the day; then it is booked as an operation without
// a receipt and joins that report.
TEST_F(PrintCheckTest, RecordWithoutCheckNeedsCurrencySumAndReport)
{
    const QString prefix = QStringLiteral("Операция записи в фискальную таблицу отменена.\r\n");
    auto empty = MakeOwned(New<TpdFinCheck>());
    EXPECT_EQ(Failure([&] { Printer().RecordWithoutCheck(session, empty.get()); }),
              prefix + QStringLiteral("Не заполнена валюта"));
    empty->SetCurrencyId(PrintNational);
    EXPECT_EQ(Failure([&] { Printer().RecordWithoutCheck(session, empty.get()); }),
              prefix + QStringLiteral("Не заполнена сумма"));
    auto check = Loaded(NewCheck(saleProcess));
    EXPECT_EQ(Failure([&] { Printer().RecordWithoutCheck(session, check.get()); }),
              prefix + QStringLiteral("Данная операция доступна только в кассовом отчете ФР№") + PrintFrn);
    const TObjectID report = OpenReport(TDateTime::fromDate(QDate(2026, 3, 10)));
    check = Loaded(check->GetID());
    Printer().RecordWithoutCheck(session, check.get());
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("fin_check_id = %1 and psumm = 100 and ftype = 2 and num_check = -41")
                       .arg(IDToStr(check->GetID()))),
              1);
    EXPECT_EQ(Loaded(check->GetID())->FinCheckReportId(), report);
    EXPECT_EQ(Rows(QStringLiteral("flow_doc_log"),
                   QStringLiteral("doc_id = %1 and change_type = 11").arg(IDToStr(check->GetID()))),
              1);
}

// A register with an open report of an earlier day refuses a new one.
TEST_F(PrintCheckTest, OpenReportOfAnotherDayRefusesANewOne)
{
    OpenReport(TDateTime::fromDate(QDate(2026, 3, 9)));
    const TObjectID checkId = NewCheck(saleProcess);
    EXPECT_EQ(Failure([&] { Printer().PrintCheck(session, checkId, true); }),
              QStringLiteral("Операция печати чека прекращена.\r\nДобавление отчета невозможно.\r\n Закройте смену в "
                             "предыдущем отчете."));
    EXPECT_EQ(Rows(QStringLiteral("fin_check_report")), 1);
}

// A lost server asks for a restart; the booking without a check keeps its
// own prefix for it too.
TEST_F(PrintCheckTest, LostServerAsksForARestart)
{
    server.Script(19, Reply{QByteArray(), false, true});
    const TObjectID checkId = NewCheck(saleProcess);
    EXPECT_EQ(Failure([&] { Printer().PrintCheck(session, checkId, true); }),
              QStringLiteral("Ошибка соединения. Перезапустите сервер"));
    auto check = Loaded(checkId);
    EXPECT_TRUE(Failure([&] {
                    Printer().RecordWithoutCheck(session, check.get());
                }).startsWith(QStringLiteral("Операция записи в фискальную таблицу отменена.\r\n")));
    auto report = MakeOwned(New<TpdFinCheckReport>());
    EXPECT_EQ(Failure([&] { Printer().OpenShift(session, report.get()); }),
              QStringLiteral("Ошибка соединения. Перезапустите сервер"));
}

// Out of the fiscal mode every operation returns without a word to the
// register.
TEST_F(PrintCheckTest, NothingOutOfTheFiscalMode)
{
    FiscalMode = false;
    const TObjectID checkId = NewCheck(saleProcess);
    auto check = Loaded(checkId);
    auto report = MakeOwned(New<TpdFinCheckReport>());
    TestPrinter printer = Printer();
    printer.PrintCheck(session, checkId, false);
    printer.PrintReceiptLine(session, checkId, false, QString());
    printer.RecordWithoutCheck(session, check.get());
    printer.PrintCheckCopy(session, checkId);
    printer.OpenShift(session, report.get());
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations")), 0);
}
