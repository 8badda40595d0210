/*
 * Rounds decimal numbers and spells amounts in Russian or English words. PSumToText rounds once
 * through fwRoundTo, splits the scaled result into whole part and fraction, and hands the whole
 * part to IntegerToWords, which cuts it into three-digit groups for TriadToWords to spell from the
 * tables. WordForm then picks which of the caller's unit words fits the number. No function keeps
 * state between calls, and GetMonth stands apart from the rest.
 */
#include "fw_words.h"

#include <cmath>
#include <iterator>

namespace {

// Each word carries its trailing blank, which is part of the output.
const char *const UnitsMasculine[] = {"", "один ", "два ", "три ", "четыре ", "пять ", "шесть ", "семь ",
                                      "восемь ", "девять "};
const char *const UnitsFeminine[] = {"", "одна ", "две ", "три ", "четыре ", "пять ", "шесть ", "семь ",
                                     "восемь ", "девять "};
const char *const UnitsEnglish[] = {"", "one ", "two ", "three ", "four ", "five ", "six ", "seven ",
                                    "eight ", "nine "};
const char *const TeensRussian[] = {"десять ", "одиннадцать ", "двенадцать ", "тринадцать ", "четырнадцать ",
                                    "пятнадцать ", "шестнадцать ", "семнадцать ", "восемнадцать ",
                                    "девятнадцать "};
const char *const TeensEnglish[] = {"ten ", "eleven ", "twelve ", "thirteen ", "fourteen ",
                                    "fifteen ", "sixteen ", "seventeen ", "eighteen ", "nineteen "};
const char *const TensRussian[] = {"", "", "двадцать ", "тридцать ", "сорок ", "пятьдесят ", "шестьдесят ",
                                   "семьдесят ", "восемьдесят ", "девяносто "};
const char *const TensEnglish[] = {"", "", "twenty ", "thirty ", "forty ", "fifty ", "sixty ",
                                   "seventy ", "eighty ", "ninety "};
const char *const HundredsRussian[] = {"", "сто ", "двести ", "триста ", "четыреста ", "пятьсот ",
                                       "шестьсот ", "семьсот ", "восемьсот ", "девятьсот "};

// Scale words by form 1, 2, 3. Some letters of the milliard and trillion forms
// are Latin look-alikes of Cyrillic letters; printed forms carry them as they are.
const char *const ScaleRussian[][3] = {
    {"тысяча ", "тысячи ", "тысяч "},
    {"миллион ", "миллиона ", "миллионов "},
    {"миллиapд ", "миллиаpдa ", "миллиapдoв "},
    {"триллион ", "триллионa ", "триллионoв "},
};
const char *const ScaleEnglish[] = {"thousand ", "million ", "milliard ", "trillion "};

const char *const MonthGenitive[] = {"Января", "Февраля", "Марта", "Апреля", "Мая", "Июня", "Июля",
                                     "Августа", "Сентября", "Октября", "Ноября", "Декабря"};
const char *const MonthNominative[] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль",
                                       "Августь", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

QString word(const char *text)
{
    return QString::fromUtf8(text);
}

int unitForm(int n)
{
    return n == 1 ? 1 : (n >= 2 && n <= 4 ? 2 : 3);
}

} // namespace

long double fwRoundTo(long double value, int digits)
{
    if (value == 0)
        return value;
    // Every setter rounds through here: the usual powers come from a table.
    static constexpr long double Powers[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L};
    // A negative count gives a fraction: with digits -2, m is 0.01, so 1250 scales to 12.5, rounds
    // to 13 and comes back as 1300.
    const long double m = digits >= 0 && digits < int(std::size(Powers)) ? Powers[digits] : std::pow(10.0L, digits);
    const long double scaled = std::fabs(value) * m;
    long double whole = std::trunc(scaled);
    // The tenfold remainder to four decimals, a half going to the even value.
    const long double remainder = std::nearbyint((scaled - whole) * 10.0L * 10000.0L) / 10000.0L;
    // For 2.675 and two digits the scaled value is just under 267.5, its remainder becomes 5.0 and
    // 267 turns into 268. A fraction from about 0.499995 up counts as a half.
    if (remainder >= 5.0L)
        whole += 1.0L;
    const double result = double(whole / m);
    return value < 0 ? -result : result;
}

// The last two digits keep 11 to 14 out of forms 1 and 2: 21 gives 1, 22 gives 2, but 12 and 111
// give 3.
int WordForm(qint64 number)
{
    const qint64 n = number < 0 ? -number : number;
    const int last = int(n % 10);
    const int lastTwo = int(n % 100);
    if (last == 1 && lastTwo != 11)
        return 1;
    if (last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14))
        return 2;
    return 3;
}

