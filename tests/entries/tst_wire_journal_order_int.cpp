// The pattern journal-order: its node and catalogue entry, the account and
// the grouping list, the script variables and the pivot layout, the
// settings file, and the shipped script run on a small set of entries.

#include "turnover_fixture.h"

#include "filter/filter_object.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm.h"
#include "print/print_engine.h"
#include "report/flow_report_print_page.h"
#include "script/korvel_bin.h"
#include "report/report_run.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "scripted_dialogs.h"
#include "settings/fw_report_info.h"
#include "source_folder.h"
#include "sql/sql_query.h"
#include "turnover_forms/wire_journal_order_int.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

// Tests a pivot-grid journal-order form from its registration, through its settings and script
// variables, to the rows of the shipped script. SetUp gives account 60 a currency flag and books
// in positions 1 and 3, leaves account 62 plain, and points the form folder at a temporary
// directory, where a form reads its settings when made and writes them when closed. Tray hints and
// dialog texts are gathered in the fixture for comparison. A test must choose the account before
// touching the grouping list, since choosing an account rebuilds that list.
class WireJournalOrderInt : public TurnoverTest
{
protected:
    void SetUp() override
    {
        TurnoverTest::SetUp();
        SetUserDialogs(&dialogs);
        // The folder is redirected before any form is made, because a form reads its settings on
        // creation; a folder shared between tests would carry one test's account and dates into
        // the next.
        savedFolder = FormFolder;
        FormFolder = folder.path();
        // The handler captures this fixture and appends to its list, so TearDown has to remove it
        // before the fixture goes away.
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + ": " + text; });
        book1 = NewWire(QStringLiteral("Контрагенты"))->GetID();
        book3 = NewWire(QStringLiteral("Склады"))->GetID();
        v1 = NewWire(QStringLiteral("Альфа"), QStringLiteral("A1"), book1)->GetID();
        v2 = NewWire(QStringLiteral("Бета"), QStringLiteral("B2"), book1)->GetID();
        s1 = NewWire(QStringLiteral("Склад 1"), QStringLiteral("S1"), book3)->GetID();
        auto *a = NewAccount<TpdWireBalanceArticle>(QStringLiteral("60"));
        // Position 2 is left free so that a book's position differs from its row in the grouping
        // list: the book at position 3 sits in row 1.
        a->SetAn1ID(book1);
        a->SetAn3ID(book3);
        // Marks 60 as an account kept in currency. Account 62 is made without the mark, and
        // choosing it clears and locks the currency edit.
        a->SetCurency(QStringLiteral("T"));
        a->Save();
        acc60 = a->GetID();
        acc62 = NewAccount<TpdWireBalanceArticle>(QStringLiteral("62"))->GetID();
        session->Commit();
    }

    void TearDown() override
    {
        SetTrayHintHandler(nullptr);
        FormFolder = savedFolder;
        SetUserDialogs(nullptr);
        TurnoverTest::TearDown();
    }

    std::unique_ptr<TWireReportJournalOrderInt> NewForm()
    {
        auto form = std::make_unique<TWireReportJournalOrderInt>();
        form->SetSessions(session);
        return form;
    }

    // The value of an expression over the form's variables, as text.
    static QString Probe(TWireReportJournalOrderInt *form, const QString &expression)
    {
        // The variables are added before compiling, since an undeclared name is a compile error.
        // That error is returned as text with a prefix, which lets a test prove that a variable is
        // absent.
        TScript probe;
        probe.SetText(QStringLiteral("Result := ") + expression + QLatin1Char(';'));
        form->AddScriptVariables(probe);
        if (!probe.Compile())
            return QStringLiteral("compile: ") + probe.ErrorMsg();
        probe.Execute();
        return probe.ResultText();
    }

    QString SettingsFile() const
    {
        return folder.path() + QStringLiteral("/Form/") + CurrentUserName() +
               QStringLiteral("/TWireReportJournalOrderInt/Settings.list");
    }

    ScriptedDialogs dialogs;
    QTemporaryDir folder;
    QString savedFolder;
    QStringList hints;
    TObjectID book1, book3, v1, v2, s1, acc60, acc62;
};

