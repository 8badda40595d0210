/*
 * Checks entries, periods and statements against a database: what the setters fill in, what is
 * stored, and which balances are computed from the stored rows. SetUp creates two books with
 * values and three accounts, of which accA alone has analytics, and the tests refer to them by
 * identifier. Rows go in through the objects or through Insert and are committed, then read back
 * as row counts, as lists or as objects of a second session. Expected balances are worked out by
 * hand from the same rows.
 */
#include "entries_fixture.h"

#include "entries_schema.h"
#include "form_registry.h"

#include "source_folder.h"
#include "sql/sql_object.h"

#include <QMetaProperty>
#include <QTemporaryDir>

#include <map>
#include <tuple>

namespace {

// Counts the matches instead of stopping at the first, so a class registered twice shows up as 2.
int Registered(const QString &className)
{
    int count = 0;
    for (const TPDClass *pdClass : GetPDClassList())
        count += pdClass->ClassName() == className ? 1 : 0;
    return count;
}

} // namespace

class Wires : public EntriesTest
{
protected:
    // Account accA takes book1 as its first analytic and book2 as its second, while accB and accC
    // have none. Switching a side between accA and the others is what makes analytics appear and
    // disappear in the tests.
    void SetUp() override
    {
        EntriesTest::SetUp();
        book1 = NewWire(QStringLiteral("Контрагенты"))->GetID();
        book2 = NewWire(QStringLiteral("Договоры"))->GetID();
        v1 = NewWire(QStringLiteral("Альфа"), QString(), book1)->GetID();
        v2 = NewWire(QStringLiteral("Бета"), QString(), book1)->GetID();
        w2 = NewWire(QStringLiteral("Договор 1"), QString(), book2)->GetID();
        auto *a = NewAccount<TpdWireBalanceArticle>(QStringLiteral("60"));
        a->SetAn1ID(book1);
        a->SetAn2ID(book2);
        a->Save();
        accA = a->GetID();
        accB = NewAccount<TpdWireBalanceArticle>(QStringLiteral("62"))->GetID();
        accC = NewAccount<TpdWireBalanceArticle>(QStringLiteral("90"))->GetID();
        session->Commit();
    }

    // The statement is saved, so its identifier can be used at once, but it is not committed and
    // has no process; a test that needs either adds it.
    TpdWireSpravkaDoc *NewStatement()
    {
        auto *doc = New<TpdWireSpravkaDoc>();
        doc->SetDat(Day(2026, 3, 10));
        doc->SetNum(7);
        doc->Save();
        return doc;
    }

    // Commits the pending work first and then counts the entries that carry the period's
    // identifier.
    int Openings(TObjectID period)
    {
        session->Commit();
        return Rows(QStringLiteral("wire"), QStringLiteral("wire_period_id = %1").arg(IDToStr(period)));
    }

    TObjectID book1, book2, v1, v2, w2, accA, accB, accC;
};

// The module registers its classes with their captions once per start, and
// a stopped module registers them again when started.
TEST_F(Wires, ModuleRegistersItsClassesOncePerStart)
{
    // Whether or not the module was already started, each class must be found once after this
    // call.
    RegisterEntriesModule();
    for (const char *name : {"TpdWire", "TpdWirePeriod", "TpdWireSpravkaDoc"})
        EXPECT_EQ(Registered(QString::fromLatin1(name)), 1) << name;
    const QStringList captions = GetPDClassCaptions();
    EXPECT_TRUE(captions.contains(QStringLiteral("TpdWire=Проводки")));
    EXPECT_TRUE(captions.contains(QStringLiteral("TpdWireSpravkaDoc=Справка")));
    UnregisterEntriesModule();
    EXPECT_EQ(Registered(QStringLiteral("TpdWire")), 0);
    // The module is started again because the form classes are looked up below, and it is left
    // running when the test ends.
    RegisterEntriesModule();
    EXPECT_EQ(Registered(QStringLiteral("TpdWire")), 1);
    // Each node names the module, so that opening it starts the module.
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("dll = 'entries' and ((num = 1243 and form = 'TFormWire') or "
                                                          "(num = 1246 and form = 'TFormWirePeriod') or "
                                                          "(num = 12070 and form = 'TFormWireNsi'))")),
              3);
    for (const char *form : {"TFormWire", "TFormWirePeriod", "TFormWireNsi"})
        EXPECT_NE(FindFormClass(QString::fromLatin1(form)), nullptr) << form;
}

