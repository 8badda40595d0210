/*
 * Checks that two ways of calculating exchange differences agree: FillLines works through the
 * document's objects, WireGenerateKursRaznLines through a database script. Compare builds two
 * documents with the same lists, fills one each way and requires equal lines. The lines are read
 * back from the database and turned into sorted text, so neither ids nor writing order affect the
 * result. Commits separate saving, filling and reading, so each step works on stored data. The
 * expected line counts are given as well, because two equally wrong or empty results would
 * otherwise match.
 */
#include "wire_kurs_razn_fixture.h"

#include <functional>

namespace {

// A null id becomes a dash, so an empty analytic or account still takes its place in the text and
// cannot shift the fields after it.
QString IdText(TObjectID id)
{
    return id.isNull() ? QStringLiteral("-") : IDToStr(id);
}

} // namespace

class WireKursRaznGenerate : public WireKursRazn
{
protected:
    // Every stored value of a document's lines, one text per line, sorted.
    QStringList StoredLines(TObjectID doc)
    {
        session->Commit();
        // The document is loaded again by id, so the text describes the stored lines and not the
        // objects that produced them.
        TFWPtr<TpdWireKursRaznDoc> read(TPDObject::CreateById<TpdWireKursRaznDoc>(session, doc));
        QStringList lines;
        for (int i = 0; i < read->GetLines()->GetCount(); ++i) {
            auto *line = static_cast<TpdWireKursRaznLine *>(read->GetLines()->GetItem(i));
            // The owning document is written as "own" or "other", because the two compared
            // documents have different ids and the raw id would make every line differ. The rate
            // is compared to six decimals and the sums to two.
            QString text = QStringLiteral("%1 %2 %3 %4/%5 %6/%7 %8 %9>%10")
                               .arg(DateToStr(line->Dat()), IdText(line->CurrencyId()))
                               .arg(line->Kurs(), 0, 'f', 6)
                               .arg(line->PsumCurrPrev(), 0, 'f', 2)
                               .arg(line->PsumNdePrev(), 0, 'f', 2)
                               .arg(line->PsumNdeNew(), 0, 'f', 2)
                               .arg(line->PsumNdeKursRazn(), 0, 'f', 2)
                               .arg(IdText(line->FinKursRaznDocId()) == IDToStr(doc) ? "own" : "other")
                               .arg(IdText(line->BalanceArticleSrId()), IdText(line->BalanceArticleObId()));
            for (int slot = 1; slot <= 5; ++slot)
                text += QLatin1Char(' ') + IdText(line->AnID(slot));
            lines << text;
        }
        // The two ways may write their lines in different orders. Sorting removes that difference
        // but keeps duplicates, which the twice-listed account relies on.
        lines.sort();
        return lines;
    }

    // Two documents with the same lists: one filled by the objects, one by
    // the database script.
    void Compare(const std::function<void(TpdWireKursRaznDoc *)> &lists, int expected)
    {
        TFWPtr<TpdWireKursRaznDoc> byObjects(NewDoc());
        TFWPtr<TpdWireKursRaznDoc> byScript(NewDoc());
        for (TpdWireKursRaznDoc *doc : {byObjects.get(), byScript.get()}) {
            // The lists are changed before saving and committed before filling, so both ways start
            // from the same stored lists.
            lists(doc);
            doc->Save();
        }
        session->Commit();
        byObjects->FillLines();
        session->Commit();
        // The script's return value is the number of lines it wrote.
        EXPECT_EQ(WireGenerateKursRaznLines(byScript.get()), expected);
        const QStringList objects = StoredLines(byObjects->GetID());
        EXPECT_EQ(objects.size(), expected);
        EXPECT_EQ(StoredLines(byScript->GetID()), objects);
        // The owner is not part of the compared text, so it is checked here. With no lines min()
        // gives null, which reads as an empty string.
        EXPECT_EQ(Scalar(QStringLiteral("select min(owner) from fin_kurs_razn_line where fin_kurs_razn_doc_id = ") +
                         IDToStr(byScript->GetID()))
                      .toString(),
                  expected > 0 ? CurrentUserName() : QString());
    }

    // Adds a row without looking for the account in the list, so the same account can be listed
    // twice. The caller saves the document.
    void AddAccount(TpdWireKursRaznDoc *doc, TpdBalanceArticle *account)
    {
        static_cast<TpdFinKursRaznDocAccount *>(doc->GetAccountList()->Append())->SetBalanceArticleId(account->GetID());
    }
};