TEST_F(WireJournalOrderInt, NodeCatalogueEntryAndFiles)
{
    const QString saved = ReportsFolder;
    const bool packed = PackedMode;
    // Set up before the globals change, so they are restored even when an ASSERT leaves the test
    // early.
    const auto restore = qScopeGuard([&] {
        ReportsFolder = saved;
        PackedMode = packed;
    });
    ReportsFolder = SourceFolder() + QStringLiteral("/data/Reports");
    PackedMode = false;
    TFormTreeNode *node = FormServices()->FindTreeNodeByNum(51086);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Form(), QStringLiteral("TWireReportJournalOrderInt"));
    EXPECT_NE(FindReportForm(QStringLiteral("TWireReportJournalOrderInt")), nullptr);
    EXPECT_TRUE(TWireReportJournalOrderInt::GetRevision().endsWith(QStringLiteral("$Revision:1.2$")));
    // The text starts with the base form's revision and ends with the form's own, so the form adds
    // to the inherited text and does not replace it.
    EXPECT_TRUE(TWireReportJournalOrderInt::GetRevision().startsWith(TFormBaseReportPatternInt::GetRevision()));
    auto list = MakeOwned(TpdReportInfoList::CreateFromFile(session, GetReportsListFileName(session)));
    TpdReportInfo *info = list->FindByTreeNum(51086);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->FormName(), QStringLiteral("TWireReportJournalOrderInt"));
    EXPECT_EQ(info->IsPivotGrid(), 1);
    // The form name is used twice in the path, as a folder and as the file stem, and the script
    // library and the print template differ only in extension.
    const QString base = ReportsFolder + QLatin1Char('/') + info->FolderName() + QStringLiteral("/") +
                         info->FormName() + QLatin1Char('/') + info->FormName();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".sqlib")));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".fr3")));
}

// The account rebuilds the grouping list in book order, all ticked; a
// non-currency account clears and locks the currency; an unknown code
// empties the edit.
TEST_F(WireJournalOrderInt, AccountGroupingAndCurrency)
{
    auto form = NewForm();
    form->ApplyAccountKod(QStringLiteral("60"));
    ASSERT_EQ(form->GroupingList()->count(), 2);
    EXPECT_EQ(form->GroupingList()->item(0)->text(), QStringLiteral("Контрагенты"));
    EXPECT_EQ(form->GroupingList()->item(1)->text(), QStringLiteral("Склады"));
    // GroupsBy takes the book's position on the account and not the list row. Row 1 holds position
    // 3, and position 2 is false because it has no book.
    EXPECT_TRUE(form->GroupsBy(1));
    EXPECT_FALSE(form->GroupsBy(2));
    EXPECT_TRUE(form->GroupsBy(3));
    // Unticked so that the return to account 60 below can show the tick being set again.
    form->GroupingList()->item(0)->setCheckState(Qt::Unchecked);
    form->ApplyCurrencyKod(QStringLiteral("eur"));
    EXPECT_FALSE(form->CurrencyId().isNull());
    EXPECT_EQ(form->CurrencyEdit()->text(), QStringLiteral("EUR"));
    EXPECT_FALSE(form->CurrencyEdit()->isReadOnly());

    form->ApplyAccountKod(QStringLiteral("62"));
    EXPECT_TRUE(form->CurrencyId().isNull()) << "a non-currency account clears the currency";
    EXPECT_TRUE(form->CurrencyEdit()->text().isEmpty());
    EXPECT_TRUE(form->CurrencyEdit()->isReadOnly());
    // Read-only stops typing alone, so the action that picks a currency has to be disabled as
    // well.
    EXPECT_FALSE(form->CurrencyEdit()->actions().first()->isEnabled()) << "nor can it be picked";
    EXPECT_EQ(form->GroupingList()->count(), 0);

    form->ApplyAccountKod(QStringLiteral("60"));
    EXPECT_FALSE(form->CurrencyEdit()->isReadOnly());
    EXPECT_EQ(form->GroupingList()->item(0)->checkState(), Qt::Checked) << "a new account ticks every book";
    form->ApplyAccountKod(QStringLiteral("nope"));
    EXPECT_TRUE(form->AccountId().isNull());
    EXPECT_TRUE(form->AccountEdit()->text().isEmpty());
    // No account is chosen at this point, yet the page change is still allowed.
    EXPECT_TRUE(form->PageChanging(0, 1)) << "the pattern report only notifies";
}

