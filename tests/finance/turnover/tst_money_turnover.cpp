// The money turnover mapper: rows stored and read by hand, the rests at a
// date and the movement report run on Firebird over rows that show each
// group and edge, the statements of the other database kinds as texts, and
// the conversion documents' own columns.

#include "turnover_fixture.h"

#include "db/db_dialect.h"
#include "nsi/ref_nsi.h"
#include "turnover/fin_money_conv.h"
#include "turnover/fin_money_oborot.h"

#include <QDate>

namespace {

using Oborot = TpdFinMoneyOborot;

// Drives the mapper directly, without the calculation and storing of rests on top of it. Most
// database tests share the rows of Arrange, whose amounts are chosen so that a wrongly included
// row changes a total.
class MoneyTurnoverTest : public TurnoverTest
{
protected:
    // Snapshots on 01.01 and 01.02 (the last before the period), movements
    // before, on and after the snapshot date, a snapshot on the first day of
    // the period and one inside it, and movements on both ends of March and
    // after it.
    void Arrange()
    {
        // From 1 February to the end of that month the desk comes to 500 + 10 - 40 = 470 and
        // BankByn to 2000 + 100 = 2100. The amounts 999, 7 and 7777 belong to rows that neither
        // the opening nor the closing sums of March may include. Document 505 is used twice, so a
        // search by document has two rows to find.
        Store(Desk, 0, Day(2026, 1, 1), 1000, 0);
        Store(Desk, 1, Day(2026, 1, 15), 300, 0, 501);
        Store(Desk, 0, Day(2026, 2, 1), 500, 0);
        Store(BankByn, 0, Day(2026, 2, 1), 2000, 0);
        Store(Desk, 1, Day(2026, 2, 1), 10, 0, 502);
        Store(Desk, 1, Day(2026, 2, 20), 0, 40, 503);
        Store(BankByn, 1, Day(2026, 2, 28), 100, 0, 504);
        Store(Desk, 0, Day(2026, 3, 1), 999, 0);
        Store(Desk, 1, Day(2026, 3, 1), 50, 0, 505);
        Store(OnAccount, 1, Day(2026, 3, 10), 30, 0, 506);
        Store(BankUsd, 1, Day(2026, 3, 15), 5, 0, 507);
        Store(BankByn, 0, Day(2026, 3, 15), 7, 0);
        Store(Desk, 1, Day(2026, 3, 31), 0, 20, 505);
        Store(Desk, 1, Day(2026, 4, 1), 7777, 0, 508);
    }

    // Runs one query of the mapper, chosen by the callable, and turns its result into an owned
    // list. Queries that return no typedoc give rows with an empty group.
    template<class Select>
    TFWPtr<TpdFinMoneyOborotList> Rows(Select &&select)
    {
        return MakeOwned(CreateListFromMapper<IDMFinMoneyOborot, TpdFinMoneyOborotList>(session, &Oborot::Class(),
                                                                                        std::forward<Select>(select)));
    }

    // "group|place|in|out", sorted; the group is the first character of typedoc.
    QStringList Summary(TpdFinMoneyOborotList *list) const
    {
        // Sorting removes any dependence on the order of the result. A row without typedoc has an
        // empty group, so its text starts with the separator.
        QStringList lines;
        for (int i = 0; i < list->GetCount(); ++i) {
            Oborot *row = list->GetItem(i);
            lines << QStringLiteral("%1|%2|%3|%4")
                         .arg(row->TypeDoc().left(1), PlaceName(row))
                         .arg(row->PsumIn())
                         .arg(row->PsumOut());
        }
        lines.sort();
        return lines;
    }

    // Dates are day numbers counted from 30.12.1899, which puts 700000 in the 39th century, after
    // every stored row.
    static TDateTime Far() { return TDateTime(700000); }
};

// Indexed by the group's digit minus one; that digit is also the first character Summary takes.
const char *const Captions[] = {"1.Остатки на начало периода", "2.Обороты", "3.Остатки на конец периода"};

} // namespace

