// Posts, countries, cities, units of measure and their ratios.

#include "ref_fixture.h"

#include "geo/ref_geo.h"
#include "staff/ref_posts.h"
#include "units/ref_units.h"

using GeoTest = RefTest;

namespace {

// Saves the country without a commit and checks no duplicates, which lets a test store two
// countries whose codes differ only in case.
TpdCountry *AddCountry(TFWObject *session, const char *kod, const char *digital, const char *name)
{
    auto *country = TFWObject::Create<TpdCountry>(session);
    country->SetKod(QString::fromUtf8(kod));
    country->SetKodDigital(QString::fromUtf8(digital));
    country->SetName(QString::fromUtf8(name));
    country->Save();
    return country;
}

} // namespace

// Kod follows whichever was set last: the name gives name plus country, the symbolic code gives
// the code itself. The later queries show which lookups heed letter case.
TEST_F(GeoTest, CityCodeFollowsItsNames)
{
    TpdCountry *belarus = AddCountry(session, "BY", "112", "Belarus");
    TpdCity *city = New<TpdCity>();
    city->SetName(QStringLiteral("Minsk"));
    city->SetCountryID(belarus->GetID());
    EXPECT_EQ(city->Kod(), QStringLiteral("MinskBelarus"));
    // The key value is the name while there is no symbolic code, and the code once it is set.
    EXPECT_EQ(city->GetKeyValue().toString(), QStringLiteral("Minsk"));
    // The setter raises the code to capitals, so "msq" is held as "MSQ".
    city->SetCodeSim(QStringLiteral("msq"));
    EXPECT_EQ(city->CodeSim(), QStringLiteral("MSQ"));
    EXPECT_EQ(city->Kod(), QStringLiteral("MSQ"));
    EXPECT_EQ(city->GetKeyValue().toString(), QStringLiteral("MSQ"));
    city->SetName(QStringLiteral("Minsk-2"));
    // The new name replaces Kod but does not clear the symbolic code: the count below still finds
    // "MSQ" in the stored row.
    EXPECT_EQ(city->Kod(), QStringLiteral("Minsk-2Belarus"));
    city->Save();
    session->Commit();

    TpdCity *loaded = Load<TpdCity>(city->GetID());
    EXPECT_EQ(loaded->Kod(), QStringLiteral("Minsk-2Belarus"));
    EXPECT_EQ(loaded->CountryName(), QStringLiteral("Belarus"));
    EXPECT_TRUE(New<TpdCity>()->LoadByName(QStringLiteral("MINSK-2")));
    auto *dm = MapperInterface<IDMCity>(loaded);
    // The count compares letter case, so "MSQ" gives 1 and "msq" gives 0. The null identifier
    // excludes no city.
    EXPECT_EQ(dm->CountCodeSim(QStringLiteral("MSQ"), TObjectID()), 1);
    EXPECT_EQ(dm->CountCodeSim(QStringLiteral("msq"), TObjectID()), 0);
    // Unlike the count, this check ignores case. The last argument names the city to leave out, so
    // a city does not clash with itself, and empty strings match nothing.
    EXPECT_TRUE(dm->CodeOrNameExists(QStringLiteral("msq"), QString(), TObjectID()));
    EXPECT_FALSE(dm->CodeOrNameExists(QStringLiteral("msq"), QString(), city->GetID()));
    EXPECT_FALSE(dm->CodeOrNameExists(QString(), QString(), TObjectID()));

    AddCountry(session, "PL", "616", "Poland");
    TpdCity *other = New<TpdCity>();
    other->SetName(QStringLiteral("Brest"));
    other->Save();
    // Zero stands for no filter and lists all cities. Brest has no country, so the 2 also shows
    // that such a city is not dropped from the list.
    EXPECT_EQ(TpdCityList::CreateById(session, 0)->GetCount(), 2);
    TpdCityList *one = TpdCityList::CreateById(session, QVariant::fromValue(other->GetID()));
    ASSERT_EQ(one->GetCount(), 1);
    EXPECT_EQ(one->Current()->Name(), QStringLiteral("Brest"));
}