// The variables with their types; a bad period and a missing account only
// notify.
TEST_F(WireJournalOrderInt, ScriptVariablesAndNotices)
{
    auto form = NewForm();
    // Null dates and an empty code leave the form with nothing chosen. Missing ids then reach the
    // script as 0 and the name as empty text, and the notice on the period comes before the one on
    // the account.
    form->SetPeriod(TDateTime(), TDateTime());
    form->ApplyAccountKod(QString());
    EXPECT_EQ(Probe(form.get(), QStringLiteral("BalanceArticleId + '|' + CurrencyID + '|' + BalanceArticleName")),
              QStringLiteral("0|0|"));
    EXPECT_EQ(hints, QStringList({QStringLiteral("Ошибка: Период не указан либо указан неверно"),
                                  QStringLiteral("Ошибка: Счет не выбран")}));
    // Eight characters are the length of the prefix that Probe puts before an error, so the check
    // does not depend on the wording of the error itself.
    EXPECT_EQ(Probe(form.get(), QStringLiteral("BalanceArticleAn1ID")).left(8), QStringLiteral("compile:"))
        << "the account's books are given only with an account";

    hints.clear();
    dialogs.messages.clear();
    // The period starts on 1 January, well before the form's March dates, so the test can tell the
    // script's Period from DatBeg.
    auto *period = NewPeriod(Day(2026, 1, 1));
    session->Commit();
    Q_UNUSED(period);
    form->SetPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    form->ApplyAccountKod(QStringLiteral("60"));
    form->ApplyCurrencyKod(QStringLiteral("EUR"));
    // One value picked in the first filter arrives as a bracketed list, while the untouched third
    // filter gives empty text.
    form->Filter(1)->AddPicked(v2.toDouble());
    // The apostrophe shows whether the text arrives whole, both as a script variable and as a
    // bound parameter.
    form->OwnerEdit()->setText(QStringLiteral("O'Neil"));
    form->ByDatTick()->setChecked(true);
    form->VisibleKtTick()->setChecked(false);
    EXPECT_EQ(Probe(form.get(),
                    QStringLiteral("FormatDateTime('dd.mm.yyyy', DatBeg) + '|' + FormatDateTime('dd.mm.yyyy', DatEnd) "
                                   "+ '|' + FormatDateTime('dd.mm.yyyy', Period) + '|' + BalanceArticleId + '|' + "
                                   "CurrencyID + '|' + Analytic1 + '|' + Analytic3 + '|' + aOwner + '|' + "
                                   "BalanceArticleAn1ID + '|' + BalanceArticleAn2ID + '|' + BalanceArticleAn3ID + "
                                   "'|' + BalanceArticleName + '|' + CurrencyName")),
              QStringList({"01.03.2026", "31.03.2026", "01.01.2026", IDToStr(acc60), IDToStr(form->CurrencyId()),
                           "( " + IDToStr(v2) + " )", "", "O'Neil", IDToStr(book1), "0", IDToStr(book3), "60", "EUR"})
                  .join(QLatin1Char('|')));
    // Both sides go through BoolToStr, so the test holds whatever text it gives for true and
    // false. VisibleDt, WithoutSpravka and OnlyLinked are not set above and show their starting
    // values: true, true and false.
    EXPECT_EQ(
        Probe(form.get(), QStringLiteral("BoolToStr(ad1) + BoolToStr(ad2) + BoolToStr(ad3) + BoolToStr(VisibleDt) "
                                         "+ BoolToStr(VisibleKt) + BoolToStr(ByDat) + BoolToStr(WithoutSpravka) "
                                         "+ BoolToStr(OnlyLinked)")),
        Probe(form.get(), QStringLiteral("BoolToStr(True) + BoolToStr(False) + BoolToStr(True) + "
                                         "BoolToStr(True) + BoolToStr(False) + BoolToStr(True) + "
                                         "BoolToStr(True) + BoolToStr(False)")));
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_EQ(form->Run().ScriptParams.FindParam(QStringLiteral("aOwner"))->Value.toString(), QStringLiteral("O'Neil"))
        << "the texts are bound as well";
}