// Each column gets a value of its own kind and is read back through a second object, so nothing
// can come from the first one's memory.
TEST_F(MoneyTurnoverTest, RowRoundTripKeepsEveryColumnAndNeverWritesTypeDoc)
{
    TFWPtr<Oborot> row = MakeOwned(New<Oborot>());
    row->SetPrOborot(1);
    row->SetDat(Day(2026, 3, 5));
    // Six decimals must survive storing; a column or parameter with fewer would change the value.
    row->SetPsumIn(12.345678);
    row->SetPsumOut(0.5);
    row->SetCurrencyID(USD);
    row->SetBankRaccId(ownUsd);
    row->SetPdrId(department);
    row->SetMolId(cashier);
    row->SetStatusMol(1);
    row->SetDocId(TObjectID::fromInt(9100));
    // Set although it belongs to query results only, to show that saving leaves it out.
    row->SetTypeDoc(QStringLiteral("2.Обороты"));
    row->Save();

    TFWPtr<Oborot> back = MakeOwned(TPDObject::CreateById<Oborot>(session, row->GetID()));
    ASSERT_TRUE(back->HasID());
    EXPECT_DOUBLE_EQ(back->PrOborot(), 1);
    EXPECT_EQ(back->Dat(), Day(2026, 3, 5));
    EXPECT_DOUBLE_EQ(back->PsumIn(), 12.345678);
    EXPECT_DOUBLE_EQ(back->PsumOut(), 0.5);
    EXPECT_EQ(back->CurrencyID(), USD);
    EXPECT_EQ(back->BankRaccId(), ownUsd);
    EXPECT_EQ(back->PdrId(), department);
    EXPECT_EQ(back->MolId(), cashier);
    EXPECT_DOUBLE_EQ(back->StatusMol(), 1);
    EXPECT_EQ(back->DocId(), TObjectID::fromInt(9100));
    EXPECT_TRUE(back->TypeDoc().isEmpty()) << "typedoc is never written";
    // A result without typedoc leaves the object's group as it was.
    TFWPtr<Oborot> kept = MakeOwned(New<Oborot>());
    // Loading fills the columns that the result has and leaves others alone, so a group set
    // beforehand survives Load while the sum is replaced.
    kept->SetTypeDoc(QStringLiteral("2.Обороты"));
    kept->Load(row->GetID());
    EXPECT_DOUBLE_EQ(kept->PsumIn(), 12.345678);
    EXPECT_EQ(kept->TypeDoc(), QStringLiteral("2.Обороты"));

    // Cash rows keep no account; an empty identifier is stored as NULL.
    const TObjectID cash = Store(Desk, 1, Day(2026, 3, 6), 1, 0);
    EXPECT_TRUE(
        Value(QStringLiteral("select bank_racc_id from fin_money_oborot where money_oborot_id = ") + IDToStr(cash))
            .isNull());
}

TEST_F(MoneyTurnoverTest, LastRestDateIsZeroOnAnEmptyTableAndTheLatestUpToTheDate)
{
    // The object is there only to reach the mapper's own interface, and it stays alive for as long
    // as dm is used.
    TFWPtr<Oborot> probe = MakeOwned(New<Oborot>());
    auto *dm = dynamic_cast<IDMFinMoneyOborot *>(probe->GetDMInterface());
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(dm->GetLastRestDate(Far()).value(), 0);
    Store(Desk, 1, Day(2026, 3, 1), 5, 0);
    EXPECT_EQ(dm->GetLastRestDate(Far()).value(), 0) << "turnovers are no snapshots";

    Arrange();
    // The date is the latest over all places: 15 March has a snapshot for BankByn only, and it
    // still counts.
    EXPECT_EQ(dm->GetLastRestDate(Far()), Day(2026, 3, 15));
    EXPECT_EQ(dm->GetLastRestDate(Day(2026, 3, 14)), Day(2026, 3, 1));
    EXPECT_EQ(dm->GetLastRestDate(Day(2026, 2, 1)), Day(2026, 2, 1)) << "up to and including the date";
    // No snapshot exists that early, so the answer is the zero date, as on an empty table.
    EXPECT_EQ(dm->GetLastRestDate(Day(2025, 12, 31)).value(), 0);
}

