// Exchange rates and rate types: the rate-type look-up, the mappers and the
// list constructors on the embedded database.

#include "ref_fixture.h"

#include "rates/ref_rates.h"
#include "ref_test_dates.h"

namespace {

// Checks exchange rates and their types as objects and as stored rows: how a type is chosen from
// code and currency, saving and loading, the list constructors, the search for duplicates and the
// entry of day rates. AddType and AddRate insert rows with plain SQL, which lets a test create
// combinations that the setters would settle differently. Describe turns a list into sorted text,
// so whole lists can be compared in one check.
class RatesTest : public RefTest
{
protected:
    // A rate type stored directly; currency 0 serves every currency.
    TObjectID AddType(int id, const QString &name, TObjectID currency, int kod)
    {
        // A null currency is written as NULL. The two-string form of arg fills %2 and %3 in one
        // pass, so a percent sign in the name cannot be taken for the next placeholder.
        Direct(QStringLiteral("insert into kurs_types (id, name, currency_id, kod) values (%1, '%2', %3, %4)")
                   .arg(id)
                   .arg(name, currency.isNull() ? QStringLiteral("NULL") : IDToStr(currency))
                   .arg(kod));
        return TObjectID::fromInt(id);
    }

    // A rate stored directly, as another program may have left it.
    void AddRate(int id, TObjectID currency, const char *date, double kurs, int koef, int typeKod, TObjectID typeId)
    {
        // The type code and the type identifier are separate parameters, so a row can be given a
        // code that its type does not have. The base rate is stored as 0.
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, koef, kurs_type_kod, "
                              "kurs_type_id) values (%1, '%2', %3, %4, 0, %5, %6, %7)")
                   .arg(id)
                   .arg(QString::fromLatin1(date), IDToStr(currency))
                   .arg(kurs)
                   .arg(koef)
                   .arg(typeKod)
                   .arg(typeId.isNull() ? QStringLiteral("NULL") : IDToStr(typeId)));
    }

    static QStringList Describe(TpdCurrencyKursList *list)
    {
        QStringList rows;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdCurrencyKurs *rate = list->Item(i);
            // A row reads as currency, day and month, rate, type code, for example "USD 05.03 3.3
            // 2". A row without a date shows a dash in its place.
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(rate->CurrencyKod(), rate->Dat().value() > 0
                                                      ? rate->Dat().date().toString(QStringLiteral("dd.MM"))
                                                      : QStringLiteral("-"))
                        .arg(rate->Kurs())
                        .arg(rate->KursTypeKod());
        }
        // Sorted, so the checks do not depend on the order in which a constructor returns its
        // rows.
        rows.sort();
        return rows;
    }
};

} // namespace

TEST(RateValues, RatePerUnitAndCaptions)
{
    struct Case
    {
        double kurs;
        int koef;
        double expected;
    };
    // The rate per unit is the rate divided by the coefficient: 2150 for 100 units gives 21.5. A
    // coefficient of 0 has to give 0 instead of a division by zero.
    for (const Case &c : {Case{2150, 100, 21.5}, Case{3.2, 1, 3.2}, Case{2150, 0, 0}, Case{0, 10, 0}}) {
        // Created without a session, since neither the calculation nor the captions need a
        // database.
        TFWPtr<TpdCurrencyKurs> rate(TFWObject::Create<TpdCurrencyKurs>(nullptr));
        rate->SetKurs(c.kurs);
        rate->SetKoef(c.koef);
        EXPECT_DOUBLE_EQ(rate->CurrencyKursNDEonItem(), c.expected) << c.kurs << "/" << c.koef;
    }
    TFWPtr<TpdCurrencyKurs> rate(TFWObject::Create<TpdCurrencyKurs>(nullptr));
    TFWPtr<TpdCurrencyKursMonth> month(TFWObject::Create<TpdCurrencyKursMonth>(nullptr));
    // The names come in mixed, upper and lower case on purpose: a caption is found whatever the
    // case, and daily and monthly rates share the same captions.
    for (const auto &[name, expected] : {std::pair{"Kurs_Base", "курс к базовой"}, std::pair{"DAT", "дата"},
                                         std::pair{"currency_id", "ид валюты"}, std::pair{"koef", "коэффициент"}}) {
        QString caption;
        ASSERT_TRUE(rate->GetPropertyCaption(QString::fromLatin1(name), caption)) << name;
        EXPECT_EQ(caption, QString::fromUtf8(expected));
        ASSERT_TRUE(month->GetPropertyCaption(QString::fromLatin1(name), caption)) << name;
        EXPECT_EQ(caption, QString::fromUtf8(expected));
    }
    EXPECT_EQ(TpdCurrencyKurs::GetRevision(), TPDObject::GetRevision() + QStringLiteral(".$Revision:1.1$"));
}

