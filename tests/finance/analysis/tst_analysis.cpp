#include "saldo/saldo_fixture.h"

#include "analysis/fin_analysis.h"
#include "fw_ptr.h"
#include "shell_session.h"
#include "staff/ref_pdr.h"

#include <QScopeGuard>

namespace {

// The twelve sums of a row in currency; the national ones are three times
// these in every seeded posting.
struct Sums
{
    double snd, snc, od, oc, skd, skc;
};

struct KindCase
{
    int kind;
    Sums alpha; // opening 100 debit / 30 credit, turnovers 50 and 5 debit, 20 credit
    Sums beta;  // opening 10 debit / 40 credit, no turnover
};

void ExpectSums(TpdRepAnalysis *row, const Sums &s, double ndeFactor = 3)
{
    EXPECT_DOUBLE_EQ(row->SND(), s.snd);
    EXPECT_DOUBLE_EQ(row->SNC(), s.snc);
    EXPECT_DOUBLE_EQ(row->OD(), s.od);
    EXPECT_DOUBLE_EQ(row->OC(), s.oc);
    EXPECT_DOUBLE_EQ(row->SKD(), s.skd);
    EXPECT_DOUBLE_EQ(row->SKC(), s.skc);
    EXPECT_DOUBLE_EQ(row->SNDNDE(), s.snd * ndeFactor);
    EXPECT_DOUBLE_EQ(row->SNCNDE(), s.snc * ndeFactor);
    EXPECT_DOUBLE_EQ(row->ODNDE(), s.od * ndeFactor);
    EXPECT_DOUBLE_EQ(row->OCNDE(), s.oc * ndeFactor);
    EXPECT_DOUBLE_EQ(row->SKDNDE(), s.skd * ndeFactor);
    EXPECT_DOUBLE_EQ(row->SKCNDE(), s.skc * ndeFactor);
}

} // namespace

class AnalysisTest : public SaldoTest
{
protected:
    // The analysed account of a kind with two organisations' postings in
    // EUR against the accounts 90 and 91, and one in BYN before the period.
    TObjectID SeedAccount(int kind)
    {
        const TObjectID acc = Account(QStringLiteral("50"), kind)->GetID();
        c90 = Account(QStringLiteral("90"), 0)->GetID();
        c91 = Account(QStringLiteral("91"), 0)->GetID();
        session->Commit();
        Post({acc, c90, 100, "2026-01-20", eur, orgA, 0, 0, articleA});
        Post({c90, acc, 30, "2026-01-31 18:00:00", eur, orgA, 0, 0, articleA});
        Post({acc, c90, 50, "2026-02-10", eur, orgA, 0, 0, articleA});
        Post({c91, acc, 20, "2026-02-15", eur, orgA, 0, 0, articleA});
        Post({acc, c91, 5, "2026-02-20", eur, orgA, 0, 0, articleA});
        Post({acc, c90, 1000, "2026-03-05", eur, orgA, 0, 0, articleA}); // after the period
        Post({acc, c90, 10, "2026-01-05", eur, orgB, 0, 0, articleA});
        Post({c90, acc, 40, "2026-01-06", eur, orgB, 0, 0, articleA});
        Post({acc, c90, 7, "2026-01-07", BYN, orgA, 0, 0, articleA});
        return acc;
    }

    TpdRepAnalysisList *Analyse(TObjectID acc, TObjectID currency, TDateTime from = Day(2026, 2, 1),
                                TDateTime to = Day(2026, 2, 28), const QString &condition = QString())
    {
        lists.emplace_back(TpdRepAnalysisList::CreateByAccount(session, condition, from, to, acc, currency));
        return lists.back().get();
    }

    static QString Lines(TpdRepAnalysis *row)
    {
        QStringList texts;
        for (int i = 0; i < row->Lines()->GetCount(); ++i) {
            TpdRepAnalysisLine *line = row->Lines()->Item(i);
            texts << QStringLiteral("%1:%2/%3").arg(line->CorArticleKod()).arg(line->OD()).arg(line->OC());
        }
        texts.sort();
        return texts.join(QLatin1Char(' '));
    }

