#include "entries_fixture.h"

#include "form_registry.h"

#include "list/list_behaviour.h"
#include "list/list_controller.h"

namespace {

constexpr int SpravkaProcess = -1213701;

} // namespace

class WireForms : public EntriesTest
{
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        a = AccountRow(101, QStringLiteral("60"));
        b = AccountRow(102, QStringLiteral("62"));
    }

    TObjectID AccountRow(int id, const QString &kod)
    {
        Direct(QStringLiteral("insert into fin_balance_article (balance_article_id, kod, name) values (%1, '%2', '%2')")
                   .arg(id)
                   .arg(kod));
        return TObjectID::fromInt(id);
    }

    void NewEntry(int id, TObjectID dt, TObjectID kt, double sum, const QString &dat, int docIn = 0, int process = 0)
    {
        Direct(QStringLiteral("insert into wire (wire_id, Dat, DEBET_ID, CREDIT_ID, currency_id, psum_cur, psum_nde, "
                              "doc_in_id, flow_process_in_id) values (%1, '%2', %3, %4, %5, %6, %6, %7, %8)")
                   .arg(id)
                   .arg(dat, IDToStr(dt), IDToStr(kt), IDToStr(eur))
                   .arg(sum)
                   .arg(docIn ? QString::number(docIn) : QStringLiteral("null"),
                        process ? QString::number(process) : QStringLiteral("null")));
    }

    int Openings()
    {
        session->Commit();
        return CountOf(QStringLiteral("select count(*) from wire where wire_period_id is not null"));
    }

    QString Periods()
    {
        session->Commit();
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), QStringLiteral("select dat_beg, dat_end from wire_period order by dat_beg"),
                            nullptr, nullptr);
        QStringList ranges;
        for (; !query->Eof(); query->Next())
            ranges << DateToStr(query->Field(0)->AsDateTime()) + QLatin1Char('-') +
                          DateToStr(query->Field(1)->AsDateTime());
        return ranges.join(QLatin1Char(' '));
    }

    TObjectID a, b;
};

// List number 1 lists the entries of one document under one process, as
// the journals' "Показать проводки" opens it, and hands the same document
// to the list's scripts; any other number lists every entry.
TEST_F(WireForms, EntriesOfOneDocumentAndEveryEntry)
{
    EXPECT_EQ(TFormWire::Class().GetPackageName(), QStringLiteral("wire_.bpl"));
    EXPECT_NE(FindFormClass(QStringLiteral("TFormWirePeriod")), nullptr);
    NewEntry(1, a, b, 10, QStringLiteral("2026-03-01"), 55, SpravkaProcess);
    NewEntry(2, b, a, 20, QStringLiteral("2026-03-02"), 55, SpravkaProcess);
    NewEntry(3, a, b, 30, QStringLiteral("2026-03-03"), 55);
    NewEntry(4, a, b, 40, QStringLiteral("2026-03-04"), 56, SpravkaProcess);

    auto *view = Open<TFormWire>(1, QVariantList{QStringLiteral("55"), IDToStr(TObjectID::fromInt(SpravkaProcess))});
    EXPECT_EQ(SortedColumn(view, QStringLiteral("PsummCurr")), QStringList({"10", "20"}));
    EXPECT_EQ(SortedColumn(view, QStringLiteral("Dt.Kod")), QStringList({"60", "62"}));
    QStringList params;
    view->ListController().Behaviour().AddSQLParams(params);
    EXPECT_EQ(params, QStringList({"ReportID", "55", "FlowProcessInId", QString::number(SpravkaProcess)}));
    const QStringList captions = VisibleCaptions(view->Grid());
    for (const char *caption : {"Дата", "Д-т", "К-т", "Вал.", "Сумма", "Курс", "НДЕ", "Д-т Аналит. 1", "К-т Аналит. 5"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_FALSE(captions.contains(QStringLiteral("ID")));

    auto *broken = Open<TFormWire>(1, QVariantList{QStringLiteral("x")});
    EXPECT_EQ(Column(broken, QStringLiteral("PsummCurr")), QStringList()) << "an unreadable document matches nothing";
    auto *all = Journal<TFormWire>();
    EXPECT_EQ(SortedColumn(all, QStringLiteral("PsummCurr")), QStringList({"10", "20", "30", "40"}));
}

// A period typed into the list cuts the one it starts in and gets the
// previous period's balances as opening entries; posting the row again
// rebuilds them without doubling; deleting it gives its range back.
TEST_F(WireForms, PeriodListCutsCarriesOverAndGivesBack)
{
    NewEntry(1, a, b, 100, QStringLiteral("2026-01-10"));
    NewEntry(2, b, a, 30, QStringLiteral("2026-01-20"));
    NewEntry(3, a, b, 5, QStringLiteral("2026-03-05"));
    auto *form = Open<TFormWirePeriod>();
    EXPECT_FALSE(form->ListAction(TFormBaseCxGrid::TListAction::Edit)->isVisible());
    TDataSet *data = form->ListController().GridDataSet();
    const auto typeStart = [&](TDateTime start) {
        form->RunAction(TFormBaseCxGrid::TListAction::Insert, form);
        ASSERT_TRUE(data->IsEditing());
        data->FieldByName(QStringLiteral("DatBeg"))->SetAsVariant(QVariant::fromValue(start));
        data->Post();
    };
    typeStart(Day(2026, 1, 1));
    EXPECT_EQ(Periods(), QStringLiteral("01.01.2026-01.01.3000"));
    EXPECT_EQ(Openings(), 0);
    typeStart(Day(2026, 3, 1));
    EXPECT_EQ(Periods(), QStringLiteral("01.01.2026-28.02.2026 01.03.2026-01.01.3000"));
    ASSERT_EQ(Openings(), 1);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from wire where wire_period_id is not null and psum_cur = 70 "
                                     "and DEBET_ID = 101 and dat = '2026-03-01'")),
              1);
    EXPECT_EQ(SortedColumn(form, QStringLiteral("DatEnd")).size(), 2);

    ASSERT_TRUE(form->ListController().LocateID(QVariant(CountOf(
        QStringLiteral("select cast(wire_period_id as integer) from wire_period where dat_beg = '2026-03-01'")))));
    data->Edit();
    data->FieldByName(QStringLiteral("DatBeg"))->SetAsVariant(QVariant::fromValue(Day(2026, 3, 1)));
    data->Post();
    EXPECT_EQ(Openings(), 1) << "posted again, the balances are the same, not twice";

    dialogs.answers << mrYes;
    form->DeleteExecute();
    EXPECT_EQ(Periods(), QStringLiteral("01.01.2026-01.01.3000"));
    EXPECT_EQ(Openings(), 0);
}