TEST_F(GeoTest, CountryCodesAndCurrency)
{
    TpdCountry *belarus = AddCountry(session, "BY", "112", "Беларусь");
    // Save accepts the second "by": uniqueness is checked by the mapper's separate methods, not by
    // saving.
    AddCountry(session, "by", "999", "Дубликат");
    TpdCountry *found = New<TpdCountry>();
    // The digital code works as a key value too, and 112 belongs only to the first country.
    ASSERT_TRUE(found->LoadByKeyValue(QStringLiteral("112")));
    EXPECT_EQ(found->GetID(), belarus->GetID());
    EXPECT_TRUE(New<TpdCountry>()->LoadByName(QStringLiteral("БЕЛАРУСЬ")));

    auto *dm = MapperInterface<IDMCountry>(belarus);
    // CountKod heeds case, so "by" is not counted: the result is 1, and 0 once the first country
    // is left out.
    EXPECT_EQ(dm->CountKod(QStringLiteral("BY"), TObjectID()), 1);
    EXPECT_EQ(dm->CountKod(QStringLiteral("BY"), belarus->GetID()), 0);
    // The arguments are the digital code, the letter code, the name and the country to leave out.
    // Case is ignored here, so "by" of the second country clashes even with the first one
    // excluded, while "112" in the next check does not.
    EXPECT_TRUE(dm->CodeOrNameExists(QString(), QStringLiteral("by"), QString(), belarus->GetID()));
    EXPECT_FALSE(dm->CodeOrNameExists(QStringLiteral("112"), QString(), QString(), belarus->GetID()));
    EXPECT_TRUE(dm->CodeOrNameExists(QString(), QString(), QStringLiteral("беларусь"), TObjectID()));
    EXPECT_FALSE(dm->CodeOrNameExists(QString(), QString(), QString(), TObjectID()));

    // The setter looks the currency up by its code and keeps the identifier; the getter builds
    // "code - name" from it. An empty text clears the currency.
    belarus->SetCurrencyFullName(QStringLiteral("BYN"));
    EXPECT_EQ(belarus->CurrencyID(), BYN);
    EXPECT_EQ(belarus->CurrencyFullName(), QStringLiteral("BYN - Белорусский рубль"));
    belarus->Save();
    belarus->SetCurrencyFullName(QString());
    EXPECT_TRUE(belarus->CurrencyID().isNull());
    // While the object is marked as loading, the setter leaves the currency alone, so "USD" does
    // not replace the null identifier.
    belarus->SetLoading(true);
    belarus->SetCurrencyFullName(QStringLiteral("USD"));
    belarus->SetLoading(false);
    EXPECT_TRUE(belarus->CurrencyID().isNull());

    belarus->SetKM(12.5);
    TpdCountry *copy = New<TpdCountry>();
    copy->CopyFrom(belarus, false, true);
    EXPECT_DOUBLE_EQ(copy->KM(), 12.5);
    EXPECT_EQ(belarus->GetPropertyNsiKind(QStringLiteral("BaseNsiPartOfWorld")), QStringLiteral("SPRSTD_PART_OF_WORLD"));
    EXPECT_EQ(belarus->GetPropertyNsiKind(QStringLiteral("BaseNsiLocation")), QStringLiteral("SPRSTD_LOCATION"));
    EXPECT_EQ(belarus->GetPropertyNsiKind(QStringLiteral("Currency")), QString());
}

TEST_F(GeoTest, CountriesOfACalculationDocument)
{
    TpdCountry *a = AddCountry(session, "BY", "112", "Беларусь");
    AddCountry(session, "PL", "616", "Польша");
    Direct(QStringLiteral("create table tae_calc_ano (id numeric(18,0), tae_calc_doc_id numeric(18,0), "
                          "country_id numeric(18,0))"));
    session->Commit();
    // With no rows for document 5 the list falls back to all countries, here 2. One row for the
    // document is enough to narrow it to the countries named there.
    EXPECT_EQ(TpdCountryList::CreateByCalcDoc(session, TObjectID::fromInt(5))->GetCount(), 2);
    Direct(QStringLiteral("insert into tae_calc_ano values (1, 5, %1)").arg(IDToStr(a->GetID())));
    TpdCountryList *list = TpdCountryList::CreateByCalcDoc(session, TObjectID::fromInt(5));
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->Current()->GetID(), a->GetID());
}

TEST_F(GeoTest, PostsAreKeyedByName)
{
    TpdPost *post = New<TpdPost>();
    post->SetName(QStringLiteral("Главный бухгалтер"));
    post->SetNameFull(QStringLiteral("Главный бухгалтер организации"));
    post->Save();
    TpdPost *found = New<TpdPost>();
    // The key is found in capitals although it was saved in mixed case, so the comparison must
    // fold Cyrillic letters as well as Latin ones.
    ASSERT_TRUE(found->LoadByKeyValue(QStringLiteral("ГЛАВНЫЙ БУХГАЛТЕР")));
    EXPECT_EQ(found->NameFull(), QStringLiteral("Главный бухгалтер организации"));
    QString caption;
    ASSERT_TRUE(found->GetPropertyCaption(QStringLiteral("Name"), caption));
    EXPECT_EQ(caption, QStringLiteral("Название"));
    // right(15) takes exactly the length of the expected ending, so whatever precedes the revision
    // mark is not checked.
    EXPECT_EQ(TpdPost::GetRevision().right(15), QStringLiteral(".$Revision:1.1$"));

    // "БУХГ" matches from the middle of "Главный бухгалтер": the search is by part of the name and
    // ignores case.
    TpdPostList *like = TPDList::CreateBySQLFile<TpdPostList>(session, &TpdPost::Class(), QStringLiteral("БУХГ"),
                                                              QStringLiteral("aName"), QStringLiteral("CreateLikeName"));
    EXPECT_EQ(like->GetCount(), 1);
    // The quote must be taken as part of the searched text. No post contains it, so the list is
    // empty; read as a condition it would return the stored post.
    TpdPostList *quoted = TPDList::CreateBySQLFile<TpdPostList>(session, &TpdPost::Class(), QStringLiteral("' OR 1=1 --"),
                                                                QStringLiteral("aName"), QStringLiteral("CreateLikeName"));
    EXPECT_EQ(quoted->GetCount(), 0);
}

