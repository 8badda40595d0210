// The journal-order grid reports: their nodes, settings checks, grouping
// list, correspondent columns, template variables and printed form.

#include "entries_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "reports/fin_rep_mcosv_form.h"
#include "script/shared_data.h"
#include "scripted_dialogs.h"
#include "source_folder.h"
#include "turnover/wire_journal.h"
#include "turnover_forms/wire_journal_order_form.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

// Tests two grid reports on one account's turnovers against a small database. SetUp gives account
// 60 two analytic books, leaves accounts 62 and 90 without any, and fills a temporary report
// folder with templates and query files. A test then makes a form with NewForm, may choose an
// account by code, and checks its settings, grid, dataset or printed page; those that need
// turnovers call WriteEntries before refreshing. The report folder and the packed flag are
// globals, so TearDown puts them back.
class WireJournalOrder : public EntriesTest
{
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        SetUserDialogs(&dialogs);
        // A book is a wire, and its values are wires made with the book's id: v1 goes with the
        // first book and w1 with the second.
        const TObjectID book1 = NewWire(QStringLiteral("Контрагенты"))->GetID();
        const TObjectID book2 = NewWire(QStringLiteral("Договоры"))->GetID();
        v1 = NewWire(QStringLiteral("Альфа"), QString(), book1)->GetID();
        w1 = NewWire(QStringLiteral("Договор 1"), QString(), book2)->GetID();
        auto *a = NewAccount<TpdWireBalanceArticle>(QStringLiteral("60"));
        a->SetAn1ID(book1);
        a->SetAn2ID(book2);
        a->Save();
        acc60 = a->GetID();
        acc62 = NewAccount<TpdWireBalanceArticle>(QStringLiteral("62"))->GetID();
        acc90 = NewAccount<TpdWireBalanceArticle>(QStringLiteral("90"))->GetID();
        // The fixture's foreign currency under a code of its own.
        Direct(QStringLiteral("update currency set kod = 'EUX' where currency_id = %1").arg(IDToStr(eur)));
        session->Commit();
        for (const char *file : {"TFormWireRepJournalOrder.frf", "TFormWireRepJournalOrderDat.frf"})
            QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/") + QString::fromLatin1(file),
                        m_reports.filePath(QString::fromLatin1(file)));
        // The query files go under SQL beside the templates, because in disk mode they are read
        // from the report folder.
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), m_reports.filePath(QStringLiteral("SQL")));
        PackedMode = false;
        ReportsFolder = m_reports.path();
    }

    // The dialogs pointer has to be cleared as well, since it points at a member that dies with
    // this fixture.
    void TearDown() override
    {
        PackedMode = m_packed;
        ReportsFolder = m_reportsFolder;
        SetUserDialogs(nullptr);
        EntriesTest::TearDown();
    }

    // Gives a form bound to the session and set to March 2026, the month WriteEntries fills. The
    // template argument picks the by-date variant; the account is left to the test.
    template<class F = TFormWireRepJournalOrder>
    std::unique_ptr<F> NewForm()
    {
        auto form = std::make_unique<F>();
        form->SetSessions(session);
        form->SetPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
        return form;
    }

    // Entries of March: 60 debited from 62 and 90 and credited to 62, with
    // the analytics of both books.
    void WriteEntries()
    {
        // Takes nde before cur, the reverse of the column order in the statement. A side with a
        // first analytic also gets w1 as its second; a side without one gets neither.
        const auto write = [&](TObjectID dt, TObjectID kt, double nde, double cur, TObjectID ad1, TObjectID ak1,
                               const char *dat) {
            // Each arg call fills the lowest placeholders left, so the calls must keep the column
            // order: the id is %1, the date and the three ids %2 to %5, cur %6, nde %7 and the
            // analytics %8 to %11.
            Direct(QStringLiteral("insert into wire (wire_id, Dat, DEBET_ID, CREDIT_ID, currency_id, psum_cur, "
                                  "psum_nde, ad1, ad2, ak1, ak2) values (%1, '%2', %3, %4, %5, %6, %7, %8, %9, %10, "
                                  "%11)")
                       .arg(++lastWireId)
                       .arg(QString::fromLatin1(dat), IDToStr(dt), IDToStr(kt), IDToStr(eur))
                       .arg(cur)
                       .arg(nde)
                       .arg(IdOrNull(ad1), IdOrNull(ad1.isNull() ? TObjectID() : w1), IdOrNull(ak1),
                            IdOrNull(ak1.isNull() ? TObjectID() : w1)));
        };
        // For account 60 this makes a debit turnover of 300 + 30 = 330, a credit turnover of 60
        // and a closing debit balance of 270, figures the tests below rely on.
        write(acc60, acc62, 300, 100, v1, TObjectID(), "2026-03-02");
        write(acc60, acc90, 30, 10, v1, TObjectID(), "2026-03-03");
        write(acc62, acc60, 60, 20, TObjectID(), v1, "2026-03-04");
        session->Commit();
    }

    // Lists one band's columns as name=caption in grid order, so a single comparison checks order
    // and captions together.
    QStringList Columns(TGridView *grid, int band)
    {
        QStringList names;
        for (int i = 0; i < grid->ColumnCount(); ++i) {
            const TGridColumn &column = grid->Column(i);
            if (column.Band == band)
                names << column.Name + QLatin1Char('=') + column.Caption;
        }
        return names;
    }

    ScriptedDialogs dialogs;
    TObjectID v1, w1, acc60, acc62, acc90;

