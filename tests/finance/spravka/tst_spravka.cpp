/*
 * Checks the life of a TpdFinSpravkaDoc against a test database: its lines compute and round their
 * sums, Close turns the lines into primary documents, and CanReopen removes those documents again.
 * SetUp prepares the accounts, the rounding and the rate that the expected numbers depend on, and
 * the tests then build documents through NewDoc and AddLine. Direct and Scalar work on the tables
 * without going through the objects, which shows what was really stored. Documents are saved
 * before they are closed, and their primary documents are then found by the document's identifier.
 */
#include "saldo/saldo_fixture.h"

#include "fw_ptr.h"
#include "primary/fin_primary_doc.h"
#include "shell_session.h"
#include "spravka/fin_spravka.h"

class SpravkaTest : public SaldoTest
{
protected:
    void SetUp() override
    {
        SaldoTest::SetUp();
        LoadSessionConstants(session);
        debit = Account(QStringLiteral("62"), 0)->GetID();
        credit = Account(QStringLiteral("90"), 0)->GetID();
        // With two decimals for the euro, a line given the sum 10.006 holds 10.01.
        Direct(QStringLiteral("update currency set round_to = 2 where currency_id = ") + IDToStr(eur));
        session->Commit();
        // The rate has seven decimals, of which a line keeps six. It is dated 1 March while the
        // lines are dated 10 March, so the lookup has to take an earlier rate that is still in
        // force.
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) values "
                              "(9001, '2026-03-01', %1, 3.1234567, 1, 2)")
                   .arg(IDToStr(eur)));
    }

    // Appends a line to the document's own list; the returned pointer serves for further changes
    // and is not to be released. Only the debit side gets an analytics value, so that a primary
    // document's credit detail can be checked for an empty one.
    TpdFinSpravkaLine *AddLine(TpdFinSpravkaDoc *doc, double psum)
    {
        auto *line = static_cast<TpdFinSpravkaLine *>(doc->GetLines()->Append());
        line->SetDat(Day(2026, 3, 10));
        line->SetCurrencyId(eur);
        line->SetPsum(psum);
        line->SetBalanceArticleSrId(debit);
        line->SetBalanceArticleObId(credit);
        line->SetOrgSrId(orgA);
        line->SetOrgObId(orgB);
        line->SetFinArticleSrId(articleA);
        line->SetFinArticleObId(articleB);
        line->SetFinAnaliticaSrId(analiticaA);
        line->SetInfoSr(QStringLiteral("Дебет"));
        line->SetInfoOb(QStringLiteral("Кредит"));
        return line;
    }

    TFWPtr<TpdFinSpravkaDoc> NewDoc()
    {
        auto doc = MakeOwned(New<TpdFinSpravkaDoc>());
        doc->SetDat(Day(2026, 3, 10));
        doc->SetNum(12);
        return doc;
    }

    // Counts the whole table, not one document's rows.
    int PrimaryDocs() { return Scalar(QStringLiteral("select count(*) from fin_primary_doc")).toInt(); }

    TObjectID debit, credit;
};

// The rate follows the currency and the date; the sums are rounded by their
// currencies; a loaded line keeps its stored values until it is edited.
TEST_F(SpravkaTest, LineRecalculatesOnlyWhenEdited)
{
    TFWPtr<TpdFinSpravkaDoc> doc = NewDoc();
    TpdFinSpravkaLine *line = AddLine(doc.get(), 10.006);
    EXPECT_DOUBLE_EQ(line->Kurs(), 3.123457);
    EXPECT_DOUBLE_EQ(line->Psum(), 10.01);
    // The product uses the rounded sum: 10.01 * 3.123457 = 31.2658, hence 31.27. The unrounded
    // 10.006 would give 31.25.
    EXPECT_DOUBLE_EQ(line->PsumNde(), 31.27);
    // A sum typed in by hand replaces the computed one, but is still rounded to two decimals.
    line->SetPsumNde(5.555);
    EXPECT_DOUBLE_EQ(line->PsumNde(), 5.56);
    doc->Save();
    session->Commit();
    // The value 1 fits neither the rate nor the manual sum, so any recalculation during loading
    // would show.
    Direct(QStringLiteral("update fin_spravka_line set psum_nde = 1"));

    auto read = MakeOwned(TPDObject::CreateById<TpdFinSpravkaDoc>(session, doc->GetID()));
    auto *stored = static_cast<TpdFinSpravkaLine *>(read->GetLines()->GetItem(0));
    EXPECT_EQ(stored->PsumNde(), 1) << "loading recomputes nothing";
    EXPECT_EQ(stored->OrgObId(), orgB);
    EXPECT_EQ(stored->InfoOb(), QStringLiteral("Кредит"));
    // Editing the rate triggers the recalculation that loading left out: 10.01 * 2 = 20.02.
    stored->SetKurs(2);
    EXPECT_DOUBLE_EQ(stored->PsumNde(), 20.02);
    EXPECT_EQ(Scalar(QStringLiteral("select org_ob_id from fin_spravka_line")).toDouble(), orgB.toDouble());
    // The line's fin_article_id column holds the debit side's article.
    EXPECT_EQ(Scalar(QStringLiteral("select fin_article_id from fin_spravka_line")).toDouble(), articleA.toDouble());
}