// The mappers agree with the tables of a new database, and every stored
// property of the three classes survives a save and a load elsewhere; an
// empty identifier is NULL in its column and 0 again when read.
TEST_F(Wires, MappersKeepEveryColumnAndEmptyIdentifiersAreNull)
{
    // An empty proposal list means that the mapper and the table agree. Comparing the joined text
    // makes a failure print the differences themselves.
    for (const TPDClass *pdClass : {&TpdWire::Class(), &TpdWirePeriod::Class()})
        EXPECT_EQ(StructureProposals(*pdClass).join(QLatin1Char('\n')).toStdString(), "")
            << pdClass->ClassName().toStdString();
    // The statement's own columns agree; what the check says of the finance
    // statement table it says of both classes alike.
    EXPECT_EQ(StructureProposals(TpdWireSpravkaDoc::Class()), StructureProposals(TpdFinSpravkaDoc::Class()));

    TpdWireSpravkaDoc *doc = NewStatement();
    doc->SetJournalOrder(QStringLiteral("ЖО-1"));
    doc->SetBalanceArticleID(accB);
    doc->SetCurrencyId(eur);
    doc->Save();
    auto *wire = New<TpdWire>();
    wire->SetDat(Day(2026, 3, 11));
    wire->SetdtID(accB);
    wire->SetktID(accC);
    wire->SetCurrencyId(eur);
    wire->SetKurs(2.5);
    wire->SetPsummCurr(4);
    wire->SetOverview(QStringLiteral("Оплата"));
    // One debit and one credit slot are filled and the rest stay empty, so both a stored
    // identifier and a NULL can be checked in the same row.
    wire->Setad1(v1);
    wire->Setak5(w2);
    wire->SetDocLineInId(TObjectID::fromInt(77));
    wire->SetSpravkaDocId(doc->GetID());
    wire->Save();
    session->Commit();

    // A second session has to read the entry from the database, not from the objects of the first
    // one. That is why the commit comes before it.
    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    auto read = MakeOwned(TPDObject::CreateById<TpdWire>(other, wire->GetID()));
    const QMetaObject *meta = &TpdWire::staticMetaObject;
    // Starts after the properties that TPDObject already has, so the loop covers those added by
    // the classes derived from it, and a new property of the entry is checked without a change
    // here.
    for (int i = TPDObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Properties of a pointer type lead to linked objects, and those not marked as stored have
        // no value of their own to keep, so both kinds are skipped.
        if (QByteArray(property.typeName()).endsWith('*') || !property.isStored())
            continue;
        EXPECT_EQ(property.readOnGadget(read.get()).toString(), property.readOnGadget(wire).toString())
            << property.name();
    }
    // The source document was not set explicitly; it comes from the statement's identifier.
    EXPECT_EQ(read->DocInId(), doc->GetID());
    EXPECT_EQ(read->Dt()->GetID(), accB);
    EXPECT_EQ(read->AnD1()->Name(), QStringLiteral("Альфа"));
    EXPECT_TRUE(read->ad2().isNull());
    EXPECT_EQ(Rows(QStringLiteral("wire"), QStringLiteral("ad2 is null and wire_period_id is null and "
                                                          "flow_process_in_id is null and ak5 is not null")),
              1);
    auto statement = MakeOwned(TPDObject::CreateById<TpdWireSpravkaDoc>(other, doc->GetID()));
    EXPECT_EQ(statement->JournalOrder(), QStringLiteral("ЖО-1"));
    EXPECT_EQ(statement->BalanceArticleID(), accB);
    EXPECT_EQ(statement->CurrencyId(), eur);
    EXPECT_TRUE(statement->MolId().isNull());
    EXPECT_FALSE(statement->UsePrimaryDoc());
    EXPECT_EQ(statement->LineClass(), &TpdWire::Class());
    // The statement finds the entry as its line through the identifier written into the entry
    // above.
    ASSERT_EQ(statement->GetLines()->GetCount(), 1);
}

