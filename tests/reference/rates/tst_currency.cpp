// Currencies: rounding, step rounding, kinds, words, rates through the
// database function, the script functions and the initial configuration.

#include "ref_fixture.h"

#include "fw_words.h"
#include "rates/ref_currency.h"
#include "script/script_engine.h"
#include "shell_module.h"

namespace {

// A stored-looking currency without a database.
TpdCurrency *FreeCurrency(int roundTo, TObjectID id = TObjectID::fromInt(1))
{
    // Works without a session; the caller frees the result, usually through Freed. Forms 1, 3 and
    // 5 are the Russian endings used after one, two to four, and five or more, for the unit and
    // for its hundredth part. With a null id the currency counts as unstored and does not round.
    auto *currency = TFWObject::Create<TpdCurrency>(nullptr);
    currency->SetID(id);
    currency->SetRoundTo(roundTo);
    currency->SetInword1(QStringLiteral("рубль"));
    currency->SetInword3(QStringLiteral("рубля"));
    currency->SetInword5(QStringLiteral("рублей"));
    currency->SetInword1_100(QStringLiteral("копейка"));
    currency->SetInword3_100(QStringLiteral("копейки"));
    currency->SetInword5_100(QStringLiteral("копеек"));
    return currency;
}

// Frees the object at the end of the scope, also when a fatal check leaves the test early. One
// object gets one guard and no other Free, or it would be released twice.
struct Freed
{
    TFWObject *object;
    ~Freed() { object->Free(); }
};

} // namespace

TEST(CurrencyRounding, ToPlaces)
{
    struct Case
    {
        int roundTo;
        double value;
        double expected;
    };
    // Halves go away from zero: 2.675 gives 2.68 although its binary value lies slightly below the
    // half, and -15 to tens gives -20. Negative places round before the decimal point, so -2 turns
    // 1234 into 1200.
    for (const Case &c : {Case{2, 2.675, 2.68}, Case{2, -2.675, -2.68}, Case{-2, 1234, 1200}, Case{0, 0.5, 1},
                          Case{2, 0, 0}, Case{2, 1.004999, 1.0}, Case{-1, -15, -20}}) {
        TpdCurrency *currency = FreeCurrency(c.roundTo);
        Freed guard{currency};
        EXPECT_DOUBLE_EQ(currency->RoundSum(c.value), c.expected) << c.roundTo << " " << c.value;
        EXPECT_DOUBLE_EQ(RoundToDigits(c.roundTo, c.value), c.expected);
    }
    // Without an identifier both roundings return the amount as it came.
    TpdCurrency *unstored = FreeCurrency(2, TObjectID());
    Freed guard{unstored};
    EXPECT_DOUBLE_EQ(unstored->RoundSum(2.675), 2.675);
    EXPECT_DOUBLE_EQ(unstored->RoundSumByStep(false, 2.675), 2.675);
}

TEST(CurrencyRounding, BySteps)
{
    struct Case
    {
        int bound;
        double d1, d2;
        bool plain;
        double value;
        double expected;
    };
    // Below the bound the step is d1: 125 / 50 = 2.5 goes up to 3 steps, 150, while 124 gives 100.
    // From the bound on it is d2: 1049 gives 1000 and 1050 gives 1100. Note that -130 gives -100,
    // not the nearer -150. Zero steps round to whole units. The plain flag or a bound of 0
    // switches steps off, leaving two places.
    for (const Case &c : {Case{1000, 50, 100, false, 1000, 1000}, Case{1000, 50, 100, false, 125, 150},
                          Case{1000, 50, 100, false, 124, 100}, Case{1000, 50, 100, false, 1049, 1000},
                          Case{1000, 50, 100, false, 1050, 1100}, Case{1000, 50, 100, false, -130, -100},
                          Case{1000, 0.05, 0.05, false, 1.23, 1.25}, Case{1000, 0.05, 0.05, false, 1.22, 1.20},
                          Case{1000, 0.1, 0.1, false, 2.35, 2.4}, Case{1000, 0.01, 0.01, false, 1.234, 1.23},
                          Case{1000, 0, 0, false, 2.5, 3}, Case{1000, 50, 100, true, 124.567, 124.57},
                          Case{0, 50, 100, false, 124.567, 124.57}}) {
        TpdCurrency *currency = FreeCurrency(2);
        Freed guard{currency};
        currency->SetRoundBound(c.bound);
        currency->SetRoundD1(c.d1);
        currency->SetRoundD2(c.d2);
        // Compared with a tolerance, because multiples of steps like 0.05 have no exact binary
        // value.
        EXPECT_NEAR(currency->RoundSumByStep(c.plain, c.value), c.expected, 1e-9)
            << c.bound << " " << c.d1 << " " << c.value;
    }
}

