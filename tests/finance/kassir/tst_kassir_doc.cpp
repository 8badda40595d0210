// Cashier reports on Firebird: their periods, the holder condition, filling
// with carried rests and money documents, unloading, closing in order, and
// the money documents' readings answered from them.

#include "moneydoc/moneydoc_fixture.h"

#include "fw_errors.h"
#include "kassir/fin_kassir_doc.h"
#include "moneydoc/fin_kassir_store.h"

#include <QDateTime>

namespace {

// Exercises cashier reports against a real database session. Tests insert reports, lines and money
// documents as plain SQL rows with fixed ids, load a report as an object, run one operation on it,
// and check the outcome through getters on a newly loaded object or through direct queries. The
// link from a money document to a report line is the state that filling, unloading and deleting
// change, so many checks read it back. Settings for holders, period and start of operations go
// through the session, so a test must set them before the call that depends on them.
class KassirDocTest : public MoneyDocTest
{
protected:
    // The base fixture goes first because the session used here comes from it. The settings are
    // then put to one baseline, with both holder settings off, ten-day periods and operations
    // starting on 1 January 2026, so a test states only what it changes.
    void SetUp() override
    {
        MoneyDocTest::SetUp();
        auto *mol = New<TpdMol>();
        mol->SetTabNum(QStringLiteral("18"));
        mol->Save();
        otherCashier = Saved(mol);
        SetKassirUseMol(session, false);
        SetKassirUseAcc(session, false);
        SetKassirPeriod(session, kpDecade);
        SetKassirDate(session, Day(2026, 1, 1));
    }

    static TObjectID ID(int id) { return TObjectID::fromInt(id); }
    // Gives the bare ISO day and drops the time; the quotes come from the SQL templates that use
    // it.
    static QString Lit(TDateTime date) { return date.date().toString(QStringLiteral("yyyy-MM-dd")); }

    // A report row of the holder kind.
    void ReportRow(int id, int status, TDateTime datBeg, TDateTime dat, double num, TObjectID mol, int typeOpl = 0,
                   TObjectID currency = BYN)
    {
        // A null mol is written as SQL null instead of an id. Status 2 is the value the tests see
        // after a successful Close(), and 1 marks a report still open.
        Exec(QStringLiteral("insert into fin_kassir_doc (fin_kassir_doc_id, status, dat_beg, dat, num, type_opl, "
                            "currency_id, mol_id) values (%1, %2, '%3', '%4', %5, %6, %7, %8)")
                 .arg(id)
                 .arg(status)
                 .arg(Lit(datBeg), Lit(dat))
                 .arg(num)
                 .arg(typeOpl)
                 .arg(IDToStr(currency), mol.isNull() ? QStringLiteral("null") : IDToStr(mol)));
    }

    void LineRow(int id, int doc, TObjectID currency, double rest, double num)
    {
        // %4 is used twice, so the opening and closing rest are equal and the line shows no
        // turnover. The column dat is not filled, and the line belongs to the fixture's cashier
        // whatever report it is put in.
        Exec(QStringLiteral("insert into fin_kassir_line (fin_kassir_line_id, fin_kassir_doc_id, currency_id, "
                            "psum_curr_in, psum_curr_out, num, mol_id) values (%1, %2, %3, %4, %4, %5, %6)")
                 .arg(id)
                 .arg(doc)
                 .arg(IDToStr(currency))
                 .arg(rest)
                 .arg(num)
                 .arg(IDToStr(cashier)));
    }