// The sum runs from the last snapshot day, inclusive, up to the requested date, exclusive. Within
// that range snapshots and turnovers are simply added together.
TEST_F(MoneyTurnoverTest, RestsAtADateStartFromTheLastSnapshotStrictlyBefore)
{
    Arrange();
    // R = 01.02: that day's snapshot and turnover count, 01.01 and 15.01 do
    // not; the snapshot on 01.03 is not before the date.
    auto rests = Rows([](IDMFinMoneyOborot *dm) { dm->OpenRestsAtDate(TDateTime::fromDate(QDate(2026, 3, 1))); });
    // The desk has 500 + 10 - 40 = 470 and BankByn 2000 + 100 = 2100. Places without rows in the
    // range, such as BankUsd, are absent.
    EXPECT_EQ(Summary(rests.get()), (QStringList{QStringLiteral("1|BankByn|2100|0"), QStringLiteral("1|Desk|470|0")}));
    for (int i = 0; i < rests->GetCount(); ++i) {
        Oborot *row = rests->GetItem(i);
        EXPECT_EQ(row->TypeDoc(), QString::fromUtf8(Captions[0]));
        EXPECT_EQ(row->Dat().value(), 0) << "rests carry the zero date";
        EXPECT_DOUBLE_EQ(row->PrOborot(), 0);
        EXPECT_TRUE(row->DocId().isNull());
        // Taken from the newest row summed: the desk's payment of 20 February and the bank's
        // receipt of 28 February.
        EXPECT_EQ(row->GetChangeTime(), PlaceName(row) == QLatin1String("Desk") ? Day(2026, 2, 20) : Day(2026, 2, 28))
            << "the change time is the latest row date";
    }

    // OpenRestsAt ignores its condition text.
    auto same = Rows([](IDMFinMoneyOborot *dm) {
        // The condition names the dollar, while both rests are in BYN, so applying it would leave
        // an empty result.
        dm->OpenRestsAt(QStringLiteral("l.currency_id=-840"), TDateTime::fromDate(QDate(2026, 3, 1)));
    });
    EXPECT_EQ(Summary(same.get()), Summary(rests.get()));

    // Without a snapshot before the date everything since the beginning counts.
    auto early = Rows([](IDMFinMoneyOborot *dm) { dm->OpenRestsAtDate(TDateTime::fromDate(QDate(2026, 1, 1))); });
    EXPECT_TRUE(Summary(early.get()).isEmpty());
    // With all snapshots gone the turnovers are summed from the start: 300 + 10 - 40 = 270 for the
    // desk and 100 for BankByn.
    Exec(QStringLiteral("delete from fin_money_oborot where pr_oborot = 0"));
    auto noSnapshot = Rows([](IDMFinMoneyOborot *dm) { dm->OpenRestsAtDate(TDateTime::fromDate(QDate(2026, 3, 1))); });
    EXPECT_EQ(Summary(noSnapshot.get()),
              (QStringList{QStringLiteral("1|BankByn|100|0"), QStringLiteral("1|Desk|270|0")}));
}

