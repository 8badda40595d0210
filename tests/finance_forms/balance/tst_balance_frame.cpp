// The organisation balance frame on the embedded database: its bands and
// formats, the named query with the organisation and the account, the
// footer sums, and its adapter under a list form.
#include "fin_forms_fixture.h"

#include "accounts/fin_balance_article.h"
#include "balance/fin_balance_frame.h"
#include "frames/detail_adapter.h"
#include "grid/grid_model.h"
#include "orgs/fin_org_forms.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QRegularExpression>
#include <QSplitter>

class BalanceFrameTest : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        // The debt records' table as far as the query reads it, when the
        // program has not made it.
        if (Scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'MONEY_CONTROL'"))
                .toInt() == 0)
            Direct(QStringLiteral("create table money_control (money_control_id numeric(18,0) not null primary key, "
                                  "org_id numeric(18,0), currency_id numeric(18,0), psum_account numeric(18,6), "
                                  "psum_ost numeric(18,6), type_dk integer)"));
        alfa = NewOrg(QStringLiteral("Альфа"))->GetID();
        beta = NewOrg(QStringLiteral("Бета"))->GetID();
        cash = NewAccount(QStringLiteral("50"));
        bank = NewAccount(QStringLiteral("51"));
        session->Commit();
        // A rate of 2.5 for USD; the national BYN has none.
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) values "
                              "(1, '2020-01-01', -840, 2.5, 1, 2)"));
        // Debts of Альфа: 100 BYN and -40 USD open, one settled; one of Бета.
        Debt(1, alfa, -933, 100);
        Debt(2, alfa, -840, -40);
        Debt(3, alfa, -933, 0);
        Debt(4, beta, -933, 7);
        // Postings of Альфа on both accounts; one of Бета.
        Posting(1, alfa, -933, cash->GetID(), bank->GetID(), 300);
        Posting(2, alfa, -933, bank->GetID(), cash->GetID(), 120);
        Posting(3, alfa, -840, cash->GetID(), TObjectID(), 10);
        Posting(4, beta, -933, cash->GetID(), TObjectID(), 999);
        session->Commit();
    }

    TpdBalanceArticle *NewAccount(const QString &kod)
    {
        auto *account = New<TpdBalanceArticle>();
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->SetGlBookAcc(kod);
        account->Save();
        return account;
    }

    void Debt(int id, TObjectID org, int currency, double rest)
    {
        Direct(QStringLiteral("insert into money_control (money_control_id, org_id, currency_id, psum_account, "
                              "psum_ost, type_dk) values (%1, %2, %3, %4, %4, 2)")
                   .arg(id)
                   .arg(IDToStr(org))
                   .arg(currency)
                   .arg(rest, 0, 'f', 6));
    }

    void Posting(int id, TObjectID org, int currency, TObjectID sr, TObjectID ob, double sum)
    {
        Direct(QStringLiteral("insert into fin_balance (balance_id, org_id, currency_id, balance_article_sr_id, "
                              "balance_article_ob_id, psum_sr, psum_ob, psum_sr_nde, psum_ob_nde) values (%1, %2, "
                              "%3, %4, %5, %6, %6, %7, %7)")
                   .arg(id)
                   .arg(IDToStr(org))
                   .arg(currency)
                   .arg(sr.isNull() ? QStringLiteral("null") : IDToStr(sr),
                        ob.isNull() ? QStringLiteral("null") : IDToStr(ob))
                   .arg(sum)
                   .arg(sum * 3));
    }

    // The rows as "currency side sum national" texts, documents and postings apart.
    static QStringList Rows(TFrameSprstdFinBalance *frame)
    {
        QStringList rows;
        TSQLQuery *data = frame->BalanceDataSet();
        for (data->First(); !data->Eof(); data->Next()) {
            QStringList cells;
            for (const QString &field : TFrameSprstdFinBalance::ColumnNames().mid(1))
                cells << data->FieldByName(field)->AsString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    static QString Footer(TFrameSprstdFinBalance *frame, const QString &field)
    {
        return frame->Grid()->Model()->FooterText(frame->Grid()->FindColumn(field));
    }

    TObjectID alfa, beta;
    TpdBalanceArticle *cash = nullptr;
    TpdBalanceArticle *bank = nullptr;
};

TEST_F(BalanceFrameTest, BandsColumnsAndFormats)
{
    std::unique_ptr<TFrameSprstdFinBalance> frame(TFrameBasecxGrid::Create<TFrameSprstdFinBalance>(nullptr));
    TGridView *grid = frame->Grid();
    QStringList bands;
    for (const TGridBand &band : grid->Bands())
        bands << band.Caption;
    EXPECT_EQ(bands, QStringList({"Организация", "Сальдо по документам", "Сальдо по бух. учету"}));
    QStringList shown;
    for (const QString &field : TFrameSprstdFinBalance::ColumnNames()) {
        const TGridColumn &column = grid->Column(grid->FindColumn(field));
        shown << grid->Band(column.Band).Caption + QLatin1Char('/') + column.Caption + QLatin1Char('/') +
                     column.Format + QLatin1Char('/') + column.FooterFormat;
    }
    EXPECT_EQ(shown, QStringList({
                         "Организация/Наименование//",
                         "Сальдо по документам/Вал.//",
                         "Сальдо по документам/Сумма/,0.##/",
                         "Сальдо по документам/В НДЕ/,0.##/,0.##",
                         "Сальдо по бух. учету/Вал.//",
                         "Сальдо по бух. учету/Тип//",
                         "Сальдо по бух. учету/Сумма/,0.##/",
                         "Сальдо по бух. учету/В НДЕ/,0.##/,0.##",
                     }));
    EXPECT_TRUE(grid->ShowFooter());
    EXPECT_TRUE(frame->IsReadOnly());
}

// The query by organisation and account, and the footer of the two
// national-currency columns, refreshed again with other values.
TEST_F(BalanceFrameTest, RefreshReadsTheOrganisationsBalance)
{
    std::unique_ptr<TFrameSprstdFinBalance> frame(TFrameBasecxGrid::Create<TFrameSprstdFinBalance>(nullptr));
    frame->SetSession(session);
    frame->OrgID = alfa;
    frame->BalArtID = cash->GetID();
    frame->RefreshBalance();
    TSQLQuery *data = frame->BalanceDataSet();
    ASSERT_TRUE(data);
    for (const QString &field : TFrameSprstdFinBalance::ColumnNames())
        EXPECT_TRUE(data->FindField(field)) << field.toStdString();
    // Documents: BYN 100; USD -40 at 2.5. Account 50: BYN 300 - 120 debit,
    // USD 10 debit (national sums are three times the sums).
    EXPECT_EQ(Rows(frame.get()),
              QStringList({"BYN|100|100||||", "USD|-40|-100||||", "|||BYN|Д|180|540", "|||USD|Д|10|30"}));
    EXPECT_EQ(data->FieldByName(QStringLiteral("OrgName"))->AsString(),
              Scalar(QStringLiteral("select name from org where org_id = ") + IDToStr(alfa)).toString());
    EXPECT_EQ(Footer(frame.get(), QStringLiteral("PsumNdeFin")), QStringLiteral("0"));
    EXPECT_EQ(Footer(frame.get(), QStringLiteral("PsumNdeWire")), QStringLiteral("570"));

    // The other account: the same postings from its side, on the credit.
    frame->BalArtID = bank->GetID();
    frame->RefreshBalance();
    EXPECT_EQ(frame->BalanceDataSet(), data);
    EXPECT_EQ(Rows(frame.get()).mid(2), QStringList({"|||BYN|К|-180|-540"}));
    EXPECT_EQ(Footer(frame.get(), QStringLiteral("PsumNdeWire")), QStringLiteral("-540"));

    // No account: those of node 12024, here none, then both.
    frame->BalArtID = TObjectID();
    frame->RefreshBalance();
    EXPECT_EQ(Rows(frame.get()).size(), 2);
    Direct(QStringLiteral("insert into fin_connected_filter (fin_connected_filter_id, balance_article_id, num_tree) "
                          "values (1, %1, 12024)")
               .arg(IDToStr(cash->GetID())));
    Direct(QStringLiteral("insert into fin_connected_filter (fin_connected_filter_id, balance_article_id, num_tree) "
                          "values (2, %1, 12024)")
               .arg(IDToStr(bank->GetID())));
    session->Commit();
    frame->RefreshBalance();
    EXPECT_EQ(Rows(frame.get()).mid(2), QStringList({"|||BYN|Д|0|0", "|||USD|Д|10|30"}));

    // Fractions in the format: two places at most, thousands grouped.
    Debt(5, beta, -933, 1234.567);
    session->Commit();
    frame->OrgID = beta;
    frame->BalArtID = cash->GetID();
    frame->RefreshBalance();
    TGridView *grid = frame->Grid();
    EXPECT_NEAR(grid->Model()->FooterValue(grid->FindColumn(QStringLiteral("PsumNdeFin"))).toDouble(), 1241.567, 1e-9);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1\\D?241\\.57$"))
                    .match(Footer(frame.get(), QStringLiteral("PsumNdeFin")))
                    .hasMatch())
        << Footer(frame.get(), QStringLiteral("PsumNdeFin")).toStdString();

    // An organisation with nothing.
    frame->OrgID = TObjectID::fromInt(424242);
    frame->RefreshBalance();
    EXPECT_TRUE(Rows(frame.get()).isEmpty());
}

