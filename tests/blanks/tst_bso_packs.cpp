// Packs of blanks: the range parser and its checks, the money rules (also
// while a row is read), the number formats, and splits by range and by count
// on a new database, with their refusals leaving the database as it was.

#include "bso_pack_fixture.h"

#include "sql/sql_session.h"

namespace {

// Exercises the arithmetic of numbered packs and the splits that store their parts. The range and
// number suites call plain functions, while the BsoPacks tests run on a session and a database
// from the fixture. There a receipt creates a pack, a later document splits it, and Parts, Stored
// and Rows read back what was written. A refusal arrives as an exception whose text is compared,
// and each FAIL after a refused call catches the case where nothing was thrown. Splits depend on
// document dates and on whether a part has been split further, so the order of the documents in a
// test matters.
struct RangeCase
{
    const char *text;
    const char *ranges; // "start-end;..." as completed, or the refusal
};

// Runs parsing, checking and joining in that order and returns one text, either the completed
// ranges or the refusal. A refusal may be returned by the check or thrown on the way; both end up
// as the same kind of result, so one table column can hold either.
QString Parsed(const QString &text, double start, double end)
{
    try {
        const QList<TBsoRange> ranges = ParseBsoRanges(text, start, end);
        // Checked before joining, while the pieces are still apart and a refusal can name the two
        // that overlap.
        const QString refusal = CheckBsoRanges(ranges, start, end);
        if (!refusal.isEmpty())
            return refusal;
        QStringList parts;
        // Adjacent ranges become one here: 110-114 and 115-119 give 110-119. A single number is
        // still written as a range, such as 130-130.
        for (const TBsoRange &range : JoinBsoRanges(ranges))
            parts << BsoNumberText(range.start) + QLatin1Char('-') + BsoNumberText(range.end);
        return parts.join(QLatin1Char(';'));
    } catch (const Exception &e) {
        return e.message();
    }
}

TEST(BsoRanges, ParserCompletesJoinsAndRefusesAsTheUserReadsIt)
{
    // The pack is 100-199. A star stands for its edge, and a shorter number takes its missing
    // leading digits from the pack, so 50 becomes 150; 050 already has three digits and is refused
    // as it stands. An empty piece before a comma counts as the first number, 100, while one after
    // the last comma is dropped, which is why "110,," yields 100 once.
    const RangeCase cases[] = {
        {"110-119", "110-119"},
        {"110-114,115-119", "110-119"},
        {"*-119", "100-119"},
        {"190-*", "190-199"},
        {"50", "150-150"},
        {"50-55", "150-155"},
        {" 120 - 125 ,130", "120-125;130-130"},
        {"130,110-112", "110-112;130-130"},
        {",110", "100-100;110-110"},
        {"110,", "110-110"},
        {"110,,", "100-100;110-110"},
        {"119-110", "Начальный номер 119 больше конечного 110"},
        {"050-120", "Начальный номер 050 не входит в диапазон номеров"},
        {"150-250", "Конечный номер 250 не входит в диапазон номеров"},
        {"110-119,115-130", "Диапазоны пересекаются: 115-130 и 110-119"},
        {"110-119,100-119", "Диапазоны пересекаются: 110-119 и 100-119"},
        {"1x0", "'1x0' не является числом"},
    };
    for (const RangeCase &c : cases)
        EXPECT_EQ(Parsed(QString::fromUtf8(c.text), 100, 199), QString::fromUtf8(c.ranges)) << c.text;
}

TEST(BsoNumbers, TenCharactersWithZerosInFront)
{
    EXPECT_EQ(FormatBsoNumber(QStringLiteral("123")), QStringLiteral("0000000123"));
    EXPECT_EQ(FormatBsoNumber(QStringLiteral(" 1234567 ")), QStringLiteral("0001234567"));
    // Spaces are trimmed before padding, and a number longer than ten characters is kept whole,
    // not cut.
    EXPECT_EQ(FormatBsoNumber(QStringLiteral(" 123456789012 ")), QStringLiteral("123456789012"));
    EXPECT_EQ(BsoNumberText(5551234567.0), QStringLiteral("5551234567"));
    // 3.335 has no exact binary form, yet half a cent has to go up. The comparison is exact, so
    // the result must be the very double that 3.34 is.
    EXPECT_EQ(BsoRound(3.335), 3.34);
    EXPECT_EQ(BsoRound(10.0 / 3), 3.33);
}

using BsoPacks = BsoPackTest;

TEST_F(BsoPacks, NumbersAndCountFollowEachOther)
{
    auto pack = MakeOwned(New<TpdBSOObj>());
    pack->SetStartNum(5551000100);
    // With no end and no count yet, setting the start leaves the end at 0.
    EXPECT_EQ(pack->EndNum(), 0);
    pack->SetEndNum(5551000199);
    // Both edges belong to the pack: 199 - 100 + 1 = 100.
    EXPECT_EQ(pack->PCount(), 100);
    pack->SetPCount(10);
    // A new count moves the end and not the start: 100 + 10 - 1 = 109.
    EXPECT_EQ(pack->EndNum(), 5551000109);
    pack->SetStartNum(5551000200);
    // A new start keeps the count of 10 and carries the end along, to 200 + 10 - 1 = 209.
    EXPECT_EQ(pack->EndNum(), 5551000209);
    // The ten digits divide into the first four and the last six: 5551 and 000200.
    EXPECT_EQ(pack->Serial(), QStringLiteral("5551"));
    EXPECT_EQ(pack->StartNumOnly(), QStringLiteral("000200"));
    EXPECT_EQ(pack->EndNumOnly(), QStringLiteral("000209"));
    pack->SetBSOTypeID(type->GetID());
    EXPECT_EQ(pack->KodAvia(), QStringLiteral("555"));
}

TEST_F(BsoPacks, MoneyRulesRunInTheirOrder)
{
    auto pack = MakeOwned(New<TpdBSOObj>());
    pack->SetStartNum(1);
    pack->SetEndNum(10);
    pack->SetKurs(2);
    pack->SetNds(20);
    // Rate, percentage and count are in place before the sum, so setting it fills all four values:
    // 100 * 2 = 200, 20% of 100 = 20, 20 * 2 = 40, and 100 / 10 blanks = 10.
    pack->SetPSumCur(100);
    EXPECT_DOUBLE_EQ(pack->PSumNde(), 200);
    EXPECT_DOUBLE_EQ(pack->PSumNdsCur(), 20);
    EXPECT_DOUBLE_EQ(pack->PSumNdsNde(), 40);
    EXPECT_DOUBLE_EQ(pack->PCostCur(), 10);
    // The count changes, the currency sum stays, the cost per blank follows.
    pack->SetPCount(20);
    EXPECT_DOUBLE_EQ(pack->PSumCur(), 100);
    EXPECT_DOUBLE_EQ(pack->PCostCur(), 5);
    EXPECT_EQ(pack->EndNum(), 20);
    // A new rate recomputes the national sums.
    pack->SetKurs(3);
    EXPECT_DOUBLE_EQ(pack->PSumNde(), 300);
    EXPECT_DOUBLE_EQ(pack->PSumNdsNde(), 60);
    // The cost is rounded before it is multiplied: 1.234 becomes 1.23, and 1.23 * 20 = 24.6 rather
    // than 24.68.
    pack->SetPCostCur(1.234);
    EXPECT_DOUBLE_EQ(pack->PSumCur(), 24.6);
    // A third of a cent stays as the remainder.
    auto three = MakeOwned(New<TpdBSOObj>());
    three->SetStartNum(1);
    three->SetEndNum(3);
    three->SetKurs(1);
    three->SetPSumCur(10);
    // The remainder is the rounded cost times the count, less the sum: 3.33 * 3 - 10 = -0.01.
    EXPECT_NEAR(three->PSumCurErr(), -0.01, 1e-9);
    EXPECT_DOUBLE_EQ(three->PCostCur(), 3.33);
    EXPECT_DOUBLE_EQ(three->PCostNde(), 3.33);
}

TEST_F(BsoPacks, ARowIsReadThroughTheRulesAndEndsAsStored)
{
    // The stored values disagree with the rules on purpose: 10 * 2 would be 20, not 20.5, and the
    // count is NULL. Had reading recomputed a sum for good, the checks below would show it.
    session->ExecAutonomous(
        QStringLiteral(
            "insert into bso_obj (obj_id, kod_avia, start_num, end_num, pcount, kurs, nds, psum_cur, psum_nde, "
            "psum_nds_cur, psum_nds_nde, psum_cur_err, psum_nde_err, psum_nds_cur_err, psum_nds_nde_err, type_id) "
            "values (91, 'OLD', 100, 102, null, 2, 10, 10, 20.5, 1, 2, 0.004, 0.5, 0, 0, %1)")
            .arg(IDToStr(type->GetID())));
    // The row was written on a connection of its own.
    session->Commit();
    auto pack = MakeOwned(New<TpdBSOObj>());
    pack->Load(TObjectID::fromInt(91));
    // The count column comes after the numbers: NULL sets it to 0 before
    // the sums arrive, and they end as stored all the same.
    EXPECT_EQ(pack->PCount(), 0);
    EXPECT_DOUBLE_EQ(pack->PSumCur(), 10);
    EXPECT_DOUBLE_EQ(pack->PSumNde(), 20.5);
    EXPECT_DOUBLE_EQ(pack->PSumNdsNde(), 2);
    EXPECT_DOUBLE_EQ(pack->PSumCurErr(), 0.004);
    EXPECT_DOUBLE_EQ(pack->PSumNdeErr(), 0.5);
    // The type's airline code wins over the stored one.
    EXPECT_EQ(pack->KodAvia(), QStringLiteral("555"));
    // Reading goes through the same setters that mark a change, so the flag has to be clear again
    // once the row is loaded.
    EXPECT_FALSE(pack->GetModified());
    // Absent columns of a report row read as empty.
    EXPECT_TRUE(pack->DocTypeForRep().isEmpty());
    EXPECT_TRUE(pack->ParentID().isNull());
}

TEST_F(BsoPacks, ApplyCurrencyStoresTheNationalSumAndNeedsACurrency)
{
    auto list = MakeOwned(TPDList::CreateFromDM<TpdBSOObjList>(session, nullptr, &TpdBSOObj::Class()));
    // The cast holds because the list was created with TpdBSOObj as its item class.
    auto *pack = static_cast<TpdBSOObj *>(list->Append());
    pack->SetStartNum(1);
    pack->SetEndNum(3);
    // The sum is entered before there is a rate; ApplyCurrency brings the rate and recomputes from
    // this sum.
    pack->SetPSumCur(10);
    try {
        list->ApplyCurrency(nullptr, 2);
        FAIL() << "no currency was taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не задана валюта"));
    }
    auto currency = MakeOwned(New<TpdCurrency>());
    currency->Load(NewCurrency(QStringLiteral("USD")));
    list->ApplyCurrency(currency.get(), 2.5);
    EXPECT_EQ(pack->CurrencyID(), currency->GetID());
    EXPECT_DOUBLE_EQ(pack->Kurs(), 2.5);
    // 10 * 2.5 = 25.
    EXPECT_DOUBLE_EQ(pack->PSumNde(), 25);
}

