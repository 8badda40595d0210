/*
 * Tests the revaluation of currency balances from the postings to the exported primary documents.
 * SetUp stores one account setting and one rate, NewDoc builds an unsaved document over them, and
 * FillLines computes its lines in memory from the postings up to the accounting date. Save then
 * writes the document with its lists and lines, and the export works from the stored document, so
 * it has to come after Save. Lines() turns a filled document into a map of short texts, which lets
 * a test compare a whole fill at once.
 */
#include "saldo/saldo_fixture.h"

#include "fw_ptr.h"
#include "kursrazn/fin_kurs_razn_doc.h"
#include "kursrazn/fin_kurs_razn_service.h"
#include "model/flow_registry.h"
#include "shell_session.h"

#include <QScopeGuard>

#include <map>

class KursRaznDocTest : public SaldoTest
{
protected:
    void SetUp() override
    {
        SaldoTest::SetUp();
        LoadSessionConstants(session);
        // Only this account gets a setting below. The others serve as its two counterparts (gain,
        // loss), as the opposite side of the postings (other) and as an account that has no
        // setting (unset).
        revalued = Account(QStringLiteral("52"), 0)->GetID();
        unset = Account(QStringLiteral("60"), 0)->GetID();
        gain = Account(QStringLiteral("91.1"), 0)->GetID();
        loss = Account(QStringLiteral("91.2"), 0)->GetID();
        other = Account(QStringLiteral("99"), 0)->GetID();
        auto setting = MakeOwned(New<TpdFinKursRaznService>());
        setting->SetBalanceArticleId(revalued);
        setting->SetBalanceArticleSrId(gain);
        setting->SetBalanceArticleObId(loss);
        setting->Save();
        session->Commit();
        // The rate is dated the same day as the accounting date in NewDoc, so the fill revalues at
        // 3.5. Postings made without an explicit national sum are booked at 3, so 100 is booked as
        // 300 and revalued to 350.
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) values "
                              "(9001, '2026-03-31', %1, 3.5, 1, 2)")
                   .arg(IDToStr(eur)));
    }

    // Returns an unsaved document with empty lines: the caller decides when to fill and save it.
    // The two dates differ on purpose, since balances and the rate are taken at 31 March while the
    // document itself is dated 1 April.
    TFWPtr<TpdFinKursRaznDoc> NewDoc(std::initializer_list<TObjectID> accounts)
    {
        auto doc = MakeOwned(New<TpdFinKursRaznDoc>());
        doc->SetDat(Day(2026, 4, 1));
        doc->SetDatAccount(Day(2026, 3, 31));
        for (TObjectID account : accounts)
            static_cast<TpdFinKursRaznDocAccount *>(doc->GetAccountList()->Append())->SetBalanceArticleId(account);
        static_cast<TpdFinKursRaznDocCurr *>(doc->GetCurrList()->Append())->SetCurrencyId(eur);
        return doc;
    }

    // The lines by (organisation, person): "prev/new/difference sr-kod ob-kod".
    static std::map<std::pair<qint64, qint64>, QString> Lines(TpdFinKursRaznDoc *doc)
    {
        // Two lines with the same organisation and person would overwrite each other here, so a
        // test that relies on this map has to check the number of lines as well.
        std::map<std::pair<qint64, qint64>, QString> lines;
        for (int i = 0; i < doc->GetLines()->GetCount(); ++i) {
            auto *line = static_cast<TpdFinKursRaznLine *>(doc->GetLines()->GetItem(i));
            lines[{line->OrgId().toInt(), line->MolId().toInt()}] =
                QStringLiteral("%1 %2/%3/%4 %5 %6")
                    .arg(line->PsumCurrPrev())
                    .arg(line->PsumNdePrev())
                    .arg(line->PsumNdeNew())
                    .arg(line->PsumNdeKursRazn())
                    .arg(line->BalArtSrName(), line->BalArtObName());
        }
        return lines;
    }

    // Identifiers of the accounts SetUp creates, valid for one test only.
    TObjectID revalued, unset, gain, loss, other;
};