    // A money document row of the cashier, in BYN unless told.
    void MoneyRow(int id, TDateTime dat, double psumDoc, int status = 2, int x = 0, int typeOpl = 0,
                  const QString &line = QStringLiteral("null"))
    {
        // psum stores the size and psum_doc the sign: -20 becomes psum 20 and psum_doc -20, which
        // marks a refund. The line argument is pasted in unquoted, so it must be either the word
        // null or a line id.
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, psum, psum_doc, status, x, type_opl, "
                            "mol_tgt_id, currency_id, fin_kassir_line_id) values (%1, '%2', %3, %4, %5, %6, %7, %8, "
                            "-933, %9)")
                 .arg(id)
                 .arg(Lit(dat))
                 .arg(std::abs(psumDoc))
                 .arg(psumDoc)
                 .arg(status)
                 .arg(x)
                 .arg(typeOpl)
                 .arg(IDToStr(cashier), line));
    }

    // The result is a null QVariant while the document is linked to no report line, which is how
    // the tests recognise an uncounted document.
    QVariant LineOf(int moneyDoc)
    {
        return Value(
            QStringLiteral("select fin_kassir_line_id from fin_money_doc where money_doc_id = %1").arg(moneyDoc));
    }

    // Builds a new object on each call, so checks do not rest on the instance that made the
    // change.
    TFWPtr<TpdFinKassirDoc> Loaded(int id)
    {
        TFWPtr<TpdFinKassirDoc> doc = MakeOwned(New<TpdFinKassirDoc>());
        doc->Load(ID(id));
        return doc;
    }

    // The report is only set up in memory as kind 0 in BYN; it is not saved and has no dates or
    // number until the test sets them.
    TFWPtr<TpdFinKassirDoc> NewReport(TObjectID mol)
    {
        TFWPtr<TpdFinKassirDoc> doc = MakeOwned(New<TpdFinKassirDoc>());
        doc->SetTypeOpl(0);
        doc->SetCurrencyId(BYN);
        doc->SetMolId(mol);
        return doc;
    }

    // The cast is unchecked, and index must be below the line count.
    static TpdFinKassirLine *LineAt(TpdFinKassirDoc *doc, int index)
    {
        return static_cast<TpdFinKassirLine *>(doc->GetLines()->GetItem(index));
    }

    // Returns the first line in that currency, or nullptr when there is none, so callers assert on
    // the pointer before using it.
    static TpdFinKassirLine *LineIn(TpdFinKassirDoc *doc, TObjectID currency)
    {
        for (int i = 0; i < doc->GetLines()->GetCount(); ++i) {
            if (LineAt(doc, i)->CurrencyId() == currency)
                return LineAt(doc, i);
        }
        return nullptr;
    }

    TObjectID otherCashier;
};

// One row of the period table: the settings and date given to SetPeriod, then the first and last
// day expected from it.
struct PeriodCase
{
    const char *what;
    int period;
    // Passed to SetKassirDate as the start of operations.
    QDate kassirDate;
    bool earlierReport; // a closed report 01.03-10.03 of the cashier
    // Carries a time because the day period keeps it. Rows built with an empty QTime() get
    // midnight from QDateTime.
    QDateTime date;
    QDate datBeg;
    QDate dat;
};