// Under a list form: 100 high, read-only, always shown with its switch
// hidden, following no row by itself; the host's values refresh it.
TEST_F(BalanceFrameTest, TheAdapterDocksTheFrameUnderAList)
{
    auto *form = Open<TFormMainOrg>();
    form->resize(800, 600);
    std::unique_ptr<TFormFrameAdapterBalance> adapter = TDetailAdapter::Create<TFormFrameAdapterBalance>(form);
    TFrameSprstdFinBalance *frame = adapter->BalanceFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(adapter->Splitter()->widget(1), frame);
    EXPECT_EQ(adapter->Splitter()->sizes().value(1), 100);
    EXPECT_TRUE(frame->IsReadOnly());
    ASSERT_TRUE(adapter->ShowDetailItem());
    EXPECT_TRUE(adapter->ShowDetailItem()->isChecked());
    EXPECT_FALSE(adapter->ShowDetailItem()->isVisible());
    EXPECT_TRUE(adapter->DetailShown());
    // Nothing read until the host asks.
    EXPECT_EQ(frame->BalanceDataSet(), nullptr);
    EXPECT_EQ(adapter->GetDetailList(), nullptr);

    adapter->RefreshBalance(QVariant(IDToStr(alfa)), QVariant(cash->GetID().toDouble()));
    EXPECT_EQ(frame->OrgID, alfa);
    EXPECT_EQ(frame->BalArtID, cash->GetID());
    EXPECT_EQ(Rows(frame).size(), 4);
    EXPECT_EQ(Footer(frame, QStringLiteral("PsumNdeWire")), QStringLiteral("570"));
    // The list's own refresh leaves the balance as it was.
    adapter->RefreshDetail();
    EXPECT_EQ(Rows(frame).size(), 4);
    // A list without a filter frame gives no organisation: no rows.
    adapter->RefreshFromFilter();
    EXPECT_TRUE(frame->OrgID.isNull());
    EXPECT_TRUE(Rows(frame).isEmpty());
    adapter.reset();
}
