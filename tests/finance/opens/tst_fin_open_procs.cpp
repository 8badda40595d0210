// The open procedures that undo a close: the turnovers of first-generation
// documents, the added VAT and commission lines, the WebPay rests.

#include "exports/exports_fixture.h"

#include "findoc/fin_findoc.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_line.h"

namespace {

// Runs an open procedure straight from the factory by its registered name, without the engine's
// status change around it, so a test sees what the procedure itself does. The outcome is read back
// with SQL, and for the credit check also from the document in memory.
class OpenProcsTest : public ExportsTest
{
protected:
    // The procedure works on the very object passed in. A caller that has changed rows by SQL
    // since the last Save therefore has to pass a copy read anew from the database, or the
    // procedure would work from stale lines.
    void RunOpen(const char *name, TpdFlowDoc *doc)
    {
        bool abort = false;
        TFlowOpenFactory::Instance()->RunOpenProc(QString::fromLatin1(name), doc, abort, TObjectID());
        EXPECT_FALSE(abort) << name << " never refuses";
    }

    // The line is only appended in memory and reaches the table with the document's Save. The cast
    // is unchecked, so the document's list has to be one that makes TpdFinMoneyLine2Org lines.
    TpdFinMoneyLine2Org *AddMoneyLine(TpdFinMoneyDoc2 *doc, double in, TObjectID article)
    {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetPsumIn(in);
        line->SetCurrencyId(BYN);
        line->SetFinArticleID(article);
        return line;
    }

    // The inner select orders by psum_in so that the joined text has a fixed order. Lines of 10
    // and 20 give the article of the 10 first, which is why the lines of one document need
    // different sums.
    QString Articles(TObjectID docID)
    {
        return Value(QStringLiteral("select list(fin_article_id, ',') from (select fin_article_id from "
                                    "fin_money_doc_contract where money_doc_id = %1 order by psum_in)")
                         .arg(IDToStr(docID)))
            .toString();
    }
};

} // namespace

TEST_F(OpenProcsTest, RegistrationsCarryCaptionClassAndRevision)
{
    struct Case
    {
        const char *name;
        const char *caption;
        const TPDClass *pdClass;
        const char *revision;
    };
    // Captions are compared exactly, so the space that ends two of them is part of the expected
    // text. The revisions are not uniform either: the last entry expects 1.0 where the others
    // expect 1.2.
    const Case cases[] = {
        {"OpenKassaDocMol", "Возобновление работы с отчетом кассира", &TpdFinMoneyDoc::Class(), "$Revision:1.2$"},
        {"OpenFinDoc", "Возобновление работы с банковской выпиской", &TpdFinMoneyDoc::Class(), "$Revision:1.2$"},
        {"OpenFinMoneyDoc2Org4FineLine", "Возобновление работы с пеней для орг.", &TpdFinMoneyDoc2::Class(),
         "$Revision:1.2$"},
        {"OpenFinMoneyDoc2ToKassirDoc", "Удалить из отчета кассира ", &TpdFinMoneyDoc2::Class(), "$Revision:1.2$"},
        {"OpenCreditCheckNds", "Удалить доп линии ", &TpdFinMoneyDoc2CrCheck::Class(), "$Revision:1.2$"},
        {"OpenWebPay", "Возобновление работы с выпиской WebPay", &TpdFinMoneyDoc2CrCheck::Class(), "$Revision:1.2$"},
        {"OpenAccountDoc", "Снять с баланса инвойс", &TpdFinDoc::Class(), "$Revision:1.2$"},
        {"OpenAccountProforma", "Снять с баланса проформу", &TpdFinDoc::Class(), "$Revision:1.2$"},
        {"OpenFinMoneyDoc4FineLine", "Возобновление работы с пеней", &TpdBankDK::Class(), "$Revision:1.0$"},
    };
    TFlowOpenFactory *factory = TFlowOpenFactory::Instance();
    for (const Case &c : cases) {
        const int index = factory->IndexOf(QString::fromLatin1(c.name));
        // An assertion, not an expectation: a name that is not found gives a negative index, which
        // must not reach Item below.
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(factory->Item(index)->Caption, QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(factory->Item(index)->PDClass, c.pdClass) << c.name;
        EXPECT_EQ(factory->Item(index)->Revision, QString::fromLatin1(c.revision)) << c.name;
    }
}

// Re-opening a statement unbinds its lines from the turnovers and deletes
// them; another document's turnovers stay.
TEST_F(OpenProcsTest, FirstGenerationReopenDeletesTheDocumentsTurnovers)
{
    for (const char *proc : {"OpenFinDoc", "OpenKassaDocMol"}) {
        auto doc = OldDoc<TpdBank>();
        AddLine(doc.get(), 50, 0, contractByn);
        doc->Save();
        // The turnover identifiers are derived from the document's, so the two passes of the loop
        // cannot collide: document 7 would get turnovers 71 and 72.
        const int docId = doc->GetID().toInt();
        Turnover(docId * 10 + 1, "2026-03-10", 1, 50, 0, ownByn, TObjectID(), docId);
        // The control row: same day and same account, but document 0 instead of this one. It has
        // to survive, which shows that the deletion goes by document and not by account or date.
        Turnover(docId * 10 + 2, "2026-03-10", 1, 7, 0, ownByn, TObjectID(), 0);
        // The binding is written past the object, so the document in memory does not know of it.
        // That is why the procedure below is given a copy read from the database.
        Exec(QStringLiteral("update fin_money_doc_contract set money_oborot_id = %1 where money_doc_id = %2")
                 .arg(docId * 10 + 1)
                 .arg(docId));
        // The document as the engine re-opens it: read from the database.
        RunOpen(proc, TFWPtr<TpdBank>(TPDObject::CreateById<TpdBank>(session, doc->GetID())).get());
        EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_oborot where doc_id = %1").arg(docId)).toInt(),
                  0)
            << proc;
        EXPECT_EQ(
            Value(
                QStringLiteral("select count(*) from fin_money_oborot where money_oborot_id = %1").arg(docId * 10 + 2))
                .toInt(),
            1)
            << proc;
        // The unbinding of the lines is checked in the OpenFinDoc pass; the deletion of the
        // turnovers is checked for both procedures.
        if (QByteArray(proc) == "OpenFinDoc")
            EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = %1 and "
                                           "money_oborot_id is not null")
                                .arg(docId))
                          .toInt(),
                      0);
    }
}