TEST_F(BsoPacks, ReceiptMakesPacksAndIssueSplitsThemByRange)
{
    TpdBSODocIn *receipt = Receive(100, 199, 100, Day(1), pdr, mol);
    auto packs = MakeOwned(TpdBSOObjList::CreateByDocCreate(session, receipt));
    ASSERT_EQ(packs->GetCount(), 1);
    TpdBSOObj *pack = packs->Item(0);
    EXPECT_EQ(pack->OrgID(), ownOrg->GetID());
    EXPECT_EQ(pack->DocInId(), receipt->GetID());
    EXPECT_EQ(pack->DatCreate(), Day(1));
    // A stored pack does not count as an obstacle to its own range.
    EXPECT_TRUE(pack->IsRangeFree());

    auto *issue = NewDoc<TpdBSODocOutPdr>(Day(5));
    // The receiving side is set before the split, which hands it on to the issued part.
    issue->SetPdrTgtID(TObjectID::fromInt(7101));
    issue->SetMolTgtID(TObjectID::fromInt(7102));
    issue->Save();
    // Two adjacent pieces are stored joined as 110-119, so the pack falls into three parts and not
    // four.
    pack->SplitByRange(issue, QStringLiteral("110-114,115-119"), ownOrg->GetID());
    EXPECT_EQ(pack->Range(), QStringLiteral("110-119"));
    EXPECT_EQ(pack->DocOutID(), issue->GetID());
    EXPECT_EQ(pack->DatOut(), Day(5));
    EXPECT_EQ(Parts(pack), QStringList({"100-109", "110-119", "120-199"}));

    auto children = MakeOwned(TpdBSOObjList::CreateByParent(session, pack));
    // The items are taken by position below, so they are first put in order of number.
    children->Sort(QStringLiteral("StartNum"));
    TpdBSOObj *first = children->Item(0);
    TpdBSOObj *issued = children->Item(1);
    TpdBSOObj *rest = children->Item(2);
    // The parts left over keep the receipt as the document they came in by and their holder,
    // though the issue created them. The issued part has the issue in both roles and takes the new
    // holder.
    EXPECT_EQ(first->DocInId(), receipt->GetID());
    EXPECT_EQ(first->DocCreateID(), issue->GetID());
    EXPECT_EQ(first->MolID(), mol);
    EXPECT_EQ(issued->DocInId(), issue->GetID());
    EXPECT_EQ(issued->MolID(), TObjectID::fromInt(7102));
    EXPECT_EQ(issued->OrgID(), ownOrg->GetID());
    EXPECT_EQ(issued->FlowHistory(), QStringLiteral("\r\nДок. №2 от 05.03.2024"));
    // The sum is 100 for 100 blanks, so the parts get 10, 10 and 80 and nothing is lost between
    // them.
    EXPECT_DOUBLE_EQ(first->PSumCur() + issued->PSumCur() + rest->PSumCur(), 100);
    EXPECT_DOUBLE_EQ(issued->PSumCur(), 10);
    EXPECT_EQ(children->SumPCount(), 100);
    // The issue shows only its issued part; its objects hold all three.
    EXPECT_EQ(issue->Objects()->GetCount(), 3);
    EXPECT_EQ(issue->VisibleObjects()->GetCount(), 1);
    EXPECT_EQ(issue->PCount(), 10);
    // True although a part was issued: what counts is whether that part has itself been split
    // further.
    EXPECT_TRUE(pack->HasNoIssuedChildren());
}