// The report joins three groups: the rests before the period, its single movements, and the rests
// at its end. Currency and condition have to narrow all three alike, or the groups would no longer
// add up.
TEST_F(MoneyTurnoverTest, MoveReportShowsOpeningTurnoversAndClosingPerCurrencyAndCondition)
{
    Arrange();
    const TDateTime from = Day(2026, 3, 1);
    const TDateTime to = Day(2026, 3, 31);
    struct Case
    {
        const char *name;
        TObjectID currency;
        QString condition;
        QStringList expected;
    };
    // For the desk 470 + 50 - 20 = 500. BankUsd and OnAccount have no opening row because they
    // first move in March, while BankByn closes unchanged at 2100 without any movement.
    const QStringList all{QStringLiteral("1|BankByn|2100|0"), QStringLiteral("1|Desk|470|0"),
                          // The period's movements one each, both ends included; snapshots
                          // inside the period and the movement after it are left out.
                          QStringLiteral("2|BankUsd|5|0"), QStringLiteral("2|Desk|0|20"), QStringLiteral("2|Desk|50|0"),
                          QStringLiteral("2|OnAccount|30|0"),
                          // Closing: the opening plus the period's movements only.
                          QStringLiteral("3|BankByn|2100|0"), QStringLiteral("3|BankUsd|5|0"),
                          QStringLiteral("3|Desk|500|0"), QStringLiteral("3|OnAccount|30|0")};
    // A null currency stands for all of them. Conditions go into the statement as SQL text and
    // refer to the turnover table by its alias l.
    const Case cases[] = {
        {"every currency", TObjectID(), QString(), all},
        {"USD", USD, QString(), {QStringLiteral("2|BankUsd|5|0"), QStringLiteral("3|BankUsd|5|0")}},
        {"BYN",
         BYN,
         QString(),
         {QStringLiteral("1|BankByn|2100|0"), QStringLiteral("1|Desk|470|0"), QStringLiteral("2|Desk|0|20"),
          QStringLiteral("2|Desk|50|0"), QStringLiteral("2|OnAccount|30|0"), QStringLiteral("3|BankByn|2100|0"),
          QStringLiteral("3|Desk|500|0"), QStringLiteral("3|OnAccount|30|0")}},
        {"money on account",
         TObjectID(),
         QStringLiteral("l.status_mol=1"),
         {QStringLiteral("2|OnAccount|30|0"), QStringLiteral("3|OnAccount|30|0")}},
        {"bank accounts in BYN",
         BYN,
         QStringLiteral("l.bank_racc_id is not null"),
         {QStringLiteral("1|BankByn|2100|0"), QStringLiteral("3|BankByn|2100|0")}},
    };
    for (const Case &c : cases) {
        // The end of the period is passed before its start; swapping them would compile and ask
        // for an empty range.
        auto report = Rows([&](IDMFinMoneyOborot *dm) { dm->OpenMoveReport(c.condition, c.currency, to, from); });
        EXPECT_EQ(Summary(report.get()), c.expected) << c.name;
    }

    // Summary drops the dates, keys and flags, so they are checked here on the unfiltered report.
    auto report = Rows([&](IDMFinMoneyOborot *dm) { dm->OpenMoveReport(QString(), TObjectID(), to, from); });
    for (int i = 0; i < report->GetCount(); ++i) {
        Oborot *row = report->GetItem(i);
        const int group = row->TypeDoc().left(1).toInt();
        // These assertions guard the index into Captions below.
        ASSERT_GE(group, 1);
        ASSERT_LE(group, 3);
        EXPECT_EQ(row->TypeDoc(), QString::fromUtf8(Captions[group - 1]));
        if (group == 2) {
            EXPECT_DOUBLE_EQ(row->PrOborot(), 1);
            // Both ends count: the movements of 1 March and 31 March are in the report.
            EXPECT_GE(row->Dat(), from);
            EXPECT_LE(row->Dat(), to);
            EXPECT_FALSE(row->DocId().isNull());
            EXPECT_FALSE(row->GetID().isNull()) << "a movement keeps its own key";
        } else {
            // Opening and closing rows are sums over many rows and therefore carry the flag 0 and
            // a marker date in place of a real one.
            EXPECT_DOUBLE_EQ(row->PrOborot(), 0);
            EXPECT_EQ(row->Dat().value(), group == 1 ? 0 : 1) << "marker dates 30.12.1899 and 31.12.1899";
        }
    }
}