    TObjectID c90, c91;
    std::vector<TFWPtr<TpdRepAnalysisList>> lists;
};

// Opening balances, turnovers by corresponding account and closing balances
// by the account's kind: the active account turns its credit amounts, the
// passive one its debit amounts, and the active/passive one places a net
// amount by its sign.
TEST_F(AnalysisTest, RowsAndSignsByAccountKind)
{
    const KindCase cases[] = {
        {1, {130, 0, 55, -20, 205, 0}, {50, 0, 0, 0, 50, 0}},
        {2, {0, 130, -55, 20, 0, 205}, {0, 50, 0, 0, 0, 50}},
        {0, {70, 0, 55, 20, 105, 0}, {0, 30, 0, 0, 0, 30}},
        {3, {70, 0, 55, 20, 105, 0}, {0, 30, 0, 0, 0, 30}},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.kind);
        Direct(QStringLiteral("delete from fin_balance"));
        Direct(QStringLiteral("delete from fin_balance_article"));
        const TObjectID acc = SeedAccount(c.kind);
        TpdRepAnalysisList *list = Analyse(acc, eur);
        ASSERT_EQ(list->GetCount(), 2);
        TpdRepAnalysis *alpha = list->Item(0);
        TpdRepAnalysis *beta = list->Item(1);
        EXPECT_EQ(alpha->OrgID(), orgA);
        EXPECT_EQ(beta->OrgID(), orgB);
        ExpectSums(alpha, c.alpha);
        ExpectSums(beta, c.beta);
        EXPECT_EQ(Lines(alpha), c.kind == 2   ? QStringLiteral("90:-50/0 91:-5/20")
                                : c.kind == 1 ? QStringLiteral("90:50/0 91:5/-20")
                                              : QStringLiteral("90:50/0 91:5/20"));
        EXPECT_EQ(Lines(beta), QString());
        EXPECT_EQ(alpha->ArticleType(), c.kind);
        EXPECT_EQ(alpha->ArticleID(), acc);
        EXPECT_EQ(alpha->Dat(), Day(2026, 2, 1));
        EXPECT_EQ(alpha->CurrencyID(), eur);
        EXPECT_EQ(alpha->CurrencyKod(), QStringLiteral("EUR"));
    }
}

// A part the balance lacks is -1 with its own text; named parts show their
// objects' texts.
TEST_F(AnalysisTest, UnspecifiedPartsHaveTheirTexts)
{
    const TObjectID acc = SeedAccount(0);
    TpdRepAnalysis *row = Analyse(acc, eur)->Item(0);
    EXPECT_EQ(row->FinArticleName(), QStringLiteral("Ст A1"));
    EXPECT_EQ(row->OrgName(),
              Scalar(QStringLiteral("select name from org where org_id = ") + IDToStr(orgA)).toString());
    EXPECT_EQ(row->ContractID(), TObjectID::fromInt(-1));
    EXPECT_EQ(row->ContractInfo(), QStringLiteral("Договор не указан"));
    EXPECT_EQ(row->EnclosureInfo(), QStringLiteral("Приложение не указано"));
    EXPECT_EQ(row->FinAnaliticaID(), TObjectID::fromInt(-1));
    EXPECT_EQ(row->FinAnaliticaName(), QStringLiteral("Фин. аналитика не указана"));
    EXPECT_EQ(row->MolName(), QStringLiteral("Мол не указан"));
    EXPECT_EQ(row->ArticleName(), QStringLiteral("Счет 50"));
    row->SetOrgID(TObjectID::fromInt(-1));
    row->SetFinArticleID(TObjectID::fromInt(-1));
    row->SetArticleID(TObjectID::fromInt(-1));
    row->SetCurrencyID(TObjectID());
    EXPECT_EQ(row->OrgName(), QStringLiteral("Организация не указана"));
    EXPECT_EQ(row->FinArticleName(), QStringLiteral("Фин. статья не указана"));
    EXPECT_EQ(row->ArticleName(), QStringLiteral("Счет не указан"));
    EXPECT_EQ(row->CurrencyKod(), QStringLiteral(" "));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdRepAnalysis")), QStringLiteral("Анализ счета"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdRepAnalysisLine")), QStringLiteral("Линии анализа счета"));
}