// Each balance whose national value changes at the day's rate gives a line
// with the pair of its side; an unchanged balance and an account without a
// setting give none; filling again appends a second set.
TEST_F(KursRaznDocTest, FillRevaluesBalancesByTheirSide)
{
    Post({revalued, other, 100, "2026-03-01", eur, orgA});                             // debit 100 / 300
    Post({other, revalued, 40, "2026-03-02", eur, orgB});                              // credit 40 / 120
    // 10 at 3.5 is 35, exactly what is booked, so no line results. The separate analytics value
    // keeps this balance apart from the 100 / 300 of the same organisation, whose line still shows
    // 300 and not 335.
    Post({revalued, other, 10, "2026-03-03", eur, orgA, 0, 0, {}, analiticaA, 0, 35}); // at the day's rate
    // Person 7 ends with 10 - 10 = 0 in currency but 30 - 25 = 5 national. Zero currency revalues
    // to 0, so the line is 5/0/-5: a leftover national sum is written off even where no currency
    // remains.
    Post({revalued, other, 10, "2026-03-04", eur, orgA, 0, 0, {}, {}, 7, 30});         // nothing in currency,
    Post({other, revalued, 10, "2026-03-05", eur, orgA, 0, 0, {}, {}, 7, 25});         // 5 national on the debit side
    // Person 8 ends with 20 - 10 = 10 on the credit side in currency, while the national sum is 40
    // - 30 = 10 on the debit side. Seen from the credit side that is -10, the new value is 10 *
    // 3.5 = 35 and the difference 35 - (-10) = 45. The currency side picks the account pair.
    Post({revalued, other, 10, "2026-03-06", eur, orgA, 0, 0, {}, {}, 8, 40});         // credit 10 in currency,
    Post({other, revalued, 20, "2026-03-07", eur, orgA, 0, 0, {}, {}, 8, 30});         // 10 national on the debit side
    // Dated one day after the accounting date. If it were counted, the first line would show 600
    // in currency instead of 100.
    Post({revalued, other, 500, "2026-04-01", eur, orgA});                             // after the date
    // This account is in the document's list and has a balance, so the missing setting is the only
    // reason it yields no line.
    Post({unset, other, 100, "2026-03-01", eur, orgA});
    session->Commit();

    TFWPtr<TpdFinKursRaznDoc> doc = NewDoc({revalued, unset});
    doc->FillLines();
    const qint64 a = orgA.toInt(), b = orgB.toInt();
    // A debit balance puts the revalued account first and the setting's gain account second; a
    // credit balance puts the loss account first and the revalued account second. Person -1 stands
    // for postings that name no person.
    const std::map<std::pair<qint64, qint64>, QString> expected = {
        {{a, -1}, QStringLiteral("100 300/350/50 52 91.1")},
        {{b, -1}, QStringLiteral("40 120/140/20 91.2 52")},
        {{a, 7}, QStringLiteral("0 5/0/-5 52 91.1")},
        {{a, 8}, QStringLiteral("10 -10/35/45 91.2 52")},
    };
    EXPECT_EQ(Lines(doc.get()), expected);
    // The map cannot show duplicates, so the count proves that there is exactly one line per key.
    ASSERT_EQ(doc->GetLines()->GetCount(), 4);
    auto *first = static_cast<TpdFinKursRaznLine *>(doc->GetLines()->GetItem(0));
    // Date, rate and currency are the same for all lines of this document, so these checks do not
    // depend on which balance comes first.
    EXPECT_EQ(first->Dat(), Day(2026, 3, 31));
    EXPECT_EQ(first->Kurs(), 3.5);
    EXPECT_EQ(first->CurrencyId(), eur);
    EXPECT_EQ(first->ContractId(), TObjectID::fromInt(-1));
    // The total keeps the signs: 50 + 20 - 5 + 45 = 110.
    EXPECT_DOUBLE_EQ(TpdFinKursRaznLine::SumPsumNdeKursRazn(doc->GetLines()), 50 + 20 - 5 + 45);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_kurs_razn_line")).toInt(), 0) << "the fill saves nothing";

    doc->FillLines();
    EXPECT_EQ(doc->GetLines()->GetCount(), 8);
}