// A new database makes entry statements by a process with its numbering; a
// statement closes without primary documents and opens again.
TEST_F(Wires, StatementProcessClosesAndReopens)
{
    EXPECT_EQ(Scalar(QStringLiteral("select pd_class from flow_process_in where id = %1").arg(WireSpravkaProcessID))
                  .toString(),
              QStringLiteral("TpdWireSpravkaDoc"));
    // NewStatement sets no process, so it is assigned and saved before the statement is closed.
    TpdWireSpravkaDoc *doc = NewStatement();
    doc->SetFlowProcessInID(TObjectID::fromInt(WireSpravkaProcessID));
    doc->Save();
    ASSERT_TRUE(doc->Close());
    session->Commit();
    // Closing must not create a primary document along the way.
    EXPECT_EQ(Rows(QStringLiteral("fin_primary_doc")), 0);
    EXPECT_TRUE(doc->CanReopen());
}

// A statement entry is helped while typed: the statement becomes its source
// document, the account brings its dictionaries as placeholders that the
// previous entry's values replace, the currency brings its rate, the amount
// and the rate the national sum. A generated entry keeps what was written.
TEST_F(Wires, StatementEntryFollowsItsTypingAndGeneratedOneDoesNot)
{
    TpdWireSpravkaDoc *doc = NewStatement();
    session->Commit();
    // The previous entry is written by SQL, so no setter adds to it. It has v2 in the first debit
    // slot and w2 in the second credit slot and nothing else, which decides the placeholders that
    // get replaced below.
    Direct(QStringLiteral("insert into wire (wire_id, spravka_doc_id, DEBET_ID, CREDIT_ID, currency_id, ad1, ak2) "
                          "values (1, %1, %2, %3, %4, %5, %6)")
               .arg(IDToStr(doc->GetID()), IDToStr(accA), IDToStr(accA), IDToStr(eur), IDToStr(v2), IDToStr(w2)));

    auto *wire = New<TpdWire>();
    // Linking the entry to its statement comes first, because the help given by the later setters
    // depends on it; the generated entry below has no such link.
    wire->SetSpravkaDocId(doc->GetID());
    EXPECT_EQ(wire->DocInId(), doc->GetID());
    // Euro is the currency of the previous entry; without a statement the default is the national
    // one, as the last check shows.
    EXPECT_EQ(wire->GetDefaultCurrencyId(), eur);
    wire->SetDat(Day(2026, 3, 10));
    wire->SetCurrencyId(eur);
    EXPECT_NEAR(wire->Kurs(), 3.1234567, 1e-6);
    wire->SetPsummCurr(10);
    // 10 at 3.1234567 is 31.234567, rounded to 31.23. Changing the rate below computes the sum
    // again: 10 at 2.005 is 20.05.
    EXPECT_DOUBLE_EQ(wire->PSumNde(), 31.23);
    wire->SetKurs(2.005);
    EXPECT_DOUBLE_EQ(wire->PSumNde(), 20.05);

    // The account first puts book1 and book2 into the debit slots. The previous entry has v2 for
    // book1 on its debit side, so the first slot takes it, while the second keeps the book.
    wire->SetdtID(accA);
    EXPECT_EQ(wire->ad1(), v2) << "the previous entry's value of the same dictionary";
    EXPECT_EQ(wire->ad2(), book2) << "the previous entry's debit side has no value there";
    EXPECT_TRUE(wire->ad3().isNull()) << "no dictionary, no placeholder";
    wire->SetktID(accA);
    // The previous entry has no value in its first credit slot, so the book stays there as the
    // placeholder.
    EXPECT_EQ(wire->ak1(), book1);
    EXPECT_EQ(wire->ak2(), w2);
    EXPECT_EQ(wire->ad2(), w2) << "every one of the ten values that is the placeholder";
    // An account without analytics clears its side, including the values v2 and w2 already filled
    // in.
    wire->SetdtID(accB);
    for (int slot = 1; slot <= TpdWire::Slots; ++slot)
        EXPECT_TRUE(wire->Analytic(TpdWire::Debit, slot).isNull()) << slot;

    auto *generated = New<TpdWire>();
    generated->SetDat(Day(2026, 3, 10));
    // The national sum is written before the currency, rate and amount. If they recalculated it, 7
    // at a rate of 2 would turn the 5 into 14.
    generated->SetPSumNde(5);
    generated->SetCurrencyId(eur);
    generated->SetKurs(2);
    generated->SetPsummCurr(7);
    generated->SetdtID(accA);
    EXPECT_EQ(generated->Kurs(), 2);
    EXPECT_EQ(generated->PSumNde(), 5);
    EXPECT_TRUE(generated->ad1().isNull());
    EXPECT_TRUE(generated->DocInId().isNull());
    EXPECT_EQ(generated->GetDefaultCurrencyId(), GetCurrencyId());
}