TEST_F(KassirDocTest, SetPeriodFormsTheSheetAroundTheDate)
{
    // Ten-day periods run 1-10, 11-20 and 21 to the month's end, so the third one ends on 31 March
    // but on 28 February. In the last row operations start on 5 March, inside the existing report
    // of 1-10 March, and the date 10 March still gives the whole sheet 1-10 March.
    const PeriodCase cases[] = {
        {"day keeps the time in the start and cuts the end", kpDay, QDate(2026, 1, 1), false,
         QDateTime(QDate(2026, 3, 15), QTime(10, 30)), QDate(2026, 3, 15), QDate(2026, 3, 15)},
        {"week runs Monday to Sunday", kpWeek, QDate(2026, 1, 1), false, QDateTime(QDate(2026, 3, 18), QTime()),
         QDate(2026, 3, 16), QDate(2026, 3, 22)},
        {"first decade", kpDecade, QDate(2026, 1, 1), false, QDateTime(QDate(2026, 3, 5), QTime()), QDate(2026, 3, 1),
         QDate(2026, 3, 10)},
        {"second decade", kpDecade, QDate(2026, 1, 1), false, QDateTime(QDate(2026, 3, 15), QTime()),
         QDate(2026, 3, 11), QDate(2026, 3, 20)},
        {"third decade to the month's end", kpDecade, QDate(2026, 1, 1), false, QDateTime(QDate(2026, 3, 31), QTime()),
         QDate(2026, 3, 21), QDate(2026, 3, 31)},
        {"third decade of February", kpDecade, QDate(2026, 1, 1), false, QDateTime(QDate(2026, 2, 21), QTime()),
         QDate(2026, 2, 21), QDate(2026, 2, 28)},
        {"month", kpMonth, QDate(2026, 1, 1), false, QDateTime(QDate(2026, 2, 10), QTime()), QDate(2026, 2, 1),
         QDate(2026, 2, 28)},
        {"first report starts from the date when nothing covers the start of operations", kpDay, QDate(2026, 1, 1),
         false, QDateTime(QDate(2026, 2, 3), QTime()), QDate(2026, 2, 3), QDate(2026, 2, 3)},
        {"after a report the sheet follows the date", kpDecade, QDate(2026, 1, 1), true,
         QDateTime(QDate(2026, 3, 14), QTime()), QDate(2026, 3, 11), QDate(2026, 3, 20)},
        {"a later report does not move an earlier date past it", kpDecade, QDate(2026, 1, 1), true,
         QDateTime(QDate(2026, 2, 25), QTime()), QDate(2026, 2, 21), QDate(2026, 2, 28)},
        {"a covered start of operations gives way to a later date", kpDecade, QDate(2026, 3, 5), true,
         QDateTime(QDate(2026, 3, 10), QTime()), QDate(2026, 3, 1), QDate(2026, 3, 10)},
    };
    for (const PeriodCase &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, not for each row, so a report left by one case would
        // otherwise influence the next.
        Exec(QStringLiteral("delete from fin_kassir_doc"));
        if (c.earlierReport)
            ReportRow(1, 2, Day(2026, 3, 1), Day(2026, 3, 10), 1, cashier);
        SetKassirPeriod(session, c.period);
        SetKassirDate(session, TDateTime::fromDate(c.kassirDate));
        TFWPtr<TpdFinKassirDoc> doc = NewReport(cashier);
        doc->SetPeriod(TDateTime::fromQDateTime(c.date));
        EXPECT_EQ(doc->DatBeg().date(), c.datBeg);
        EXPECT_EQ(doc->Dat().date(), c.dat);
        EXPECT_EQ(doc->Dat().time(), QTime(0, 0)) << "the end is cut to the day";
        // Only the day period leaves the time in place: 15 March 10:30 stays in DatBeg while Dat
        // becomes midnight of that day. The other periods are checked by day alone.
        if (c.period == kpDay)
            EXPECT_EQ(doc->DatBeg().toQDateTime(), c.date);
    }

    // A setting out of range keeps the dates the report had.
    SetKassirPeriod(session, 7);
    TFWPtr<TpdFinKassirDoc> doc = NewReport(cashier);
    // These May dates match no period around 15 June, so a recalculation would show up in either
    // check.
    doc->SetDatBeg(Day(2026, 5, 1));
    doc->SetDat(Day(2026, 5, 9));
    doc->SetPeriod(Day(2026, 6, 15));
    EXPECT_EQ(doc->DatBeg(), Day(2026, 5, 1));
    EXPECT_EQ(doc->Dat(), Day(2026, 5, 9));
}

// With no report stored, the answer is the start of operations, 15 January. Once a report ending
// on 10 March exists, the same object answers 11 March, so the rows are looked up at each call.
TEST_F(KassirDocTest, NextPeriodStartFollowsThePreviousReportOrTheStartOfOperations)
{
    SetKassirDate(session, Day(2026, 1, 15));
    TFWPtr<TpdFinKassirDoc> doc = NewReport(cashier);
    doc->SetDat(Day(2026, 3, 20));
    EXPECT_EQ(doc->NextPeriodStart(), Day(2026, 1, 15));
    ReportRow(1, 2, Day(2026, 3, 1), Day(2026, 3, 10), 1, cashier);
    // This report begins after the 20 March end set on doc, so it must not be taken as the
    // previous one.
    ReportRow(2, 1, Day(2026, 3, 21), Day(2026, 3, 31), 2, cashier);
    EXPECT_EQ(doc->NextPeriodStart(), Day(2026, 3, 11));
}

// One combination of kind, settings and holder, with the exact SQL fragment expected. The spaces
// and the trailing "and" are part of the value, because the fragment is placed in front of further
// conditions.
struct HolderCase
{
    int typeOpl;
    bool useMol;
    bool useAcc;
    bool withHolder;
    const char *expected;
};

