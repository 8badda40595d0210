// Discounts on a new database: the check of an organisation's discount
// against the turnover of the user's filter period as a table of cases, the
// organisation-discount list with its rules and check command, and the
// discount references of a work docked under the works list.

#include "works_fixture.h"

#include "discounts/inv_discount_forms.h"
#include "frames/form_adapters.h"
#include "shell_session.h"
#include "works/inv_work_forms.h"

namespace {

// The fixture holds a fixed turnover and three discount levels that the expected results are
// calculated from. A changed sum, date or threshold in SetUp changes the outcome of the checks in
// the tests below.
class Discounts : public WorksTest
{
protected:
    void SetUp() override
    {
        // The base has to run first: the code after it already uses the session and the
        // counterparty.
        WorksTest::SetUp();
        // Work invoices of the client: the turnover is read from them.
        int id = 0;
        // March 2026 adds up to 300 + 200 = 500. The invoice of January 2025 counts only when the
        // period has no start, which gives 1500. April 2026 has no invoices, so its turnover is 0.
        for (const auto &[day, sum] :
             {std::pair{Day(2026, 3, 5), 300.0}, {Day(2026, 3, 20), 200.0}, {Day(2025, 1, 10), 1000.0}})
            Direct(QStringLiteral("insert into fin_ent_accounts_doc (fin_ent_accounts_doc_id, org_id, dat, psum_s_nds) "
                                  "values (%1, %2, '%3', %4)")
                       .arg(++id)
                       .arg(IDToStr(counterparty))
                       .arg(day.date().toString(QStringLiteral("yyyy-MM-dd")))
                       .arg(sum));
        for (const auto &[kod, psum] : {std::pair{"D100", 100.0}, {"D500", 500.0}, {"D900", 900.0}})
            levels[QString::fromLatin1(kod)] = DiscountType(kod, 1, psum);
        session->Commit();
    }

    // The kind is an index into the list of discount types, and the sum is the turnover at which
    // the level starts. The percent is derived from it, so a level of 500 gives 5 percent.
    TObjectID DiscountType(const char *kod, int kind, double psum)
    {
        auto type = MakeOwned(New<TpdFinDiscountType>());
        type->SetKod(QString::fromLatin1(kod));
        type->DiscountType()->SetValueIndex(kind);
        type->SetPSum(psum);
        type->SetPercent(psum / 100);
        type->Save();
        return type->GetID();
    }

    // An empty organisation id makes a grant that isn't tied to one organisation. The grant is
    // committed at once, and the returned object can be checked directly.
    TFWPtr<TpdFinEntOrgDiscount> Grant(TObjectID org, TObjectID type, int active)
    {
        TFWPtr<TpdFinEntOrgDiscount> grant = MakeOwned(New<TpdFinEntOrgDiscount>());
        grant->SetOrgId(org);
        grant->SetFinDiscountTypeId(type);
        grant->IsActive()->SetValueIndex(active);
        grant->Save();
        session->Commit();
        return grant;
    }

    // Level ids by code, filled in SetUp. A code that isn't there yields a default id without an
    // error, so the codes in the tests must match those of SetUp.
    QHash<QString, TObjectID> levels;
};

} // namespace

