// The statement readers on byte-exact files of the four layouts.
#include "cardpay/fin_card_statements.h"
#include "fw_errors.h"
#include "txt/fw_codepage.h"

#include <gtest/gtest.h>

using namespace CardStatements;

namespace {

// Runs the callable and returns the message of the Exception it throws, or an empty string when it
// returns normally, so one EXPECT_EQ can cover success and refusal. Another exception type isn't
// caught here and leaves the helper.
QString ErrorOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

// Two currency blocks chosen to mix the forms the reader must accept: a decimal point in 100.25, a
// comma in 50,25 and 1,5, and an empty AUT_COD. The four escaped bytes are Cyrillic in
// windows-1251 and aren't valid UTF-8, so a reader that ignored the declared encoding could not
// produce the expected name. A hex escape runs on over following hex digits; here the '<' ends it.
const QByteArray BpsXml =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
    "<FILE><DATE>2026-03-05</DATE>"
    "<OPER><VAL>BYN</VAL><SUMM_VAL>150.50</SUMM_VAL>"
    "<TERM_ID TERM_ID=\"T001\"><SUMM_TERM>150.50</SUMM_TERM><PROC_DOM>1,5</PROC_DOM>"
    "<RN><TRAN_DT>2026-03-04</TRAN_DT><SUMM>100.25</SUMM><CRD>4111****1111</CRD><AUT_COD>A1B2C3</AUT_COD></RN>"
    "<RN><TRAN_DT>2026-03-05</TRAN_DT><SUMM>50,25</SUMM><CRD>5500****0004</CRD><AUT_COD></AUT_COD></RN>"
    "</TERM_ID></OPER>"
    "<OPER><VAL>USD</VAL><SUMM_VAL>10</SUMM_VAL>"
    "<TERM_ID TERM_ID=\"T002\"><SUMM_TERM>10</SUMM_TERM><PROC_DOM>2</PROC_DOM>"
    "<RN><TRAN_DT>2026-03-05</TRAN_DT><SUMM>10</SUMM><CRD>\xc8\xe2\xe0\xed</CRD><AUT_COD>X</AUT_COD></RN>"
    "</TERM_ID></OPER></FILE>";

} // namespace

TEST(CardStatements, BpsXmlReadsEveryField)
{
    const BpsStatement statement = ReadBpsXml(BpsXml);
    EXPECT_EQ(statement.date, QDate(2026, 3, 5));
    // ASSERT stops the test on a wrong count, because the at() calls below must not index past the
    // end of the list.
    ASSERT_EQ(statement.blocks.size(), 2);
    const BpsBlock &byn = statement.blocks.at(0);
    EXPECT_EQ(byn.currency, QStringLiteral("BYN"));
    // Block and terminal sums stay text exactly as in the file, trailing zero included, while
    // transaction amounts are parsed to double.
    EXPECT_EQ(byn.sum, QStringLiteral("150.50"));
    ASSERT_EQ(byn.terminals.size(), 1);
    const BpsTerminal &terminal = byn.terminals.at(0);
    EXPECT_EQ(terminal.id, QStringLiteral("T001"));
    EXPECT_EQ(terminal.sum, QStringLiteral("150.50"));
    EXPECT_DOUBLE_EQ(terminal.percent, 1.5);
    ASSERT_EQ(terminal.transactions.size(), 2);
    EXPECT_EQ(terminal.transactions.at(0).date, QDate(2026, 3, 4));
    EXPECT_DOUBLE_EQ(terminal.transactions.at(0).amount, 100.25);
    EXPECT_EQ(terminal.transactions.at(0).card, QStringLiteral("4111****1111"));
    EXPECT_EQ(terminal.transactions.at(0).authCode, QStringLiteral("A1B2C3"));
    EXPECT_DOUBLE_EQ(terminal.transactions.at(1).amount, 50.25);
    // An empty AUT_COD element comes back as the placeholder N/A, not as an empty string.
    EXPECT_EQ(terminal.transactions.at(1).authCode, QStringLiteral("N/A"));
    // The declared encoding decides the text.
    EXPECT_EQ(statement.blocks.at(1).terminals.at(0).transactions.at(0).card, QStringLiteral("Иван"));
}