TEST_F(BsoPacks, StarsShortFormsAndCountIssueFromTheEdges)
{
    auto packs = MakeOwned(TpdBSOObjList::CreateByDocCreate(session, Receive(100, 199, 0, Day(1))));
    TpdBSOObj *pack = packs->Item(0);
    // One document splits the same pack again and again; each split replaces the parts of the one
    // before, so the part lists below do not add up.
    auto *issue = NewDoc<TpdBSODocOutWOffPdr>(Day(3));
    pack->SplitByRange(issue, QStringLiteral("*-119"), ownOrg->GetID());
    EXPECT_EQ(Parts(pack), QStringList({"100-119", "120-199"}));
    pack->SplitByRange(issue, QStringLiteral("190-*"), ownOrg->GetID());
    EXPECT_EQ(Parts(pack), QStringList({"100-189", "190-199"}));
    pack->SplitByRange(issue, QStringLiteral("50"), ownOrg->GetID());
    // The pack keeps a single number as "150", while its part has the two equal edges 150-150.
    EXPECT_EQ(pack->Range(), QStringLiteral("150"));
    EXPECT_EQ(Parts(pack), QStringList({"100-149", "150-150", "151-199"}));
    // A write-off takes the organisation from its parts.
    auto written = Stored(150, 150, pack->GetID());
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->OrgID().isNull());
    // A count is taken from the lowest number: five blanks from 100 are 100-104.
    pack->SplitByCount(issue, 5, ownOrg->GetID());
    EXPECT_EQ(pack->Range(), QStringLiteral("100-104"));
    try {
        // One more than the 100 blanks of the pack, so it is refused.
        pack->SplitByCount(issue, 101, ownOrg->GetID());
        FAIL() << "more blanks than the pack holds were issued";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Запрошенное количесто бланков отсутствует"));
    }
    // Cancelling gives the pack back whole.
    pack->SplitByRange(issue, QString(), ownOrg->GetID());
    EXPECT_TRUE(pack->Range().isEmpty());
    EXPECT_TRUE(pack->DocOutID().isNull());
    EXPECT_TRUE(Parts(pack).isEmpty());
    EXPECT_EQ(issue->Objects()->GetCount(), 0);
}