TEST_F(KassirDocTest, HolderConditionFollowsTheTwoSettings)
{
    // Kind 0 looks only at the cashier setting and kind 1 only at the account setting; kind 2 gets
    // no condition even with both on. The last row shows that a null holder also gives an empty
    // fragment, so the search is then not narrowed.
    const HolderCase cases[] = {
        {0, true, false, true, " mol_id= 7 and "},
        {0, false, true, true, ""},
        {1, false, true, true, " bank_acc_org_id= 7 and "},
        {1, true, false, true, ""},
        {2, true, true, true, ""},
        {0, true, true, false, ""},
    };
    for (const HolderCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.typeOpl << c.useMol << c.useAcc << c.withHolder);
        SetKassirUseMol(session, c.useMol);
        SetKassirUseAcc(session, c.useAcc);
        EXPECT_EQ(KassirConditions::Holder(session, c.typeOpl, c.withHolder ? ID(7) : TObjectID()),
                  QString::fromLatin1(c.expected));
    }
    SetKassirUseMol(session, true);
    // The double space after "where" comes from the fragment's own leading space, and the
    // comparison is exact. Id 7 is the holder; id 3 is the report itself, excluded so that its own
    // number does not count.
    EXPECT_EQ(KassirConditions::NextNumber(session, 0, BYN, ID(7), ID(3)),
              QStringLiteral("Select max(num) from fin_kassir_doc where  mol_id= 7 and  currency_id=-933 and "
                             "fin_kassir_doc_id<>3 and type_opl=0"));
    EXPECT_EQ(KassirConditions::TreeNode(12055),
              QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id = 12055)"));
}

TEST_F(KassirDocTest, CashiersShareOneSequenceUnlessKeptApart)
{
    ReportRow(1, 2, Day(2026, 3, 1), Day(2026, 3, 10), 4, cashier);
    // Number 9 belongs to kind 1, so it must not affect kind 0: the highest number there is 4 and
    // the next is 5, not 10.
    ReportRow(2, 2, Day(2026, 3, 1), Day(2026, 3, 10), 9, cashier, 1);
    TFWPtr<TpdFinKassirDoc> doc = NewReport(otherCashier);
    EXPECT_DOUBLE_EQ(doc->GetNextNumber(), 5) << "one sequence per currency and kind";
    doc->SetNum(4);
    EXPECT_TRUE(doc->NumberExists());
    EXPECT_TRUE(TpdFinKassirDocList::CreateCovering(session, 0, Day(2026, 3, 5), BYN, otherCashier)->GetCount() == 1);

    // The same unsaved report now gives other answers, so the setting is read when the question is
    // asked and not when the object is made.
    SetKassirUseMol(session, true);
    EXPECT_DOUBLE_EQ(doc->GetNextNumber(), 1) << "the other cashier has no report yet";
    EXPECT_FALSE(doc->NumberExists());
    TFWPtr<TpdFinKassirDocList> covering(
        TpdFinKassirDocList::CreateCovering(session, 0, Day(2026, 3, 5), BYN, otherCashier));
    EXPECT_EQ(covering->GetCount(), 0);
    TFWPtr<TpdFinKassirDoc> own = NewReport(cashier);
    EXPECT_DOUBLE_EQ(own->GetNextNumber(), 5);
}

