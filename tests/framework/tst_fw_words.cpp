/*
 * Checks decimal rounding, amounts spelled out in Russian and English, and month names. PSumToText
 * rounds the sum first and takes the words, the unit form and the hundredths from that one result.
 * IntegerToWords and TriadToWords are also tested directly, for whole numbers and for single
 * groups of three digits.
 */
#include "fw_words.h"

#include <gtest/gtest.h>

namespace {

// Russian needs three forms of a counted noun: one for 1, one for 2 to 4, one for 5 and more. The
// digit in each name is the smallest number that takes the form, except that R3 and K3 also serve
// 2.
const QString R1 = QStringLiteral("рубль"), R3 = QStringLiteral("рубля"), R5 = QStringLiteral("рублей");
const QString K1 = QStringLiteral("копейка"), K3 = QStringLiteral("копейки"), K5 = QStringLiteral("копеек");

// Fixes the unit words and Russian output, so a test names only what it varies.
QString roubles(double sum, bool bracket = false, bool showZero = false, int roundTo = 2)
{
    return PSumToText(sum, roundTo, R1, R3, R5, K1, K3, K5, bracket, false, QStringLiteral(" "), showZero);
}

} // namespace

TEST(RoundTo, HalfAwayFromZeroWithBinaryTolerance)
{
    // As a double, 2.675 lies slightly below its written value, yet must round to 2.68, so the
    // rounding needs a small tolerance. It must stay small: 2.4999 still gives 2. Negative digits
    // round left of the point, as in 1235 at -1 giving 1240.
    struct Case
    {
        long double value;
        int digits;
        double expected;
    } cases[] = {
        {2.675, 2, 2.68},  {1.005, 2, 1.01},   {0.125, 2, 0.13},   {-2.5, 0, -3},      {2.5, 0, 3},
        {2.4999, 0, 2},    {1234.5, -1, 1230}, {1235, -1, 1240},   {1250, -2, 1300},   {-0.0049, 2, 0},
        {0, 2, 0},         {1.23456749, 6, 1.234567}, {1.2345675, 6, 1.234568}, {-1.005, 2, -1.01},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(double(fwRoundTo(double(c.value), c.digits)), c.expected)
            << double(c.value) << " to " << c.digits;
}

TEST(SumToText, WorkedShapes)
{
    EXPECT_EQ(roubles(1.01), QStringLiteral(" Один рубль 1 копейка"));
    // The bracket encloses the words alone; the unit and the hundredths stay outside.
    EXPECT_EQ(roubles(21.50, true), QStringLiteral("(Двадцать один ) рубль 50 копеек"));
    // Without showZero, zero hundredths are left out, but the unit and its trailing space remain.
    EXPECT_EQ(roubles(2000000), QStringLiteral(" Два миллиона рублей "));
    EXPECT_EQ(roubles(0, false, true), QStringLiteral("0  рублей 00 копеек"));
    EXPECT_EQ(PSumToText(12.30, 2, R1, R3, R5, K1, K3, K5, false, true, QStringLiteral(" ")),
              QStringLiteral(" Twelve  30"));
    EXPECT_EQ(roubles(3.02), QStringLiteral(" Три рубля 2 копейки"));
    EXPECT_EQ(roubles(5.00, false, true), QStringLiteral(" Пять рублей 00 копеек"));
    EXPECT_EQ(roubles(1.01, false, true), QStringLiteral(" Один рубль 1 копейка"));
}

TEST(SumToText, UnitFormsByLastDigits)
{
    // The last digit picks the form, except that 11 to 14 take the third one: 101 goes with R1,
    // but 111 with R5.
    struct Case
    {
        int amount;
        const QString &word;
    } cases[] = {{11, R5}, {12, R5}, {14, R5}, {111, R5}, {112, R5}, {21, R1},
                 {101, R1}, {22, R3}, {104, R3}, {5, R5},   {1, R1},   {0, R5}};
    for (const auto &c : cases) {
        // Rounding to 0 digits drops the hundredths even with showZero, so the text ends with the
        // unit word.
        const QString text = roubles(c.amount, false, true, 0);
        EXPECT_TRUE(text.endsWith(QLatin1Char(' ') + c.word)) << c.amount << " " << text.toStdString();
    }
}

TEST(SumToText, ScalesAndGender)
{
    // The Russian word for thousand is feminine and million is masculine, so the numeral before it
    // changes its form.
    EXPECT_EQ(IntegerToWords(false, TObjectID::fromInt(1000)), QStringLiteral("одна тысяча "));
    EXPECT_EQ(IntegerToWords(false, TObjectID::fromInt(2000)), QStringLiteral("две тысячи "));
    EXPECT_EQ(IntegerToWords(false, TObjectID::fromInt(1000000)), QStringLiteral("один миллион "));
    EXPECT_EQ(IntegerToWords(false, TObjectID::fromInt(5000000000LL)), QStringLiteral("пять миллиapдoв "));
    EXPECT_EQ(IntegerToWords(false, TObjectID::fromInt(3000000000000LL)), QStringLiteral("три триллионa "));
    EXPECT_EQ(IntegerToWords(false, TObjectID::fromInt(912015)),
              QStringLiteral("девятьсот двенадцать тысяч пятнадцать "));
    EXPECT_EQ(IntegerToWords(true, TObjectID::fromInt(1021)), QStringLiteral("one thousand twenty one "));
    EXPECT_EQ(IntegerToWords(true, TObjectID::fromInt(300)), QStringLiteral("three hundred "));
    // Raw 9999 is 0.9999, whose whole part is zero.
    EXPECT_EQ(IntegerToWords(false, TObjectID::fromRaw(9999)), QString()) << "below 1";
    // The second argument picks the scale, 2 for thousands and 3 for millions. An empty group
    // still yields its scale word.
    EXPECT_EQ(TriadToWords(0, 2, false), QStringLiteral("тысяч "));
    EXPECT_EQ(TriadToWords(10, 3, false), QStringLiteral("десять миллионов "));
}

TEST(SumToText, EmptyForNegativeOrZeroWithoutShowZero)
{
    EXPECT_EQ(roubles(-1), QString());
    // A negative sum gives no text even with showZero.
    EXPECT_EQ(roubles(-0.01, false, true), QString());
    EXPECT_EQ(roubles(0), QString());
}

TEST(SumToText, RoundingCarryReadsAsOneAmount)
{
    // Words, unit form and hundredths all come from the rounded 2.00.
    EXPECT_EQ(roubles(1.999, false, true), QStringLiteral(" Два рубля 00 копеек"));
    // 20.995 carries into the whole part and becomes 21.00, so the unit takes the form for 21 and
    // not the one for 20.
    EXPECT_EQ(roubles(20.995), QStringLiteral(" Двадцать один рубль "));
    EXPECT_EQ(roubles(1.004), QStringLiteral(" Один рубль "));
}

TEST(Months, NamesAndRange)
{
    // True gives the genitive used in dates, false the nominative. Months count from 1, and a
    // number outside 1 to 12 gives empty text.
    EXPECT_EQ(GetMonth(1, true), QStringLiteral("Января"));
    EXPECT_EQ(GetMonth(8, false), QStringLiteral("Августь"));
    EXPECT_EQ(GetMonth(12, false), QStringLiteral("Декабрь"));
    EXPECT_EQ(GetMonth(13, true), QString());
    EXPECT_EQ(GetMonth(0, false), QString());
}
