// Code page 866 of the bank files: every byte against an independent
// decoder, the replacement table for what the code page lacks, and the
// refusal of a character nothing replaces.

#include "exchange/bank_file_text.h"
#include "fw_errors.h"
#include "txt/fw_codepage.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The text iconv makes of the bytes in the code page.
QString Iconv(const QByteArray &bytes, const char *from)
{
    // Uses the external program so that the expected text does not come from the code under test.
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"),
                {QStringLiteral("-f"), QString::fromLatin1(from), QStringLiteral("-t"), QStringLiteral("UTF-8")});
    // The marker is returned as if it were decoded text; at 10 characters it fails the check for
    // 256 characters in the first test instead of passing unnoticed.
    if (!iconv.waitForStarted())
        return QStringLiteral("<no iconv>");
    iconv.write(bytes);
    // iconv reads until its input ends, so without closing the channel the wait below would run
    // into its time limit.
    iconv.closeWriteChannel();
    iconv.waitForFinished();
    return QString::fromUtf8(iconv.readAllStandardOutput());
}

} // namespace

TEST(BankCodePage, EveryByteOf866AsIconvReadsItAndBack)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString expected = Iconv(all, "CP866");
    // Each byte must give exactly one character. The check is fatal because the loop below indexes
    // both texts up to 255.
    ASSERT_EQ(expected.size(), 256);
    const QString decoded = FromCp866(all);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(decoded.at(b), expected.at(b)) << "byte " << b;
    bool ok = false;
    // Getting the same 256 bytes back shows that no two characters share a byte on the way out.
    EXPECT_EQ(ToCp866(expected, &ok), all);
    EXPECT_TRUE(ok);
    EXPECT_EQ(FromBankFileCodePage(all, TBankCodePage::Dos), expected);
    EXPECT_EQ(ToBankFileCodePage(expected, TBankCodePage::Dos), all);
}

TEST(BankCodePage, CharactersThe866LacksAreReplacedByTheTable)
{
    struct Case
    {
        const char16_t *text;
        const char *written;
    };
    // Replacements need not keep the length: the single ellipsis character becomes three dots. The
    // Belarusian І and і turn into the Latin letters of the same look.
    const Case cases[] = {
        {u"Гродзенская вобласць, Іван і Ірына", "Гродзенская вобласць, Iван i Iрына"},
        {u"ООО «Альфа» “Бета” „Гамма“ ‹в› ‘г’", "ООО \"Альфа\" \"Бета\" \"Гамма\" \"в\" \"г\""},
        {u"1–2 — 3‒4―5‐6‑7−8", "1-2 - 3-4-5-6-7-8"},
        {u"и т. д…", "и т. д..."},
        {u"Ґанак ґанку", "Ганак ганку"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        bool ok = false;
        const QByteArray bytes = ToCp866(text, &ok);
        EXPECT_TRUE(ok);
        // Read back by iconv rather than FromCp866, so a mistake shared by the encoder and its own
        // decoder would still show.
        EXPECT_EQ(Iconv(bytes, "CP866"), QString::fromUtf8(c.written));
        // A question mark is what ToCp866 writes for a character it cannot express, and none of
        // the sample texts has one of its own.
        EXPECT_FALSE(bytes.contains('?'));
    }
}

TEST(BankCodePage, ACharacterWithoutByteOrReplacementRefusesTheText)
{
    // Starts as true, so the check below proves that the call itself cleared it. ToCp866 still
    // returns the text, with a question mark for the euro sign, whereas ToBankFileCodePage throws
    // and names the character and the code page.
    bool ok = true;
    EXPECT_EQ(ToCp866(QStringLiteral("5 €"), &ok), QByteArray("5 ?"));
    EXPECT_FALSE(ok);
    try {
        ToBankFileCodePage(QStringLiteral("Сумма 5 €"), TBankCodePage::Dos);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("«€»"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("866")));
    }
    // The euro sign is in 1251; the box drawing of 866 is not.
    EXPECT_EQ(ToBankFileCodePage(QStringLiteral("5 €"), TBankCodePage::Windows), QByteArray("5 \x88"));
    EXPECT_THROW(ToBankFileCodePage(QStringLiteral("╬"), TBankCodePage::Windows), Exception);
}

TEST(BankFileText, LinesNumbersDatesAndAmounts)
{
    TBankFileRecord comma(TBankCodePage::Dos, QLatin1Char(','));
    // CR and LF each become a blank: "две\r\nстроки\n" is written as "две  строки " with two
    // blanks inside and one at the end, between the prefix ^K= and the suffix ^. Every value then
    // ends its line with CR LF.
    WriteBankFileText(comma, QStringLiteral("две\r\nстроки\n"), QStringLiteral("^K="), QStringLiteral("^"));
    WriteBankFileInt(comma, -12);
    // A plain number keeps only the decimals it needs, 1234,5 and 100, with the record's comma as
    // the separator; an amount with 2 decimals is filled up to 1234,50.
    WriteBankFileFloat(comma, QString(), QString(), 1234.5);
    WriteBankFileFloat(comma, QString(), QString(), 100);
    WriteBankFileDate(comma, QString(), QString(), TDateTime::fromDate(QDate(2026, 1, 5)));
    WriteBankFileAmount(comma, 2, QString(), QString(), 1234.5);
    // With 0 decimals the amount is at least two characters wide: 7 gets a leading blank, while 12
    // is written as it is.
    WriteBankFileAmount(comma, 0, QString(), QString(), 7);
    WriteBankFileAmount(comma, 0, QString(), QString(), 12);
    EXPECT_EQ(FromCp866(comma.Bytes()), QStringLiteral("^K=две  строки ^\r\n-12\r\n1234,5\r\n100\r\n05.01.2026\r\n"
                                                       "1234,50\r\n 7\r\n12\r\n"));
    // Blanks go, and so does everything from the slash on, which is the currency ending of the own
    // accounts.
    EXPECT_EQ(BankFileAccount(QStringLiteral("3012 0000 1234/840")), QStringLiteral("301200001234"));
    // An empty first part still leaves its separator, hence the leading comma, while an empty part
    // further on disappears together with its separator.
    EXPECT_EQ(JoinBankFileParts({QString(), QStringLiteral("b"), QString(), QStringLiteral("d")}),
              QStringLiteral(", b, d"));
}