TEST_F(KassirDocTest, FillLinesCarriesRestsAndCountsTheDocumentsOfThePeriod)
{
    ReportRow(1, 2, Day(2026, 3, 1), Day(2026, 3, 10), 4, cashier);
    LineRow(11, 1, BYN, 100, 4);
    LineRow(12, 1, USD, 30, 7);
    ReportRow(3, 2, Day(2026, 2, 1), Day(2026, 2, 10), 2, cashier);
    LineRow(31, 3, ID(-978), 55, 2); // an older report carries nothing
    ReportRow(2, 1, Day(2026, 3, 11), Day(2026, 3, 20), 5, cashier);
    // Documents 101 and 102 are the ones to be counted. Each of the rows 103-108 breaks one
    // condition, and their 1000 is large enough to make a wrongly counted one stand out in the
    // sums.
    MoneyRow(101, Day(2026, 3, 14), 50);
    MoneyRow(102, Day(2026, 3, 12), -20);        // a refund
    MoneyRow(103, Day(2026, 3, 13), 1000, 2, 1); // X = 1
    MoneyRow(104, Day(2026, 3, 13), 1000, 5);
    MoneyRow(105, Day(2026, 3, 13), 1000, 1);
    MoneyRow(106, Day(2026, 3, 13), 1000, 2, 0, 1);                       // a bank document
    MoneyRow(107, Day(2026, 3, 21), 1000);                                // after the period
    MoneyRow(108, Day(2026, 3, 13), 1000, 2, 0, 0, QStringLiteral("11")); // counted before

    TFWPtr<TpdFinKassirDoc> doc = Loaded(2);
    doc->FillLines();
    session->Commit();

    TFWPtr<TpdFinKassirDoc> back = Loaded(2);
    // The USD line is there although no USD document exists, because its rest of 30 is carried
    // over from report 1.
    ASSERT_EQ(back->GetLines()->GetCount(), 2);
    TpdFinKassirLine *byn = LineIn(back.get(), BYN);
    ASSERT_NE(byn, nullptr);
    EXPECT_DOUBLE_EQ(byn->PsumCurrIn(), 100);
    EXPECT_DOUBLE_EQ(byn->PsumCurrOborotIn(), 50);
    EXPECT_DOUBLE_EQ(byn->PsumCurrOborotOut(), 20);
    // 100 carried in + 50 received - 20 refunded = 130. The refund counts as 20 in the outgoing
    // turnover, not as -20 in the incoming one.
    EXPECT_DOUBLE_EQ(byn->PsumCurrOut(), 130);
    EXPECT_DOUBLE_EQ(byn->Num(), 5);
    EXPECT_EQ(byn->Dat(), Day(2026, 3, 20));
    EXPECT_EQ(byn->MolId(), cashier);
    TpdFinKassirLine *usd = LineIn(back.get(), USD);
    ASSERT_NE(usd, nullptr);
    EXPECT_DOUBLE_EQ(usd->PsumCurrIn(), 30);
    EXPECT_DOUBLE_EQ(usd->PsumCurrOut(), 30);
    // A carried line continues its own numbering, 7 + 1 = 8, whatever the report's number 5 is.
    EXPECT_DOUBLE_EQ(usd->Num(), 8);
    // The report's totals add its lines as they stand, across currencies: 100 + 30 = 130 in and
    // 130 + 30 = 160 out.
    EXPECT_DOUBLE_EQ(back->PsumCurrIn(), 130);
    EXPECT_DOUBLE_EQ(back->PsumCurrOut(), 160);

    EXPECT_EQ(LineOf(101).toLongLong(), byn->GetID().toInt());
    EXPECT_EQ(LineOf(102).toLongLong(), byn->GetID().toInt());
    for (int skipped : {103, 104, 105, 106, 107})
        EXPECT_TRUE(LineOf(skipped).isNull()) << skipped;
    EXPECT_EQ(LineOf(108).toInt(), 11);
    EXPECT_EQ(Ids(back->MoneyDocs()), (QList<TObjectID>{ID(102), ID(101)})) << "held in date order";

    // Deleting a line unlinks its documents; the next fill counts them again.
    const TObjectID bynLine = byn->GetID();
    byn->Delete();
    session->Commit();
    EXPECT_TRUE(LineOf(101).isNull());
    EXPECT_TRUE(LineOf(102).isNull());
    EXPECT_FALSE(
        Value(QStringLiteral("select 1 from fin_kassir_line where fin_kassir_line_id = %1").arg(IDToStr(bynLine)))
            .isValid());

    TFWPtr<TpdFinKassirDoc> again = Loaded(2);
    // Unloading first also removes the USD line left after the deletion above, so the refill
    // starts from no lines. It reaches 160 again only because documents 101 and 102 were released.
    again->UnloadTurnover();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_kassir_line where fin_kassir_doc_id = 2")).toInt(), 0);
    again->FillLines();
    session->Commit();
    TFWPtr<TpdFinKassirDoc> refilled = Loaded(2);
    EXPECT_DOUBLE_EQ(refilled->PsumCurrOut(), 160);
    EXPECT_FALSE(LineOf(101).isNull());

    // Unloading leaves no line and no linked document.
    refilled->UnloadTurnover();
    session->Commit();
    EXPECT_TRUE(LineOf(101).isNull());
    EXPECT_TRUE(LineOf(102).isNull());
    EXPECT_EQ(Loaded(2)->GetLines()->GetCount(), 0);
}

