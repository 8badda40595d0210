// The register client's bookkeeping on an embedded database: a register set
// up with its five rests and switched to the fiscal mode, checks and cash
// movements printed through the fake server and booked against the rests,
// the integer-sum rule, the Z report's reset and the cash report's text.

#include "cd_register_fixture.h"
#include "fin_forms_fixture.h"

#include "fiscal/fin_fiscal.h"
#include "receipts/fin_check.h"
#include "fw_services.h"
#include "fwobject.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

namespace {

const QString Frn = QStringLiteral("ФР-17");

class RegisterBooks : public FinFormsTest, public RegisterWire
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        LoadSessionConstants(session);
        SetShowMsgHandler([this](const QString &text) { shown << text; });
    }
    void TearDown() override
    {
        SetShowMsgHandler(nullptr);
        FinFormsTest::TearDown();
    }

    std::unique_ptr<TFormBaseSalesRegister> Register()
    {
        auto client = Client(session);
        client->RegisterNum = Frn;
        client->NextCheckNum = 41;
        client->FrDat = QDateTime(QDate(2026, 3, 14), QTime(10, 0));
        client->Status.taxpayerNumber = QStringLiteral("190000001");
        return client;
    }

    // The register's five rests, committed.
    void SetUpRegister()
    {
        Register()->InitRegisterRests();
        session->Commit();
    }

    // A receipt in a shift of the register, committed: operations name
    // their receipt by a foreign key.
    std::pair<TObjectID, TObjectID> NewShiftAndReceipt()
    {
        auto shift = MakeOwned(New<TpdFinCheckReport>());
        shift->SetFrNum(Frn);
        shift->Save();
        auto check = MakeOwned(New<TpdFinCheck>());
        check->SetFinCheckReportId(shift->GetID());
        check->Save();
        session->Commit();
        return {shift->GetID(), check->GetID()};
    }

    double Rest(const QString &currency)
    {
        return Scalar(QStringLiteral("select psumm from fiscal_rest where register_num = '%1' and currency_kod = '%2'")
                          .arg(Frn, currency))
            .toDouble();
    }

    QStringList shown;
};

} // namespace

// The register's initialisation stores five rests with their sections and
// passes the settings check; the switch to the fiscal mode passes the
// database check, and both stay false before.
TEST_F(RegisterBooks, SetUpStepsPassTheirChecks)
{
    auto client = Register();
    EXPECT_FALSE(client->CheckFrSettings());
    EXPECT_FALSE(client->CheckDBMode());
    client->InitRegisterRests();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fiscal_rest"), QStringLiteral("register_num = '%1'").arg(Frn)), 5);
    for (const auto &[currency, section] : {std::pair{"BYR", 1}, {"USD", 2}, {"EUR", 3}, {"RUB", 4}, {"GBP", 5}})
        EXPECT_EQ(Rows(QStringLiteral("fiscal_rest"), QStringLiteral("currency_kod = '%1' and section = %2 and "
                                                                     "coalesce(psumm, 0) = 0")
                                                          .arg(QString::fromLatin1(currency))
                                                          .arg(section)),
                  1)
            << currency;
    EXPECT_TRUE(client->CheckFrSettings());
    EXPECT_FALSE(client->CheckDBMode());

    client->Status.regCount = 3;
    client->IncAmount1 = 1500;
    client->IncAmount2 = 20;
    client->MakeFiscal();
    session->Commit();
    EXPECT_TRUE(client->CheckDBMode());
    EXPECT_EQ(Rows(QStringLiteral("fiscal_rest"), QStringLiteral("reg_count = 3 and inc_amount_1 = 1500 and "
                                                                 "inc_amount_2 = 20 and fiscal_dat is not null")),
              5);
    client->LoadDbGrandTotals();
    EXPECT_DOUBLE_EQ(client->DbIncAmount1, 1500);
    EXPECT_DOUBLE_EQ(client->DbIncAmount2, 20);
    // A register with four rests is not set up.
    Direct(QStringLiteral("delete from fiscal_rest where currency_kod = 'GBP'"));
    Direct(QStringLiteral("delete from constants where upper(kod) = 'FR_ORG_NAME'"));
    EXPECT_FALSE(client->CheckFrSettings());
}

