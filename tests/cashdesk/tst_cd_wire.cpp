// The register client's commands byte for byte against the fake server: the
// command numbers and arguments in order, the answers each reads, the device
// error texts, and the failures of a lost, silent or garbled server.

#include "cd_register_fixture.h"

#include "fw_errors.h"
#include "net/fw_fiscal_wire.h"
#include "txt/fw_pd_txt.h"

#include <QDateTime>

#include <functional>

namespace {

// Joins GoogleTest's fixture with RegisterWire, which supplies the scripted server, the Client()
// factory and the byte builders I, L, Answer, Ok and Login. A test scripts a reply under a command
// number, runs a client method, then compares the bytes the server received or the fields the
// client filled. Replies have to be scripted before the client call that reads them.
class RegisterCommands : public ::testing::Test, public RegisterWire
{};

// A moment travels as six separate integers, day first and the year in full. Moment below becomes
// 14, 3, 2026, 15, 9, 26. The same helper builds both the expected command bytes and the scripted
// answers.
QByteArray DateTimeInts(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return RegisterWire::I(d.day()) + RegisterWire::I(d.month()) + RegisterWire::I(d.year()) +
           RegisterWire::I(t.hour()) + RegisterWire::I(t.minute()) + RegisterWire::I(t.second());
}

// Whole seconds only: the wire has no field for milliseconds, so a moment with a fraction would
// not compare equal after being read back.
const QDateTime Moment(QDate(2026, 3, 14), QTime(15, 9, 26));

} // namespace