TEST(CardStatements, BrokenFilesAreRefusedWithTheirReason)
{
    const struct
    {
        // Each case pairs the input with the exact message expected. The messages quote the
        // offending text, such as 12a, so a reader that trimmed or converted it before reporting
        // would fail the comparison.
        const char *data;
        const char *message;
    } cases[] = {
        {"<ROOT><DATE>2026-03-05</DATE></ROOT>", "Ошибка нет тэга FILE"},
        {"<FILE><DATE>05/03/2026</DATE></FILE>", "Дата выписки \"05/03/2026\" не является датой"},
        {"<FILE><DATE>2026-03-05</DATE><OPER><VAL>BYN</VAL><TERM_ID TERM_ID=\"1\"><PROC_DOM>1</PROC_DOM>"
         "<RN><TRAN_DT>2026-03-05</TRAN_DT><SUMM>12a</SUMM></RN></TERM_ID></OPER></FILE>",
         "Сумма \"12a\" не является числом"},
        {"<report><x/></report>", "Ошибка нет тэга /report/transactions"},
    };
    for (const auto &c : cases) {
        const QByteArray data(c.data);
        const QString error = ErrorOf([&] {
            // The root element picks the reader. The web report case has the right root but no
            // transactions element, so its refusal names the full path that was looked for.
            if (data.startsWith("<report"))
                ReadWebPayReport(data);
            else
                ReadBpsXml(data);
        });
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.data;
    }
    // A parser failure and a document type declaration start with "Ошибка".
    for (const QByteArray &data :
         {QByteArray("<FILE><DATE>"), QByteArray("<!DOCTYPE FILE [<!ENTITY x \"y\">]><FILE/>"), QByteArray()}) {
        // The prefix alone is compared, since the rest of the message depends on which check or
        // parser step gave up. The three inputs are a file cut off inside an element, a document
        // type with an internal entity, and empty data; both readers must throw on each.
        EXPECT_TRUE(ErrorOf([&] { ReadBpsXml(data); }).startsWith(QStringLiteral("Ошибка"))) << data.constData();
        EXPECT_TRUE(ErrorOf([&] { ReadWebPayReport(data); }).startsWith(QStringLiteral("Ошибка")));
    }
}

TEST(CardStatements, EripRegisterReadsFieldsByNumber)
{
    // Header: field 10 the date, field 11 the numeric currency code; records:
    // 2 number, 6 amount, 8 credited, 9 date, 15 text; Windows-1251, CR LF.
    const QByteArray data =
        "H^1^2^3^4^5^6^7^8^9^20260305^933^x\r\n"
        "R^1^ 0001 ^3^4^5^ 10.50 ^7^ 10.40 ^20260304123000^10^11^12^13^14^ \xce\xef\xeb\xe0\xf2\xe0 \r\n"
        "R^1^0002^3^4^5^7,5^7^7.4^20260305^10^11^12^13^14^^extra\n"
        "\r\n";
    // Fields are counted from 0 after splitting at '^': H is field 0, so the date lands at 10 and
    // 933 at 11. The input also has padded fields, a line ended by LF alone, a sixteenth separator
    // followed by extra text, and a blank last line, none of which may add a record or stop the
    // read.
    const EripRegister reg = ReadEripRegister(data);
    EXPECT_EQ(reg.date, QDate(2026, 3, 5));
    EXPECT_EQ(reg.currencyDigitalCode, QStringLiteral("933"));
    ASSERT_EQ(reg.records.size(), 2);
    EXPECT_EQ(reg.records.at(0).number, QStringLiteral("0001"));
    // The text form loses the surrounding blanks but keeps the trailing zero, so 10.50 stays 10.50
    // beside the parsed 10.5.
    EXPECT_EQ(reg.records.at(0).amountText, QStringLiteral("10.50"));
    EXPECT_DOUBLE_EQ(reg.records.at(0).amount, 10.5);
    EXPECT_DOUBLE_EQ(reg.records.at(0).credited, 10.4);
    // The record's date field holds fourteen digits, 20260304123000; the leading eight give the
    // day and the time is dropped. The second record has eight digits and is accepted too.
    EXPECT_EQ(reg.records.at(0).date, QDate(2026, 3, 4));
    EXPECT_EQ(reg.records.at(0).text, QStringLiteral("Оплата"));
    EXPECT_DOUBLE_EQ(reg.records.at(1).amount, 7.5);
    EXPECT_EQ(reg.records.at(1).text, QString());
}