// The document keeps its lists and lines; deleting it deletes the account
// and currency rows first.
TEST_F(KursRaznDocTest, SavedWithItsListsAndDeletedListsFirst)
{
    Post({revalued, other, 100, "2026-03-01", eur, orgA});
    session->Commit();
    TFWPtr<TpdFinKursRaznDoc> doc = NewDoc({revalued});
    doc->SetNum(7);
    doc->SetAccInfo(QStringLiteral("Счет 52"));
    doc->FillLines();
    doc->Save();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_kurs_razn_doc_account where fin_kurs_razn_doc_id = ") +
                     IDToStr(doc->GetID()))
                  .toInt(),
              1);
    // The accounting date goes to dat_pereshet, not the document's own date of 1 April. The
    // document was given no status and no process, and both must be stored as null; "is not
    // distinct from null" is true just for null.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_kurs_razn_doc where dat_pereshet = '2026-03-31' and "
                                    "status_id is not distinct from null and flow_proces_in_id is null"))
                  .toInt(),
              1);

    // A second object read from the database, so the checks below see what was stored and not what
    // the first object still holds in memory.
    auto read = MakeOwned(TPDObject::CreateById<TpdFinKursRaznDoc>(session, doc->GetID()));
    EXPECT_EQ(read->GetNumberValue(), 7);
    EXPECT_EQ(read->AccInfo(), QStringLiteral("Счет 52"));
    ASSERT_EQ(read->GetAccountList()->GetCount(), 1);
    // NewDoc sets only the identifiers of the account and the currency; the codes and the rate
    // checked here are supplied by the document's own classes.
    EXPECT_EQ(read->GetAccountList()->Item(0)->BalanceArticleKod(), QStringLiteral("52"));
    EXPECT_EQ(read->GetAccountList()->Item(0)->FinKursRaznDocId(), doc->GetID());
    ASSERT_EQ(read->GetCurrList()->GetCount(), 1);
    EXPECT_EQ(read->GetCurrList()->Item(0)->CurrencyKod(), QStringLiteral("EUR"));
    EXPECT_EQ(read->GetCurrList()->Item(0)->Course(), 3.5);
    ASSERT_EQ(read->GetLines()->GetCount(), 1);
    EXPECT_DOUBLE_EQ(static_cast<TpdFinKursRaznLine *>(read->GetLines()->GetItem(0))->PsumNdeKursRazn(), 50);

    // A row appended to a stored document names it and marks it modified.
    read->SetModified(false);
    auto *added = static_cast<TpdFinKursRaznDocAccount *>(read->GetAccountList()->Append());
    EXPECT_TRUE(read->GetModified());
    added->Free();

    read->Delete();
    session->Commit();
    // This test stores a single document, so a count without a condition must be 0 in all four
    // tables.
    for (const char *table :
         {"fin_kurs_razn_doc", "fin_kurs_razn_doc_account", "fin_kurs_razn_doc_curr", "fin_kurs_razn_line"})
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table)).toInt(), 0) << table;
}

// A rate of 0 revalues to 0: the difference is minus the booked value.
TEST_F(KursRaznDocTest, RateZeroGivesMinusTheBookedValue)
{
    // Removes the only rate that SetUp stored. The fill then works with a rate of 0 instead of
    // skipping the balance: 100 * 0 = 0, and 0 - 300 = -300.
    Direct(QStringLiteral("delete from currency_kurs"));
    Post({revalued, other, 100, "2026-03-01", eur, orgA});
    session->Commit();
    TFWPtr<TpdFinKursRaznDoc> doc = NewDoc({revalued});
    doc->FillLines();
    ASSERT_EQ(doc->GetLines()->GetCount(), 1);
    auto *line = static_cast<TpdFinKursRaznLine *>(doc->GetLines()->GetItem(0));
    EXPECT_EQ(line->Kurs(), 0);
    EXPECT_EQ(line->PsumNdeNew(), 0);
    EXPECT_EQ(line->PsumNdeKursRazn(), -300);
}

// The named queries list every account with a setting and every currency
// with rates; rows the document already stores keep their identity.
TEST_F(KursRaznDocTest, AllAccountsAndCurrenciesOfTheDocument)
{
    // A new database makes these documents by a process of their own.
    EXPECT_EQ(Scalar(QStringLiteral("select pd_class from flow_process_in where kod = 'FIN_KURS_RAZN_DOC'")).toString(),
              QStringLiteral("TpdFinKursRaznDoc"));
    // Made without NewDoc, because the lists have to be empty before the two calls below fill
    // them.
    auto doc = MakeOwned(New<TpdFinKursRaznDoc>());
    doc->SetDat(Day(2026, 4, 1));
    doc->SetDatAccount(Day(2026, 3, 31));
    doc->CreateAllAccountsForDoc();
    doc->CreateAllCurrForDoc();
    // Five accounts exist, but gain and loss appear only as counterparts in the setting of another
    // account and so are not listed.
    ASSERT_EQ(doc->GetAccountList()->GetCount(), 1);
    EXPECT_EQ(doc->GetAccountList()->Item(0)->BalanceArticleId(), revalued);
    ASSERT_EQ(doc->GetCurrList()->GetCount(), 1);
    EXPECT_EQ(doc->GetCurrList()->Item(0)->CurrencyId(), eur);
    EXPECT_TRUE(doc->GetModified());
    doc->Save();
    session->Commit();
    // The identifier is remembered before the second call. Deleting and recreating the row would
    // keep the count at 1 but change this value, which is why both are compared below.
    const QVariant stored =
        Scalar(QStringLiteral("select fin_kurs_razn_doc_account_id from fin_kurs_razn_doc_account"));

    doc->CreateAllAccountsForDoc();
    doc->Save();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_kurs_razn_doc_account")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select fin_kurs_razn_doc_account_id from fin_kurs_razn_doc_account")), stored);
    EXPECT_EQ(Scalar(QStringLiteral("select fin_kurs_razn_doc_id from fin_kurs_razn_doc_account")).toDouble(),
              doc->GetID().toDouble());
}