private:
    QTemporaryDir m_reports;
    // Captured when the fixture object is built, before SetUp changes the globals.
    const bool m_packed = PackedMode;
    const QString m_reportsFolder = ReportsFolder;
};

TEST_F(WireJournalOrder, ANewDatabaseHasTheReportNodes)
{
    for (auto [num, form] :
         {std::pair{51083, "TFormWireRepJournalOrder"}, std::pair{51084, "TFormWireRepJournalOrderDat"}}) {
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(num);
        ASSERT_NE(node, nullptr) << num;
        EXPECT_EQ(node->Form(), QString::fromLatin1(form));
        EXPECT_NE(FindReportForm(QString::fromLatin1(form)), nullptr) << form;
    }
    EXPECT_EQ(TFormWireRepJournalOrder::GetPackageName(), QStringLiteral("wire_.bpl"));
    // The two forms differ in ByDates, and the by-date one also puts the date into its grouping
    // key.
    EXPECT_FALSE(NewForm()->ByDates());
    EXPECT_TRUE(NewForm<TFormWireRepJournalOrderDat>()->ByDates());
}

// The period check, then the form's own warnings, each refusing the settings.
TEST_F(WireJournalOrder, SettingsAreCheckedInOrder)
{
    auto form = NewForm();
    // Each failing case leaves out one setting and keeps the rest valid, so the messages can only
    // come from that one. A missing date gives two texts, the error of the period check and then
    // the form's warning.
    struct TCheck
    {
        const char *name;
        TDateTime beg, end;
        const char *account;
        QStringList messages;
    };
    const TCheck checks[] = {
        {"no start",
         TDateTime(),
         Day(2026, 3, 31),
         "60",
         {QStringLiteral("Ошибка: Не введена начальная дата"),
          QStringLiteral("Внимание: Не заполнена начальная дата периода ")}},
        {"no end",
         Day(2026, 3, 1),
         TDateTime(),
         "60",
         {QStringLiteral("Ошибка: Не введена конечная дата"),
          QStringLiteral("Внимание: Не заполнена конечная дата периода ")}},
        {"no account", Day(2026, 3, 1), Day(2026, 3, 31), "", {QStringLiteral("Внимание: Не выбран счет")}},
        {"all set", Day(2026, 3, 1), Day(2026, 3, 31), "60", {}},
    };
    // One form serves all the cases, so each round sets the period and the account again and
    // empties the message list; otherwise texts of the previous case would be counted twice.
    for (const TCheck &c : checks) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        form->SetPeriod(c.beg, c.end);
        form->ApplyAccountKod(QString::fromLatin1(c.account));
        EXPECT_EQ(form->CheckSettings(), c.messages.isEmpty());
        EXPECT_EQ(dialogs.messages, c.messages);
    }
}