TEST(CurrencyKinds, KindTextAndFullName)
{
    struct Case
    {
        const char *nde;
        const char *base;
        int toBase;
        const char *expected;
    };
    // The two marks are put in capitals and joined by a comma. The text for toBase appears only
    // when neither mark is set, as the second case shows. The H of the fifth case is the Latin
    // letter, which is not the Cyrillic mark and gives nothing.
    for (const Case &c : {Case{"н", "б", 0, "Н,Б"}, Case{"Н", "", 1, "Н"}, Case{"", "Б", 0, "Б"},
                          Case{"", "", 1, "Пересчёт к базовой"}, Case{"H", "", 0, ""}, Case{"", "", 0, ""}}) {
        TpdCurrency *currency = FreeCurrency(2);
        Freed guard{currency};
        currency->SetNde(QString::fromUtf8(c.nde));
        currency->SetBase(QString::fromUtf8(c.base));
        currency->SetToBase(c.toBase);
        EXPECT_EQ(currency->CurrencyType(), QString::fromUtf8(c.expected)) << c.nde << c.base;
    }
    TpdCurrency *currency = FreeCurrency(2);
    Freed guard{currency};
    currency->SetKod(QStringLiteral("BYN"));
    currency->SetName(QStringLiteral("Белорусский рубль"));
    EXPECT_EQ(currency->FullName(), QStringLiteral("BYN - Белорусский рубль"));
    // Code and name are still set; losing the identifier alone empties the full name.
    currency->SetID(TObjectID());
    EXPECT_EQ(currency->FullName(), QString());
}

TEST(CurrencyWords, NumberWithUnitName)
{
    TpdCurrency *currency = FreeCurrency(2);
    Freed guard{currency};
    struct Case
    {
        double number;
        const char *expected;
    };
    // The last digit picks the form, so 21 and 1001 take the first, but 12 and 111 take the fifth
    // as the teens do. A fraction also takes the fifth. The name follows the number without a
    // space.
    for (const Case &c : {Case{21, "21рубль"}, Case{12, "12рублей"}, Case{111, "111рублей"}, Case{2.5, "2.5рублей"},
                          Case{3, "3рубля"}, Case{0, "0рублей"}, Case{1001, "1001рубль"}}) {
        EXPECT_EQ(currency->NumberWithUnitName(c.number), QString::fromUtf8(c.expected)) << c.number;
    }
}

TEST(CurrencyWords, AmountInRussianWords)
{
    TpdCurrency *currency = FreeCurrency(2);
    Freed guard{currency};
    // Amounts are given as whole ten-thousandths, 12340500 being 1234.05, so no binary fraction
    // can disturb the words.
    auto amount = [](qint64 tenThousandths) { return TObjectID::fromRaw(tenThousandths); };
    struct Case
    {
        qint64 raw;
        bool digits;
        const char *expected;
    };
    // With digits set, the hundredths are written as two figures, 05 and not 5. Whole amounts name
    // no hundredths and end in a space, and an amount below one starts with a space before the
    // zero. Hundredths are feminine: "одна", "две". Copy the words for milliards and trillions
    // rather than retyping them, since some of their letters are Latin.
    for (const Case &c : {
             Case{12340500, false, "Одна тысяча двести тридцать четыре рубля пять копеек"},
             Case{12340500, true, "Одна тысяча двести тридцать четыре рубля 05 копеек"},
             Case{5000, true, " ноль рублей 50 копеек"},
             Case{50000000, false, "Пять тысяч рублей "},
             Case{210000, false, "Двадцать один рубль "},
             Case{120000, false, "Двенадцать рублей "},
             Case{10100, false, "Один рубль одна копейка"},
             Case{22200, false, "Два рубля двадцать две копейки"},
             Case{20000000000, false, "Два миллиона рублей "},
             Case{30000000000000, false, "Три миллиаpдa рублей "},
             Case{50000000000000000, false, "Пять триллионoв рублей "},
             Case{21000000000000, false, "Два миллиаpдa сто миллионов рублей "},
         }) {
        EXPECT_EQ(currency->CurrToWords(amount(c.raw), c.digits), QString::fromUtf8(c.expected)) << c.raw;
    }
    // Compared with a direct call of PSumToText, which shows that the currency passes on its own
    // places and its six word forms.
    EXPECT_EQ(currency->SumInWords(1234.05, false, false, QStringLiteral(" "), false),
              PSumToText(1234.05, 2, QStringLiteral("рубль"), QStringLiteral("рубля"), QStringLiteral("рублей"),
                         QStringLiteral("копейка"), QStringLiteral("копейки"), QStringLiteral("копеек"), false, false,
                         QStringLiteral(" ")));
}