// A check opened, filled and closed through the client leaves one operation
// and the updated rest, committed before the register closes the document.
TEST_F(RegisterBooks, ClosedCheckBooksItsOperationAndRest)
{
    SetUpRegister();
    ScriptLogin();
    for (qint32 command : {8, 3})
        server.Script(command, Reply{Ok()});
    server.Script(9, Reply{Answer(QStringLiteral("1000000")) + Ok()});
    server.Script(21, Reply{Ok()});
    auto client = Register();
    client->CurrencyKod = QStringLiteral("USD");
    client->TypeOpl = 2;
    const QString name = QStringLiteral("Петрова А.");
    client->OpenDocument(name, QStringLiteral("Shablon.txt"), QStringLiteral("Shablon1.txt"), 1);
    EXPECT_EQ(client->GetRestSection(), 2);
    client->AddItem(client->GetRestSection(), 1, 100, 3, QStringLiteral("1"), QStringLiteral("Услуга 7"), QString());
    const auto [shift, receipt] = NewShiftAndReceipt();
    client->CloseCheck(false, 100, shift, receipt);
    EXPECT_EQ(server.Received().toHex(' '),
              (Login(QStringLiteral("1111"), 2, name) + I(8) + I(1) + I(0) + L(QStringLiteral("Shablon.txt")) +
               L(QStringLiteral("Shablon1.txt")) + I(9) + I(2) + I(1) + L(QStringLiteral("100")) +
               L(QStringLiteral("1")) + L(QStringLiteral("Услуга 7")) + L(QString()) + I(21) + L(QStringLiteral("0")) +
               L(QStringLiteral("100")) + L(QStringLiteral("0")) + L(QStringLiteral("0")) + L(QStringLiteral("0")) +
               I(3) + I(7))
                  .toHex(' '));
    EXPECT_EQ(client->CheckSum, 0);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("register_num = '%1' and currency_kod = 'USD' and psumm = 100 and psumm_nde = 300 "
                                  "and course = 3 and num_check = 41 and type_oper = 1 and type_opl = 2 and ftype = 0 "
                                  "and report_id = %2 and fin_check_id = %3 and fr_dat = '2026-03-14 10:00:00'")
                       .arg(Frn, IDToStr(shift), IDToStr(receipt))),
              1);
    EXPECT_DOUBLE_EQ(Rest(QStringLiteral("USD")), 100);
}

// A check in the national currency finds the rest kept under "BYR".
TEST_F(RegisterBooks, NationalCurrencyBooksUnderItsStoredCode)
{
    SetUpRegister();
    auto client = Register();
    client->CurrencyKod = QStringLiteral("BYN");
    EXPECT_EQ(client->GetRestSection(), 1);
    client->RecordCheckOperation(-50, 0, TObjectID(), TObjectID());
    EXPECT_DOUBLE_EQ(Rest(QStringLiteral("BYR")), -50);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("type_oper = 12 and num_check = -41 and ftype = 2 and psumm_nde = -50")),
              1);
}

// An operation for a register or currency without its rest stops before
// anything is stored, with the texts of a register not set up.
TEST_F(RegisterBooks, OperationWithoutRestStoresNothing)
{
    auto client = Register();
    client->CurrencyKod = QStringLiteral("USD");
    EXPECT_EQ(client->GetRestSection(), 1);
    try {
        client->RecordCheckOperation(10, 1, TObjectID(), TObjectID());
        ADD_FAILURE() << "no failure";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("База данных СКС не настроена на работу фискального регистратора № "
                                                  "ФР-17\r\nВ валюте:  USD\r\nОбратитесь к поставщику!"));
    }
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations")), 0);

    // Opening a document checks the same before it connects; a doubled rest
    // has its own text.
    client->CurrencyKod.clear();
    try {
        client->OpenDocument(QStringLiteral("x"), QString(), QString(), 1);
        ADD_FAILURE() << "no failure";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не заполнена валюта"));
    }
    SetUpRegister();
    SetUpRegister();
    client->CurrencyKod = QStringLiteral("EUR");
    try {
        client->OpenDocument(QStringLiteral("x"), QString(), QString(), 1);
        ADD_FAILURE() << "no failure";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("База данных СКС настроена не верно для работы фискального "
                                                  "регистратора №ФР-17\r\nС валютой: EUR\r\nОбратитесь к поставщику!"));
    }
    EXPECT_EQ(server.Connections(), 0);
}