// A period starting inside another cuts it and takes its end; one after the
// last runs to 01.01.3000; one before the first ends the day before it;
// deleting a period gives its range to the one before.
TEST_F(Wires, PeriodsStayContiguous)
{
    TpdWirePeriod *january = NewPeriod(Day(2026, 1, 1));
    EXPECT_EQ(january->DatEnd(), Day(3000, 1, 1));
    // Starts inside the open-ended January period, which is cut to 28.02 while the new one takes
    // over its end in the year 3000.
    TpdWirePeriod *march = NewPeriod(Day(2026, 3, 1));
    EXPECT_EQ(march->DatEnd(), Day(3000, 1, 1));
    EXPECT_EQ(EndOf(january->GetID()), Day(2026, 2, 28));
    TpdWirePeriod *december = NewPeriod(Day(2025, 12, 1));
    EXPECT_EQ(december->DatEnd(), Day(2025, 12, 31));
    // Starts on the last day of the January period, so it lasts that single day and January now
    // ends on 27.02.
    TpdWirePeriod *lastDay = NewPeriod(Day(2026, 2, 28));
    EXPECT_EQ(lastDay->DatEnd(), Day(2026, 2, 28));
    EXPECT_EQ(EndOf(january->GetID()), Day(2026, 2, 27));

    // The range of the deleted period goes to the one before it, which is the one-day period and
    // not January.
    march->Delete();
    EXPECT_EQ(EndOf(lastDay->GetID()), Day(3000, 1, 1));
    EXPECT_EQ(Rows(QStringLiteral("wire_period")), 3);
    // December is the first period. Deleting it just removes the row, because there is no earlier
    // period to take its range.
    auto first = MakeOwned(TPDObject::CreateById<TpdWirePeriod>(session, december->GetID()));
    first->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("wire_period")), 2) << "nothing before the first period to absorb it";
}