TEST(CurrencyRates, RatioHelpers)
{
    // 1 and 3 give 3, not a third; 6 and 3 give 2; a zero second rate gives 1 instead of a
    // division by zero.
    EXPECT_DOUBLE_EQ(CalcCourseOrOne(1, 3), 3);
    EXPECT_DOUBLE_EQ(CalcCourseOrOne(6, 3), 2);
    EXPECT_DOUBLE_EQ(CalcCourseOrOne(6, 0), 1);
    // The reader is replaced so that the ratio can be worked out with a null session. An empty
    // constant means the direct ratio, 6 / 3 = 2, and here a zero rate gives 0, not 1.
    SetConstantReader([](TDMSession *, const QString &) { return QString(); });
    EXPECT_DOUBLE_EQ(CalcCourseRatio(nullptr, 6, 3), 2);
    EXPECT_DOUBLE_EQ(CalcCourseRatio(nullptr, 6, 0), 0);
    // With the constant set to 1 the ratio is turned round: 3 / 6 = 0.5. The zero is now in the
    // first argument, which has become the divisor.
    SetConstantReader([](TDMSession *, const QString &name) {
        return name == QLatin1String("USE_REVERSE_COURSE") ? QStringLiteral("1") : QString();
    });
    EXPECT_DOUBLE_EQ(CalcCourseRatio(nullptr, 6, 3), 0.5);
    EXPECT_DOUBLE_EQ(CalcCourseRatio(nullptr, 0, 3), 0);
    RegisterShellModule(); // the shell's reader again
}

using CurrencyTest = RefTest;

TEST_F(CurrencyTest, InitialConfiguration)
{
    TpdCurrency *national = TpdCurrency::CreateNational(session);
    EXPECT_EQ(national->Kod(), QStringLiteral("BYN"));
    EXPECT_EQ(national->KodDigital(), 933);
    EXPECT_EQ(national->CurrencyType(), QStringLiteral("Н"));
    EXPECT_EQ(national->CurrToWords(TObjectID::fromRaw(12340500), false),
              QStringLiteral("Одна тысяча двести тридцать четыре рубля пять копеек"));
    // The constant holds the identifier of the national currency, which is its numeric code 933
    // with a minus sign.
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from constants where Kod = 'CURRENCY' and Indication = 0")).toString(),
              QStringLiteral("-933"));
    // The model list leaves out the national currency, so two of the three initial ones remain.
    TpdCurrencyList *model = TpdCurrencyList::CreateModel(session);
    QStringList codes;
    for (int i = 0; i < model->GetCount(); ++i)
        codes << model->Item(i)->Kod();
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("EUR"), QStringLiteral("USD")}));
    EXPECT_EQ(TpdCurrency::CreateByKod(session, QStringLiteral("usd"))->GetID(), USD);
    // An unknown code gives an object without an identifier, not a null pointer, so callers have
    // to ask HasID.
    EXPECT_FALSE(TpdCurrency::CreateByKod(session, QStringLiteral("XXX"))->HasID());
}

