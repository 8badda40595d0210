// Invoices exported into primary documents as the engine runs the export
// registry: one document per invoice, one detail per article with the sums
// of all the article's lines, the balance articles by the invoice's side.

#include "invoices_fixture.h"

#include "procedures/inv_exports.h"

namespace {

class InvoiceExportsTest : public InvoicesTest
{
protected:
    // A saved invoice with lines of the articles, the n-th line 10 × n net
    // with 20% VAT, the header debiting ledgerDoc and each line ledgerLine.
    template<class T>
    TFWPtr<T> ExportedInvoice(std::initializer_list<TObjectID> articles, const QString &numReg = QStringLiteral("15"))
    {
        auto account = Invoice<T>(process);
        account->SetNumReg(numReg);
        account->SetFinBalanceID(ledgerDoc);
        int n = 0;
        for (TObjectID article : articles) {
            TpdFinAccountLine *line = AddLine(account.get(), 1, 10 * ++n, 20, article);
            line->SetFinBalanceID(ledgerLine);
            line->SetPSumUch(n);
        }
        account->RecalcTotals();
        account->Save();
        return account;
    }
};

} // namespace

// Lines of articles A, B, A: one document, a detail per article, the
// article's details summing its lines (10 + 30 net, 2 + 6 VAT, 48 with VAT).
TEST_F(InvoiceExportsTest, EachArticleDetailCarriesTheSumsOfAllItsLines)
{
    auto account = ExportedInvoice<TpdFinAccountBy>({articleA, articleB, articleA});
    EXPECT_EQ(RunExport("ExportAccount", account->GetID()), account->GetID());
    EXPECT_EQ(
        Docs(),
        QStringList{
            QStringLiteral("15:%1:%2:0:%3:5").arg(IDToStr(counterparty), IDToStr(own), IDToStr(account->GetID()))});
    // "article:psum:psum_nds:pd_article:sr:ob"
    EXPECT_EQ(Details(),
              (QStringList{QStringLiteral("%1:48:8:0:%2:%3").arg(Id(articleA), Id(ledgerLine), Id(ledgerDoc)),
                           QStringLiteral("%1:24:4:0:%2:%3").arg(Id(articleB), Id(ledgerLine), Id(ledgerDoc))}));
    EXPECT_EQ(Value(QStringLiteral("select cast(psum_uch as integer) from fin_primary_doc_detail where "
                                   "fin_article_id = ") +
                    Id(articleA))
                  .toInt(),
              4);
    EXPECT_EQ(Value(QStringLiteral("select extract(month from dat_reg) * 100 + extract(day from dat_reg) from "
                                   "fin_primary_doc"))
                  .toInt(),
              312);
}

// An issued invoice debits the line's balance article.
TEST_F(InvoiceExportsTest, ASaleDetailSwapsTheBalanceArticles)
{
    auto account = ExportedInvoice<TpdFinAccountSale>({articleA});
    RunExport("ExportAccountSale", account->GetID());
    EXPECT_EQ(Details(),
              QStringList{QStringLiteral("%1:12:2:0:%2:%3").arg(Id(articleA), Id(ledgerDoc), Id(ledgerLine))});
}

TEST_F(InvoiceExportsTest, ARegistrationNumberThatIsNoNumberGivesZero)
{
    auto account = ExportedInvoice<TpdFinAccountBy>({articleA}, QStringLiteral("СФ-7"));
    RunExport("ExportAccount", account->GetID());
    EXPECT_EQ(Value(QStringLiteral("select cast(num as integer) || ':' || cast(num_reg as integer) from "
                                   "fin_primary_doc"))
                  .toString(),
              QStringLiteral("0:0"));
}

TEST_F(InvoiceExportsTest, AFailureArrivesWithTheExportPrefixAndWritesNothing)
{
    auto account = ExportedInvoice<TpdFinAccountBy>({articleA});
    Exec(QStringLiteral("update flow_process_in set pd_class = 'TpdFinAccount' where id = ") + IDToStr(target));
    EXPECT_TRUE(
        ErrorOf([&] { RunExport("ExportAccount", account->GetID()); }).startsWith(TExportFlowProcess::ErrorPrefix));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_primary_doc")).toInt(), 0);
}

// The per-article exporters: a document per article with the sums of its
// lines, the invoice's party by its side, and a separate VAT detail.
TEST_F(InvoiceExportsTest, PerArticleExportersSumTheRunAndSeparateTheVat)
{
    SetVatArticle();
    struct Case
    {
        bool incoming;
        QString parties;
    };
    const Case cases[] = {
        {true, Id(counterparty) + QStringLiteral(":0")},
        {false, QStringLiteral("0:") + Id(own)},
    };
    for (const Case &c : cases) {
        Exec(QStringLiteral("delete from fin_primary_doc_detail"));
        Exec(QStringLiteral("delete from fin_primary_doc"));
        auto account = ExportedInvoice<TpdFinAccountBy>({articleA, articleB, articleA});
        std::unique_ptr<TExportAccountInOut> exporter;
        if (c.incoming)
            exporter = std::make_unique<TExportAccountIn>();
        else
            exporter = std::make_unique<TExportAccountOut>();
        exporter->Session = session;
        exporter->Account = account.get();
        exporter->SourceList = account->GetLines();
        exporter->DocKeys = QStringLiteral("FinArticleID");
        exporter->LineKeys = QStringLiteral("FinArticleID");
        exporter->TargetProcessID = target;
        exporter->SecondDetail = true;
        exporter->RunExport();

        const QString doc =
            QStringLiteral("15:") + c.parties + QStringLiteral(":0:") + Id(account->GetID()) + QStringLiteral(":5");
        EXPECT_EQ(Docs(), (QStringList{doc, doc})) << c.incoming;
        QStringList details = Details();
        details.sort();
        QStringList expected{
            QStringLiteral("%1:40:8:0:0:0").arg(Id(articleA)), QStringLiteral("%1:20:4:0:0:0").arg(Id(articleB)),
            QStringLiteral("%1:0:8:77:0:0").arg(Id(vatArticle)), QStringLiteral("%1:0:4:77:0:0").arg(Id(vatArticle))};
        expected.sort();
        EXPECT_EQ(details, expected) << c.incoming;
    }
}