// Each command sends its number and its arguments in the protocol's order and
// reads exactly the answer the protocol gives it.
TEST_F(RegisterCommands, SendsEveryCommandAsTheProtocolOrders)
{
    struct Case
    {
        const char *name;
        // Replies keyed by command number, so a case can give one reply per command. A method that
        // sends several commands needs an entry for each.
        QHash<qint32, QByteArray> answers;
        std::function<void(TFormBaseSalesRegister &)> run;
        // The whole byte stream expected from the client, joined over every command and connection
        // the call makes.
        QByteArray sent;
        // May be nullptr, for commands that leave nothing in the client worth checking.
        std::function<void(TFormBaseSalesRegister &)> check;
    };
    // Declared ahead of the table because two of its lambdas hold this string by reference and run
    // later, in the loop.
    const QString name = QStringLiteral("Петрова А.");
    // Login expands to the commands 1, 7 and 6, which is why the cases that sign in script those
    // three as well. The role numbers seen here are 2 for the cashier, 3 for the administrator and
    // 4 for the programmer, each with its own password.
    const QList<Case> cases = {
        {"ping", {{25, Ok()}}, [](auto &c) { c.Ping(); }, I(25), nullptr},
        {"version",
         {{26, Answer(QStringLiteral("ПО 2.1")) + Ok()}},
         [](auto &c) { c.ReadVersion(); },
         I(26),
         [](auto &c) { EXPECT_EQ(c.Version, QStringLiteral("ПО 2.1")); }},
        {"clock",
         {{27, DateTimeInts(Moment) + Ok()}},
         [](auto &c) { c.ReadDateTime(); },
         I(27),
         [](auto &c) { EXPECT_EQ(c.FrDat, Moment); }},
        {"grand totals without a status",
         {{29, I(150000) + I(-20)}},
         [](auto &c) { c.ReadGrandTotals(); },
         I(29),
         [](auto &c) {
             EXPECT_EQ(c.IncAmount1, 150000);
             // The totals are signed, so a negative counter has to survive the reading.
             EXPECT_EQ(c.IncAmount2, -20);
         }},
        {"register number, then the clock on a second connection",
         {{19, Answer(QStringLiteral("ФР-17")) + I(512) + Ok()}, {27, DateTimeInts(Moment) + Ok()}},
         [](auto &c) { c.ReadRegisterNumber(); },
         I(19) + I(27),
         [](auto &c) {
             EXPECT_EQ(c.RegisterNum, QStringLiteral("ФР-17"));
             EXPECT_EQ(c.NextCheckNum, 512);
             // ReadRegisterNumber goes on to ask for the clock by itself, so FrDat is filled
             // although the case calls one method only.
             EXPECT_EQ(c.FrDat, Moment);
         }},
        {"clock set by the programmer",
         {{1, Ok()}, {7, Ok()}, {6, Ok()}, {28, Ok()}},
         [](auto &c) { c.SetDateTime(Moment); },
         Login(QStringLiteral("3333"), 4, QStringLiteral("ПРОГРАММИСТ")) + I(28) + DateTimeInts(Moment),
         nullptr},
        {"attribute",
         {{12, Ok()}},
         [](auto &c) { c.SetAttribute(QStringLiteral("SALE"), QStringLiteral("Валюта USD")); },
         I(12) + L(QStringLiteral("SALE")) + L(QStringLiteral("Валюта USD")),
         nullptr},
        {"item with the amount in ten-thousandths",
         {{9, Answer(QStringLiteral("125000")) + Ok()}},
         [](auto &c) { c.AddItem(2, 1, 12.5, 0, QStringLiteral("1"), QStringLiteral("Услуга 7"), QString()); },
         I(9) + I(2) + I(1) + L(QStringLiteral("12,5")) + L(QStringLiteral("1")) + L(QStringLiteral("Услуга 7")) +
             L(QString()),
         [](auto &c) {
             // The register answers 125000 ten-thousandths, which is 12.5. The sum is taken from
             // this answer, while the request carried the amount as the text "12,5".
             EXPECT_DOUBLE_EQ(c.CheckSum, 12.5);
             // 12.5 at a rate of 1 is rounded to the whole number 13.
             EXPECT_DOUBLE_EQ(c.CheckSumNde, 13);
             // The case passes a rate of 0, which the client replaces with 1. The rate is not
             // among the bytes sent.
             EXPECT_DOUBLE_EQ(c.Course, 1);
         }},
        {"document with an earlier check's header",
         {{1, Ok()}, {7, Ok()}, {6, Ok()}, {24, Ok()}},
         [&name](auto &c) {
             // The number is set by hand because the command carries it, and this case never asks
             // the register for it.
             c.RegisterNum = QStringLiteral("ФР-17");
             // A leftover sum from an earlier document, there to show that opening a new one
             // resets it to 0.
             c.CheckSum = 5;
             c.OpenDocumentWithHeader(name, QStringLiteral("Shablon.txt"), QStringLiteral("Shablon1.txt"), 77, 1);
         },
         Login(QStringLiteral("1111"), 2, name) + I(24) + I(1) + I(0) + I(77) + L(name) + L(QStringLiteral("ФР-17")) +
             L(QStringLiteral("Shablon.txt")) + L(QStringLiteral("Shablon1.txt")),
         [](auto &c) {
             EXPECT_EQ(c.DocType, 1);
             EXPECT_EQ(c.CheckSum, 0);
         }},
        {"X report by the administrator, then the status",
         {{1, Ok()},
          {7, Ok()},
          {6, Ok()},
          {17, Ok()},
          {18, Answer(QStringLiteral("ФР-17")) + I(9) + I(0) + I(1) + I(3) + I(1) + DateTimeInts(Moment) + I(2) +
                   Answer(QStringLiteral("R-1")) + Answer(QStringLiteral("190000001")) + I(40) + I(8) + I(0) + I(5) +
                   I(0) + Ok()}},
         [&name](auto &c) { EXPECT_TRUE(c.PrintReport(name, 0, TObjectID())); },
         Login(QStringLiteral("2222"), 3, name) + I(17) + I(0) + I(18),
         [](auto &c) { EXPECT_TRUE(c.ReportDat.isValid()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison below covers everything received, so bytes kept from the previous case
        // would make it fail.
        server.Clear();
        for (auto it = c.answers.begin(); it != c.answers.end(); ++it)
            server.Script(it.key(), Reply{it.value()});
        // A new client for each case, so that sums, document type and register number do not carry
        // over.
        auto client = Client();
        ASSERT_NO_THROW(c.run(*client));
        // Compared as spaced hex, so that a failure prints readable bytes instead of raw binary.
        EXPECT_EQ(server.Received().toHex(' '), c.sent.toHex(' '));
        // Calling an empty std::function would throw, hence the test for the cases with nullptr.
        if (c.check)
            c.check(*client);
    }
}

// Every field of the status table lands where it belongs.
TEST_F(RegisterCommands, ReadsTheWholeStatusTable)
{
    // Neighbouring fields hold different values, so reading two of them in the wrong order shows
    // up below. The order is fixed: the shift's opening time sits between the shift flag and the
    // registration count.
    server.Script(18, Reply{Answer(QStringLiteral("ФР-17")) + I(9) + I(1) + I(2) + I(3) + I(1) + DateTimeInts(Moment) +
                            I(4) + Answer(QStringLiteral("R-1")) + Answer(QStringLiteral("190000001")) + I(40) + I(8) +
                            I(6) + I(5) + I(1) + Ok()});
    auto client = Client();
    client->ReadStatus();
    // The status is read without signing in and without any further command.
    EXPECT_EQ(server.Received(), I(18));
    const TFrStatus &s = client->Status;
    EXPECT_EQ(client->RegisterNum, QStringLiteral("ФР-17"));
    EXPECT_EQ(client->NextCheckNum, 9);
    EXPECT_TRUE(s.blocked);
    EXPECT_EQ(s.powerOnMode, 2);
    EXPECT_EQ(s.userType, 3);
    EXPECT_TRUE(s.shiftOpen);
    EXPECT_EQ(s.shiftOpened, Moment);
    EXPECT_EQ(s.regCount, 4);
    EXPECT_EQ(s.registrationNumber, QStringLiteral("R-1"));
    EXPECT_EQ(s.taxpayerNumber, QStringLiteral("190000001"));
    EXPECT_EQ(s.closedShifts, 40);
    EXPECT_EQ(s.checkNumber, 8);
    EXPECT_EQ(s.activeDocumentType, 6);
    EXPECT_EQ(s.checkTapeRecords, 5);
    EXPECT_TRUE(s.twoPhase);
}

// A sale refund subtracts what the register booked; the national value is
// rounded half away from zero.
TEST_F(RegisterCommands, RefundItemsCountNegativeAndRoundAwayFromZero)
{
    // The answer is positive, as for a sale. The minus sign comes from the client's DocType alone.
    server.Script(9, Reply{Answer(QStringLiteral("125000")) + Ok()});
    auto client = Client();
    client->DocType = TFormBaseSalesRegister::DocSaleRefund;
    client->AddItem(1, 1, 12.5, 0, QStringLiteral("1"), QStringLiteral("x"), QString());
    EXPECT_DOUBLE_EQ(client->CheckSum, -12.5);
    EXPECT_DOUBLE_EQ(client->CheckSumNde, -13);
    client->DocType = TFormBaseSalesRegister::DocSale;
    // A fraction of a ten-thousandth is accepted too, with a comma: 250000,5 is 25.00005.
    server.Script(9, Reply{Answer(QStringLiteral("250000,5")) + Ok()});
    client->AddItem(1, 1, 25, 2, QStringLiteral("1"), QStringLiteral("y"), QString());
    EXPECT_DOUBLE_EQ(client->CheckSum, -12.5 + 25.00005);
    EXPECT_DOUBLE_EQ(client->Course, 2);
    // The national value is worked out from the running sum, not added up per item: -12.5 +
    // 25.00005 = 12.50005, times the rate 2 is 25.0001, rounded to 25. Adding the rounded items
    // would give -13 + 50 = 37.
    EXPECT_DOUBLE_EQ(client->CheckSumNde, 25);
}

// The device's statuses become the register's texts with the code; a status
// the table lacks reads "Ошибка".
TEST_F(RegisterCommands, DeviceStatusesBecomeTheirTexts)
{
    // Besides ordinary codes the list takes the far ends of the ranges (-33, -103, -203, -310) and
    // codes just outside them (-34, -100), where a table shifted by one entry would show.
    const QList<QPair<qint32, QString>> cases = {
        {-308, QStringLiteral("Закончилась бумага. Код ошибки -308")},
        {-1, QStringLiteral("Описание не найдено. Код ошибки -1")},
        {-27, QStringLiteral("Смена не откыта. Код ошибки -27")},
        {-33, QStringLiteral("Неверная цифровая подпись серийного номера устройства. Код ошибки -33")},
        {-103, QStringLiteral("Описание тега реквизита не найдено. Код ошибки -103")},
        {-203, QStringLiteral("Значение параметра не используется. Код ошибки -203")},
        {-310, QStringLiteral("Серийный номер КСА не совпадает с номером в чеке. Код ошибки -310")},
        {5, QStringLiteral("Ошибка. Код ошибки 5")},
        {-34, QStringLiteral("Ошибка. Код ошибки -34")},
        {-100, QStringLiteral("Ошибка. Код ошибки -100")},
    };
    for (const auto &[status, text] : cases) {
        SCOPED_TRACE(status);
        server.Script(25, Reply{I(status)});
        try {
            Client()->Ping();
            // Without this line a Ping that accepted a bad status would pass unnoticed.
            ADD_FAILURE() << "no failure";
        } catch (const EFiscalDeviceError &error) {
            EXPECT_EQ(error.message(), text);
            EXPECT_EQ(error.status(), status);
        }
    }
    // Every status of the register's ranges has a text of its own.
    for (const auto &[first, last] : {std::pair{-33, -1}, {-103, -101}, {-203, -201}, {-310, -301}})
        for (qint32 status = first; status <= last; ++status)
            EXPECT_FALSE(FiscalStatusText(status).isEmpty()) << status;
}

// A lost server, a silent one and answers off the protocol end the operation
// with a failure of their own kind, never a hang.
TEST_F(RegisterCommands, LostSilentAndGarbledServersFailByKind)
{
    enum Kind
    {
        Closed,
        Silent,
        Garbled
    };
    struct Case
    {
        const char *name;
        qint32 command;
        Reply reply;
        std::function<void(TFormBaseSalesRegister &)> run;
        Kind kind;
    };
    const auto item = [](TFormBaseSalesRegister &c) {
        c.AddItem(1, 1, 1, 1, QStringLiteral("1"), QStringLiteral("x"), QString());
    };
    // In Reply the second flag marks a server that goes silent after its bytes, the third one that
    // closes the connection. The 5000 characters without a line end must be refused for their
    // length, since merely waiting for the end would not count as a garbled answer. The February
    // case is refused although its shift flag is 0, so the date is checked even for a closed
    // shift.
    const QList<Case> cases = {
        {"closed before the status", 25, Reply{QByteArray(), false, true}, [](auto &c) { c.Ping(); }, Closed},
        {"integer cut short", 25, Reply{QByteArray("\0\0", 2), false, true}, [](auto &c) { c.Ping(); }, Closed},
        {"silence", 25, Reply{QByteArray(), true}, [](auto &c) { c.Ping(); }, Silent},
        {"silence after a part", 19, Reply{Answer(QStringLiteral("17")), true}, [](auto &c) { c.ReadRegisterNumber(); },
         Silent},
        {"item answer no number", 9, Reply{Answer(QStringLiteral("12a")) + Ok()}, item, Garbled},
        {"item answer with a point", 9, Reply{Answer(QStringLiteral("12.5")) + Ok()}, item, Garbled},
        {"line without its end", 26, Reply{QByteArray(5000, 'x')}, [](auto &c) { c.ReadVersion(); }, Garbled},
        {"month 13", 27, Reply{I(1) + I(13) + I(2026) + I(10) + I(0) + I(0) + Ok()}, [](auto &c) { c.ReadDateTime(); },
         Garbled},
        {"31 February in the status", 18,
         Reply{Answer(QStringLiteral("1")) + I(1) + I(0) + I(0) + I(0) + I(0) + I(31) + I(2) + I(2026) + I(0) + I(0) +
               I(0) + I(0) + Answer(QString()) + Answer(QString()) + I(0) + I(0) + I(0) + I(0) + I(0) + Ok()},
         [](auto &c) { c.ReadStatus(); }, Garbled},
    };
    TSalesRegisterSettings quick = Settings();
    // The two silent cases wait out the read timeout, so a short one keeps the test quick.
    quick.timeouts.readMs = 300;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.Script(c.command, c.reply);
        auto client = Client(nullptr, quick);
        try {
            c.run(*client);
            ADD_FAILURE() << "no failure";
        } catch (const EFiscalConnectionClosed &) {
            // Each handler checks the kind, so a failure of the wrong class is reported even
            // though it was caught.
            EXPECT_EQ(c.kind, Closed);
        } catch (const EFiscalTimeout &) {
            EXPECT_EQ(c.kind, Silent);
        } catch (const EFiscalBadAnswer &error) {
            EXPECT_EQ(c.kind, Garbled);
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
}

// A role without a password stops before anything is sent, naming the role;
// the password itself never appears in a message.
TEST_F(RegisterCommands, RoleWithoutPasswordStopsBeforeConnecting)
{
    TSalesRegisterSettings settings = Settings();
    // Only the programmer's password is removed, because SetDateTime signs in under that role.
    settings.programmerPassword.clear();
    auto client = Client(nullptr, settings);
    try {
        client->SetDateTime(Moment);
        ADD_FAILURE() << "no failure";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("программиста"))) << error.message().toStdString();
    }
    // Has to stand before the second half of the test, which does connect.
    EXPECT_EQ(server.Connections(), 0);

    // A refused password reads as the register's text, without the password.
    ScriptLogin();
    // Command 6 is the last step of the login, so the refusal arrives before the clock command 28
    // would be sent.
    server.Script(6, Reply{I(-25)});
    try {
        Client()->SetDateTime(Moment);
        ADD_FAILURE() << "no failure";
    } catch (const Exception &error) {
        // The whole text is compared, which also proves that the password is not in it.
        EXPECT_EQ(error.message(), QStringLiteral("Неверный пароль. Код ошибки -25"));
    }
}

// The number helper: shortest general form, the caller's separator, and
// reading back refuses anything else.
TEST(RegisterNumbers, FormatAndReadWithTheCallersSeparator)
{
    EXPECT_EQ(FloatToStrSep(12.5, QLatin1Char(',')), QStringLiteral("12,5"));
    EXPECT_EQ(FloatToStrSep(100, QLatin1Char(',')), QStringLiteral("100"));
    EXPECT_EQ(FloatToStrSep(-0.1, QLatin1Char('.')), QStringLiteral("-0.1"));
    // Fifteen significant digits: a default precision of six would lose the fraction and switch to
    // an exponent.
    EXPECT_EQ(FloatToStrSep(123456789.123456, QLatin1Char(',')), QStringLiteral("123456789,123456"));
    bool ok = false;
    // Spaces around the number are ignored, while one inside it, as in "1 000" below, is an error.
    EXPECT_DOUBLE_EQ(StrToFloatSep(QStringLiteral(" 12,5 "), QLatin1Char(','), &ok), 12.5);
    EXPECT_TRUE(ok);
    // The empty string comes first, while ok is still true from the call above, so a reader that
    // left the flag untouched on failure would be caught.
    for (const char *bad : {"", "12.5", "1 000", "abc", "12,5,1"}) {
        StrToFloatSep(QString::fromLatin1(bad), QLatin1Char(','), &ok);
        EXPECT_FALSE(ok) << bad;
    }
}