// The opening entries of a period are the previous period's balances summed
// per accounts, currency and analytics, mirror pairs netted into the earlier
// one, zero balances left out; a repeated run replaces them; deleting the
// period deletes them.
TEST_F(Wires, CarryOverWritesNettedBalancesOnce)
{
    TpdWirePeriod *january = NewPeriod(Day(2026, 1, 1));
    session->Commit();
    // An empty currency stands for euro. The first two rows are mirrors and leave 100 - 30 = 70;
    // the next two cancel out, with v1 once on the debit and once on the credit side. The 20 and
    // the 5 stay apart because of their currencies, and the 5 falls on the last day that counts.
    // The final two rows lie just outside January and February.
    const std::vector<Row> rows = {
        {accA, accB, 100, "2026-01-10"},
        {accB, accA, 30, "2026-01-11"},
        {accA, accC, 50, "2026-01-12", TObjectID(), v1},
        {accC, accA, 50, "2026-01-13", TObjectID(), TObjectID(), v1},
        {accB, accC, 20, "2026-02-27"},
        {accB, accC, 5, "2026-02-28", GetCurrencyId()},
        {accA, accB, 1000, "2025-12-31"},
        {accA, accB, 2000, "2026-03-01"},
    };
    for (const Row &row : rows)
        Insert(row);
    TpdWirePeriod *march = NewPeriod(Day(2026, 3, 1));
    march->CarryOverBalances();
    session->Commit();

    // What the period before March (January..February) leaves, by hand.
    std::map<std::tuple<double, double, double>, double> expected;
    // Computes the expected balances without the netting code. A row whose debit identifier is the
    // larger is turned round and counted as negative, so both rows of a mirror pair meet under one
    // key. The key leaves the analytics out, which works because the rows that have them cancel
    // out; a row with analytics and a remaining balance would need a longer key.
    for (const Row &row : rows) {
        const QString dat = QString::fromLatin1(row.dat);
        // Dates in the form year-month-day sort as text in calendar order, so comparing strings is
        // enough.
        if (dat < QStringLiteral("2026-01-01") || dat > QStringLiteral("2026-02-28"))
            continue;
        const double cur = (row.currency.isNull() ? eur : row.currency).toDouble();
        const bool mirrored = row.dt.toDouble() > row.kt.toDouble();
        const double dt = mirrored ? row.kt.toDouble() : row.dt.toDouble();
        const double kt = mirrored ? row.dt.toDouble() : row.kt.toDouble();
        expected[{dt, kt, cur}] += mirrored ? -row.sum : row.sum;
    }
    // The sums are whole numbers, so a balance that cancels out is exactly zero. Three balances
    // remain: 70, 20 and 5.
    std::erase_if(expected, [](const auto &item) { return item.second == 0; });

    std::map<std::tuple<double, double, double>, double> written;
    // The first pass checks the run made above and ends by running it again; the second pass then
    // checks that the repeated run replaced the entries and did not double them.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(Openings(march->GetID()), int(expected.size())) << "pass " << pass;
        auto openings = MakeOwned(TPDList::CreateByFilterValues<TpdWireList>(
            session, {march->GetID().toDouble()}, QStringLiteral("WirePeriodID"), &TpdWire::Class()));
        written.clear();
        for (int i = 0; i < openings->GetCount(); ++i) {
            TpdWire *wire = openings->GetItem(i);
            EXPECT_EQ(wire->Dat(), Day(2026, 3, 1));
            EXPECT_EQ(wire->Overview(), QStringLiteral("Остатки на дату"));
            EXPECT_DOUBLE_EQ(wire->PSumNde(), wire->PsummCurr() * 3);
            written[{wire->dtID().toDouble(), wire->ktID().toDouble(), wire->CurrencyId().toDouble()}] =
                wire->PsummCurr();
        }
        EXPECT_EQ(written, expected);
        march->CarryOverBalances();
        session->Commit();
    }
    EXPECT_DOUBLE_EQ((written[{accA.toDouble(), accB.toDouble(), eur.toDouble()}]), 70);

    march->Delete();
    // Deleting the period removes its opening entries too, and January gets its open end back.
    EXPECT_EQ(Openings(march->GetID()), 0);
    EXPECT_EQ(EndOf(january->GetID()), Day(3000, 1, 1));
}