// Closing makes one imported primary document per line with a debit and a
// credit detail; the debit side's contract wins.
TEST_F(SpravkaTest, CloseMakesOnePrimaryDocumentPerLine)
{
    Direct(QStringLiteral("insert into fin_Contract (Contract_id, type_zap) values (31, 2)"));
    Direct(QStringLiteral("insert into fin_Contract (Contract_id, type_zap) values (32, 2)"));
    TFWPtr<TpdFinSpravkaDoc> doc = NewDoc();
    TpdFinSpravkaLine *first = AddLine(doc.get(), 100);
    // The first line has both contracts and must yield 31; the second has only the credit one and
    // must fall back to 32.
    first->SetFinContractSrId(TObjectID::fromInt(31));
    first->SetFinContractObId(TObjectID::fromInt(32));
    AddLine(doc.get(), 50)->SetFinContractObId(TObjectID::fromInt(32));
    doc->Save();
    ASSERT_TRUE(doc->Close());
    session->Commit();

    auto docs = MakeOwned(TpdPrimaryDocList::CreateOfDocument(session, doc->GetID()));
    ASSERT_EQ(docs->GetCount(), 2);
    // Keying by sum makes the checks independent of the list's order. The pointers belong to docs,
    // which has to outlive the map.
    std::map<double, TpdPrimaryDoc *> bySum;
    for (int i = 0; i < docs->GetCount(); ++i) {
        TpdPrimaryDoc *p = docs->Item(i);
        EXPECT_EQ(p->ProcessStatusID(), TObjectID::fromInt(5));
        EXPECT_EQ(p->Num(), 12);
        EXPECT_EQ(p->NumReg(), 12);
        EXPECT_EQ(p->Dat(), Day(2026, 3, 10));
        EXPECT_EQ(p->OrgRecID(), orgA);
        EXPECT_EQ(p->OrgSupID(), orgB);
        ASSERT_EQ(p->PrimaryDocDetail()->GetCount(), 2);
        bySum[p->PrimaryDocDetail()->Item(0)->PSum()] = p;
    }
    EXPECT_EQ(bySum.at(100)->ContractID(), TObjectID::fromInt(31));
    EXPECT_EQ(bySum.at(50)->ContractID(), TObjectID::fromInt(32));
    TpdPrimaryDocDetailList *details = bySum.at(100)->PrimaryDocDetail();
    for (int i = 0; i < 2; ++i) {
        TpdPrimaryDocDetail *d = details->Item(i);
        const bool isDebit = d->TypeDK() == tdkDebet;
        EXPECT_EQ(d->FinArticleID(), isDebit ? articleA : articleB);
        EXPECT_EQ(d->FinAnaliticaId(), isDebit ? analiticaA : TObjectID());
        EXPECT_EQ(d->Info(), isDebit ? QStringLiteral("Дебет") : QStringLiteral("Кредит"));
        EXPECT_EQ(d->BalanceArticleSrID(), debit);
        EXPECT_EQ(d->BalanceArticleObID(), credit);
        EXPECT_EQ(d->CurrencyID(), eur);
        // 100 * 3.123457 = 312.3457, rounded to 312.35 on both details.
        EXPECT_DOUBLE_EQ(d->PSumNDE(), 312.35);
    }
    // The loop would also pass with two details of the same side; this makes sure there is one of
    // each.
    EXPECT_NE(details->Item(0)->TypeDK(), details->Item(1)->TypeDK());

    // A document without lines closes successfully and adds nothing, so the count stays at the two
    // made above.
    TFWPtr<TpdFinSpravkaDoc> empty = NewDoc();
    empty->Save();
    EXPECT_TRUE(empty->Close());
    EXPECT_EQ(PrimaryDocs(), 2);
}

// Re-opening re-opens and deletes the primary documents; one processed
// further refuses it, and the caller's rollback keeps them all.
TEST_F(SpravkaTest, ReopenDeletesThePrimaryDocumentsUnlessProcessed)
{
    TFWPtr<TpdFinSpravkaDoc> doc = NewDoc();
    AddLine(doc.get(), 100);
    AddLine(doc.get(), 50);
    doc->Save();
    ASSERT_TRUE(doc->Close());
    session->Commit();
    ASSERT_EQ(PrimaryDocs(), 2);

    // Only the primary document with the highest identifier moves on to status 6; the other one
    // could still be re-opened.
    Direct(QStringLiteral("update fin_primary_doc set status = 6 where primary_doc_id = (select max(primary_doc_id) "
                          "from fin_primary_doc)"));
    session->Commit();
    try {
        doc->CanReopen();
        // FAIL returns from the test instead of throwing an Exception, so the handler below does
        // not swallow it.
        FAIL() << "a processed primary document must refuse the re-open";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), TpdFinSpravkaDoc::PrimaryDocProcessedMessage());
        EXPECT_TRUE(e.message().contains(QStringLiteral("невозможно. \r\n Созданный")));
    }
    session->Rollback();
    EXPECT_EQ(PrimaryDocs(), 2);

    Direct(QStringLiteral("update fin_primary_doc set status = 5"));
    session->Commit();
    // Despite its name this call does the work: after it both primary documents and their four
    // details are gone.
    EXPECT_TRUE(doc->CanReopen());
    session->Commit();
    EXPECT_EQ(PrimaryDocs(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_primary_doc_detail")).toInt(), 0);
}