TEST_F(RatesTest, TypeLookupFollowsCodeAndCurrency)
{
    // Code 2 has both a general type and one for the dollar, while code 1 has only a general one.
    // The steps below can therefore show when the currency decides and when the code does.
    const TObjectID general2 = AddType(1, QStringLiteral("НБ общий"), TObjectID(), 2);
    const TObjectID usd2 = AddType(2, QStringLiteral("НБ доллар"), USD, 2);
    const TObjectID general1 = AddType(3, QStringLiteral("Коммерческий"), TObjectID(), 1);

    TpdCurrencyKurs *rate = New<TpdCurrencyKurs>();
    rate->SetCurrencyID(EUR);
    rate->SetKursTypeKod(2); // no EUR type of code 2: the general one
    EXPECT_EQ(rate->KursTypeID(), general2);
    rate->SetCurrencyID(USD); // the currency's own type comes first
    EXPECT_EQ(rate->KursTypeID(), usd2);
    rate->SetKursTypeKod(7); // nothing of code 7: the type stays
    EXPECT_EQ(rate->KursTypeID(), usd2);
    // Giving a type sets its code, and the code looks up the type again for the current currency.
    // For the dollar and code 1 that finds the general type just given, so it stays. For code 2 it
    // finds the dollar's type, so the general one given next is replaced at once.
    rate->SetKursTypeID(general1); // the code follows the type
    EXPECT_EQ(rate->KursTypeKod(), 1);
    EXPECT_EQ(rate->KursTypeID(), general1);
    rate->SetKursTypeID(general2); // code 2 again settles on the dollar's own type
    EXPECT_EQ(rate->KursTypeKod(), 2);
    EXPECT_EQ(rate->KursTypeID(), usd2);
    EXPECT_EQ(rate->KursType()->Name(), QStringLiteral("НБ доллар"));

    // A stored row whose type does not match its code keeps both when loaded.
    AddRate(10, USD, "2026-03-01", 3.2, 1, 1, general2);
    TpdCurrencyKurs *stored = Load<TpdCurrencyKurs>(TObjectID::fromInt(10));
    // Loading must not go through the look-up. For the dollar and code 1 it would choose type 3 in
    // place of the stored type 1, and the object would count as changed although nobody edited it.
    EXPECT_EQ(stored->KursTypeKod(), 1);
    EXPECT_EQ(stored->KursTypeID(), general2);
    EXPECT_FALSE(stored->Modified());
}