// The refund alone still produces a line: 0 + 0 - 15 = -15, so a negative closing rest is stored
// and not refused.
TEST_F(KassirDocTest, PreviousReportEndingAtZeroCarriesNothing)
{
    ReportRow(1, 2, Day(2026, 3, 1), Day(2026, 3, 10), 4, cashier);
    LineRow(11, 1, BYN, 0, 4);
    ReportRow(2, 1, Day(2026, 3, 11), Day(2026, 3, 20), 5, cashier);
    MoneyRow(101, Day(2026, 3, 12), -15);
    TFWPtr<TpdFinKassirDoc> doc = Loaded(2);
    doc->FillLines();
    ASSERT_EQ(doc->GetLines()->GetCount(), 1);
    EXPECT_DOUBLE_EQ(LineAt(doc.get(), 0)->PsumCurrIn(), 0);
    EXPECT_DOUBLE_EQ(LineAt(doc.get(), 0)->PsumCurrOborotOut(), 15);
    EXPECT_DOUBLE_EQ(LineAt(doc.get(), 0)->PsumCurrOut(), -15);
    EXPECT_DOUBLE_EQ(LineAt(doc.get(), 0)->Num(), 5) << "a new line takes the report's number";
}

TEST_F(KassirDocTest, CloseRefusesWhileALaterReportIsClosedAndRefillsAnOpenOne)
{
    ReportRow(1, 1, Day(2026, 3, 1), Day(2026, 3, 10), 1, cashier);
    LineRow(11, 1, BYN, 40, 1);
    ReportRow(2, 2, Day(2026, 3, 11), Day(2026, 3, 20), 2, cashier);
    // Committed before the attempt, so the later Rollback undoes only what Close() did and keeps
    // the prepared rows.
    session->Commit();
    TFWPtr<TpdFinKassirDoc> first = Loaded(1);
    try {
        first->Close();
        FAIL() << "closed past a closed later report";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нельзя закрыть отчет. Есть незакрытый отчет с более поздней датой"));
    }
    session->Rollback();
    EXPECT_EQ(Value(QStringLiteral("select status from fin_kassir_doc where fin_kassir_doc_id = 1")).toInt(), 1);

    // Reopens the later report directly in the table, which removes the only obstacle to closing
    // report 1.
    Exec(QStringLiteral("update fin_kassir_doc set status = 1 where fin_kassir_doc_id = 2"));
    TFWPtr<TpdFinKassirDoc> again = Loaded(1);
    EXPECT_TRUE(again->Close());
    session->Commit();
    EXPECT_EQ(Value(QStringLiteral("select status from fin_kassir_doc where fin_kassir_doc_id = 1")).toInt(), 2);
    // Report 2 was inserted without lines, so its opening 40 can only come from closing report 1,
    // whose BYN line ends at 40.
    EXPECT_DOUBLE_EQ(Loaded(2)->PsumCurrIn(), 40) << "the next report is refilled from this one";
}