// The pivot's fields follow the currency, the ticked positions and the dates.
TEST_F(WireJournalOrderInt, PivotLayout)
{
    auto form = NewForm();
    form->ApplyAccountKod(QStringLiteral("60"));
    const auto find = [](const QList<TPivotField> &fields, const char *name) {
        for (const TPivotField &field : fields)
            if (field.FieldName == QLatin1String(name))
                return field;
        return TPivotField();
    };
    QList<TPivotField> fields = form->PivotLayout();
    EXPECT_EQ(fields.at(0).FieldName, QStringLiteral("psum_cur"));
    EXPECT_EQ(fields.at(1).FieldName, QStringLiteral("psum_nde"));
    // Without a currency psum_cur stays in the layout but is parked in the filter area, hidden and
    // under a plain caption.
    EXPECT_EQ(find(fields, "psum_cur").Area, TPivotArea::Filter);
    EXPECT_FALSE(find(fields, "psum_cur").Visible);
    EXPECT_EQ(find(fields, "psum_cur").Caption, QStringLiteral("Сумма"));
    EXPECT_TRUE(find(fields, "analiticname_1").Visible);
    // Pairs are numbered by the order of the account's books and not by their positions: the books
    // at 1 and 3 become pairs 1 and 2, and pair 3 stays hidden.
    EXPECT_TRUE(find(fields, "analitickod_2").Visible) << "the second book of the account is pair 2";
    EXPECT_FALSE(find(fields, "analiticname_3").Visible);
    EXPECT_FALSE(find(fields, "Dat").Visible);
    EXPECT_EQ(find(fields, "ftype").Area, TPivotArea::Column);

    // Unticking the first book hides pair 1 while the second book keeps pair 2, so the numbers do
    // not shift with the ticks.
    form->GroupingList()->item(0)->setCheckState(Qt::Unchecked);
    form->ApplyCurrencyKod(QStringLiteral("EUR"));
    form->ByDatTick()->setChecked(true);
    fields = form->PivotLayout();
    EXPECT_EQ(find(fields, "psum_cur").Area, TPivotArea::Data);
    EXPECT_TRUE(find(fields, "psum_cur").Visible);
    EXPECT_EQ(find(fields, "psum_cur").Caption, QStringLiteral("Сумма EUR"));
    EXPECT_FALSE(find(fields, "analiticname_1").Visible);
    EXPECT_TRUE(find(fields, "analiticname_2").Visible);
    EXPECT_TRUE(find(fields, "Dat").Visible);
}

// Written on close in the fixed order and read back when a form is made;
// lines that do not parse fall back, a vanished account leaves the edit empty.
TEST_F(WireJournalOrderInt, SettingsFile)
{
    TObjectID currencyId;
    {
        auto form = NewForm();
        form->SetPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
        form->ApplyAccountKod(QStringLiteral("60"));
        form->ApplyCurrencyKod(QStringLiteral("EUR"));
        form->VisibleKtTick()->setChecked(false);
        form->ByDatTick()->setChecked(true);
        form->WithoutSpravkaTick()->setChecked(false);
        form->OwnerEdit()->setText(QStringLiteral("ANNA"));
        currencyId = form->CurrencyId();
        // Closing through done writes the file, so it has to come before the file is opened below.
        form->done(0);
    }
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    // Name and value are parted by a tab. Dates are written as day.month.year, the account and
    // currency by id, and flags as -1 for true and 0 for false.
    EXPECT_EQ(written, QStringLiteral("DatBeg\t01.03.2026\nDatEnd\t31.03.2026\nBalanceArticleId\t%1\nCurrencyId\t%2\n"
                                      "VisibleDt\t-1\nVisibleKt\t0\nByDat\t-1\nWithoutSpravka\t0\nOwner\tANNA\n")
                           .arg(IDToStr(acc60), IDToStr(currencyId))
                           .toUtf8());

    {
        // Nothing is set on this form, so its values can only come from the file, and closing it
        // unchanged must write the same bytes again.
        auto form = NewForm();
        EXPECT_EQ(form->AccountEdit()->text(), QStringLiteral("60"));
        EXPECT_EQ(form->CurrencyEdit()->text(), QStringLiteral("EUR"));
        EXPECT_EQ(form->GetDateFrom(), Day(2026, 3, 1));
        EXPECT_FALSE(form->VisibleKtTick()->isChecked());
        EXPECT_TRUE(form->ByDatTick()->isChecked());
        EXPECT_EQ(form->OwnerEdit()->text(), QStringLiteral("ANNA"));
        form->done(0);
    }
    QFile again(SettingsFile());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), written) << "read back byte for byte";
    again.close();

    // Truncating drops the earlier lines, so a setting not written here, such as VisibleKt, is
    // really absent.
    ASSERT_TRUE(again.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The lines cover different cases: a word in place of a date, an id without an account, a
    // currency that is no number, a word in place of a flag, and a valid 0 for ByDat that must
    // still be read.
    again.write("DatBeg\tвчера\nBalanceArticleId\t987654\nCurrencyId\tx\nVisibleDt\tда\nByDat\t0\n");
    again.close();
    auto form = NewForm();
    EXPECT_EQ(form->GetDateFrom().date(), QDate::currentDate()) << "a date that does not parse is now";
    EXPECT_TRUE(form->AccountEdit()->text().isEmpty()) << "an account that is gone";
    EXPECT_TRUE(form->CurrencyEdit()->text().isEmpty());
    EXPECT_TRUE(form->VisibleDtTick()->isChecked()) << "a flag that does not parse is true";
    EXPECT_TRUE(form->VisibleKtTick()->isChecked()) << "a missing flag is true";
    EXPECT_FALSE(form->ByDatTick()->isChecked());
}