// The netting finds mirrors by key and keeps the list's order: a pair nets
// into the earlier entry, every later mirror joins it, duplicates that are
// not mirrors stay apart.
TEST_F(Wires, NettingKeepsOrderAndNetsEveryLaterMirror)
{
    auto list = MakeOwned(static_cast<TpdWireList *>(TpdWireList::Class().Create(session, &TpdWire::Class())));
    // The appended entries have no statement, so the setters leave the amounts alone and the
    // national sum stays at twice the sum given.
    const auto add = [&](TObjectID dt, TObjectID kt, double sum, TObjectID ad1 = TObjectID(),
                         TObjectID ak1 = TObjectID()) {
        auto *wire = static_cast<TpdWire *>(list->Append());
        wire->SetdtID(dt);
        wire->SetktID(kt);
        wire->SetCurrencyId(eur);
        wire->Setad1(ad1);
        wire->Setak1(ak1);
        wire->SetPsummCurr(sum);
        wire->SetPSumNde(sum * 2);
        return wire;
    };
    // The entries of 3 and 1 are both mirrors of the first two, and both go into the earlier one:
    // 10 - 3 - 1 = 6, and in national currency 20 - 6 - 2 = 12. The twin has the same direction as
    // the first and keeps its 4.
    TpdWire *first = add(accB, accA, 10);
    TpdWire *twin = add(accB, accA, 4);
    add(accA, accB, 3);
    add(accA, accB, 1);
    // A mirror swaps the analytics along with the accounts, so this entry with v1 on the debit
    // side meets the last one with v1 on the credit side: 8 - 2 = 6. The two entries with v2 find
    // no partner.
    TpdWire *other = add(accA, accB, 8, v1);
    TpdWire *stray = add(accB, accA, 8, TObjectID(), v2);
    TpdWire *unmatched = add(accB, accA, 6, TObjectID(), v2);
    add(accB, accA, 2, TObjectID(), v1);

    const QList<TpdWire *> kept = NetMirrorEntries(list.get());
    // The result holds the same objects as the list, so comparing pointers proves both what was
    // kept and in which order.
    ASSERT_EQ(kept, (QList<TpdWire *>{first, twin, other, stray, unmatched}));
    EXPECT_EQ(first->PsummCurr(), 6);
    EXPECT_EQ(first->PSumNde(), 12);
    EXPECT_EQ(twin->PsummCurr(), 4);
    EXPECT_EQ(other->PsummCurr(), 6);
    EXPECT_EQ(unmatched->PsummCurr(), 6);
}