// Without a currency all currencies go together: only national sums, and
// the row's currency is 0.
TEST_F(AnalysisTest, WithoutCurrencyOnlyNationalSums)
{
    const TObjectID acc = SeedAccount(0);
    TpdRepAnalysisList *list = Analyse(acc, TObjectID());
    ASSERT_EQ(list->GetCount(), 2);
    TpdRepAnalysis *alpha = list->Item(0);
    EXPECT_EQ(alpha->CurrencyID(), TObjectID());
    EXPECT_EQ(alpha->SND(), 0);
    EXPECT_EQ(alpha->OD(), 0);
    EXPECT_DOUBLE_EQ(alpha->SNDNDE(), (107 - 30) * 3);
    EXPECT_DOUBLE_EQ(alpha->ODNDE(), 55 * 3);
    EXPECT_DOUBLE_EQ(alpha->OCNDE(), 20 * 3);
    EXPECT_DOUBLE_EQ(alpha->SKDNDE(), (107 - 30 + 55 - 20) * 3);
}

// A start on the day after the end gives no turnovers: each row holds the
// balance at the end of the end's day, which is the closing balance of the
// period that ends that day.
TEST_F(AnalysisTest, EmptyPeriodGivesTheBalanceOnADate)
{
    const TObjectID acc = SeedAccount(0);
    TpdRepAnalysis *period = Analyse(acc, eur)->Item(0);
    TpdRepAnalysisList *onDate = Analyse(acc, eur, Day(2026, 3, 1), Day(2026, 2, 28));
    ASSERT_EQ(onDate->GetCount(), 2);
    EXPECT_EQ(onDate->Item(0)->Lines()->GetCount(), 0);
    EXPECT_DOUBLE_EQ(onDate->Item(0)->SND(), period->SKD());
    EXPECT_DOUBLE_EQ(onDate->Item(0)->SNDNDE(), period->SKDNDE());
    EXPECT_DOUBLE_EQ(onDate->Item(0)->SKD(), period->SKD());
    EXPECT_DOUBLE_EQ(onDate->Item(1)->SNC(), 30);
}

// A row of zero sums without turnover goes; one whose lines carry
// turnovers that cancel stays; nothing left gives one empty row.
TEST_F(AnalysisTest, EmptyRowsGoAndAnEmptyResultKeepsOneRow)
{
    const TObjectID acc = Account(QStringLiteral("62"), 0)->GetID();
    c90 = Account(QStringLiteral("90"), 0)->GetID();
    c91 = Account(QStringLiteral("91"), 0)->GetID();
    const TObjectID empty = Account(QStringLiteral("63"), 0)->GetID();
    session->Commit();
    Post({acc, c90, 10, "2026-01-05", eur, orgA});
    Post({c90, acc, 10, "2026-01-06", eur, orgA}); // settled before the period
    Post({acc, c90, 8, "2026-02-05", eur, orgB});
    Post({acc, c91, -8, "2026-02-06", eur, orgB}); // cancelling turnovers
    TpdRepAnalysisList *list = Analyse(acc, eur);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->Item(0)->OrgID(), orgB);
    EXPECT_EQ(Lines(list->Item(0)), QStringLiteral("90:8/0 91:-8/0"));

    TpdRepAnalysisList *none = Analyse(empty, eur);
    ASSERT_EQ(none->GetCount(), 1);
    TpdRepAnalysis *row = none->Item(0);
    EXPECT_EQ(row->OrgID(), TObjectID());
    EXPECT_EQ(row->ArticleID(), TObjectID());
    ExpectSums(row, {0, 0, 0, 0, 0, 0});
}