// The grouping list follows the account: all its books ticked in book order,
// reset by every change of account; the key follows the list's order and ticks.
TEST_F(WireJournalOrder, GroupingListAndKeyFollowTheAccount)
{
    auto form = NewForm<TFormWireRepJournalOrderDat>();
    form->ApplyAccountKod(QStringLiteral(" 60 "));
    EXPECT_EQ(form->AccountId(), acc60);
    EXPECT_EQ(form->AccountEdit()->text(), QStringLiteral("60"));
    QListWidget *list = form->GroupingList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Контрагенты"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Договоры"));
    // The fields follow the book positions, with the date in front because this is the by-date
    // form.
    EXPECT_EQ(form->GroupingKey(), QStringLiteral("Dat;An1ID;An2ID"));

    list->setCurrentRow(1);
    // Cleared by hand so that the true value afterwards can only come from the move.
    form->DataStale = false;
    form->MoveGroupingItem(true);
    EXPECT_TRUE(form->DataStale);
    form->MoveGroupingItem(true);
    EXPECT_EQ(list->currentRow(), 0) << "nothing moves past the top";
    // The code is found whatever its case and shown as stored. A chosen currency goes to the front
    // of the key, and An2ID precedes An1ID because of the move above.
    form->ApplyCurrencyKod(QStringLiteral("eux"));
    EXPECT_EQ(form->CurrencyId(), eur);
    EXPECT_EQ(form->CurrencyEdit()->text(), QStringLiteral("EUX"));
    EXPECT_EQ(form->GroupingKey(), QStringLiteral("CurrencyId;Dat;An2ID;An1ID"));
    // After the move row 1 holds the first book, so An1ID is the field that drops out.
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(form->GroupingKey(), QStringLiteral("CurrencyId;Dat;An2ID"));

    // Account 62 has no books, so the list empties. Going back to 60 builds it anew, which undoes
    // both the move and the cleared tick.
    form->ApplyAccountKod(QStringLiteral("62"));
    EXPECT_EQ(list->count(), 0);
    form->ApplyAccountKod(QStringLiteral("60"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Контрагенты")) << "a new account resets the order";
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);

    // An unknown code clears the choice and its edit instead of keeping the last good value.
    form->ApplyAccountKod(QStringLiteral("nope"));
    EXPECT_TRUE(form->AccountId().isNull());
    EXPECT_TRUE(form->AccountEdit()->text().isEmpty());
    form->ApplyCurrencyKod(QStringLiteral("XXX"));
    EXPECT_TRUE(form->CurrencyId().isNull());
    EXPECT_TRUE(form->CurrencyEdit()->text().isEmpty());
}