TEST_F(Discounts, TheCheckComparesTheGrantedLevelWithTheOneTheTurnoverReaches)
{
    // The states are indexes: 0 is off, 1 on, 2 means the granted level is greater than the one
    // reached, 3 that it is smaller.
    struct Case
    {
        const char *name;
        const char *from;
        const char *to;
        const char *granted;
        int active;
        int expected;
        double turnover;
    };
    // A turnover of 500 reaches D500 but not D900, so a grant of D900 ends in state 2 and one of
    // D100 in state 3. With 1500 the highest level reached is D900, which makes a grant of D500
    // the smaller one.
    const Case cases[] = {
        // March: 500 reaches the level of 500.
        {"equal", "01.03.2026", "31.03.2026", "D500", 1, 1, 500},
        {"greater granted", "01.03.2026", "31.03.2026", "D900", 1, 2, 500},
        {"smaller granted", "01.03.2026", "31.03.2026", "D100", 1, 3, 500},
        // A state of an earlier check is checked again.
        {"again", "01.03.2026", "31.03.2026", "D500", 3, 1, 500},
        // Switched off: nothing changes, nothing is stored.
        {"off", "01.03.2026", "31.03.2026", "D100", 0, 0, 0},
        // No level is reached: the state stays, the turnover is stored.
        {"no level", "01.04.2026", "30.04.2026", "D500", 2, 2, 0},
        // No start: every earlier invoice counts.
        {"no start", "", "31.03.2026", "D500", 1, 3, 1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The period isn't passed to the check: it comes from these two user settings, so they
        // must be in place before CheckDiscount runs.
        SetUserConstStr(QStringLiteral("BAR_FILTER_FROM"), QString::fromLatin1(c.from));
        SetUserConstStr(QStringLiteral("BAR_FILTER_TO"), QString::fromLatin1(c.to));
        TFWPtr<TpdFinEntOrgDiscount> grant =
            Grant(counterparty, levels.value(QString::fromLatin1(c.granted)), c.active);
        // An exception is recorded as a failure of this case, and the remaining cases still run.
        try {
            grant->CheckDiscount();
        } catch (const Exception &e) {
            ADD_FAILURE() << c.name << ": " << e.message().toStdString();
        }
        session->Commit();
        // Loaded anew, because the case is about what the check stored and not about the state of
        // the object in memory.
        auto stored = MakeOwned(New<TpdFinEntOrgDiscount>());
        stored->Load(grant->GetID());
        EXPECT_EQ(stored->IsActive()->ValueIndex(), c.expected) << c.name;
        EXPECT_DOUBLE_EQ(stored->PsumMonth(), c.turnover) << c.name;
        // A grant that is switched off keeps its empty dates. The case without a level does get
        // its period stored, although its state doesn't change.
        if (c.active == 0)
            EXPECT_TRUE(stored->DatEnd().isEmpty()) << c.name;
        else
            EXPECT_EQ(stored->DatEnd(), ConstTextToDate(QString::fromLatin1(c.to), TDateTime())) << c.name;
        // A period without a start is stored without one.
        if (QByteArray(c.from).isEmpty())
            EXPECT_TRUE(stored->DatBeg().isEmpty()) << c.name;
        else if (c.active != 0)
            EXPECT_EQ(stored->DatBeg(), ConstTextToDate(QString::fromLatin1(c.from), TDateTime())) << c.name;
    }
}

TEST_F(Discounts, AGroupGrantIsLeftAsItIs)
{
    SetUserConstStr(QStringLiteral("BAR_FILTER_FROM"), QStringLiteral("01.03.2026"));
    SetUserConstStr(QStringLiteral("BAR_FILTER_TO"), QStringLiteral("31.03.2026"));
    // The counterparty's turnover of 500 would turn a D100 grant into state 3. Without an
    // organisation the check leaves the state, the turnover and the dates untouched.
    TFWPtr<TpdFinEntOrgDiscount> grant = Grant(TObjectID(), levels.value(QStringLiteral("D100")), 1);
    grant->CheckDiscount();
    EXPECT_EQ(grant->IsActive()->ValueIndex(), 1);
    EXPECT_DOUBLE_EQ(grant->PsumMonth(), 0);
    EXPECT_TRUE(grant->DatBeg().isEmpty());
}

TEST_F(Discounts, TheListChecksTheSelectedGrantsAndKeepsItsColumnRules)
{
    SetUserConstStr(QStringLiteral("BAR_FILTER_FROM"), QStringLiteral("01.03.2026"));
    SetUserConstStr(QStringLiteral("BAR_FILTER_TO"), QStringLiteral("31.03.2026"));
    // Granted before the list is opened, so the list has one row to check. D900 against a turnover
    // of 500 has to end as "Больше".
    Grant(counterparty, levels.value(QStringLiteral("D900")), 1);
    auto *list = Journal<TFormFinEntOrgDiscount>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Скидки"));
    const int state = list->Grid()->FindColumn(QStringLiteral("IsActive.Name"));
    // The test stops here if the column is missing, since the index is used to access the grid
    // right after.
    ASSERT_GE(state, 0);
    QStringList names;
    // The order of the texts matters as well as the wording: each position is the state index used
    // in the table of cases, so "Больше" is 2 and "Меньше" is 3.
    for (const TGridLookupItem &item : list->Grid()->Column(state).Items)
        names << item.Text;
    EXPECT_EQ(names, (QStringList{"Откл.", "Вкл.", "Больше", "Меньше"}));
    // The row has an organisation and no group: the organisation stays fixed, the group may be picked.
    EXPECT_TRUE(list->Grid()->Column(list->Grid()->FindColumn(QStringLiteral("Org.Name"))).ReadOnly);
    EXPECT_FALSE(list->Grid()->Column(list->Grid()->FindColumn(QStringLiteral("OrgTree.Name"))).ReadOnly);
    list->CheckAction()->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Column(list, QStringLiteral("IsActive.Name")), (QStringList{"Больше"}));
    // The grid shows the new state, and this query confirms that it reached the database together
    // with the turnover.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_org_discount where is_active = 2 and psum_month "
                                     "= 500")),
              1);
    // A new grant counts fully.
    EXPECT_DOUBLE_EQ(MakeOwned(New<TpdFinEntOrgDiscount>())->Coefficient(), 1);
}