// A user with a subdivision sees only the postings of primary documents
// whose supplier or recipient is the subdivision's organisation.
TEST_F(AnalysisTest, SubdivisionRestrictsToItsOrganisationsDocuments)
{
    const TObjectID acc = Account(QStringLiteral("50"), 0)->GetID();
    c90 = Account(QStringLiteral("90"), 0)->GetID();
    auto pdr = MakeOwned(New<TpdPdr>());
    pdr->SetName(QStringLiteral("Цех"));
    pdr->SetOrgId(orgB);
    pdr->Save();
    session->Commit();
    Direct(
        QStringLiteral("insert into fin_primary_doc (primary_doc_id, org_rec_id) values (1, %1)").arg(IDToStr(orgB)));
    Direct(
        QStringLiteral("insert into fin_primary_doc (primary_doc_id, org_sup_id) values (2, %1)").arg(IDToStr(orgA)));
    Direct(QStringLiteral("insert into fin_primary_doc_detail (primary_doc_detail_id, primary_doc_id) values (11, 1)"));
    Direct(QStringLiteral("insert into fin_primary_doc_detail (primary_doc_detail_id, primary_doc_id) values (21, 2)"));
    Post({acc, c90, 15, "2026-02-05", eur, orgA, 0, 0, {}, {}, 0, -1, 11});
    Post({acc, c90, 25, "2026-02-06", eur, orgA, 0, 0, {}, {}, 0, -1, 21});

    EXPECT_DOUBLE_EQ(Analyse(acc, eur)->Item(0)->OD(), 40);
    LoadSessionConstants(session);
    SetPdr(session, pdr.get());
    const auto restore = qScopeGuard([this] { SetPdr(session, nullptr); });
    EXPECT_DOUBLE_EQ(Analyse(acc, eur)->Item(0)->OD(), 15);
    EXPECT_DOUBLE_EQ(Analyse(acc, eur, Day(2026, 2, 1), Day(2026, 2, 28), QStringLiteral("1 = 1"))->Item(0)->OD(), 15);
    const QString restricted = TpdRepAnalysisList::RestrictedCondition(session, QString());
    EXPECT_TRUE(restricted.startsWith(QStringLiteral("PRIMARY_DOC_DETAIL_ID in(")));
    EXPECT_TRUE(restricted.contains(QStringLiteral("org_rec_id =") + IDToStr(orgB)));
}

// The card row's computed values by kind.
TEST_F(AnalysisTest, CardRowValuesByKind)
{
    struct Case
    {
        int kind;
        double snd, snc, od, oc;
        double sn, sk;
        const char *snType, *skType;
    } cases[] = {
        {1, 10, 4, 3, 1, 6, 8, "Д", "Д"}, {2, 10, 4, 3, 1, -6, -8, "К", "К"}, {0, 10, 4, 3, 1, 6, 8, "Д", "Д"},
        {0, 4, 10, 1, 3, 6, 8, "К", "К"}, {0, 4, 10, 10, 1, 6, 3, "К", "Д"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        auto kart = MakeOwned(New<TpdRepAnalysisKart>());
        kart->SetArticleType(c.kind);
        kart->SetSND(c.snd);
        kart->SetSNC(c.snc);
        kart->SetOD(c.od);
        kart->SetOC(c.oc);
        kart->SetSNDNDE(c.snd);
        kart->SetSNCNDE(c.snc);
        kart->SetODNDE(c.od);
        kart->SetOCNDE(c.oc);
        EXPECT_DOUBLE_EQ(kart->SN(), c.sn);
        EXPECT_DOUBLE_EQ(kart->SNNDE(), c.sn);
        EXPECT_DOUBLE_EQ(kart->SK(), c.sk);
        EXPECT_DOUBLE_EQ(kart->SKNDE(), c.sk);
        EXPECT_EQ(kart->SNTYPE(), QString::fromUtf8(c.snType));
        EXPECT_EQ(kart->SKTYPE(), QString::fromUtf8(c.skType));
    }
}