// The build: one column pair per correspondent code in each turnover band,
// sorted, with their values, footers and captions; the currency columns only
// for a foreign currency; the bands follow the ticks on every rebuild.
TEST_F(WireJournalOrder, BuildAddsCorrespondentColumns)
{
    WriteEntries();
    auto form = NewForm();
    form->ApplyAccountKod(QStringLiteral("60"));
    form->GroupingList()->item(1)->setCheckState(Qt::Unchecked);
    form->ReportKind = 1;
    form->RefreshData();
    TGridView *grid = form->Grid();
    // A column name joins the band's prefix, the measure and the correspondent's code. Account 90
    // is only ever credited against 60, so it has a pair in the debit band and none in the credit
    // band. The currency columns are listed although they are hidden at this point.
    EXPECT_EQ(Columns(grid, TFormWireRepJournalOrder::bnDtLines),
              (QStringList{"DBGridLNDTNDE62=62 НДЕ", "DBGridLNDTCUR62=62 вал", "DBGridLNDTNDE90=90 НДЕ",
                           "DBGridLNDTCUR90=90 вал"}));
    EXPECT_EQ(Columns(grid, TFormWireRepJournalOrder::bnKtLines),
              (QStringList{"DBGridLNKTNDE62=62 НДЕ", "DBGridLNKTCUR62=62 вал"}));
    EXPECT_EQ(grid->Band(TFormWireRepJournalOrder::bnKtLines).Caption, QStringLiteral("С  кредита 60 в Дт. счетов"));
    EXPECT_EQ(grid->Band(TFormWireRepJournalOrder::bnDtLines).Caption,
              QStringLiteral("В Дт. счета 60 c кредита счетов"));
    const int column = grid->FindColumn(QStringLiteral("DBGridLNDTNDE90"));
    ASSERT_GE(column, 0);
    EXPECT_EQ(grid->Column(column).Width, 70);
    EXPECT_EQ(grid->Column(column).FooterSummary, TGridSummaryKind::Sum);
    EXPECT_EQ(grid->Column(column).FooterFormat, QStringLiteral(",0.##"));
    EXPECT_FALSE(grid->IsColumnShown(grid->FindColumn(QStringLiteral("DBGridLNDTCUR90")))) << "no currency chosen";
    EXPECT_TRUE(grid->IsColumnShown(grid->FindColumn(QStringLiteral("DBGridAn1_Name"))));
    EXPECT_FALSE(grid->IsColumnShown(grid->FindColumn(QStringLiteral("DBGridAn2_Name")))) << "an unticked book";
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("DBGridAn1_Name"))).Caption, QStringLiteral("Контрагенты"));
    EXPECT_TRUE(
        form->TitleText.startsWith(QStringLiteral("Журнал-ордер по счету 60 за период c 01.03.2026 по 31.03.2026")))
        << form->TitleText.toStdString();

    TPDListDataset *data = form->Dataset();
    ASSERT_TRUE(data->Active());
    // All three entries have the same first analytic on the side of account 60, so grouping by
    // that book leaves one row, which ends at 300 + 30 - 60 = 270.
    ASSERT_EQ(data->RecordCount(), 1);
    data->First();
    EXPECT_DOUBLE_EQ(data->FieldByName(QStringLiteral("LNDTNDE62"))->AsFloat(), 300);
    EXPECT_DOUBLE_EQ(data->FieldByName(QStringLiteral("LNDTCUR90"))->AsFloat(), 10);
    EXPECT_DOUBLE_EQ(data->FieldByName(QStringLiteral("LNKTNDE62"))->AsFloat(), 60);
    EXPECT_DOUBLE_EQ(data->FieldByName(QStringLiteral("SaldoEndDebNde"))->AsFloat(), 270);
    EXPECT_EQ(data->FieldByName(QStringLiteral("An1.Name"))->AsString(), QStringLiteral("Альфа"));

    // The refresh gives every correspondent column the widest one's width.
    grid->SetColumnWidth(column, 120);
    // The widened column is in the debit band and one of those checked is in the credit band, so
    // the common width spans both.
    form->EqualizeLineWidths();
    for (const QString &name : {QStringLiteral("DBGridLNDTNDE62"), QStringLiteral("DBGridLNKTCUR62")})
        EXPECT_EQ(grid->ColumnWidth(grid->FindColumn(name)), 120) << name.toStdString();

    // A foreign currency shows the currency columns in the second row.
    form->ApplyCurrencyKod(QStringLiteral("EUX"));
    form->RefreshData();
    // Looked up anew, because the refresh rebuilds the correspondent columns and an earlier index
    // may no longer fit.
    const int cur = grid->FindColumn(QStringLiteral("DBGridLNDTCUR90"));
    ASSERT_GE(cur, 0);
    EXPECT_TRUE(grid->IsColumnShown(cur));
    EXPECT_EQ(grid->Column(cur).RowIndex, 1);
    EXPECT_TRUE(grid->IsColumnShown(grid->FindColumn(QStringLiteral("DBGridSaldoBegDebCur"))));
    // The national currency: no currency columns.
    Direct(QStringLiteral("update wire set currency_id = %1").arg(IDToStr(GetCurrencyId())));
    // The entries now carry the same currency the form is about to be given, so the columns are
    // hidden because that currency is the national one.
    session->Commit();
    form->ApplyCurrencyKod(QStringLiteral("BYN"));
    ASSERT_EQ(form->CurrencyId(), GetCurrencyId());
    form->RefreshData();
    EXPECT_FALSE(grid->IsColumnShown(grid->FindColumn(QStringLiteral("DBGridLNDTCUR90"))));
    EXPECT_FALSE(grid->IsColumnShown(grid->FindColumn(QStringLiteral("DBGridSaldoBegDebCur"))));

    // The ticks: each band pair follows its own tick on every rebuild.
    for (auto [journal, statement] : {std::pair{false, true}, std::pair{true, false}, std::pair{true, true}}) {
        form->JournalTick()->setChecked(journal);
        form->StatementTick()->setChecked(statement);
        form->RefreshData();
        EXPECT_EQ(grid->Band(TFormWireRepJournalOrder::bnKtLines).Visible, journal);
        EXPECT_EQ(grid->Band(TFormWireRepJournalOrder::bnKt).Visible, journal);
        EXPECT_EQ(grid->Band(TFormWireRepJournalOrder::bnDtLines).Visible, statement);
        EXPECT_EQ(grid->Band(TFormWireRepJournalOrder::bnDt).Visible, statement);
    }

    // A period without correspondents adds no columns.
    form->SetPeriod(Day(2026, 4, 1), Day(2026, 4, 30));
    // No entry falls in April, so this rebuild also has to remove the columns left by March.
    form->RefreshData();
    EXPECT_TRUE(Columns(grid, TFormWireRepJournalOrder::bnDtLines).isEmpty());
    EXPECT_TRUE(Columns(grid, TFormWireRepJournalOrder::bnKtLines).isEmpty());
}