// The shipped script over a few entries: balances from the entry period's
// start, turnovers by correspondent, a self-entry on both sides, grouping
// by the ticked analytics, the owner and the dates.
TEST_F(WireJournalOrderInt, ShippedScriptSumsTheEntries)
{
    // The entry period starts on 1 January 2026, so the 500 of December 2025 stays out and the
    // opening balance is 100.
    NewPeriod(Day(2026, 1, 1));
    WriteEntry(acc60, acc62, 500, v1, TObjectID(), "2025-12-10", "ANNA"); // before the entry period
    WriteEntry(acc60, acc62, 100, v1, TObjectID(), "2026-02-10", "ANNA");
    WriteEntry(acc60, acc62, 30, v1, TObjectID(), "2026-03-05", "ANNA");
    WriteEntry(acc62, acc60, 12, TObjectID(), v1, "2026-03-07", "ANNA");
    WriteEntry(acc60, acc62, 7, v2, TObjectID(), "2026-03-08", "O'Neil");
    // Account 60 is on both sides here, so the 5 shows in the debit and the credit turnover and
    // cancels out in the balance.
    WriteEntry(acc60, acc60, 5, v2, v2, "2026-03-08", "ANNA");
    session->Commit();

    struct TRun
    {
        const char *name;
        const char *owner;
        bool byDat;
        bool groupFirst;
        QStringList rows; // "ftype|dbt|crt|an1|dat|nde"
    };
    // Grouped, Альфа closes at 100 + 30 - 12 = 118 and Бета at 7 + 5 - 5 = 7. The second run's
    // owner has one entry, so there is no opening row and the balance is 7. The third run leaves
    // that entry out and closes at 118 again.
    const TRun runs[] = {
        {"grouped",
         "",
         false,
         true,
         {"1. Сальдо на начало|60||Альфа||100", "2. Дебетовый оборот|60|60|Бета||5",
          "2. Дебетовый оборот|60|62|Альфа||30", "2. Дебетовый оборот|60|62|Бета||7",
          "3. Кредитовый оборот|60|60|Бета||5", "3. Кредитовый оборот|62|60|Альфа||12",
          "4. Сальдо на конец|60||Альфа||118", "4. Сальдо на конец|60||Бета||7"}},
        {"ungrouped by owner", "O'Neil", false, false, {"2. Дебетовый оборот|60|62|||7", "4. Сальдо на конец|60||||7"}},
        {"by dates",
         "ANNA",
         true,
         false,
         {"1. Сальдо на начало|60||||100", "2. Дебетовый оборот|60|60|||5", "2. Дебетовый оборот|60|62|||30",
          "3. Кредитовый оборот|60|60|||5", "3. Кредитовый оборот|62|60|||12", "4. Сальдо на конец|60||||118"}},
    };
    for (const TRun &run : runs) {
        SCOPED_TRACE(run.name);
        auto form = NewForm();
        form->SetPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
        form->ApplyAccountKod(QStringLiteral("60"));
        form->ApplyCurrencyKod(QString());
        form->OwnerEdit()->setText(QString::fromUtf8(run.owner));
        form->ByDatTick()->setChecked(run.byDat);
        // This tick starts out set when there is no settings file, so it is cleared for all the
        // runs.
        form->WithoutSpravkaTick()->setChecked(false);
        // The ticks are set after the account is applied, because applying it ticks all its books
        // again.
        form->GroupingList()->item(0)->setCheckState(run.groupFirst ? Qt::Checked : Qt::Unchecked);
        form->GroupingList()->item(1)->setCheckState(Qt::Unchecked);
        const auto query =
            RunShippedScript(form.get(), QStringLiteral("Wire"), QStringLiteral("TWireReportJournalOrderInt"));
        ASSERT_TRUE(query);
        QStringList rows;
        for (query->First(); !query->Eof(); query->Next()) {
            // The date is blanked in the run by dates, so the expected rows need not name it. In
            // the other runs the raw value is kept and must be empty.
            const QVariant dat = query->RawValue(QStringLiteral("DAT"));
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(query->RawValue(QStringLiteral("FTYPE")).toString().trimmed())
                        .arg(query->RawValue(QStringLiteral("DBT")).toString())
                        .arg(query->RawValue(QStringLiteral("CRT")).toString())
                        .arg(query->RawValue(QStringLiteral("ANALITICNAME_1")).toString())
                        .arg(run.byDat ? QString() : dat.toString())
                        .arg(query->RawValue(QStringLiteral("PSUM_NDE")).toDouble());
        }
        EXPECT_EQ(rows, run.rows);
    }
}