// The three queries here work on single stored rows, not on sums, and the deletion is checked by
// what a later calculation makes of the remaining rows.
TEST_F(MoneyTurnoverTest, SnapshotsFromADateAreListedAndDeletedAndDocumentRowsFound)
{
    Arrange();
    auto from = Rows([](IDMFinMoneyOborot *dm) { dm->OpenRestsFrom(TDateTime::fromDate(QDate(2026, 3, 1))); });
    // The start date is included: 999 is from 1 March itself and 7 from 15 March. No group is
    // returned, hence the leading separator.
    EXPECT_EQ(Summary(from.get()), (QStringList{QStringLiteral("|BankByn|7|0"), QStringLiteral("|Desk|999|0")}));

    auto ofDoc = Rows([](IDMFinMoneyOborot *dm) { dm->OpenByDoc(TObjectID::fromInt(505)); });
    // The two rows lie at opposite ends of March, so the search goes by document alone and not by
    // date.
    EXPECT_EQ(Summary(ofDoc.get()), (QStringList{QStringLiteral("|Desk|0|20"), QStringLiteral("|Desk|50|0")}));

    TFWPtr<Oborot> probe = MakeOwned(New<Oborot>());
    auto *dm = dynamic_cast<IDMFinMoneyOborot *>(probe->GetDMInterface());
    ASSERT_NE(dm, nullptr);
    // Removes four of the five snapshots: the two of 1 February and those of 1 and 15 March.
    dm->DeleteRestsFrom(Day(2026, 2, 1));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_oborot where pr_oborot = 0")).toInt(), 1)
        << "only the snapshot of 01.01 stays";
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_oborot where pr_oborot = 1")).toInt(), 9)
        << "turnovers are never deleted with the snapshots";
    // The rests now start from 01.01: 1000 + 300 + 10 - 40 for the desk.
    auto rests = Rows([](IDMFinMoneyOborot *dm) { dm->OpenRestsAtDate(TDateTime::fromDate(QDate(2026, 3, 1))); });
    // BankByn falls to 100, because its 2000 stood only in a deleted snapshot and no turnover
    // accounts for it.
    EXPECT_EQ(Summary(rests.get()), (QStringList{QStringLiteral("1|BankByn|100|0"), QStringLiteral("1|Desk|1270|0")}));
}

// --- statement texts ---