TEST_F(WireJournalOrder, TemplateVariablesAndPrintedForm)
{
    const QStringList months = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    // Months count from 1, hence month - 1 in the list; a number past 12 gives an empty name.
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(WireMonthName(month), months.at(month - 1));
    EXPECT_TRUE(WireMonthName(13).isEmpty());

    WriteEntries();
    auto form = NewForm();
    form->ApplyAccountKod(QStringLiteral("60"));
    form->NumberEdit()->setText(QStringLiteral("7"));
    QVariant value;
    // The number comes from its edit, the month and year from the form's period. PDR is checked
    // only for being known, and an unknown name is answered with false.
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("JournalNumb"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("7"));
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("WorkMonth"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("март"));
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("WorkYear"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("2026"));
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("PDR"), value));
    EXPECT_FALSE(form->GetTemplateVariable(QStringLiteral("Nothing"), value));

    form->show();
    // Showing the form sets the working period; the report asks for March.
    form->SetPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpTemplate))
        << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    const TPreparedReport &report = form->Preview()->Report();
    ASSERT_GE(report.PageCount(), 1);
    // The page must show the sums of WriteEntries with a decimal comma: 330,00 debit, 60,00 credit
    // and 270,00 at the end.
    const QString page = report.PageText(0);
    for (const QString &expected :
         {QStringLiteral("Журнал-ордер № 7"), QStringLiteral("за март 2026 г."), QStringLiteral("Альфа"),
          QStringLiteral("330,00"), QStringLiteral("60,00"), QStringLiteral("270,00")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
}
