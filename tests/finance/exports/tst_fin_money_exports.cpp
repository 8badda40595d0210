// The exports of second-generation money documents: one primary document per
// line, its parties and accounts by the direction of the document's own
// process class, and the analytics of a bank check found by the debt number.

#include "exports_fixture.h"

#include "moneydoc/fin_money_line.h"
#include "money/fin_money_control.h"
#include "orgs/fin_analytics.h"
#include "processes/fin_process.h"
#include "shell_session.h"

namespace {

// Adds what a second-generation document needs to the fixture of the older exports. A test first
// makes a process with MoneyProcess(), since its class gives the direction, then passes the ID to
// MoneyDoc(), which stores a document with one line per sum. RunExport() turns that into primary
// documents, and Parties() and Details() read them back as text.
class MoneyExportsTest : public ExportsTest
{
protected:
    void SetUp() override
    {
        ExportsTest::SetUp();
        // The exports take the own side of a payment from elsewhere than the document, for which
        // MoneyDoc() sets only the counterparty. The base SetUp() has to run first, because
        // session and own are used here.
        SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
    }

    // Stores a process whose code and document class are both the given name, and returns its ID.
    TObjectID MoneyProcess(const char *pdsClass)
    {
        auto *process = New<TpdFinProcessIn>();
        process->SetKod(QString::fromLatin1(pdsClass));
        process->SetName(QStringLiteral("Деньги"));
        process->SetPDSClass(QString::fromLatin1(pdsClass));
        process->Save();
        return Saved(process);
    }

    // A document of the process's class saved as the plain kind, with lines
    // of the sums on their ledger accounts.
    TObjectID MoneyDoc(TObjectID process, const QList<double> &sums, TObjectID debt = TObjectID())
    {
        // The plain class is used for an outgoing process too, so an outgoing result can come only
        // from the class named in the process.
        auto doc = Doc<TpdFinMoneyDoc2>();
        doc->SetFlowProcessInID(process);
        doc->SetNum(31);
        doc->SetDatWire(Day(2026, 3, 12));
        // The cashier's department names its organisation first.
        doc->SetMolSrcId(cashier);
        doc->SetOrgId(counterparty);
        // The two accounts of the header differ so that a test can tell them apart: an incoming
        // bank export posts from ledgerDoc, an outgoing one to cashLedger.
        doc->SetFinBalanceID(ledgerDoc);
        doc->SetFinBalanceMolID(cashLedger);
        for (double sum : sums) {
            // The cast is not checked at run time; it relies on this document's list creating
            // lines of TpdFinMoneyLine2Org.
            auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
            // The sum goes to the incoming side whatever the process, and the outgoing cases still
            // expect it in their details.
            line->SetPsumIn(sum);
            line->SetCurrencyId(BYN);
            line->SetFinArticleID(articleA);
            line->SetFinBalanceID(ledgerLine);
            line->SetPsumBankPercent(1);
            // A null debt leaves the line without one, which is the case where ExportCheck finds
            // no analytics item.
            if (!debt.isNull())
                line->SetMoneyControlId(debt);
        }
        doc->Save();
        return doc->GetID();
    }

    // "org_sup:org_rec:mol_src:mol_tgt:num_reg:dat_reg" of the documents.
    QStringList Parties()
    {
        // Rows come in the order of their IDs. Each nullable ID needs its coalesce, because in SQL
        // one null part makes the whole joined string null and the row would drop out of the list.
        // With no documents, SkipEmptyParts gives an empty list instead of one empty string.
        return Value(QStringLiteral("select list(t, '|') from (select coalesce(org_sup_id, 0) || ':' || "
                                    "coalesce(org_rec_id, 0) || ':' || coalesce(mol_src_id, 0) || ':' || "
                                    "coalesce(mol_tgt_id, 0) || ':' || cast(num_reg as integer) || ':' || cast(dat_reg "
                                    "as date) t from fin_primary_doc order by primary_doc_id)"))
            .toString()
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }
};

} // namespace

