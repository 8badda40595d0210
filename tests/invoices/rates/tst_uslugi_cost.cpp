// Service rates on an embedded database: the rate looked up by service,
// price type and currency, and a proforma line priced from it in its own
// unit when the unit is chosen.

#include "invoices_fixture.h"

#include "books/fin_small_books.h"
#include "proformas/inv_proforma.h"
#include "rates/inv_uslugi_cost.h"
#include "services/fin_raboty.h"
#include "units/ref_units.h"

namespace {

// Checks that a service rate is found by its three keys together and that a proforma line takes
// its price from it, converted to the line's unit. The helpers save one reference row each and
// return its id, and SetUp uses them to prepare the units, price types and service shared by the
// tests. Rates and conversions are left to each test, which therefore decides what a lookup can
// match. PricedLine then drives a line through the setters and leaves the proforma in a member for
// further checks.
class UslugiCostTest : public InvoicesTest
{
protected:
    void SetUp() override
    {
        InvoicesTest::SetUp();
        hour = Unit(QStringLiteral("час"));
        minute = Unit(QStringLiteral("мин"));
        retail = TypeCost(QStringLiteral("Розница"));
        wholesale = TypeCost(QStringLiteral("Опт"));
        // The service stores the id of its unit, so hour has to be created before it.
        support = Service(QStringLiteral("Поддержка"), hour);
    }

    TObjectID Unit(const QString &name)
    {
        TFWPtr<TpdEDIZ> unit = MakeOwned(New<TpdEDIZ>());
        unit->SetNameShort(name);
        unit->SetNameFull(name);
        unit->Save();
        return unit->GetID();
    }

    TObjectID TypeCost(const QString &name)
    {
        TFWPtr<TpdFinTypeCost> type = MakeOwned(New<TpdFinTypeCost>());
        // The codes stay distinct after the cut: "Роз" and "Опт".
        type->SetKod(name.left(3));
        type->SetName(name);
        type->Save();
        return type->GetID();
    }

    TObjectID Service(const QString &name, TObjectID unit)
    {
        TFWPtr<TpdFinUslugi> service = MakeOwned(New<TpdFinUslugi>());
        service->SetKod(name.left(4));
        service->SetName(name);
        service->SetEdIzId(unit);
        service->Save();
        return service->GetID();
    }

    TObjectID Rate(TObjectID service, TObjectID type, TObjectID currency, double cost)
    {
        TFWPtr<TpdFinUslugiCost> rate = MakeOwned(New<TpdFinUslugiCost>());
        rate->SetUslugiId(service);
        rate->SetTypeCostId(type);
        rate->SetCurrencyId(currency);
        rate->SetCostCur(cost);
        rate->Save();
        return rate->GetID();
    }

    // A price per "to" unit becomes a price per "from" unit when multiplied by nom / deNom: with
    // minute, hour, 1, 60, a price of 30 per hour gives 0.5 per minute.
    void Conversion(TObjectID from, TObjectID to, double nom, double deNom)
    {
        TFWPtr<TpdEDIZRecalc> conversion = MakeOwned(New<TpdEDIZRecalc>());
        conversion->SetNominatorID(from);
        conversion->SetDeNominatorID(to);
        conversion->SetNom(nom);
        conversion->SetDeNom(deNom);
        conversion->Save();
    }

    // A new proforma line of the price type and currency, with a price of 7
    // already typed, given the service and then the unit.
    double PricedLine(TObjectID type, TObjectID currency, TObjectID unit)
    {
        // Held in the member so that the line outlives this call; the next call replaces it.
        proforma = MakeOwned(New<TpdFinProforma>());
        // Currency and price type go in before the service, since choosing the service is what
        // looks up the rate by them.
        proforma->SetCurrencyId(currency);
        proforma->SetTypeCostId(type);
        auto *line = static_cast<TpdFinProformaLine *>(proforma->GetLines()->Append());
        line->GetSumNde()->SetKol(2);
        // 7 matches none of the rates used, so getting it back means that no rate was applied.
        line->GetSumNde()->SetPCost(7);
        line->SetUslugiId(support);
        // A null unit means the line is left with the unit that the service brings.
        if (!unit.isNull())
            line->SetEdIzId(unit);
        return line->GetSumNde()->PCost();
    }

    TObjectID hour, minute, retail, wholesale, support;
    TFWPtr<TpdFinProforma> proforma;
};

} // namespace