// The journal's documents: the working period's bounds, or far ones when
// it is open.
TEST_F(KursRaznDocTest, DocumentsOfTheWorkingPeriod)
{
    // The working period is set through free functions and not through the fixture, so it would
    // carry over into later tests.
    const TDateTime begin = GetDateWPeriodBegin(), end = GetDateWPeriodEnd();
    // The guard also runs when an ASSERT leaves the test early, so the old period comes back on
    // every return.
    const auto restore = qScopeGuard([&] { SetDateWPeriod(begin, end); });
    SetDateWPeriod(TDateTime(), TDateTime());
    // The texts are compared literally, including the leading space. An empty filter must not
    // leave a dangling "and".
    EXPECT_EQ(TpdFinKursRaznDocList::FilterCondition(session, QStringLiteral("num = 1")),
              QStringLiteral(" dat between '01.01.1000' and '01.01.3000' and num = 1"));
    EXPECT_EQ(TpdFinKursRaznDocList::FilterCondition(session, QString()),
              QStringLiteral(" dat between '01.01.1000' and '01.01.3000'"));
    SetDateWPeriod(Day(2026, 4, 1), Day(2026, 4, 30));
    // Dated 1 April, the first day of the period, so the lower bound is inclusive. Its accounting
    // date of 31 March lies outside the period and does not matter.
    TFWPtr<TpdFinKursRaznDoc> inside = NewDoc({revalued});
    inside->Save();
    TFWPtr<TpdFinKursRaznDoc> outside = NewDoc({revalued});
    outside->SetDat(Day(2026, 5, 2));
    outside->Save();
    session->Commit();
    auto list = MakeOwned(TpdFinKursRaznDocList::CreateByFilter(session, QStringLiteral("1 = 1")));
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->Item(0)->GetID(), inside->GetID());
    // An empty filter still limits the list to the working period: the document of 2 May stays
    // out.
    auto unfiltered = MakeOwned(TpdFinKursRaznDocList::CreateByFilter(session, QString()));
    EXPECT_EQ(unfiltered->GetCount(), 1);
}

// Posting the differences: a primary document per organisation (an
// unspecified person or appendix posts as none), a detail per currency and
// account pair carrying the national-currency difference of its lines.
TEST_F(KursRaznDocTest, ExportPostsTheDifferencesPerOrganisation)
{
    auto *primary = NewProcess(QStringLiteral("PD"), 12007, QStringLiteral("TpdPrimaryDoc"), QString());
    primary->SetProcCreate(QStringLiteral("DefaultProcCreate"));
    primary->Save();
    // The identifier is taken before Free, after which the process must not be touched.
    const TObjectID target = primary->GetID();
    primary->Free();
    Post({revalued, other, 100, "2026-03-01", eur, orgA});
    Post({other, revalued, 40, "2026-03-02", eur, orgB});
    session->Commit();
    TFWPtr<TpdFinKursRaznDoc> doc = NewDoc({revalued});
    doc->SetNum(5);
    doc->FillLines();
    doc->Save();
    session->Commit();

    // The export gets the document's identifier and not the object, so the document has to be
    // saved first.
    TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportKursRazn"), session, QString(), nullptr,
                                                  doc->GetID(), target, nullptr);
    session->Commit();
    // Each row reads organisation:person:contract:sum:remark. The coalesce calls show an empty
    // person or contract as 0, which is how the lines' -1 must arrive. Ordering by the sum puts
    // organisation B (140 - 120 = 20) before A (350 - 300 = 50), and both stand in org_sup_id
    // although one balance is credit and the other debit.
    EXPECT_EQ(Scalar(QStringLiteral("select list(t, '|') from (select coalesce(d.org_sup_id, 0) || ':' || "
                                    "coalesce(d.mol_src_id, 0) || ':' || coalesce(d.contract_id, 0) || ':' || "
                                    "cast(x.psum_nde as integer) || ':' || d.rem t from fin_primary_doc d join "
                                    "fin_primary_doc_detail x on x.primary_doc_id = d.primary_doc_id "
                                    "order by x.psum_nde)"))
                  .toString(),
              QStringLiteral("%1:0:0:20:Документ курсовой разницы|%2:0:0:50:Документ курсовой разницы")
                  .arg(IDToStr(orgB), IDToStr(orgA)));
    // The primary documents of both organisations are tied together by one doc_id.
    EXPECT_EQ(Scalar(QStringLiteral("select count(distinct doc_id) from fin_primary_doc")).toInt(), 1);
}