TEST_F(RatesTest, RatesAndTypesRoundTrip)
{
    TpdKursType *type = New<TpdKursType>();
    type->SetName(QStringLiteral("Нацбанк"));
    type->SetKod(2);
    type->SetCurrencyId(USD);
    type->TypeOper()->SetValueIndex(2);
    // Saved before the rate is made, because the rate never gets this type directly: it finds it
    // through code 2 and the dollar.
    type->Save();
    EXPECT_EQ(type->TypeOper()->GetName(), QStringLiteral("банк"));
    EXPECT_EQ(TpdKursType::TypeOperFinNames(),
              (QStringList{QString(), QStringLiteral("продажа (>)"), QStringLiteral("покупка (<)")}));

    TpdCurrencyKurs *rate = New<TpdCurrencyKurs>();
    rate->SetCurrencyID(USD);
    rate->SetKursTypeKod(2);
    rate->SetDat(Day(2026, 3, 2));
    rate->SetKurs(2150);
    rate->SetKoef(100);
    rate->SetKursBase(0.123456);
    rate->Save();
    session->Commit();
    EXPECT_EQ(rate->KursTypeID(), type->GetID());

    TpdCurrencyKurs *loaded = Load<TpdCurrencyKurs>(rate->GetID());
    EXPECT_EQ(loaded->CurrencyKod(), QStringLiteral("USD"));
    EXPECT_EQ(loaded->CurrencyName(), QStringLiteral("Доллар США"));
    EXPECT_EQ(loaded->Dat(), Day(2026, 3, 2));
    // 2150 per 100 units, read back from the stored row.
    EXPECT_DOUBLE_EQ(loaded->CurrencyKursNDEonItem(), 21.5);
    EXPECT_DOUBLE_EQ(loaded->KursBase(), 0.123456);
    EXPECT_EQ(loaded->KursType()->Kod(), 2);
    EXPECT_EQ(loaded->KursType()->Currency()->Kod(), QStringLiteral("USD"));

    // The key of a rate type is its name, letter case ignored.
    TpdKursType *byName = New<TpdKursType>();
    EXPECT_TRUE(byName->LoadByKeyValue(QStringLiteral("НАЦБАНК")));
    EXPECT_EQ(byName->GetID(), type->GetID());
    // The whole text has to be compared as a name. Pasted into the query, its quote would end the
    // name and the added condition would hold for every row.
    EXPECT_FALSE(New<TpdKursType>()->LoadByKeyValue(QStringLiteral("Нацбанк' or '1'='1")));

    // The GetCourse function reads what the mapper wrote.
    EXPECT_DOUBLE_EQ(Load<TpdCurrency>(USD)->GetCourse(2, Day(2026, 3, 5)), 21.5);

    // Monthly rates are a class of their own, here saved without any rate type.
    TpdCurrencyKursMonth *month = New<TpdCurrencyKursMonth>();
    month->SetCurrencyID(EUR);
    month->SetDat(Day(2026, 2, 1));
    month->SetKurs(3.45);
    month->SetKursBase(1.1);
    month->SetKoef(1);
    month->Save();
    session->Commit();
    TpdCurrencyKursMonth *monthLoaded = Load<TpdCurrencyKursMonth>(month->GetID());
    EXPECT_EQ(monthLoaded->Currency()->Kod(), QStringLiteral("EUR"));
    EXPECT_EQ(monthLoaded->Dat(), Day(2026, 2, 1));
    EXPECT_DOUBLE_EQ(monthLoaded->Kurs(), 3.45);
    EXPECT_DOUBLE_EQ(monthLoaded->KursBase(), 1.1);
    EXPECT_EQ(monthLoaded->Koef(), 1);
    EXPECT_EQ(monthLoaded->GetOwner(), month->GetOwner());
    // An empty list of proposals means that the table in the schema agrees with the fields the
    // mapper expects.
    EXPECT_TRUE(StructureProposals(TpdCurrencyKurs::Class()).isEmpty());
    EXPECT_TRUE(StructureProposals(TpdKursType::Class()).isEmpty());
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdCurrencyKurs")), QStringLiteral("Курсы валют"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdKursType")), QStringLiteral("Вид курса"));
}