TEST_F(UslugiCostTest, TheLookupFindsTheRateOfItsServicePriceTypeAndCurrencyOnly)
{
    // Each of the three other rates differs from this one in a single key: price type, currency or
    // service. Dropping any one condition from the lookup would therefore return 2 rows instead of
    // 1.
    const TObjectID mine = Rate(support, retail, BYN, 30);
    Rate(support, wholesale, BYN, 25);
    Rate(support, retail, USD, 10);
    Rate(Service(QStringLiteral("Монтаж"), hour), retail, BYN, 90);
    TFWPtr<TpdFinUslugiCostList> found =
        MakeOwned(TpdFinUslugiCostList::CreateByUslugiTypeCostCurrency(session, support, retail, BYN));
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(found->Item(0)->GetID(), mine);
    EXPECT_DOUBLE_EQ(found->Item(0)->CostCur(), 30);
    EXPECT_EQ(found->Item(0)->Uslugi()->Name(), QStringLiteral("Поддержка"));
    // Wholesale and USD each occur in a rate of this service, but never in the same one, so a
    // partial match must not count.
    EXPECT_EQ(
        MakeOwned(TpdFinUslugiCostList::CreateByUslugiTypeCostCurrency(session, support, wholesale, USD))->GetCount(),
        0);
    EXPECT_EQ(MakeOwned(TpdFinUslugiCostList::CreateAll(session))->GetCount(), 4);
}

TEST_F(UslugiCostTest, ARateKeepsItsSixColumnsAndIsModifiedOnlyByAChange)
{
    const TObjectID id = Rate(support, retail, BYN, 12.5);
    TFWPtr<TpdFinUslugiCost> rate = MakeOwned(TPDObject::CreateById<TpdFinUslugiCost>(session, id));
    EXPECT_EQ(rate->UslugiId(), support);
    EXPECT_EQ(rate->TypeCostId(), retail);
    EXPECT_EQ(rate->CurrencyId(), BYN);
    EXPECT_DOUBLE_EQ(rate->CostCur(), 12.5);
    // Rate() never sets the owner, so it has to be filled in without the caller's help.
    EXPECT_FALSE(rate->GetOwner().isEmpty());
    EXPECT_FALSE(rate->Modified());
    // Assigning values already held, whether by id, by object or as a number, must leave the rate
    // unmodified.
    rate->SetCurrencyId(BYN);
    rate->SetCurrency(rate->Currency());
    rate->SetCostCur(12.5);
    EXPECT_FALSE(rate->Modified());
    // Reading the price type before the change matters: if the old object were kept after the id
    // changed, the second name check would fail.
    EXPECT_EQ(rate->TypeCost()->Name(), QStringLiteral("Розница"));
    rate->SetTypeCostId(wholesale);
    EXPECT_TRUE(rate->Modified());
    EXPECT_EQ(rate->TypeCost()->Name(), QStringLiteral("Опт"));
    // Passing a null object clears the stored id.
    rate->SetUslugi(nullptr);
    EXPECT_TRUE(rate->UslugiId().isNull());
}

TEST_F(UslugiCostTest, AProformaLineIsPricedFromTheRateInItsOwnUnit)
{
    Rate(support, retail, BYN, 30);
    // One hour is 60 minutes, so the hourly 30 becomes 30 * 1 / 60 = 0.5 for the minute case.
    Conversion(minute, hour, 1, 60);
    struct Case
    {
        const char *name;
        TObjectID type, currency, unit;
        double price;
    };
    const Case cases[] = {
        {"the service's own unit", retail, BYN, TObjectID(), 30},
        {"another unit converts the price", retail, BYN, minute, 0.5},
        {"no rate in the currency keeps the price", retail, USD, TObjectID(), 7},
        {"no rate of the price type keeps the price", wholesale, BYN, TObjectID(), 7},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(PricedLine(c.type, c.currency, c.unit), c.price) << c.name;
        auto *line = static_cast<TpdFinProformaLine *>(proforma->GetLines()->Item(0));
        // The unit follows the service even when no rate is found and the typed price stays.
        EXPECT_EQ(line->EdIzId(), c.unit.isNull() ? hour : c.unit) << c.name;
        // The sum follows the price; no VAT rate is set on a new line.
        EXPECT_DOUBLE_EQ(line->GetSumNde()->PSum(), 2 * c.price) << c.name;
        // Without a VAT rate both sums agree: 2 * 0.5 = 1 for minutes, 2 * 7 = 14 for a kept
        // price.
        EXPECT_DOUBLE_EQ(line->GetSumNde()->GetPSumWithNds(), 2 * c.price) << c.name;
    }
}

TEST_F(UslugiCostTest, AThousandToOneConversionMultipliesTheRate)
{
    const TObjectID kilo = Unit(QStringLiteral("тыс.час"));
    Rate(support, retail, BYN, 2);
    Conversion(kilo, hour, 1000, 1);
    // 2 * 1000 / 1 = 2000; a ratio applied the wrong way round would give 0.002.
    EXPECT_DOUBLE_EQ(PricedLine(retail, BYN, kilo), 2000);
}