namespace {

// The expected statement, compared character by character, so its uneven spacing matters. The
// outer join keeps cash rows, which have no bank account. The opening part takes everything from
// :rest_dat up to but not including :dat_from, snapshots included, since the amount carried
// forward is in them. The closing part adds the period's rows only where pr_oborot is 1, so that a
// snapshot within the period is not counted on top of the movements it already contains.
const QString InterBaseReport = QString::fromUtf8(
    // opening
    " select cast(0 as numeric(18,0)) money_oborot_id, cast(0 as Integer) pr_oborot, cast('30.12.1899' as TimeStamp) "
    "dat,    l.pdr_id pdr_id, cast(0 as numeric(18,0)) doc_id, cast('' as varchar(32)) owner, max(l.dat) changetime,"
    "    l.bank_racc_id , l.currency_id currency_id,    l.mol_id mol_id, l.status_mol status_mol, "
    "cast(Sum(l.psum_in - l.psum_out) as numeric(18,6)) psum_in, cast(0 as numeric(18,6)) psum_out,   "
    "cast('1.Остатки на начало периода' as varchar(250)) typedoc  from fin_money_oborot l left outer join "
    "org_bank_acc a on         ( l.bank_racc_id = a.bank_acc_id )  where l.currency_id=:currency_id and "
    "l.status_mol=1 and   l.dat<:dat_from and   l.dat >=:rest_dat group by l.pdr_id, l.bank_racc_id, "
    "l.currency_id, l.mol_id, l.status_mol "
    " union "
    // turnovers
    " select l.money_oborot_id money_oborot_id, cast(1 as Integer) pr_oborot,  l.dat dat, l.pdr_id pdr_id, "
    "l.doc_id doc_id, l.owner owner,  l.changetime changetime, l.bank_racc_id bank_racc_id,  l.currency_id, "
    "l.mol_id mol_id, l.status_mol status_mol,  l.psum_in psumin, l.psum_out psumout , "
    "cast('2.Обороты' as varchar(250)) typedoc  from fin_money_oborot l  left outer join org_bank_acc a on"
    "         ( l.bank_racc_id = a.bank_acc_id )  where 0=0  and l.status_mol=1 and l.currency_id=:currency_id"
    " and l.dat<=:dat_to and l.dat>=:dat_from and l.pr_oborot=1"
    " union "
    // closing
    " select cast(0 as numeric(18,0)) money_oborot_id, cast(0 as Integer) pr_oborot, cast('31.12.1899' as TimeStamp) "
    "dat,     l.pdr_id pdr_id, cast(0 as numeric(18,0)) doc_id, cast('' as varchar(32)) owner, max(l.dat) "
    "changetime,     l.bank_racc_id bank_racc_id, l.currency_id currency_id,     l.mol_id mol_id, l.status_mol "
    "status_mol, cast(Sum(l.psum_in - l.psum_out) as numeric(18,6)) psum_in, cast(0 as numeric(18,6)) psum_out,     "
    "cast('3.Остатки на конец периода' as varchar(250)) typedoc  from fin_money_oborot l  left outer join "
    "org_bank_acc a on         ( l.bank_racc_id = a.bank_acc_id )  where l.currency_id=:currency_id and "
    "l.status_mol=1 and  ((l.dat<:dat_from and    l.dat >=:rest_dat) or   (l.dat<=:dat_to and    l.dat>=:dat_from"
    " and    l.pr_oborot=1))  group by l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, l.status_mol");

// The same three parts with plain constants in place of the casts and with the outer join written
// as (+) in the where clause. The join condition thus stands among the filters, after the caller's
// condition in each part.
const QString OracleReport = QString::fromUtf8(
    " select 0 money_oborot_id, 0 pr_oborot, TO_DATE('30.12.1899') dat,    l.pdr_id pdr_id, 0 doc_id, '' owner, "
    "max(l.dat) changetime,    l.bank_racc_id , l.currency_id currency_id,    l.mol_id mol_id, l.status_mol "
    "status_mol, Sum(l.psum_in - l.psum_out) psum_in, 0 psum_out,   '1.Остатки на начало периода' typedoc  from "
    "fin_money_oborot l, org_bank_acc a where l.currency_id=:currency_id and l.status_mol=1 and l.bank_racc_id = "
    "a.bank_acc_id(+) and   l.dat<:dat_from and   l.dat >=:rest_dat group by l.pdr_id, l.bank_racc_id, "
    "l.currency_id, l.mol_id, l.status_mol "
    " union "
    " select l.money_oborot_id money_oborot_id, 1 pr_oborot,  l.dat dat, l.pdr_id pdr_id, l.doc_id doc_id, "
    "l.owner owner,  l.changetime changetime, l.bank_racc_id bank_racc_id,  l.currency_id, l.mol_id mol_id, "
    "l.status_mol status_mol,  l.psum_in psumin, l.psum_out psumout , '2.Обороты' typedoc  from fin_money_oborot l "
    ", org_bank_acc a where 0=0  and l.bank_racc_id = a.bank_acc_id(+) and l.status_mol=1 and "
    "l.currency_id=:currency_id and l.dat<=:dat_to and l.dat>=:dat_from and l.pr_oborot=1"
    " union "
    " select 0 money_oborot_id, 0 pr_oborot, TO_DATE('31.12.1899') dat,     l.pdr_id pdr_id, 0 doc_id, '' owner, "
    "max(l.dat) changetime,     l.bank_racc_id bank_racc_id, l.currency_id currency_id,     l.mol_id mol_id, "
    "l.status_mol status_mol, Sum(l.psum_in - l.psum_out) psum_in, 0 psum_out,     '3.Остатки на конец периода' "
    "typedoc  from fin_money_oborot l , org_bank_acc a where l.currency_id=:currency_id and l.status_mol=1 and "
    "l.bank_racc_id = a.bank_acc_id(+) and  ((l.dat<:dat_from and    l.dat >=:rest_dat) or   (l.dat<=:dat_to and"
    "    l.dat>=:dat_from and    l.pr_oborot=1))  group by l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, "
    "l.status_mol");

// Only builds the text, so the statements of database kinds that the tests do not connect to can
// be checked as well. The dialect is a temporary that lasts until the call returns.
QString Report(TSQLDialect::Kind kind, const QString &condition, bool byCurrency)
{
    return MoneyOborotSQL::MoveReport(*TSQLDialect::Create(kind), condition, byCurrency);
}

} // namespace