TEST_F(CurrencyTest, FindByNameCodeAndExclusion)
{
    // The search ignores letter case and accepts the name as well as the word forms, those of the
    // hundredth part included.
    EXPECT_EQ(TpdCurrency::CreateByName(session, QStringLiteral("РУБЛЕЙ"))->GetID(), BYN);
    EXPECT_EQ(TpdCurrency::CreateByName(session, QStringLiteral("евроцентов"))->GetID(), EUR);
    EXPECT_EQ(TpdCurrency::CreateByName(session, QStringLiteral("доллар сша"))->GetID(), USD);
    EXPECT_FALSE(TpdCurrency::CreateByName(session, QStringLiteral("юань"))->HasID());

    EXPECT_TRUE(TpdCurrency::KodExists(session, QStringLiteral("eur"), TObjectID()));
    // The last argument names a currency to leave out, so a currency's own code does not count as
    // taken.
    EXPECT_FALSE(TpdCurrency::KodExists(session, QStringLiteral("eur"), EUR));
    // A code longer than the column never finds the currency it starts with.
    for (const QString &kod : {QStringLiteral("EURO"), QStringLiteral("usd-fake"), QStringLiteral("EUR' --")}) {
        EXPECT_FALSE(TpdCurrency::KodExists(session, kod, TObjectID())) << kod.toStdString();
        EXPECT_FALSE(New<TpdCurrency>()->LoadByKod(kod)) << kod.toStdString();
    }
    EXPECT_TRUE(New<TpdCurrency>()->LoadByKod(QStringLiteral("usd")));

    // The list names two of the three currencies, leaving the euro. Blank or null text excludes
    // nothing, and text that is not a plain list of identifiers raises.
    EXPECT_EQ(TpdCurrencyList::CreateExcluding(session, QStringLiteral("(-933, -840)"))->GetCount(), 1);
    EXPECT_EQ(TpdCurrencyList::CreateExcluding(session, QStringLiteral("  "))->GetCount(), 3);
    EXPECT_EQ(TpdCurrencyList::CreateExcluding(session, QString())->GetCount(), 3);
    EXPECT_THROW(TpdCurrencyList::CreateExcluding(session, QStringLiteral("(0) or 1=1")), Exception);
}

TEST_F(CurrencyTest, RatesThroughTheDatabaseFunction)
{
    // Rows are written by SQL, without the rate objects. The arguments of the lambda are not in
    // column order: base comes last here but fills %5, before koef. The type identifier is fixed
    // at 7, which the search for the next date relies on.
    auto rate = [&](int id, TObjectID currency, const char *date, double kurs, int koef, int typeKod, double base) {
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, koef, kurs_type_kod, "
                              "kurs_type_id) values (%1, '%2', %3, %4, %5, %6, %7, 7)")
                   .arg(id)
                   .arg(QString::fromLatin1(date))
                   .arg(IDToStr(currency))
                   .arg(kurs)
                   .arg(base)
                   .arg(koef)
                   .arg(typeKod));
    };
    rate(1, USD, "2026-03-01", 3.2, 1, 2, 1);
    rate(2, USD, "2026-03-05", 3.3, 1, 2, 1);
    rate(3, USD, "2026-03-05", 3.9, 1, 5, 1); // another type of the same day
    // The rate is for 100 units, so one euro costs 350 / 100 = 3.5.
    rate(4, EUR, "2026-03-04", 350, 100, 2, 1.1);

    const TDateTime march3 = TDateTime::fromDate(QDate(2026, 3, 3));
    const TDateTime march6 = TDateTime::fromDate(QDate(2026, 3, 6));
    TpdCurrency *usd = Load<TpdCurrency>(USD);
    TpdCurrency *eur = Load<TpdCurrency>(EUR);
    TpdCurrency *byn = Load<TpdCurrency>(BYN);
    // The latest rate on or before the date counts: March 3 takes that of March 1, and March 6
    // that of March 5. The 3.9 of the same day has type 5 and is passed over.
    EXPECT_DOUBLE_EQ(usd->GetCourse(2, march3), 3.2);
    EXPECT_DOUBLE_EQ(usd->GetCourse(2, march6), 3.3);
    EXPECT_DOUBLE_EQ(eur->GetCourse(2, march6), 3.5);
    // Before the first stored rate the answer is 0, not an error.
    EXPECT_DOUBLE_EQ(eur->GetCourse(2, march3), 0);
    EXPECT_DOUBLE_EQ(byn->GetCourse(2, march3), 1);
    EXPECT_DOUBLE_EQ(byn->GetCourseFromDb(2, march3), 0); // the function itself knows no national currency

    // Both rates are against the national currency, so their quotient is the cross rate; against
    // the national currency itself the divisor is 1.
    EXPECT_DOUBLE_EQ(eur->GetCrossCourse(usd, 2, march6), 3.5 / 3.3);
    EXPECT_DOUBLE_EQ(usd->GetCrossCourse(byn, 2, march6), 3.3);
    EXPECT_DOUBLE_EQ(usd->GetCrossCourse(usd, 2, march6), 1);
    // The euro has no rate yet on March 3, so the result is 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(usd->GetCrossCourse(eur, 2, march3), 0);

    // Taken from kurs_base as it stands; the 100 units that divide the ordinary rate do not divide
    // this one.
    EXPECT_DOUBLE_EQ(eur->GetCourseToBase(2, march6), 1.1);
    EXPECT_DOUBLE_EQ(eur->GetCourseToBase(2, march3), 0);
    // With the dollar as base currency, the national one has no row of its own to read and gets
    // the inverse of the dollar rate, 1 / 3.3.
    SetConstant(QStringLiteral("BASE_CURRENCY"), IDToStr(USD));
    EXPECT_DOUBLE_EQ(byn->GetCourseToBase(2, march6), 1 / 3.3);

    // For type 7 the last rate is of March 5, so the next date is the day after. Type 8 has no
    // rates and gives today.
    EXPECT_EQ(usd->GetNextKursDate(TObjectID::fromInt(7)), TDateTime::fromDate(QDate(2026, 3, 6)));
    EXPECT_EQ(usd->GetNextKursDate(TObjectID::fromInt(8)), TDateTime(TDate::Today()));
}