TEST_F(RatesTest, ListConstructors)
{
    const TObjectID usdType = AddType(1, QStringLiteral("USD НБ"), USD, 2);
    const TObjectID eurType = AddType(2, QStringLiteral("EUR НБ"), EUR, 2);
    AddType(3, QStringLiteral("Общий"), TObjectID(), 1);
    // The dollar has rates of code 2 on 1, 5 and 9 March and one of code 1 on the 5th. The euro
    // has a type but no rate at all, which is what produces the blank rows below.
    AddRate(1, USD, "2026-03-01", 3.2, 1, 2, usdType);
    AddRate(2, USD, "2026-03-05", 3.3, 1, 2, usdType);
    AddRate(3, USD, "2026-03-05", 3.4, 1, 1, TObjectID::fromInt(3));
    AddRate(4, USD, "2026-03-09", 3.5, 1, 2, usdType);

    // Latest rates on 07.03: both USD rows of the 5th, and a blank EUR row of
    // the EUR type, whose identifier is only a position.
    TFWPtr<TpdCurrencyKursList> last(TpdCurrencyKursList::CreateLastOnDate(session, Day(2026, 3, 7)));
    EXPECT_EQ(Describe(last.get()), (QStringList{QStringLiteral("EUR - 0 2"), QStringLiteral("USD 05.03 3.3 2"),
                                                 QStringLiteral("USD 05.03 3.4 1")}));
    for (int i = 0; i < last->GetCount(); ++i) {
        TpdCurrencyKurs *rate = last->Item(i);
        if (rate->CurrencyID() != EUR)
            continue;
        EXPECT_EQ(rate->KursTypeID(), eurType);
        EXPECT_EQ(rate->KursType()->Name(), QStringLiteral("EUR НБ"));
        EXPECT_EQ(rate->GetID(), TObjectID::fromInt(2)); // the EUR type is the second
        EXPECT_FALSE(rate->Modified());
    }
    // The blank euro row carries identifier 2, which in the table belongs to a dollar rate. Saving
    // the list must leave it out, so the table still holds its four rows.
    last->SaveAll();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 4);
    // Far in the future: everybody's latest rate.
    TFWPtr<TpdCurrencyKursList> future(TpdCurrencyKursList::CreateLastOnDate(session, TDateTime(700000)));
    EXPECT_EQ(Describe(future.get()), (QStringList{QStringLiteral("EUR - 0 2"), QStringLiteral("USD 09.03 3.5 2")}));

    // Exactly one date and type; the latest date not after a date.
    TFWPtr<TpdCurrencyKursList> onDate(TpdCurrencyKursList::CreateOnDate(session, usdType, USD, Day(2026, 3, 5)));
    ASSERT_EQ(onDate->GetCount(), 1);
    EXPECT_DOUBLE_EQ(onDate->Item(0)->Kurs(), 3.3);
    EXPECT_EQ(TFWPtr<TpdCurrencyKursList>(TpdCurrencyKursList::CreateOnDate(session, usdType, USD, Day(2026, 3, 6)))
                  ->GetCount(),
              0);
    // On 8 March the latest dollar date is the 5th, and both of its types are returned. A day
    // before the first rate, or a currency without rates, gives an empty list and not a blank row.
    TFWPtr<TpdCurrencyKursList> lastUsd(TpdCurrencyKursList::CreateLastForCurrency(session, USD, Day(2026, 3, 8)));
    EXPECT_EQ(lastUsd->GetCount(), 2);
    EXPECT_EQ(TFWPtr<TpdCurrencyKursList>(TpdCurrencyKursList::CreateLastForCurrency(session, USD, Day(2026, 2, 28)))
                  ->GetCount(),
              0);
    EXPECT_EQ(TFWPtr<TpdCurrencyKursList>(TpdCurrencyKursList::CreateLastForCurrency(session, EUR, Day(2026, 3, 8)))
                  ->GetCount(),
              0);

    // A period limited only by the dates above 0.
    struct Case
    {
        TDateTime from, to;
        int count;
    };
    // Only code 2 counts, so the candidates are the 1st, 5th and 9th. Starting on the 2nd leaves
    // two; ending on the 5th also leaves two, so the end day is included; from the 2nd to the 8th
    // only the 5th remains. Negative dates limit nothing, just like empty ones, and give all
    // three.
    for (const Case &c : {Case{TDateTime(), TDateTime(), 3}, Case{Day(2026, 3, 2), TDateTime(), 2},
                          Case{TDateTime(), Day(2026, 3, 5), 2}, Case{Day(2026, 3, 2), Day(2026, 3, 8), 1},
                          Case{TDateTime(-700000), TDateTime(-700000), 3}}) {
        TFWPtr<TpdCurrencyKursList> period(TpdCurrencyKursList::CreateForPeriod(session, 2, c.from, c.to, USD));
        EXPECT_EQ(period->GetCount(), c.count) << c.from.value() << " " << c.to.value();
    }
}

TEST_F(RatesTest, FindOtherAndUniqueness)
{
    // Stored without a type identifier: the search for duplicates goes by type code, currency and
    // date.
    AddRate(1, USD, "2026-03-05", 3.3, 1, 2, TObjectID());
    TpdCurrencyKurs *rate = Load<TpdCurrencyKurs>(TObjectID::fromInt(1));
    EXPECT_TRUE(rate->IsUnique()); // its own row is no other

    TObjectID other;
    // FindOther reports the object's own row as well; it is IsUnique that does not count it as a
    // duplicate.
    EXPECT_TRUE(rate->FindOther(2, other, USD, Day(2026, 3, 5)));
    EXPECT_EQ(other, TObjectID::fromInt(1));
    // Each case changes just one of the three parts of the key, and each change is enough to find
    // nothing.
    for (const auto &[kod, currency, date] : {std::tuple{1, USD, Day(2026, 3, 5)}, std::tuple{2, EUR, Day(2026, 3, 5)},
                                              std::tuple{2, USD, Day(2026, 3, 6)}}) {
        // Starts at 99 to show that a failed search clears the result and does not leave the old
        // value in it.
        TObjectID none = TObjectID::fromInt(99);
        EXPECT_FALSE(rate->FindOther(kod, none, currency, date));
        EXPECT_TRUE(none.isNull());
    }

    // Never saved, so the stored row cannot be taken for its own. It clashes while all three parts
    // agree and becomes unique once the code differs.
    TpdCurrencyKurs *twin = New<TpdCurrencyKurs>();
    twin->SetCurrencyID(USD);
    twin->SetKursTypeKod(2);
    twin->SetDat(Day(2026, 3, 5));
    EXPECT_FALSE(twin->IsUnique());
    twin->SetKursTypeKod(1);
    EXPECT_TRUE(twin->IsUnique());
}