using UnitsTest = RefTest;

namespace {

// Each unit is marked divisible, and the commit is left to the caller.
TpdEDIZ *AddUnit(TFWObject *session, const char *shortName, const char *fullName)
{
    auto *unit = TFWObject::Create<TpdEDIZ>(session);
    unit->SetNameShort(QString::fromUtf8(shortName));
    unit->SetNameFull(QString::fromUtf8(fullName));
    unit->SetFlagDel(QStringLiteral("1"));
    unit->Save();
    return unit;
}

// The order of the units gives the direction: a price per nominator unit becomes a price per
// denominator unit when multiplied by nom / deNom.
TpdEDIZRecalc *AddRatio(TFWObject *session, TpdEDIZ *nominator, TpdEDIZ *denominator, double nom, double deNom)
{
    auto *ratio = TFWObject::Create<TpdEDIZRecalc>(session);
    ratio->SetNominatorID(nominator->GetID());
    ratio->SetDeNominatorID(denominator->GetID());
    ratio->SetNom(nom);
    ratio->SetDeNom(deNom);
    ratio->Save();
    return ratio;
}

} // namespace

TEST_F(UnitsTest, RatiosAreDirectional)
{
    TpdEDIZ *piece = AddUnit(session, "шт", "штука");
    TpdEDIZ *box = AddUnit(session, "кор", "коробка");
    AddRatio(session, piece, box, 10, 1);
    // One ratio of 10 to 1 from piece to box: 2.5 * 10 / 1 = 25.
    EXPECT_DOUBLE_EQ(TpdEDIZRecalcList::ConvertPrice(session, piece->GetID(), box->GetID(), 2.5), 25);
    // The opposite pair has no ratio of its own, and the stored one is not inverted: the price
    // comes back as 2.5, not 0.25. A caller cannot tell this from a ratio of 1 to 1.
    EXPECT_DOUBLE_EQ(TpdEDIZRecalcList::ConvertPrice(session, box->GetID(), piece->GetID(), 2.5), 2.5);
    EXPECT_EQ(TpdEDIZRecalcList::CreateByUnits(session, box->GetID(), piece->GetID())->GetCount(), 0);
    TpdEDIZRecalcList *pair = TpdEDIZRecalcList::CreateByUnits(session, piece->GetID(), box->GetID());
    ASSERT_EQ(pair->GetCount(), 1);
    EXPECT_EQ(pair->Current()->NomName(), QStringLiteral("штука"));
    EXPECT_EQ(pair->Current()->DeNomName(), QStringLiteral("коробка"));
}

TEST_F(UnitsTest, DeletingAUnitDeletesItsRatiosBothWays)
{
    TpdEDIZ *piece = AddUnit(session, "шт", "штука");
    TpdEDIZ *box = AddUnit(session, "кор", "коробка");
    TpdEDIZ *pack = AddUnit(session, "уп", "упаковка");
    AddRatio(session, piece, box, 10, 1);
    // Here the piece is the denominator, while in the ratio above it is the nominator. Its list
    // must hold both, and deleting it must remove both.
    AddRatio(session, pack, piece, 1, 5);
    AddRatio(session, pack, box, 2, 1);
    session->Commit();
    TpdEDIZ *loaded = Load<TpdEDIZ>(piece->GetID());
    EXPECT_EQ(loaded->RecalcList()->GetCount(), 2);
    loaded->Delete();
    session->Commit();
    // The ratio of pack to box survives because the piece is on neither side of it.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ediz_recalc")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ediz")).toInt(), 2);
}

TEST_F(UnitsTest, ShortNameIsTheKey)
{
    TpdEDIZ *piece = AddUnit(session, "шт", "штука");
    TpdEDIZ *kg = AddUnit(session, "кг", "килограмм");
    TpdEDIZ *gram = AddUnit(session, "г", "грамм");
    gram->SetEDIZBaseID(kg->GetID());
    gram->Save();
    EXPECT_EQ(gram->EDIZBaseNameShort(), QStringLiteral("кг"));
    EXPECT_EQ(gram->EDIZBaseNameFull(), QStringLiteral("килограмм"));
    EXPECT_EQ(gram->GetKeyValue().toString(), QStringLiteral("г"));
    // A unit held as a reference is re-pointed, not renamed.
    gram->EDIZBase()->SetNameShort(QStringLiteral("ШТ"));
    // The text is looked up as a key without regard to case: "ШТ" finds "шт", so the base of the
    // gram moves from the kilogram to the piece.
    EXPECT_EQ(gram->EDIZBaseID(), piece->GetID());
    EXPECT_EQ(Load<TpdEDIZ>(kg->GetID())->NameShort(), QStringLiteral("кг"));
}