TEST(MoneyTurnoverStatements, EachDatabaseKindGetsItsForms)
{
    // A non-empty condition has to turn up in each of the three parts of the expected texts.
    const QString condition = QStringLiteral("l.status_mol=1");
    EXPECT_EQ(Report(TSQLDialect::InterBase, condition, true), InterBaseReport);
    EXPECT_EQ(Report(TSQLDialect::Oracle, condition, true), OracleReport);
    EXPECT_EQ(Report(TSQLDialect::Generic, condition, true), OracleReport) << "any other kind gets the plain forms";

    // SQL Server: the InterBase statement with national texts, int, and
    // dates it converts from the dd.mm.yyyy style.
    QString server = InterBaseReport;
    server.replace(QStringLiteral(" as varchar("), QStringLiteral(" as nvarchar("))
        .replace(QStringLiteral(" as Integer)"), QStringLiteral(" as int)"))
        .replace(QStringLiteral("cast('30.12.1899' as TimeStamp)"),
                 QStringLiteral("convert(datetime, '30.12.1899', 104)"))
        .replace(QStringLiteral("cast('31.12.1899' as TimeStamp)"),
                 QStringLiteral("convert(datetime, '31.12.1899', 104)"));
    EXPECT_EQ(Report(TSQLDialect::MSSQL, condition, true), server);
    // The expected text was found equal to the generated one just above, so looking into it also
    // tells about the real statement.
    EXPECT_FALSE(server.contains(QLatin1String("(+)")));
    EXPECT_FALSE(server.contains(QLatin1String("TO_DATE")));
}

// Without filters the statement must still be valid SQL, so a condition that is always true takes
// their place in front of the following "and".
TEST(MoneyTurnoverStatements, CurrencyZeroAndNoConditionLeaveThemOutOfEveryPart)
{
    const QString report = Report(TSQLDialect::InterBase, QString(), false);
    // With the equals sign the search finds only the filter; the column itself stays in the select
    // lists and the grouping.
    EXPECT_FALSE(report.contains(QLatin1String("currency_id=")));
    EXPECT_FALSE(report.contains(QLatin1String(":currency_id")));
    EXPECT_EQ(report.count(QLatin1String(" where (0=0) and ")), 2) << "opening and closing";
    // The movements part has its own fixed 0=0, written without brackets, and is therefore not
    // among the two counted above.
    EXPECT_TRUE(report.contains(QLatin1String(" where 0=0  and l.dat<=:dat_to")));

    const QString rests = MoneyOborotSQL::RestsAt(*TSQLDialect::Create(TSQLDialect::Oracle), QString());
    // The rests query must share its select list with the first part of the report, so everything
    // before the first where is taken from there. The bar is put in at the same place on both
    // sides, and the remaining text is spelled out because the condition is missing.
    EXPECT_EQ(rests.left(rests.indexOf(QLatin1String(" where "))) + QLatin1Char('|') +
                  rests.mid(rests.indexOf(QLatin1String(" where "))),
              OracleReport.left(OracleReport.indexOf(QLatin1String(" where "))) +
                  QStringLiteral("| where (0=0) and l.bank_racc_id = a.bank_acc_id(+) and   l.dat<:dat_from and   "
                                 "l.dat >=:rest_dat group by l.pdr_id, l.bank_racc_id, l.currency_id, l.mol_id, "
                                 "l.status_mol "));
    // Strictly before the date, unlike GetLastRestDate, which accepts a snapshot on the date
    // itself.
    EXPECT_EQ(MoneyOborotSQL::LastRestBefore(),
              QStringLiteral("select max(dat) from fin_money_oborot  where pr_oborot=0 and dat<:dat_from"));
}