TEST_F(CurrencyTest, NationalRateNeedsNoDatabase)
{
    TpdCurrency *byn = Load<TpdCurrency>(BYN);
    // With the procedure gone, a call to it would fail, so a result of 1 shows that the answer is
    // given without it.
    Direct(QStringLiteral("drop procedure GetCourse"));
    EXPECT_DOUBLE_EQ(byn->GetCourse(2, TDateTime::Now()), 1);
    // A currency without an identifier is also answered with 1 and no query to the procedure.
    TpdCurrency *unsaved = New<TpdCurrency>();
    EXPECT_DOUBLE_EQ(unsaved->GetCourse(2, TDateTime::Now()), 1);
}

TEST_F(CurrencyTest, ScriptFunctions)
{
    // Gives the national currency steps of 50 below 1000 and 100 from there on, so that 125 can
    // become 150 in the script.
    Direct(QStringLiteral("update currency set round_bound = 1000, round_d1 = 50, round_d2 = 100 where currency_id = -933"));
    struct Case
    {
        const char *text;
        double expected;
    };
    // The currency is passed as the text of its identifier, and '0' leaves the amount unrounded.
    // The optional third argument of 1 switches the steps off, leaving two places. Function names
    // may be written in any letter case.
    for (const Case &c : {Case{"Result := RoundCur(2.675, '-840');", 2.68},
                          Case{"Result := roundcur(2.675, '0');", 2.675},
                          Case{"Result := RoundCurDigit(125, '-933');", 150},
                          Case{"Result := RoundCurDigit(124.567, '-933', 1);", 124.57}}) {
        TScript script;
        // Added before the script is compiled, because its text assigns to Result.
        script.AddVariable(QStringLiteral("Result"), QStringLiteral("Extended"), 0.0);
        script.SetText(QString::fromUtf8(c.text));
        ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
        script.Execute();
        EXPECT_NEAR(script.GetVariable(QStringLiteral("Result")).toDouble(), c.expected, 1e-9) << c.text;
    }
    // An identifier that belongs to no currency raises, unlike '0', which stands for no rounding.
    TScript missing;
    missing.SetText(QStringLiteral("RoundCur(1, '12345');"));
    EXPECT_THROW(missing.Execute(), Exception);

    bool listed = false;
    // The name is compared without regard to case, description and category exactly; all three
    // must meet in the same entry.
    for (const TScriptFunctionInfo &info : ScriptFunctionList())
        listed = listed || (info.name.compare(QLatin1String("RoundCurDigit"), Qt::CaseInsensitive) == 0
                            && info.description == QStringLiteral("Округление по валюте по цифрам")
                            && info.category == QLatin1String("Korvel"));
    EXPECT_TRUE(listed);
}