// "sum_is_integer" exactly "True" refuses fractions in slot 1 only, before
// anything is sent or stored; the user's own value comes first.
TEST_F(RegisterBooks, IntegerSumRule)
{
    SetUpRegister();
    struct Case
    {
        const char *common;
        const char *own;
        int slot;
        double amount;
        bool refused;
    };
    const Case cases[] = {
        {"True", "", 1, 100, false},   {"True", "", 1, 100.5, true},     {"True", "", 2, 100.5, false},
        {"true", "", 1, 100.5, false}, {"False", "True", 1, -0.5, true}, {"True", "False", 1, 100.5, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.common << "/" << c.own << " slot " << c.slot << " " << c.amount);
        SetConstValue(QStringLiteral("sum_is_integer"), QString::fromLatin1(c.common));
        SetUserConstValue(QStringLiteral("sum_is_integer"), QString::fromLatin1(c.own));
        auto client = Register();
        client->TypeOpl = c.slot;
        client->CurrencyKod = QStringLiteral("EUR");
        server.Clear();
        const int before = Rows(QStringLiteral("fiscal_operations"));
        bool refused = false;
        try {
            client->PrintCashInOut(QStringLiteral("x"), QString(), QString(), c.amount, 1, QString(), TObjectID(),
                                   TObjectID());
        } catch (const Exception &error) {
            refused = error.message() == QStringLiteral("Сумма должна быть целой");
        }
        EXPECT_EQ(refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(server.Connections(), 0);
            EXPECT_EQ(Rows(QStringLiteral("fiscal_operations")), before);
        }
    }
}

// A Z report that closed the shift resets and stamps the rests; one that
// left the shift open shows the failure, sends command 3 and says so.
TEST_F(RegisterBooks, ZReportResetsRestsOnlyWhenTheShiftClosed)
{
    SetUpRegister();
    auto client = Register();
    client->CurrencyKod = QStringLiteral("EUR");
    client->RecordCheckOperation(30, 2, TObjectID(), TObjectID());
    ASSERT_DOUBLE_EQ(Rest(QStringLiteral("EUR")), 30);

    ScriptLogin();
    server.Script(17, Reply{Ok()});
    server.Script(3, Reply{Ok()});
    const auto status = [this](bool open) {
        return Answer(Frn) + I(42) + I(0) + I(0) + I(3) + I(open ? 1 : 0) + I(14) + I(3) + I(2026) + I(8) + I(0) +
               I(0) + I(1) + Answer(QStringLiteral("R-1")) + Answer(QStringLiteral("190000001")) + I(40) + I(8) + I(0) +
               I(5) + I(0) + Ok();
    };
    server.Script(18, Reply{status(true)});
    EXPECT_FALSE(client->PrintReport(QStringLiteral("Иванов"), 1, TObjectID::fromInt(9)));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Ошибка закрытия смены!")});
    EXPECT_EQ(server.Commands(), (QList<qint32>{1, 7, 6, 17, 18, 3}));
    EXPECT_DOUBLE_EQ(Rest(QStringLiteral("EUR")), 30);

    server.Clear();
    server.Script(18, Reply{status(false)});
    EXPECT_TRUE(client->PrintReport(QStringLiteral("Иванов"), 1, TObjectID::fromInt(9)));
    EXPECT_EQ(server.Commands(), (QList<qint32>{1, 7, 6, 17, 18}));
    EXPECT_EQ(Rows(QStringLiteral("fiscal_rest"),
                   QStringLiteral("psumm = 0 and psumm_nde = 0 and scs_report_id = 9 and fr_dat is not null")),
              5);
}