TEST_F(Discounts, TheWorksListShowsTheCurrentWorksDiscounts)
{
    const TObjectID unit = Unit(QStringLiteral("шт"));
    const TObjectID work = Work(QStringLiteral("A"), QStringLiteral("Печать"), unit);
    Work(QStringLiteral("B"), QStringLiteral("Резка"), unit);
    // The reference joins work A to a discount from a quantity of 100. Work B gets none, so that
    // moving between the two rows makes a visible difference in the docked list.
    auto ref = MakeOwned(New<TpdFinEntDiscountRef>());
    ref->SetFinEntRabotyId(work);
    ref->SetFinDiscountTypeId(DiscountType("T3", 3, 0));
    ref->SetKol(100);
    ref->Save();
    session->Commit();
    auto stored = MakeOwned(New<TpdFinEntRaboty>());
    stored->Load(work);
    ASSERT_EQ(stored->DiscountRefs()->GetCount(), 1);
    EXPECT_DOUBLE_EQ(stored->DiscountRefs()->Item(0)->Kol(), 100);

    auto *works = Journal<TFormFinEntRaboty>();
    ASSERT_NE(works->DiscountAdapter(), nullptr);
    // The adapter hands out its detail form under a more general type. The cast confirms that the
    // docked form is the list of discount references, and gives access to Work().
    auto *docked = dynamic_cast<TFormFinEntDiscountRef *>(works->DiscountAdapter()->Detail());
    ASSERT_NE(docked, nullptr);
    // "Окно режимов" shows the docked list.
    if (!works->DiscountAdapter()->DetailShown())
        works->DiscountAdapter()->ShowDetailItem()->trigger();
    TDataSet *rows = works->ListController().GridDataSet();
    // Moving the dataset to a row makes that work the current one. The detail is refreshed after
    // each move, before its contents are read.
    ASSERT_TRUE(rows->Locate(QStringLiteral("Kod"), QStringLiteral("A"), {}));
    works->DiscountAdapter()->RefreshDetail();
    EXPECT_EQ(docked->Work(), work);
    EXPECT_EQ(Column(docked, QStringLiteral("Kol")), QStringList{"100"});
    EXPECT_EQ(Column(docked, QStringLiteral("FinDiscountType.DiscountType.Name")), QStringList{"На тираж"});
    ASSERT_TRUE(rows->Locate(QStringLiteral("Kod"), QStringLiteral("B"), {}));
    works->DiscountAdapter()->RefreshDetail();
    // Work B has no references, so an empty column shows that the rows of work A don't linger
    // after the move.
    EXPECT_TRUE(Column(docked, QStringLiteral("Kol")).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