// One document goes through the procedure twice. The first run, before any article is set, must
// leave both lines; the second, after the VAT article is set, must take the line of 20 and leave
// the line of 10.
TEST_F(OpenProcsTest, CreditCheckReopenDeletesTheLinesOfTheSetArticles)
{
    auto doc = Doc<TpdFinMoneyDoc2CrCheck>(1);
    AddMoneyLine(doc.get(), 10, articleA);
    AddMoneyLine(doc.get(), 20, vatArticle);
    doc->Save();
    RunOpen("OpenCreditCheckNds", doc.get());
    EXPECT_EQ(Articles(doc->GetID()), Id(articleA) + QLatin1Char(',') + Id(vatArticle))
        << "with the settings unset no line goes";

    SetVatArticle();
    RunOpen("OpenCreditCheckNds", doc.get());
    EXPECT_EQ(Articles(doc->GetID()), Id(articleA));
    // The procedure got this same object, so its loaded list has to shrink together with the
    // table. A line left in the list could be written again by a later Save.
    EXPECT_EQ(doc->GetLines()->GetCount(), 1);
}

TEST_F(OpenProcsTest, WebPayReopenRestoresTheRestBeforeThePayment)
{
    // The record gets the fixed identifier 901 so that the binding and the reading below can name
    // it.
    Exec(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account, "
                        "dat_invoice, num_doc) values (901, -933, %1, 1, -100, '2026-02-20', '901')")
             .arg(IDToStr(counterparty)));
    auto doc = Doc<TpdFinMoneyDoc2CrCheck>(1);
    AddMoneyLine(doc.get(), 40, articleA);
    doc->Save();
    // The line is bound to the debt by SQL after the Save, so the document is read again for the
    // call below.
    Exec(QStringLiteral("update fin_money_doc_contract set money_control_id = 901 where money_doc_id = ") +
         IDToStr(doc->GetID()));
    RunOpen("OpenWebPay",
            TFWPtr<TpdFinMoneyDoc2CrCheck>(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(session, doc->GetID())).get());
    // The expected sum is worked out from the debt's own rest, read after the re-opening, and not
    // written as a constant. The line's payment of 40 is taken off it: a rest of -60 would mean
    // -100 on the line.
    const double rest =
        TFWPtr<TpdMoneyControl>(TPDObject::CreateById<TpdMoneyControl>(session, TObjectID::fromInt(901)))->PsumOst();
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select psum_money_control_in from fin_money_doc_contract where "
                                          "money_doc_id = ") +
                           IDToStr(doc->GetID()))
                         .toDouble(),
                     rest - 40);
    EXPECT_EQ(Value(QStringLiteral("select money_control_id from fin_money_doc_contract where money_doc_id = ") +
                    IDToStr(doc->GetID()))
                  .toInt(),
              901)
        << "the debt binding stays";
}