TEST_F(MoneyExportsTest, ExportBankMakesOneDocumentPerLineInTheProcessDirection)
{
    struct Case
    {
        const char *pdsClass;
        bool outgoing;
    };
    for (const Case &c : {Case{"TpdFinMoneyDoc2", false}, Case{"TpdFinMoneyDoc2Out", true}}) {
        Exec(QStringLiteral("delete from fin_primary_doc_detail"));
        Exec(QStringLiteral("delete from fin_primary_doc"));
        const TObjectID docID = MoneyDoc(MoneyProcess(c.pdsClass), {10, 20, 30});
        EXPECT_EQ(RunExport("ExportBank", docID), docID);
        // Incoming money goes from the counterparty to the own organisation with the cashier on
        // the source side. Outgoing money reverses the parties and moves the cashier to the target
        // side, although MoneyDoc() set him as the source.
        const QString party =
            c.outgoing ? QStringLiteral("%1:%2:0:%3:31:2026-03-12").arg(Id(own), Id(counterparty), Id(cashier))
                       : QStringLiteral("%1:%2:%3:0:31:2026-03-12").arg(Id(counterparty), Id(own), Id(cashier));
        // The parties come from the header, so the three lines give three equal strings.
        EXPECT_EQ(Parties(), (QStringList{party, party, party})) << c.pdsClass;
        // Incoming posts from the document's account to the line's; outgoing posts from the line's
        // account to the cashier account of the header.
        const QString sr = c.outgoing ? Id(ledgerLine) : Id(ledgerDoc);
        const QString ob = c.outgoing ? Id(cashLedger) : Id(ledgerLine);
        EXPECT_EQ(Details(), (QStringList{QStringLiteral("%1:10:0:0:%2:%3").arg(Id(articleA), sr, ob),
                                          QStringLiteral("%1:20:0:0:%2:%3").arg(Id(articleA), sr, ob),
                                          QStringLiteral("%1:30:0:0:%2:%3").arg(Id(articleA), sr, ob)}))
            << c.pdsClass;
        // Looks for details whose first tax differs from the bank percent of 1 that MoneyDoc()
        // sets, so nothing should be found.
        EXPECT_EQ(Value(QStringLiteral("select list(distinct cast(nalog1 as integer) || ':' || "
                                       "coalesce(primary_doc_id, 0)) from fin_primary_doc_detail where nalog1 <> 1"))
                      .toString(),
                  QString())
            << "the bank percent goes into the first tax";
        // One distinct doc_id, equal to the exported ID, shows that the three primary documents
        // refer to the same source.
        EXPECT_EQ(Value(QStringLiteral("select count(distinct doc_id) || ':' || max(doc_id) from fin_primary_doc"))
                      .toString(),
                  QStringLiteral("1:") + Id(docID));
    }
}

// A bank check posts from the document's account to the line's whatever its
// direction, and finds the analytics item by the number of the line's debt.
TEST_F(MoneyExportsTest, ExportCheckFindsAnalyticsByTheDebtNumber)
{
    // The code of this item and the number of the debt below are the same text, and nothing else
    // in the test connects the two.
    auto *analytics = New<TpdFinAnalitica>();
    analytics->SetKod(QStringLiteral("СЧ-7"));
    analytics->SetName(QStringLiteral("Счёт 7"));
    analytics->Save();
    const TObjectID analyticsID = Saved(analytics);
    auto *debt = New<TpdMoneyControl>();
    debt->SetNumDoc(QStringLiteral("СЧ-7"));
    debt->SetOrgID(counterparty);
    debt->SetCurrencyId(BYN);
    debt->Save();
    const TObjectID debtID = Saved(debt);

    // The process is outgoing, yet the results below run from the counterparty to the own
    // organisation and from the document's account to the line's. Unlike with ExportBank, neither
    // cashier is filled.
    const TObjectID withDebt = MoneyDoc(MoneyProcess("TpdFinMoneyDoc2Out"), {40}, debtID);
    RunExport("ExportCheck", withDebt);
    EXPECT_EQ(Parties(), QStringList{QStringLiteral("%1:%2:0:0:31:2026-03-12").arg(Id(counterparty), Id(own))});
    EXPECT_EQ(Details(),
              QStringList{QStringLiteral("%1:40:0:0:%2:%3").arg(Id(articleA), Id(ledgerDoc), Id(ledgerLine))});
    EXPECT_EQ(Value(QStringLiteral("select fin_analitica_id from fin_primary_doc_detail")).toString(), Id(analyticsID));

    Exec(QStringLiteral("delete from fin_primary_doc_detail"));
    Exec(QStringLiteral("delete from fin_primary_doc"));
    // The analytics item still exists, but a line without a debt has no number to find it by, so
    // the field stays empty and coalesce gives 0.
    RunExport("ExportCheck", MoneyDoc(MoneyProcess("TpdFinMoneyDoc2"), {5}));
    EXPECT_EQ(Value(QStringLiteral("select coalesce(fin_analitica_id, 0) from fin_primary_doc_detail")).toString(),
              QStringLiteral("0"));
}