TEST_F(BsoPacks, ThePartsOfThreeBlanksAddUpToThePack)
{
    auto packs = MakeOwned(TpdBSOObjList::CreateByDocCreate(session, Receive(100, 102, 10, Day(1))));
    TpdBSOObj *pack = packs->Item(0);
    auto *issue = NewDoc<TpdBSODocOutPdr>(Day(2));
    pack->SplitByRange(issue, QStringLiteral("100"), ownOrg->GetID());
    auto children = MakeOwned(TpdBSOObjList::CreateByParent(session, pack));
    children->Sort(QStringLiteral("StartNum"));
    ASSERT_EQ(children->GetCount(), 2);
    // One blank of three costs 10 / 3 = 3.33 rounded. The other part gets the rest, 10 - 3.33 =
    // 6.67, and not 2 * 3.33 = 6.66, so the cent is not lost.
    EXPECT_NEAR(children->Item(0)->PSumNde(), 3.33, 1e-9);
    EXPECT_NEAR(children->Item(1)->PSumNde(), 6.67, 1e-9);
    EXPECT_NEAR(children->Item(1)->PSumCur(), 6.67, 1e-9);
}

TEST_F(BsoPacks, RefusedSplitsAndDeletionsLeaveTheDatabaseAsItWas)
{
    auto packs = MakeOwned(TpdBSOObjList::CreateByDocCreate(session, Receive(100, 199, 0, Day(1))));
    TpdBSOObj *pack = packs->Item(0);
    auto *issue = NewDoc<TpdBSODocOutPdr>(Day(5));
    pack->SplitByRange(issue, QStringLiteral("110-119"), ownOrg->GetID());
    // Committed so that the count below starts from a settled state of one pack and three parts.
    session->Commit();
    const int rows = Rows(QStringLiteral("bso_obj"));

    // A second issue splits the issued part further.
    auto part = Stored(110, 119, pack->GetID());
    ASSERT_TRUE(part);
    auto *again = NewDoc<TpdBSODocOutPdr>(Day(6));
    part->SplitByRange(again, QStringLiteral("110"), ownOrg->GetID());
    session->Commit();
    const int split = Rows(QStringLiteral("bso_obj"));
    // The part 110-119 stays as a row and gains two of its own, 110-110 and 111-119.
    EXPECT_EQ(split, rows + 2);
    EXPECT_FALSE(pack->HasNoIssuedChildren());

    // The caller's own work before the refusal stays.
    auto *other = NewDoc<TpdBSODocOutPdr>(Day(7));
    // The empty text is tried as well: cancelling would remove the part 110-119, which by now has
    // parts of its own.
    for (const QString &text : {QStringLiteral("120-130"), QString()}) {
        try {
            pack->SplitByRange(issue, text, ownOrg->GetID());
            FAIL() << "a pack whose part moved on was split again";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("По бланкам 110-119 существует движение!"));
        }
    }
    // The object in memory has to keep its old range too, not just the row.
    EXPECT_EQ(pack->Range(), QStringLiteral("110-119"));
    try {
        pack->Delete();
        FAIL() << "a split pack was deleted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("По бланкам 100-199 существует движение!"));
    }
    // A split dated before the parent's own split is refused as well.
    auto rest = Stored(120, 199, pack->GetID());
    ASSERT_TRUE(rest);
    // Day 3 lies before day 5, when the parent was split and this part came into being.
    auto *early = NewDoc<TpdBSODocOutPdr>(Day(3));
    try {
        rest->SplitByRange(early, QStringLiteral("120"), ownOrg->GetID());
        FAIL() << "a part was split before its parent";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("По бланкам 120-199 существует движение!"));
    }
    EXPECT_TRUE(rest->Range().isEmpty());
    // Committing first means that anything a refused call had left behind would be counted below.
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("bso_obj")), split);
    EXPECT_EQ(Rows(QStringLiteral("bso_obj"), QStringLiteral("range = '110-119'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("bso_doc"), QStringLiteral("doc_id = ") + IDToStr(other->GetID())), 1);
    EXPECT_EQ(Rows(QStringLiteral("bso_obj"), QStringLiteral("doc_create_id = ") + IDToStr(early->GetID())), 0);
}

TEST_F(BsoPacks, DeletingTheDocumentsGivesThePacksBack)
{
    TpdBSODocIn *receipt = Receive(100, 199, 0, Day(1));
    auto packs = MakeOwned(TpdBSOObjList::CreateByDocCreate(session, receipt));
    TpdBSOObj *pack = packs->Item(0);
    auto *issue = NewDoc<TpdBSODocOutPdr>(Day(5));
    pack->SplitByRange(issue, QStringLiteral("110-119"), ownOrg->GetID());
    try {
        // Refused while the issue's parts exist; the same call succeeds further down, once the
        // issue is gone.
        receipt->Delete();
        FAIL() << "a receipt whose pack was split was deleted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("По бланкам 100-199 существует движение!"));
    }
    // Deleting the issue removes its three parts and clears the range, document and date on the
    // pack, which leaves a single row.
    issue->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("bso_obj")), 1);
    EXPECT_EQ(Rows(QStringLiteral("bso_obj"),
                   QStringLiteral("coalesce(range, '') = '' and doc_out_id is null and dat_out is null")),
              1);
    // The object outlives the deletion of its row and still gives its ID.
    EXPECT_EQ(Rows(QStringLiteral("bso_doc"), QStringLiteral("doc_id = ") + IDToStr(issue->GetID())), 0);
    receipt->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("bso_obj")), 0);
}