// --- conversions ---

TEST_F(MoneyTurnoverTest, ConversionStoresAndReloadsItsColumnsThroughTheMoneyDocumentFinders)
{
    // Both conversion classes go through the same steps and are handled through TpdFinMoneyConv.
    for (const TPDClass *pdClass : {&TpdFinMoneyConv::Class(), &TpdFinMoneyConv2::Class()}) {
        TFWPtr<TpdFinMoneyConv> doc(static_cast<TpdFinMoneyConv *>(pdClass->Create(session)));
        // The values are set while the object counts as loading and must come back exactly as
        // given. They agree with each other: 320 at a rate of 3.2 is 100.
        doc->SetLoading(true);
        doc->SetDat(Day(2026, 3, 10));
        doc->SetCurrencyId(BYN);
        doc->SetCourse(1);
        doc->SetPsum(320);
        doc->SetCurrToID(USD);
        doc->SetCourseTo(3.2);
        doc->SetPsumNds(100);
        doc->SetParentDocId(TObjectID::fromInt(4242));
        doc->SetLoading(false);
        // The flag is set by hand once loading is over, so the save does not depend on the setters
        // having raised it.
        doc->SetModified(true);
        doc->Save();

        // The target currency is stored in the column currency1_id, and -840 is the identifier of
        // USD. Reading the column directly shows this apart from the object's own mapping.
        EXPECT_EQ(Value(QStringLiteral("select currency1_id from fin_money_doc where money_doc_id = ") +
                        IDToStr(doc->GetID()))
                      .toLongLong(),
                  -840);
        // The search uses the parent document, with the class telling which kind of objects to
        // create.
        auto list = MakeOwned(TpdFinMoneyDoc2List::CreateByDocIDPayOrParent(session, *pdClass, false,
                                                                            TObjectID::fromInt(4242), TObjectID()));
        ASSERT_EQ(list->GetCount(), 1) << pdClass->ClassName().toStdString();
        auto *back = dynamic_cast<TpdFinMoneyConv *>(list->GetItem(0));
        ASSERT_NE(back, nullptr);
        // Compared by address, so a reloaded TpdFinMoneyConv2 must not come back as the other
        // conversion class.
        EXPECT_EQ(&back->GetClass(), pdClass);
        EXPECT_EQ(back->CurrToID(), USD);
        EXPECT_DOUBLE_EQ(back->CourseTo(), 3.2);
        EXPECT_DOUBLE_EQ(back->PsumNds(), 100);
        EXPECT_DOUBLE_EQ(back->Psum(), 320);
        EXPECT_EQ(back->CurrencyId(), BYN);
        // Both passes use the parent 4242. Clearing it here leaves the second pass with its own
        // document only, as the expected count of 1 requires.
        Exec(QStringLiteral("update fin_money_doc set parent_doc_id = null where money_doc_id = ") +
             IDToStr(doc->GetID()));
    }
}