// The engine's own close runs the automatic exports of the process: the
// lines become primary documents and the document enters its cashier
// report; re-opening deletes the primary documents again.
TEST_F(MoneyExportsTest, TheEngineClosesThroughTheExportsAndReopenUndoesThem)
{
    auto process = MakeOwned(New<TpdFinProcessIn>());
    process->SetKod(QStringLiteral("ENG"));
    process->SetName(QStringLiteral("Расход"));
    process->SetPDSClass(QStringLiteral("TpdFinMoneyDoc2Out"));
    AddEntry(process.get(), fekExport, QStringLiteral("ExportBank"))->SetInExt(1);
    // Item(0) is the ExportBank entry only because the second entry has not been added yet; keep
    // this order.
    process->ProcessList()->Item(0)->SetKodNextProcess(QStringLiteral("PD"));
    AddEntry(process.get(), fekExport, QStringLiteral("ExportFinMoneyDoc2ToKassirDoc"))->SetInExt(1);
    process->Save();
    // A cashier report for March 2026, for the same cashier and in BYN (-933), which the second
    // export has to find. Its fixed ID 601 lets the queries below pick out its line.
    Exec(QStringLiteral("insert into fin_kassir_doc (fin_kassir_doc_id, status, dat_beg, dat, num, type_opl, "
                        "currency_id, mol_id) values (601, 1, '2026-03-01', '2026-03-31', 1, 0, -933, %1)")
             .arg(IDToStr(cashier)));

    // Here the document is of the outgoing class itself, so the cashier is set as the target and
    // the sums go to the outgoing side.
    auto doc = Doc<TpdFinMoneyDoc2Out>();
    doc->SetFlowProcessInID(process->GetID());
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetMolTgtId(cashier);
    for (double sum : {10.0, 20.0, 30.0}) {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetPsumOut(sum);
        line->SetCurrencyId(BYN);
    }
    // Set by hand to the total of the lines, 10 + 20 + 30 = 60; the report line must show the same
    // 60 as its outgoing turnover.
    doc->SetPsum(60);
    doc->Save();
    ASSERT_TRUE(doc->Close());
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from fin_primary_doc where doc_id = ") + IDToStr(doc->GetID())).toInt(),
        3);
    EXPECT_EQ(Value(QStringLiteral("select cast(psum_curr_oborot_out as integer) from fin_kassir_line where "
                                   "fin_kassir_doc_id = 601"))
                  .toString(),
              QStringLiteral("60"));
    const QString kassirLine =
        Value(QStringLiteral("select fin_kassir_line_id from fin_kassir_line where fin_kassir_doc_id = 601"))
            .toString();
    EXPECT_EQ(Value(QStringLiteral("select coalesce(fin_kassir_line_id, 0) from fin_money_doc where money_doc_id = ") +
                    IDToStr(doc->GetID()))
                  .toString(),
              kassirLine);
    // Asked of the object that was closed, without loading it again: the link written during the
    // close must have reached it too.
    EXPECT_EQ(IDToStr(doc->FinKassirLineId()), kassirLine) << "the engine reads the document back";

    // The count that follows has no condition on the document, so the whole table of primary
    // documents has to be empty again.
    doc->Open();
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_primary_doc")).toInt(), 0);
}