TEST(CardStatements, EripRegisterRefusesWhatItCannotTakeWhole)
{
    const struct
    {
        // The cases break one thing at a time: no content, blank lines alone, a header ending at
        // field 10 without a currency, a seven-digit date, a record ending at field 9 where field
        // 15 is needed, an amount in words, and month 13. The header counts as row 1, so the short
        // record is reported in row 2.
        QByteArray data;
        const char *message;
    } cases[] = {
        {"", "Файл реестра ЕРИП пуст"},
        {"\r\n\r\n", "Файл реестра ЕРИП пуст"},
        {"H^1^2^3^4^5^6^7^8^9^20260305\r\n", "В заголовке реестра ЕРИП нет даты и кода валюты"},
        {"H^1^2^3^4^5^6^7^8^9^2026030^933\r\n", "Дата \"2026030\" не является датой"},
        {"H^1^2^3^4^5^6^7^8^9^20260305^933\r\nR^1^0001^3^4^5^10^7^9^20260305\r\n",
         "Неполная запись в строке 2 реестра ЕРИП"},
        {"H^1^2^3^4^5^6^7^8^9^20260305^933\r\nR^1^0001^3^4^5^ten^7^9^20260305^^^^^^t\r\n",
         "Сумма \"ten\" не является числом"},
        {"H^1^2^3^4^5^6^7^8^9^20260305^933\r\nR^1^0001^3^4^5^10^7^9^20261305^^^^^^t\r\n",
         "Дата \"20261305\" не является датой"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf([&] { ReadEripRegister(c.data); }), QString::fromUtf8(c.message)) << c.data.constData();
}

TEST(CardStatements, WebPayReportReadsSalesAndRefunds)
{
    // The sale nests two invoices under Invoices and the refund has its Invoice directly in the
    // transaction; both shapes must be found. Where there are several invoices the first one
    // supplies the name, so ORD-7 is expected and not ORD-8.
    const QByteArray data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                            "<report><transactions>"
                            "<transaction><PaymentDate>2026-03-05 10:11:12</PaymentDate><Currency>BYN</Currency>"
                            "<Ammount>25.30</Ammount><PaymentMethod>cc</PaymentMethod><CardType>VISA</CardType>"
                            "<MaskedPan>411111xxxxxx1234</MaskedPan><Status>Completed</Status>"
                            "<Invoices><Invoice><InvoiceName>ORD-7</InvoiceName><OrderDate>04.03.2026 23:59</OrderDate>"
                            "</Invoice><Invoice><InvoiceName>ORD-8</InvoiceName></Invoice></Invoices></transaction>"
                            "<transaction><PaymentDate>06.03.2026</PaymentDate><Currency>USD</Currency>"
                            "<Ammount>3,5</Ammount><MaskedPan>12</MaskedPan><Status>Refunded</Status>"
                            "<Invoice><InvoiceName>ORD-7</InvoiceName></Invoice></transaction>"
                            "</transactions></report>";
    const QList<WebPayTransaction> list = ReadWebPayReport(data);
    ASSERT_EQ(list.size(), 2);
    const WebPayTransaction &sale = list.at(0);
    EXPECT_EQ(sale.paymentDate, QDate(2026, 3, 5));
    // The order date comes from the invoice, in day.month.year form with a time that is dropped,
    // while the payment date of the same sale is in ISO form.
    EXPECT_EQ(sale.orderDate, QDate(2026, 3, 4));
    EXPECT_EQ(sale.currency, QStringLiteral("BYN"));
    EXPECT_DOUBLE_EQ(sale.amount, 25.3);
    EXPECT_EQ(sale.amountText, QStringLiteral("25.30"));
    EXPECT_EQ(sale.paymentMethod, QStringLiteral("cc"));
    EXPECT_EQ(sale.cardType, QStringLiteral("VISA"));
    EXPECT_EQ(sale.panTail, QStringLiteral("1234"));
    EXPECT_EQ(sale.invoiceName, QStringLiteral("ORD-7"));
    EXPECT_FALSE(sale.IsRefund());
    // The refund's amount is positive in the file and stays positive, so callers must ask
    // IsRefund() and not look at the sign.
    const WebPayTransaction &refund = list.at(1);
    EXPECT_TRUE(refund.IsRefund());
    EXPECT_EQ(refund.paymentDate, QDate(2026, 3, 6));
    // A missing OrderDate isn't an error; it leaves an invalid date that callers have to test.
    EXPECT_FALSE(refund.orderDate.isValid());
    EXPECT_DOUBLE_EQ(refund.amount, 3.5);
    // A masked number shorter than four characters is kept whole: 12 stays 12, while
    // 411111xxxxxx1234 gives 1234.
    EXPECT_EQ(refund.panTail, QStringLiteral("12"));
    EXPECT_EQ(refund.invoiceName, QStringLiteral("ORD-7"));
}

TEST(CardStatements, BpsFixedFileReadsByBytePosition)
{
    // Positions from 1: header date 3-6, 7-8, 9-10; records number 3-6,
    // amount 7-21, currency 22-24, authorisation 25-30.
    const QByteArray data = "H 20260305\r\n"
                            "  0001         123.45BYNAB12CD\r\n"
                            "  0002            abcUSD\xc0\xc1\r\n"
                            "  03\n";
    // The amount column is 15 bytes wide and right-aligned: nine blanks and 123.45 fill positions
    // 7 to 21, which puts BYN at 22. Changing the blanks in the sample shifts every later field of
    // that record.
    const BpsFixedFile file = ReadBpsFixed(data);
    EXPECT_FALSE(file.empty);
    EXPECT_EQ(file.date, QDate(2026, 3, 5));
    // Day, month and year are also kept as text with their leading zeros, next to the parsed date.
    EXPECT_EQ(file.day + QLatin1Char('.') + file.month + QLatin1Char('.') + file.year, QStringLiteral("05.03.2026"));
    ASSERT_EQ(file.records.size(), 3);
    EXPECT_EQ(file.records.at(0).number, QStringLiteral("0001"));
    EXPECT_DOUBLE_EQ(file.records.at(0).amount, 123.45);
    EXPECT_EQ(file.records.at(0).currency, QStringLiteral("BYN"));
    EXPECT_EQ(file.records.at(0).authCode, QStringLiteral("AB12CD"));
    // Unlike the register and XML readers, this one doesn't throw on an unreadable amount: abc
    // gives 0 and the other fields of the record are still read.
    EXPECT_DOUBLE_EQ(file.records.at(1).amount, 0);
    EXPECT_EQ(file.records.at(1).currency, QStringLiteral("USD"));
    // The two windows-1251 bytes are all that remains of the six-byte authorisation field; a field
    // cut short by the end of the row is decoded as far as it goes.
    EXPECT_EQ(file.records.at(1).authCode, QStringLiteral("АБ"));
    // A truncated record reads as what it has.
    EXPECT_EQ(file.records.at(2).number, QStringLiteral("03"));
    EXPECT_EQ(file.records.at(2).currency, QString());
    // Empty data and a lone line break set the empty flag, whereas a header too short for a date
    // gives an invalid date without an exception. Callers therefore have two separate conditions
    // to check.
    EXPECT_TRUE(ReadBpsFixed(QByteArray()).empty);
    EXPECT_TRUE(ReadBpsFixed("\r\n").empty);
    EXPECT_FALSE(ReadBpsFixed("xx").date.isValid());
}