// The cash report lists each currency with its operations in the report and
// the rest at its end; with "PRINT_FR_OTHER_TEXT" = 1 nothing is printed.
TEST_F(RegisterBooks, CashReportText)
{
    SetUpRegister();
    auto client = Register();
    client->CurrencyKod = QStringLiteral("USD");
    client->RecordCheckOperation(-1234.5, 1, TObjectID::fromInt(9), TObjectID());
    SetConstValue(QStringLiteral("PRINT_FR_OTHER_TEXT"), QStringLiteral("1"));
    const QString text = client->PrintCashReport(QStringLiteral("Петрова"),
                                                 TDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 14), QTime())),
                                                 TObjectID::fromInt(9));
    EXPECT_EQ(server.Connections(), 0);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(lines.mid(0, 7), (QStringList{QStringLiteral("Остатки наличных денежных средств "),
                                            QStringLiteral("КСА ФР-17"), QStringLiteral("Отчет кассира Петрова"),
                                            QStringLiteral("на дату 14.03.2026"), QString(), QString(), QString()}));
    const int usd = int(lines.indexOf(QStringLiteral("USD")));
    ASSERT_GT(usd, 0);
    EXPECT_EQ(lines.mid(usd, 6),
              (QStringList{QStringLiteral("USD"), QStringLiteral("Остаток на начало 0"),
                           QStringLiteral("Операция без чека ( изъятие)"), QStringLiteral("Кол-во   -41"),
                           QStringLiteral("Сумма    1 234,5"), QStringLiteral("Остаток на конец -1 234,5")}));
    const int eur = int(lines.indexOf(QStringLiteral("EUR")));
    EXPECT_EQ(lines.mid(eur, 3), (QStringList{QStringLiteral("EUR"), QStringLiteral("Остаток на начало 0"),
                                              QStringLiteral("Остаток на конец 0")}));
}

// A cash withdrawal opens document type 10, names its currency and remark,
// sends the absolute amount with command 15 and books the signed amount.
TEST_F(RegisterBooks, CashWithdrawalPrintsAndBooks)
{
    SetUpRegister();
    ScriptLogin();
    for (qint32 command : {8, 12, 15, 3})
        server.Script(command, Reply{Ok()});
    auto client = Register();
    client->CurrencyKod = QStringLiteral("EUR");
    const QString name = QStringLiteral("Петрова А.");
    client->PrintCashInOut(name, QStringLiteral("Shablon.txt"), QStringLiteral("Shablon1.txt"), -30.5, 0,
                           QStringLiteral("Инкассация"), TObjectID::fromInt(9), TObjectID());
    EXPECT_EQ(server.Received().toHex(' '),
              (Login(QStringLiteral("1111"), 2, name) + I(8) + I(10) + I(0) + L(QStringLiteral("Shablon.txt")) +
               L(QStringLiteral("Shablon1.txt")) + I(12) + L(QStringLiteral("SALE")) + L(QStringLiteral("EUR")) +
               I(12) + L(QStringLiteral("REM")) + L(QStringLiteral("Инкассация")) + I(15) + L(QStringLiteral("30,5")) +
               I(3))
                  .toHex(' '));
    EXPECT_EQ(server.Connections(), 4);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"),
                   QStringLiteral("type_oper = 10 and psumm = -30.5 and psumm_nde = -31 and course = 1 and ftype = 0 "
                                  "and report_id = 9")),
              1);
    EXPECT_DOUBLE_EQ(Rest(QStringLiteral("EUR")), -30.5);
}

// A copy of a check prints the earlier operation's date and books nothing.
TEST_F(RegisterBooks, CheckCopyPrintsTheEarlierDate)
{
    SetUpRegister();
    auto client = Register();
    client->CurrencyKod = QStringLiteral("USD");
    client->FrDat = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6));
    const TObjectID receipt = NewShiftAndReceipt().second;
    client->RecordCheckOperation(100, 1, TObjectID(), receipt);
    for (qint32 command : {21, 2, 3, 7})
        server.Script(command, Reply{Ok()});
    client->CloseCheck(true, 100, TObjectID(), receipt);
    EXPECT_EQ(server.Received().toHex(' '), (I(21) + L(QStringLiteral("100")) + L(QStringLiteral("0")) +
                                             L(QStringLiteral("0")) + L(QStringLiteral("0")) + L(QStringLiteral("0")) +
                                             I(2) + L(QStringLiteral("03/02/2026 04:05:06 КОПИЯ ЧЕКА")) + I(3) + I(7))
                                                .toHex(' '));
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations")), 1);
}