TEST_F(WireKursRaznGenerate, TheScriptWritesTheLinesTheObjectsWrite)
{
    // A passive and an active account with exchange-difference accounts of
    // their own, a national-currency entry the euro list leaves out, an
    // entry on the recalculation day and one after it.
    auto *passive = NewAccount<TpdWireBalanceArticle>(QStringLiteral("70"));
    passive->SetTypeBal(2);
    passive->SetAn1ID(partners->GetID());
    passive->SetKRDebetAcc(QStringLiteral("91.1"));
    passive->SetKRKreditAcc(QStringLiteral("91.2"));
    passive->Save();
    auto *active = NewAccount<TpdWireBalanceArticle>(QStringLiteral("50"));
    active->SetTypeBal(1);
    active->SetKRDebetAcc(QStringLiteral("91.1"));
    active->Save();
    session->Commit();
    // The fifth value is the currency, left empty for a euro entry, and the next two are the first
    // analytics of the debit and the credit side. This entry gives account 70 a line for "Альфа";
    // the next one debits 70 without a value, which makes its second line.
    Insert({debtors->GetID(), passive->GetID(), 40, "2026-03-08", TObjectID(), TObjectID(), alpha->GetID()});
    Insert({passive->GetID(), debtors->GetID(), 15, "2026-03-09", TObjectID(), TObjectID(), alpha->GetID()});
    // This entry falls on 10 March, the recalculation day of NewDoc, and counts. The 1000 of the
    // next day does not, so account 50 gets one line.
    Insert({active->GetID(), debtors->GetID(), 7, "2026-03-10"});
    Insert({active->GetID(), debtors->GetID(), 1000, "2026-03-11"});
    Insert({cash->GetID(), debtors->GetID(), 500, "2026-03-05", GetCurrencyId(), alpha->GetID()});

    struct Case
    {
        const char *name;
        std::function<void(TpdWireKursRaznDoc *)> lists;
        int lines;
    };
    // The lists come on top of what NewDoc puts in, account 52 and the euro. In the second case
    // 52, 70, 50 and 60 give 3 + 2 + 1 + 2 = 8 lines. Listing 52 again repeats its three lines,
    // giving 6, and an empty currency list gives none.
    const Case cases[] = {
        {"the document's own account", [](TpdWireKursRaznDoc *) {}, 3},
        {"three accounts",
         [&](TpdWireKursRaznDoc *doc) {
             AddAccount(doc, passive);
             AddAccount(doc, active);
             AddAccount(doc, debtors);
         },
         3 + 2 + 1 + 2},
        {"an account listed twice", [&](TpdWireKursRaznDoc *doc) { AddAccount(doc, cash); }, 6},
        {"no currency", [](TpdWireKursRaznDoc *doc) { doc->GetCurrList()->DeleteAllAndSave(); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Compare(c.lists, c.lines);
    }
}

TEST_F(WireKursRaznGenerate, TheScriptCountsFromTheEntryPeriodAndDeletesTheLinesOfItsDocumentOnly)
{
    // The period's opening entry carries the earlier balance: the entries
    // before the period are not counted twice.
    TpdWirePeriod *period = NewPeriod(Day(2026, 3, 7));
    session->Commit();
    Insert(
        {cash->GetID(), debtors->GetID(), 200, "2026-03-07", TObjectID(), beta->GetID(), TObjectID(), period->GetID()});
    TFWPtr<TpdWireKursRaznDoc> byObjects(NewDoc());
    TFWPtr<TpdWireKursRaznDoc> byScript(NewDoc());
    byObjects->FillLines();
    session->Commit();
    // Only entries from 7 March on count: the opening 200 for "Бета" and the 10 for "Гамма" give
    // two lines. "Альфа" has only its entry of 5 March and drops out.
    ASSERT_EQ(WireGenerateKursRaznLines(byScript.get()), 2);
    EXPECT_EQ(StoredLines(byScript->GetID()), StoredLines(byObjects->GetID()));

    WireDeleteKursRaznLines(byScript.get());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_kurs_razn_line"),
                   QStringLiteral("fin_kurs_razn_doc_id = ") + IDToStr(byScript->GetID())),
              0);
    // The other document's lines are counted too, since a deletion without the document condition
    // would also empty the first count.
    EXPECT_EQ(Rows(QStringLiteral("fin_kurs_razn_line"),
                   QStringLiteral("fin_kurs_razn_doc_id = ") + IDToStr(byObjects->GetID())),
              2);
}