TEST_F(BsoPacks, FreePacksAreFoundByNumberAndTouchingRangesOverlap)
{
    TpdBSODocIn *receipt = Receive(100, 199, 0, Day(1));
    auto *inWork = NewDoc<TpdBSODocInOrg>(Day(2), FlowStatus::InWork);
    auto candidate = MakeOwned(New<TpdBSOObj>());
    // The type supplies the airline code under which ranges are compared.
    candidate->SetBSOTypeID(type->GetID());
    // Edges count as taken: 199-250 and 50-100 each share one number with the pack 100-199, while
    // 200-250 and 1-99 just miss it.
    for (const auto &[start, end, free] :
         {std::tuple{199.0, 250.0, false}, std::tuple{200.0, 250.0, true}, std::tuple{50.0, 100.0, false},
          std::tuple{120.0, 130.0, false}, std::tuple{1.0, 99.0, true}}) {
        // The start goes first, since setting it moves the end by the old count: after 199-250 a
        // start of 200 gives an end of 251, which the next line corrects to 250.
        candidate->SetStartNum(start);
        candidate->SetEndNum(end);
        EXPECT_EQ(candidate->IsRangeFree(), free) << start << "-" << end;
    }
    auto found = MakeOwned(TpdBSOObj::CreateByNumber(session, nullptr, 120, 130, QStringLiteral("555")));
    EXPECT_EQ(found->DocCreateID(), receipt->GetID());
    auto other = MakeOwned(TpdBSOObj::CreateByNumber(session, nullptr, 120, 130, QStringLiteral("777")));
    // A search that finds nothing gives an object without an ID, not a null pointer.
    EXPECT_FALSE(other->HasID());
    // Overlapping is enough here: 190-300 reaches past the end of the pack and still finds it.
    auto overlapping = MakeOwned(TpdBSOObjList::CreateFreeByRange(session, QStringLiteral("555"), inWork, 190, 300));
    EXPECT_EQ(overlapping->GetCount(), 1);
    auto roots = MakeOwned(TpdBSOObjList::CreateRootsByNumber(session, 199));
    EXPECT_EQ(roots->GetCount(), 1);
    auto history = MakeOwned(TpdBSOObjList::CreateByNumberHistory(session, QStringLiteral("555"), 150));
    EXPECT_EQ(history->GetCount(), 1);
    auto none = MakeOwned(TpdBSOObjList::CreateByNumberHistory(session, QStringLiteral("777"), 150));
    EXPECT_EQ(none->GetCount(), 0);
    auto earlier = MakeOwned(TpdBSOObj::CreateEarlierThanParent(session));
    EXPECT_FALSE(earlier->HasID());

    // A part dated before its parent's split is found, read from the part's columns.
    auto packs = MakeOwned(TpdBSOObjList::CreateByDocCreate(session, receipt));
    auto *issue = NewDoc<TpdBSODocOutPdr>(Day(5));
    packs->Item(0)->SplitByRange(issue, QStringLiteral("110-119"), ownOrg->GetID());
    auto *again = NewDoc<TpdBSODocOutPdr>(Day(6));
    auto part = Stored(110, 119, packs->Item(0)->GetID());
    part->SplitByRange(again, QStringLiteral("110"), ownOrg->GetID());
    // Looks for parts of the pack that were split by a document other than the one given. The part
    // 110-119 was split by the second issue, so asking with that one finds nothing and asking with
    // the first finds the part.
    auto others = MakeOwned(TpdBSOObjList::CreateByParentNotDocOut(session, again, packs->Item(0)));
    EXPECT_EQ(others->GetCount(), 0);
    auto byIssue = MakeOwned(TpdBSOObjList::CreateByParentNotDocOut(session, issue, packs->Item(0)));
    ASSERT_EQ(byIssue->GetCount(), 1);
    EXPECT_EQ(byIssue->Item(0)->Range(), QStringLiteral("110"));
    session->Commit();
    // Moves the parent's split to day 9 while its parts stay at day 5, an order the splits
    // themselves refuse. The update runs on its own connection, hence the commits before and after
    // it.
    session->ExecAutonomous(QStringLiteral("update bso_obj set dat_out = '09.03.2024' where obj_id = ") +
                            IDToStr(packs->Item(0)->GetID()));
    session->Commit();
    earlier.reset(TpdBSOObj::CreateEarlierThanParent(session));
    EXPECT_EQ(earlier->ParentID(), packs->Item(0)->GetID());
    EXPECT_EQ(earlier->DatCreate(), Day(5));
}

TEST_F(BsoPacks, RelatedMappersArePreparedBeforeFirstUse)
{
    auto &mappers = session->GetDMObjects();
    // Checked with ASSERT, since a mapper already there would make the checks below prove nothing.
    ASSERT_EQ(mappers.Find(QStringLiteral("TpdBSODoc")), nullptr);
    ASSERT_EQ(mappers.Find(QStringLiteral("TpdMol")), nullptr);
    // The result does not matter, and no pack is needed for it; creating the list is enough to
    // bring the mappers in.
    auto packs = MakeOwned(TpdBSOObjList::CreateRootsByNumber(session, 1));
    // The pack mapper brings the document's, which brings the holders'.
    EXPECT_NE(mappers.Find(QStringLiteral("TpdBSODoc")), nullptr);
    EXPECT_NE(mappers.Find(QStringLiteral("TpdMol")), nullptr);
    EXPECT_NE(mappers.Find(QStringLiteral("TpdCurrency")), nullptr);
}

} // namespace