// number must lie in 0 .. 999, since n / 100 indexes ten-entry tables. Zero at a scale above 1
// would yield the bare scale word, so IntegerToWords skips empty groups. For 342 at scale 2 the
// text is "триста сорок две тысячи ".
QString TriadToWords(int number, int scale, bool english)
{
    QString text;
    // Form 3 stands unless a unit digit is spelled, so teens, round tens and bare hundreds take
    // "тысяч ".
    int form = 3;
    int n = number;
    // The Russian word for thousand is feminine, which makes 21 000 "двадцать одна тысяча "; the
    // other scales use the masculine units.
    const bool feminine = scale == 2;
    const auto units = english ? UnitsEnglish : (feminine ? UnitsFeminine : UnitsMasculine);

    if (n / 100 > 0) {
        text += english ? word(UnitsEnglish[n / 100]) + QStringLiteral("hundred ") : word(HundredsRussian[n / 100]);
        n %= 100;
    }
    if (n > 19) {
        text += word(english ? TensEnglish[n / 10] : TensRussian[n / 10]);
        n %= 10;
        if (n > 0) {
            text += word(units[n]);
            form = unitForm(n);
        }
    } else if (n >= 10) {
        text += word(english ? TeensEnglish[n - 10] : TeensRussian[n - 10]);
    } else if (n > 0) {
        text += word(units[n]);
        form = unitForm(n);
    }
    if (scale >= 2 && scale <= 5)
        text += word(english ? ScaleEnglish[scale - 2] : ScaleRussian[scale - 2][form - 1]);
    return text;
}

// The raw value carries four decimals, so each divisor is its scale times 10 000, and a rest below
// 10 000 is dropped. For 1 002 000 the raw value is 10 020 000 000: 1 at the millions divisor,
// then 2 at the thousands one, giving "один миллион две тысячи ". A negative amount counts as 0
// and gives an empty text.
QString IntegerToWords(bool english, TObjectID amount)
{
    // Split from the top: trillions, milliards, millions, thousands, units.
    qint64 rest = amount.raw() < 0 ? 0 : amount.raw();
    static constexpr qint64 divisors[] = {10000000000000000LL, 10000000000000LL, 10000000000LL, 10000000LL,
                                          10000LL};
    QString text;
    for (int i = 0; i < 5; ++i) {
        const qint64 part = rest / divisors[i];
        rest %= divisors[i];
        if (part > 0)
            text += TriadToWords(int(part), 5 - i, english);
    }
    return text;
}

QString PSumToText(double psum, int roundTo, const QString &inword1, const QString &inword3,
                   const QString &inword5, const QString &inword1_100, const QString &inword3_100,
                   const QString &inword5_100, bool bracket, bool usd, const QString &delimiter, bool showZero)
{
    // Written as a negation so that NaN, which fails both comparisons, returns an empty text just
    // as a negative amount does.
    if (!(psum > 0 || (psum == 0 && showZero)))
        return QString();

    // Words, unit form and hundredths all come from the one rounded amount, so
    // that 1.999 reads "two roubles 00" rather than "two ... rouble 100".
    const int digits = roundTo > 0 ? roundTo : 0;
    qint64 scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    const long double rounded = fwRoundTo(psum, roundTo);
    // llround removes the binary error of the product: 21.05 with two digits becomes 2105, split
    // into 21 and 5.
    const qint64 scaled = std::llround(rounded * scale);
    const qint64 whole = scaled / scale;
    const qint64 hundredths = scaled % scale;

    // One character goes in front of the words, so their first letter sits at index 1, where the
    // last step capitalises it.
    QString result = bracket ? QStringLiteral("(") : QStringLiteral(" ");
    const QString closing = bracket ? QStringLiteral(") ") : QString();

    const QString words = IntegerToWords(usd, TObjectID::fromInt(whole));
    const int form = WordForm(whole);
    result += words + closing;
    if (!usd)
        result += form == 1 ? inword1 : (form == 2 ? inword3 : inword5);
    // A zero amount has no words, so the digit goes in front; index 1 is then a blank, which the
    // capitalising below leaves as it is.
    if (form == 3 && showZero && psum == 0)
        result.prepend(QStringLiteral("0 "));

    if (roundTo > 0) {
        result += delimiter;
        const int hundredthsForm = WordForm(hundredths);
        const QString number = QString::number(hundredths);
        // With usd set, neither unit nor hundredth words are added, and the hundredths appear as
        // bare digits.
        if (usd) {
            if (hundredths != 0)
                result += number;
        } else if (hundredthsForm != 3) {
            if (showZero || hundredths != 0)
                result += number + QLatin1Char(' ') + (hundredthsForm == 1 ? inword1_100 : inword3_100);
        } else if (showZero && hundredths == 0) {
            // WordForm gives 3 for 0, so zero hundredths are decided here: "00 " with showZero,
            // otherwise nothing follows the delimiter.
            result += QStringLiteral("00 ") + inword5_100;
        } else if (hundredths != 0) {
            result += number + QLatin1Char(' ') + inword5_100;
        }
    }

    if (result.size() > 2)
        result[1] = result.at(1).toUpper();
    return result;
}

QString GetMonth(int month, bool genitiveCase)
{
    if (month < 1 || month > 12)
        return QString();
    return word(genitiveCase ? MonthGenitive[month - 1] : MonthNominative[month - 1]);
}