TEST_F(KassirDocTest, MoneyDocumentsReadTheirCashRestAndReopenRefusalFromTheReports)
{
    ReportRow(1, 1, Day(2026, 3, 1), Day(2026, 3, 10), 3, cashier);
    MoneyRow(101, Day(2026, 3, 2), 70);
    TFWPtr<TpdFinKassirDoc> report = Loaded(1);
    // Filling links document 101 to the new line; the checks at the end depend on this link.
    report->FillLines();
    EXPECT_FALSE(LatestClosedKassirReport(session, 0, cashier, BYN, Day(2026, 3, 15)).found) << "still open";
    // The status is set directly here, without Close(), which is enough for the report to be found
    // as closed.
    report->SetProcessStatusID(FlowStatus::Closed);
    report->Save();
    const TKassirReportInfo latest = LatestClosedKassirReport(session, 0, cashier, BYN, Day(2026, 3, 15));
    ASSERT_TRUE(latest.found);
    EXPECT_EQ(latest.id, ID(1));
    EXPECT_DOUBLE_EQ(latest.psumCurrOut, 70);
    EXPECT_DOUBLE_EQ(latest.num, 3);

    TFWPtr<TpdFinMoneyDoc2Bank> doc = MakeOwned(New<TpdFinMoneyDoc2Bank>());
    doc->Load(ID(101));
    const TKassirReportInfo ofLine = KassirReportOfLine(session, doc->FinKassirLineId());
    ASSERT_TRUE(ofLine.found);
    EXPECT_EQ(ofLine.id, ID(1));
    EXPECT_EQ(ofLine.statusId, FlowStatus::Closed);
    // Reopening is refused because the document's line belongs to a closed report.
    EXPECT_THROW(doc->CanReopen(), Exception);
}

TEST_F(KassirDocTest, FindersOfLinesAndPeriods)
{
    ReportRow(1, 4, Day(2026, 3, 1), Day(2026, 3, 10), 1, cashier);
    ReportRow(2, 3, Day(2026, 3, 11), Day(2026, 3, 20), 2, cashier);
    ReportRow(3, 2, Day(2026, 3, 21), Day(2026, 3, 31), 3, cashier);
    // LineRow sets no dat, so these two lines are written out with their own dates. The later one
    // goes in first, so insertion order does not match date order.
    Exec(QStringLiteral("insert into fin_kassir_line (fin_kassir_line_id, fin_kassir_doc_id, currency_id, mol_id, "
                        "num, dat) values (21, 2, -933, %1, 6, '2026-03-20')")
             .arg(IDToStr(cashier)));
    Exec(QStringLiteral("insert into fin_kassir_line (fin_kassir_line_id, fin_kassir_doc_id, currency_id, mol_id, "
                        "num, dat) values (11, 1, -933, %1, 5, '2026-03-10')")
             .arg(IDToStr(cashier)));
    // The later date is passed first. Of the three reports with statuses 4, 3 and 2, two are
    // expected.
    EXPECT_EQ(Ids(TpdFinKassirDocList::CreateByPeriodStatus(session, Day(2026, 3, 31), Day(2026, 3, 1))).size(), 2);
    TFWPtr<TpdFinKassirLine> last(TpdFinKassirLine::CreateLastBefore(session, Day(2026, 3, 25), BYN, cashier));
    EXPECT_EQ(last->GetID(), ID(21));
    TFWPtr<TpdFinKassirLine> none(TpdFinKassirLine::CreateLastBefore(session, Day(2026, 3, 1), BYN, cashier));
    // Finding nothing yields an object without an id, not a null pointer, so callers must test
    // HasID().
    EXPECT_FALSE(none->HasID());
    TFWPtr<TpdFinKassirDoc> next(TpdFinKassirDoc::CreateNext(session, 0, Day(2026, 3, 12), BYN, cashier));
    // Report 2 covers 12 March but began the day before, so the next one is report 3, starting on
    // 21 March.
    EXPECT_EQ(next->GetID(), ID(3));
}

// TypeOpl() is a getter with a side effect: it clears the holder that does not fit the kind. The
// order of the checks therefore matters, as BankAccOrgId() and MolId() are read only after it.
TEST_F(KassirDocTest, ReadingTheKindClearsTheHolderThatDoesNotApply)
{
    TFWPtr<TpdFinKassirDoc> doc = NewReport(cashier);
    doc->SetBankAccOrgId(ownByn);
    EXPECT_EQ(doc->TypeOpl(), 0);
    EXPECT_TRUE(doc->BankAccOrgId().isNull());
    EXPECT_EQ(doc->HolderId(), cashier);
    doc->SetTypeOpl(1);
    // Set again because reading kind 0 above has cleared it.
    doc->SetBankAccOrgId(ownByn);
    EXPECT_EQ(doc->HolderId(), ownByn);
    EXPECT_EQ(doc->TypeOpl(), 1);
    EXPECT_TRUE(doc->MolId().isNull());
}

} // namespace