// The balance list's parameters as the callers rely on them, and its
// balances: debit positive, broken down by the flagged analytics, counted
// from the period's opening entries when a period holds the date.
TEST_F(Wires, OstListParametersAndBalances)
{
    // The balance is taken before the given date, so 20.01 is passed on as 19.01. The three flags
    // are filled up with zeros to five, and without any period the parameter is 0.
    const QVariantMap none = TpdWireList::OstListParams(session, QStringLiteral("1;0;1"), QStringLiteral("ANNA"), true,
                                                        eur, accA, Day(2026, 1, 20));
    EXPECT_EQ(none.value(QStringLiteral("Dat")).toDouble(), Day(2026, 1, 19).value());
    EXPECT_EQ(none.value(QStringLiteral("aCurrency")).toDouble(), eur.toDouble());
    EXPECT_EQ(none.value(QStringLiteral("Account")).toDouble(), accA.toDouble());
    EXPECT_EQ(none.value(QStringLiteral("Period")).toDouble(), 0);
    EXPECT_EQ(none.value(QStringLiteral("Analytics")).toInt(), 0);
    EXPECT_EQ(none.value(QStringLiteral("aOwner")).toString(), QStringLiteral("ANNA"));
    QStringList flags;
    for (int i = 1; i <= 5; ++i)
        flags << none.value(QStringLiteral("ad%1").arg(i)).toString();
    EXPECT_EQ(flags, QStringList({"1", "0", "1", "0", "0"}));
    EXPECT_EQ(TpdWireList::OstListParams(session, QString(), QString(), false, eur, accA, Day(2026, 1, 20))
                  .value(QStringLiteral("Analytics"))
                  .toInt(),
              1);

    // For v1 the euro balance before 20.01 is 100 - 30 = 70, and for v2 it is 40. The 9 is in
    // national currency, and the 7 falls on the date itself and is left out.
    Insert({accA, accB, 100, "2026-01-10", TObjectID(), v1});
    Insert({accA, accC, 40, "2026-01-12", TObjectID(), v2});
    Insert({accB, accA, 30, "2026-01-15", TObjectID(), TObjectID(), v1});
    Insert({accA, accB, 9, "2026-01-19", GetCurrencyId(), v1});
    Insert({accA, accB, 7, "2026-01-20", TObjectID(), v1});
    session->Commit();

    // Gives the balances of accA before 20.01 by currency and first analytic. The checks inside
    // hold for each list: accA is on the debit side, and the national sum is three times the
    // amount.
    const auto balances = [&](const QString &analytics, TObjectID currency) {
        auto list = MakeOwned(
            TpdWireList::CreateOstList(session, analytics, QString(), true, currency, accA, Day(2026, 1, 20)));
        std::map<std::pair<double, double>, double> result;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdWire *wire = list->GetItem(i);
            EXPECT_EQ(wire->dtID(), accA);
            EXPECT_DOUBLE_EQ(wire->PSumNde(), wire->PsummCurr() * 3);
            result[{wire->CurrencyId().toDouble(), wire->ad1().toDouble()}] = wire->PsummCurr();
        }
        return result;
    };
    const std::map<std::pair<double, double>, double> byValue = {{{eur.toDouble(), v1.toDouble()}, 70},
                                                                 {{eur.toDouble(), v2.toDouble()}, 40}};
    EXPECT_EQ(balances(QStringLiteral("1"), eur), byValue);
    // With the breakdown by the second analytic alone, which these rows lack, v1 and v2 fall
    // together: 70 + 40 = 110, and the first analytic is empty.
    EXPECT_EQ(balances(QStringLiteral("0;1"), eur),
              (std::map<std::pair<double, double>, double>{{{eur.toDouble(), 0}, 110}}));
    // An empty currency does not filter: v1 and v2 in euro and v1 in national currency make three
    // balances.
    EXPECT_EQ(balances(QStringLiteral("1"), TObjectID()).size(), 3u) << "every currency";

    // The new period starts after the entries of 10, 12 and 15 January, which now enter the
    // balance through its opening entries. If they were counted directly as well, v1 would come to
    // 140 instead of 70.
    TpdWirePeriod *period = NewPeriod(Day(2026, 1, 16));
    period->CarryOverBalances();
    session->Commit();
    EXPECT_EQ(TpdWireList::OstListParams(session, QStringLiteral("1"), QString(), true, eur, accA, Day(2026, 1, 20))
                  .value(QStringLiteral("Period"))
                  .toDouble(),
              Day(2026, 1, 16).value());
    EXPECT_EQ(balances(QStringLiteral("1"), eur), byValue) << "the same balances from the opening entries";
}

// The scripts run from disk as from the packed store; a missing script file
// is named.
TEST_F(Wires, ScriptsRunFromDiskAndAMissingOneIsNamed)
{
    Insert({accA, accB, 100, "2026-01-10", TObjectID(), v1});
    session->Commit();
    const bool packed = PackedMode;
    const QString folder = ReportsFolder;
    // The mode and the folder are global, so they are put back however the test ends, including a
    // failed ASSERT or an exception.
    const auto restore = qScopeGuard([&] {
        PackedMode = packed;
        ReportsFolder = folder;
    });
    QTemporaryDir reports;
    // The scripts are copied to a temporary folder because one of them is deleted below; the
    // source tree stays as it is.
    CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
    PackedMode = false;
    ReportsFolder = reports.path();
    auto list = MakeOwned(
        TpdWireList::CreateOstList(session, QStringLiteral("1"), QString(), true, eur, accA, Day(2026, 2, 1)));
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetItem(0)->PsummCurr(), 100);

    // Just this one file is removed, so the message has to name the missing script itself.
    QFile::remove(reports.filePath(QStringLiteral("SQL/wire/CreateOstList.sql")));
    try {
        MakeOwned(
            TpdWireList::CreateOstList(session, QStringLiteral("1"), QString(), true, eur, accA, Day(2026, 2, 1)));
        ADD_FAILURE() << "a missing script runs";
    } catch (const std::exception &error) {
        const QString message = QString::fromUtf8(error.what());
        // The beginning and the end are compared separately because the path between them depends
        // on the temporary folder.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Файл ")) && message.endsWith(QStringLiteral(" не найден!")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("CreateOstList"))) << message.toStdString();
    }
}