TEST_F(RatesTest, DayRatesOfTheModelCurrencies)
{
    // Two types: the constant names the default; one type alone is the default.
    const TObjectID national = AddType(1, QStringLiteral("НБ"), TObjectID(), 2);
    AddType(2, QStringLiteral("Коммерческий"), TObjectID(), 1);
    // The constant holds the identifier of the type as text. After type 2 is deleted it points to
    // nothing, and the one type left is used.
    SetConstant(QStringLiteral("DEFAULT_KURS_TYPE"), QStringLiteral("2"));
    EXPECT_EQ(DefaultKursTypeId(session), TObjectID::fromInt(2));
    Direct(QStringLiteral("delete from kurs_types where id = 2"));
    EXPECT_EQ(DefaultKursTypeId(session), national);

    AddRate(900001, USD, "2026-03-05", 2150, 1, 2, national);
    // The day rows take their coefficient from the currency, so the euro row must show 100.
    Direct(QStringLiteral("update currency set koef = 100 where currency_id = -978"));
    struct Case
    {
        int answer;
        double usd;
    };
    // The refusal has to come first: it leaves 2150 in place, while the confirmation overwrites
    // the same row with 2200.
    for (const Case &c : {Case{mrNo, 2150}, Case{mrYes, 2200}}) {
        // Each round starts from the one stored dollar rate.
        Direct(QStringLiteral("delete from currency_kurs where id <> 900001"));
        TFWPtr<TpdCurrencyKursList> rows(CreateDayRateRows(session, national));
        ASSERT_EQ(rows->GetCount(), 2); // USD and EUR are the model currencies
        for (int i = 0; i < rows->GetCount(); ++i) {
            TpdCurrencyKurs *row = rows->Item(i);
            EXPECT_EQ(row->GetID(), TObjectID::fromInt(i)); // a temporary number only
            EXPECT_EQ(row->KursTypeID(), national);
            EXPECT_EQ(row->KursTypeKod(), 2);
            EXPECT_EQ(row->Koef(), row->CurrencyID() == EUR ? 100 : 1);
            // A rate of 0 stands for a currency that was not filled in.
            row->SetKurs(row->CurrencyID() == USD ? 2200 : 0);
            row->Save(); // the grid posts a row: nothing is written
        }
        // One answer is enough, because the euro row at 0 is passed over without a question.
        dialogs.answers = {c.answer};
        dialogs.questions.clear();
        SaveDayRates(session, rows.get(), Day(2026, 3, 5));
        session->Commit();
        EXPECT_EQ(dialogs.questions,
                  (QStringList{QStringLiteral("Подтверждение: По валюте Доллар США\r\n найден курс на указанную дату. "
                                              "Заменить?")}));
        EXPECT_EQ(Scalar(QStringLiteral("select kurs from currency_kurs where id = 900001")).toDouble(), c.usd);
        // The type code stays with a replaced rate; EUR left at 0 stores nothing.
        EXPECT_EQ(Scalar(QStringLiteral("select kurs_type_kod from currency_kurs where id = 900001")).toInt(), 2);
        EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 1);
    }

    // A new date: every row with a rate becomes a new rate of its own identifier.
    TFWPtr<TpdCurrencyKursList> rows(CreateDayRateRows(session, national));
    for (int i = 0; i < rows->GetCount(); ++i)
        rows->Item(i)->SetKurs(rows->Item(i)->CurrencyID() == USD ? 2210 : 3300);
    // No answers are prepared: nothing is stored for 6 March, so there is nothing to replace and
    // no reason to ask.
    dialogs.questions.clear();
    SaveDayRates(session, rows.get(), Day(2026, 3, 6));
    session->Commit();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    // The code 2 comes from the type the rows were created for. Excluding 900001 shows that new
    // rows were added and the old one was not moved to the new date.
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs"), QStringLiteral("dat = '2026-03-06' and kurs_type_kod = 2 and "
                                                                   "kurs_type_id = 1 and id <> 900001")),
              2);
    // The coefficient copied from the currency into the day row is stored with the rate.
    EXPECT_EQ(Scalar(QStringLiteral("select koef from currency_kurs where dat = '2026-03-06' and currency_id = -978"))
                  .toInt(),
              100);
}