// The runner finds the definition by its code, from disk and from the packed
// store of the program, runs it with the form's settings and sums the rows in
// the pivot by the fields the form laid out.
TEST_F(WireJournalOrderInt, TheRunnerRunsTheDefinitionIntoThePivot)
{
    NewPeriod(Day(2026, 1, 1));
    WriteEntry(acc60, acc62, 100, v1, TObjectID(), "2026-02-10", "ANNA");
    WriteEntry(acc60, acc62, 30, v1, TObjectID(), "2026-03-05", "ANNA");
    WriteEntry(acc62, acc60, 12, TObjectID(), v1, "2026-03-07", "ANNA");
    session->Commit();
    QTemporaryDir reports;
    // In disk mode the entry period is read through the shared query files beside the reports.
    CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
    CopyTree(SourceFolder() + QStringLiteral("/data/Reports"), reports.path());
    const bool packed = PackedMode;
    const QString saved = ReportsFolder;
    const auto restore = qScopeGuard([&] {
        PackedMode = packed;
        ReportsFolder = saved;
    });
    // The disk round reads from the temporary copy. The packed round loads the containers into the
    // program's store and returns the report folder to its former value, so the copy plays no part
    // there.
    for (const bool fromPack : {false, true}) {
        SCOPED_TRACE(fromPack ? "packed" : "disk");
        if (fromPack) {
            for (const char *container : {"korvel.bin", "Reports.bin"})
                KorvelBin().LoadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/") +
                                         QLatin1String(container));
        }
        PackedMode = fromPack;
        ReportsFolder = fromPack ? saved : reports.path();
        // The base class creates the form from the definition's code and the form class passed
        // along; the cast then confirms which type came back.
        std::unique_ptr<TFormBaseReportPatternInt> runner(
            TFormBaseReportPatternInt::Create(nullptr, session, QStringLiteral("WIRE_JOURNAL_ORDER"),
                                              QStringLiteral("T"), &TWireReportJournalOrderInt::Class()));
        auto *form = dynamic_cast<TWireReportJournalOrderInt *>(runner.get());
        ASSERT_NE(form, nullptr);
        form->SetPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
        form->ApplyAccountKod(QStringLiteral("60"));
        // With the second book unticked, pair 1 alone is left in the row area, its name field
        // before its code field.
        form->GroupingList()->item(1)->setCheckState(Qt::Unchecked);
        form->InitReport();
        form->ActRefresh();
        ASSERT_EQ(form->Run().MainDatasets.size(), 1u);
        ASSERT_NE(form->PivotPage, nullptr);
        form->PivotPage->Refresh();
        TPivotModel *pivot = form->PivotPage->Model();
        EXPECT_EQ(
            pivot->FieldValues(QStringLiteral("ftype")),
            QStringList({"1. Сальдо на начало", "2. Дебетовый оборот", "3. Кредитовый оборот", "4. Сальдо на конец"}));
        QStringList rowFields;
        for (const TPivotField &field : pivot->AreaFields(TPivotArea::Row))
            rowFields << field.FieldName;
        EXPECT_EQ(rowFields, QStringList({"analiticname_1", "analitickod_1"}));
        // Column keys are matched by their beginning and added up, so the check also holds if the
        // closing balance is spread over several columns: 100 + 30 - 12 = 118.
        double closing = 0;
        for (const QString &key : pivot->ColumnKeys())
            if (key.startsWith(QStringLiteral("4. ")))
                closing += pivot->Sum({QStringLiteral("Альфа")}, key, 0);
        EXPECT_DOUBLE_EQ(closing, 118);

        // The printed form over the same rows.
        ASSERT_TRUE(form->PrintPage->LoadTemplate(true));
        // The template has to be loaded before Prepare, and Prepare has to run before the pages
        // are read.
        form->PrintPage->Prepare();
        const TPreparedReport &printed = form->PrintPage->Report();
        ASSERT_GE(printed.PageCount(), 1);
        const QString text = printed.PageText(0);
        EXPECT_TRUE(printed.warnings.isEmpty()) << printed.warnings.join(QLatin1Char('\n')).toStdString();
        for (const char *line : {"Журнал-ордер", "с 01.03.2026 по 31.03.2026", "3. Кредитовый оборот",
                                 "Итого 4. Сальдо на конец", "118,00"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
        // An empty column key takes the row across all columns. The credit turnover is added and
        // not subtracted, so the result is 260: a check that no amount is lost or doubled, not a
        // balance.
        EXPECT_DOUBLE_EQ(pivot->Sum({QStringLiteral("Альфа")}, QString(), 0), 100 + 30 + 12 + 118)
            << pivot->ColumnKeys().join(QLatin1Char(';')).toStdString();
    }
}

// A form folder in which no folder can be made: the form is not made, and a
// form that cannot write its settings stays open.
TEST_F(WireJournalOrderInt, AFolderThatCannotBeMadeStopsTheSettingsFile)
{
    // Made while the folder is still usable, so this form meets the failure only when it closes.
    auto form = NewForm();
    form->show();
    QFile blocker(folder.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file now stands where a folder is expected, so no folder can be made beneath it.
    FormFolder = blocker.fileName();
    QStringList shown;
    SetFormMessageHook([&](const QString &text) { shown << text; });
    // The hook writes to a local list. The guard is declared after that list and so runs before
    // the list is destroyed.
    const auto unhook = qScopeGuard([] { SetFormMessageHook(nullptr); });
    try {
        NewForm();
        ADD_FAILURE() << "a folder that cannot be made must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Невозможно создать директорию ") + blocker.fileName() + QStringLiteral("/Form"));
    }
    // Reading through value gives empty text when nothing was shown, so a missing message fails
    // the comparison and does not read past the end.
    EXPECT_EQ(shown.value(0), QStringLiteral("Не задана директория ") + blocker.fileName());
    FormFolder = blocker.fileName();
    QStringList errors;
    // A failure while closing arrives here as text and does not come out of done as an exception.
    // The handler refers to a local list, so it is removed as soon as done returns.
    SetExceptionHandler([&](const QString &message) { errors << message; });
    form->done(0);
    SetExceptionHandler(nullptr);
    EXPECT_TRUE(form->isVisible()) << "the form stays open";
    EXPECT_EQ(errors, QStringList{QStringLiteral("Невозможно создать директорию ") + blocker.fileName() +
                                  QStringLiteral("/Form")});
}
