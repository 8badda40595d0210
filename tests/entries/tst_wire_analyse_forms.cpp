// The account analysis and account card reports: their nodes and catalogue
// entries, the account and its analytic rows, the settings check, the
// variables of the scripts and of the printed form, and the shipped scripts
// run on a small set of entries.

#include "turnover_fixture.h"

#include "editors/qrb_reference_edits.h"
#include "filter/filter_object.h"
#include "form_registry.h"
#include "report/report_run.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "scripted_dialogs.h"
#include "settings/fw_report_info.h"
#include "source_folder.h"
#include "sql/sql_query.h"
#include "turnover_forms/wire_analyse_forms.h"

#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>

// Sets up account 60 with books in slots 1 and 3 and account 62 with none. The gap at slot 2 lets
// the tests check that rows and variables follow the slot number and not the count of books.
// Message boxes go to the scripted dialogs, where the tests read their texts.
class WireAnalyseForms : public TurnoverTest
{
protected:
    void SetUp() override
    {
        TurnoverTest::SetUp();
        SetUserDialogs(&dialogs);
        // The books are saved before the values, as v1 and v2 both name the first book as their
        // parent.
        book1 = NewWire(QStringLiteral("Контрагенты"))->GetID();
        book3 = NewWire(QStringLiteral("Склады"))->GetID();
        v1 = NewWire(QStringLiteral("Альфа"), QStringLiteral("A1"), book1)->GetID();
        v2 = NewWire(QStringLiteral("Бета"), QStringLiteral("B2"), book1)->GetID();
        auto *a = NewAccount<TpdWireBalanceArticle>(QStringLiteral("60"));
        a->SetAn1ID(book1);
        a->SetAn3ID(book3);
        a->Save();
        acc60 = a->GetID();
        acc62 = NewAccount<TpdWireBalanceArticle>(QStringLiteral("62"))->GetID();
        session->Commit();
    }

    void TearDown() override
    {
        // The dialogs are a member of this fixture, so the global pointer to them must be cleared
        // before the object goes away.
        SetUserDialogs(nullptr);
        TurnoverTest::TearDown();
    }

    // Builds a form of the given class on the test session with March 2026 as its period. No
    // account is chosen yet, so a test that needs one calls ApplyAccountKod itself.
    template<class F>
    std::unique_ptr<F> NewForm()
    {
        auto form = std::make_unique<F>();
        form->SetSessions(session);
        form->SetPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
        return form;
    }

    // The value of each named variable as the script sees it, as text.
    static QString Probe(TFormRepWireAnalyse *form, const QString &expression)
    {
        // Wraps the expression into a one-line script and returns its result. The variables are
        // added before compiling, because the expression refers to them by name. A compile error
        // comes back as text, so a failed comparison shows the reason instead of an empty value.
        TScript probe;
        probe.SetText(QStringLiteral("Result := ") + expression + QLatin1Char(';'));
        form->AddScriptVariables(probe);
        if (!probe.Compile())
            return QStringLiteral("compile: ") + probe.ErrorMsg();
        probe.Execute();
        return probe.ResultText();
    }

    ScriptedDialogs dialogs;
    TObjectID book1, book3, v1, v2, acc60, acc62;
};

TEST_F(WireAnalyseForms, NodesAndCatalogueEntries)
{
    const QString saved = ReportsFolder;
    const bool packed = PackedMode;
    // A failing ASSERT leaves the test by return, so the globals are restored by a scope guard and
    // not by lines at the end, which would then be skipped.
    const auto restore = qScopeGuard([&] {
        ReportsFolder = saved;
        PackedMode = packed;
    });
    ReportsFolder = SourceFolder() + QStringLiteral("/data/Reports");
    PackedMode = false;
    auto list = MakeOwned(TpdReportInfoList::CreateFromFile(session, GetReportsListFileName(session)));
    for (auto [num, form] : {std::pair{1250, "TFormRepWireAnalyse"}, std::pair{1251, "TFormRepWireAnalyseDat"},
                             std::pair{1252, "TFormRepWireCard"}}) {
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(num);
        // ASSERT and not EXPECT, since the next line dereferences the node; the same holds for the
        // report info below.
        ASSERT_NE(node, nullptr) << num;
        EXPECT_EQ(node->Form(), QString::fromLatin1(form));
        EXPECT_NE(FindReportForm(QString::fromLatin1(form)), nullptr) << form;
        TpdReportInfo *info = list->FindByTreeNum(num);
        ASSERT_NE(info, nullptr) << num;
        EXPECT_EQ(info->FormName(), QString::fromLatin1(form));
        // The form name occurs twice, as folder and as file: for 1250 the path ends in
        // "/TFormRepWireAnalyse/TFormRepWireAnalyse", and the two extensions are added to it.
        const QString base = ReportsFolder + QLatin1Char('/') + info->FolderName() + QLatin1Char('/') +
                             info->FormName() + QLatin1Char('/') + info->FormName();
        EXPECT_TRUE(QFile::exists(base + QStringLiteral(".sqlib"))) << form;
        EXPECT_TRUE(QFile::exists(base + QStringLiteral(".fr3"))) << form;
    }
}

// The account rebuilds the rows of its books and empties the filters; an
// unknown code empties the edit; leaving the settings page needs a period
// and an account.
TEST_F(WireAnalyseForms, AccountRowsFiltersAndSettingsCheck)
{
    auto form = NewForm<TFormRepWireAnalyse>();
    // The form is not shown in the test, so isVisible would be false for any child; isVisibleTo
    // tells whether the group would appear once the form did.
    EXPECT_FALSE(form->AnalyticsGroup()->isVisibleTo(form.get()));
    // Moving from page 0 to page 1 is refused while no account is chosen. The period from NewForm
    // is valid, so the message about the account is the only one expected.
    EXPECT_FALSE(form->PageChanging(0, 1));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Не выбрана статья учета!")});

    // The trailing blank is deliberate input: the code has to be found as "60" all the same.
    form->ApplyAccountKod(QStringLiteral("60 "));
    EXPECT_EQ(form->AccountId(), acc60);
    EXPECT_TRUE(form->AnalyticsGroup()->isVisibleTo(form.get()));
    ASSERT_NE(form->AnalyticRow(1), nullptr);
    EXPECT_EQ(form->AnalyticRow(1)->objectName(), QStringLiteral("An1Name"));
    EXPECT_EQ(form->AnalyticRow(2), nullptr);
    ASSERT_NE(form->AnalyticRow(3), nullptr);
    // Two values arrive as a list, then the first of them again as a single value. The result must
    // still be two identifiers in the order of picking.
    form->Filter(1)->AddPicked(QVariantList{v1.toDouble(), v2.toDouble()});
    form->Filter(1)->AddPicked(v1.toDouble());
    EXPECT_EQ(form->Filter(1)->GetIDList(), QStringLiteral("( %1,%2 )").arg(IDToStr(v1), IDToStr(v2)))
        << "a value picked twice is kept once";
    // The Delete key on the row of a book empties the filter of that slot.
    form->AnalyticRowKey(1, Qt::Key_Delete);
    EXPECT_FALSE(form->Filter(1)->HasPicks());
    // v2 belongs to the first book, not to the one in slot 3. That does not matter here, as only
    // the presence of a pick is checked.
    form->Filter(3)->AddPicked(v2.toDouble());
    // The account is the same as before, so the filters are emptied on applying a code even when
    // the account does not change.
    form->ApplyAccountKod(QStringLiteral("60"));
    EXPECT_FALSE(form->Filter(3)->HasPicks()) << "a new account empties the filters";

    // The recorded messages add up over the test; without clearing, the comparison below would
    // also find the first error.
    dialogs.messages.clear();
    EXPECT_TRUE(form->PageChanging(0, 1));
    // The period runs backwards, from 31 to 1 March, while account 60 is still chosen, so the
    // refusal can only come from the dates.
    form->SetPeriod(Day(2026, 3, 31), Day(2026, 3, 1));
    EXPECT_FALSE(form->PageChanging(0, 1));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Начальная дата должна быть меньше конечной")});

    // An unknown code does not keep the previous account: identifier and text are emptied and the
    // group is hidden again.
    form->ApplyAccountKod(QStringLiteral("nope"));
    EXPECT_TRUE(form->AccountId().isNull());
    EXPECT_TRUE(form->AccountEdit()->text().isEmpty());
    EXPECT_TRUE(form->AnalyticsGroup()->isVisibleTo(form.get()) == false);
    form->ApplyAccountKod(QStringLiteral("62"));
    EXPECT_TRUE(form->AnalyticsGroup()->isVisibleTo(form.get())) << "an account without books shows an empty group";
    form->ClearSettings();
    EXPECT_TRUE(form->AccountId().isNull());
    EXPECT_TRUE(form->AccountEdit()->text().isEmpty());
}

// The script variables with their types, and the printed form's.
TEST_F(WireAnalyseForms, ScriptAndPrintVariables)
{
    auto form = NewForm<TFormRepWireCard>();
    // With nothing chosen, a missing identifier reads as 0 and an empty filter as an empty text,
    // hence "0||0".
    EXPECT_EQ(Probe(form.get(), QStringLiteral("BalanceArticleID + '|' + Analytic1 + '|' + CurrID")),
              QStringLiteral("0||0"));
    form->ApplyAccountKod(QStringLiteral("60"));
    form->Filter(1)->AddPicked(v2.toDouble());
    // The apostrophe checks that the script receives the text as typed, neither cut off nor
    // doubled.
    form->OwnerEdit()->setText(QStringLiteral("O'Neil"));
    // Typed in small letters, the code must still find the currency.
    form->ApplyCurrencyKod(QStringLiteral("eur"));
    EXPECT_FALSE(form->CurrencyId().isNull());
    // Joined with bars so that one probe compares eleven values at once. The empty text is the
    // unfilled filter of slot 2; the first "0" is OnlyNDE, and the second is the missing book of
    // slot 2, between the identifiers of the books in slots 1 and 3.
    EXPECT_EQ(Probe(form.get(), QStringLiteral("BalanceArticleID + '|' + FormatDateTime('dd.mm.yyyy', DatBeg) + '|' + "
                                               "FormatDateTime('dd.mm.yyyy', DatEnd) + '|' + aOwner + '|' + Analytic1 "
                                               "+ '|' + Analytic2 + '|' + IntToStr(OnlyNDE) + '|' + "
                                               "BalanceArticleAn1ID + '|' + BalanceArticleAn2ID + '|' + "
                                               "BalanceArticleAn3ID + '|' + CurrID")),
              QStringList({IDToStr(acc60), "01.03.2026", "31.03.2026", "O'Neil", "( " + IDToStr(v2) + " )", "", "0",
                           IDToStr(book1), "0", IDToStr(book3), IDToStr(form->CurrencyId())})
                  .join(QLatin1Char('|')));
    // Read after the second probe, because the first one ran before the owner was entered.
    EXPECT_EQ(form->Run().ScriptParams.FindParam(QStringLiteral("aOwner"))->Value.toString(), QStringLiteral("O'Neil"))
        << "the texts are bound as well";

    // Emptied first, so that the map below holds only what this call of SetPrintVariables adds.
    form->Run().PrintVariables.clear();
    form->SetPrintVariables();
    QMap<QString, QString> print;
    for (const auto &[name, value] : form->Run().PrintVariables)
        print.insert(name, value);
    // The printed form gets the name of the picked value, not its identifier as the script does.
    // Texts carry their own single quotes, while the number OnlyNDE is passed without them.
    EXPECT_EQ(print.value(QStringLiteral("Analytic1")), QStringLiteral("'Бета'"));
    EXPECT_EQ(print.value(QStringLiteral("Analytic1Caption")), QStringLiteral("'Контрагенты'"));
    EXPECT_EQ(print.value(QStringLiteral("Analytic3Caption")), QStringLiteral("'Склады'"));
    EXPECT_EQ(print.value(QStringLiteral("OnlyNDE")), QStringLiteral("0"));
    form->ClearSettings();
    EXPECT_TRUE(form->CurrencyEdit()->text().isEmpty());
    form->Run().PrintVariables.clear();
    form->SetPrintVariables();
    // Once the settings are cleared, no account supplies book names, and the captions become the
    // bare word Null, without quotes, instead of an empty quoted text.
    for (const auto &[name, value] : form->Run().PrintVariables) {
        if (name.startsWith(QStringLiteral("Analytic")) && name.endsWith(QStringLiteral("Caption")))
            EXPECT_EQ(value, QStringLiteral("Null")) << name.toStdString();
    }
}

// The shipped scripts on a few entries: balances before the period and
// turnovers by correspondent, filtered by the chosen values and the owner.
TEST_F(WireAnalyseForms, ShippedScriptsSumTheEntries)
{
    // The February entry lies before the period and may appear only as the balance of 100. Of the
    // March entries, 30 and 7 debit account 60, while 12 credits it, so there the value v1 stands
    // on the credit side.
    WriteEntry(acc60, acc62, 100, v1, TObjectID(), "2026-02-10", "ANNA");
    WriteEntry(acc60, acc62, 30, v1, TObjectID(), "2026-03-05", "ANNA");
    WriteEntry(acc62, acc60, 12, TObjectID(), v1, "2026-03-07", "ANNA");
    WriteEntry(acc60, acc62, 7, v2, TObjectID(), "2026-03-08", "O'Neil");
    session->Commit();

    struct TRun
    {
        const char *name;
        const char *form;
        const char *owner;
        bool filter;
        QStringList rows; // "an1|corr|saldo|debit|credit"
    };
    // The plain analysis folds Альфа into one row: balance 100, debit 30, credit 12. The report by
    // dates and the card keep the same figures as three rows, with the balance first and then 5
    // and 7 March. The card is limited to ANNA, so the 7 of O'Neil drops out, and the owner case
    // again carries an apostrophe, this time into the query.
    const TRun runs[] = {
        {"all", "TFormRepWireAnalyse", "", false, {"Альфа|62|100|30|12", "Бета|62|0|7|0"}},
        {"by owner", "TFormRepWireAnalyse", "O'Neil", false, {"Бета|62|0|7|0"}},
        {"by value", "TFormRepWireAnalyse", "", true, {"Бета|62|0|7|0"}},
        {"by dates",
         "TFormRepWireAnalyseDat",
         "",
         false,
         {"Альфа|62|100|0|0", "Альфа|62|0|30|0", "Альфа|62|0|0|12", "Бета|62|0|7|0"}},
        {"card", "TFormRepWireCard", "ANNA", false, {"Альфа|62|100|0|0", "Альфа|62|0|30|0", "Альфа|62|0|0|12"}},
    };
    for (const TRun &run : runs) {
        // Names the case in the output, as the checks below are the same lines for each run.
        SCOPED_TRACE(run.name);
        const QString name = QString::fromLatin1(run.form);
        // The other two forms convert to this base pointer, so the steps after the choice are
        // shared by the three reports.
        std::unique_ptr<TFormRepWireAnalyse> form;
        if (name == QStringLiteral("TFormRepWireCard"))
            form = NewForm<TFormRepWireCard>();
        else if (name == QStringLiteral("TFormRepWireAnalyseDat"))
            form = NewForm<TFormRepWireAnalyseDat>();
        else
            form = NewForm<TFormRepWireAnalyse>();
        // The account has to come before the filter: applying a code empties the filters, and a
        // value picked earlier would be lost.
        form->ApplyAccountKod(QStringLiteral("60"));
        form->OwnerEdit()->setText(QString::fromUtf8(run.owner));
        if (run.filter)
            form->Filter(1)->AddPicked(v2.toDouble());
        const auto query = RunShippedScript(form.get(), QStringLiteral("Wire"), name);
        // Without a query the loop below would dereference null, so the test ends here for good
        // and the remaining runs are not tried.
        ASSERT_TRUE(query);
        QStringList rows;
        // The rows are compared in the order the query returns them, without sorting, so the
        // expected lists also check the order of the script.
        for (query->First(); !query->Eof(); query->Next())
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(query->RawValue(QStringLiteral("AN1_NAME")).toString())
                        .arg(query->RawValue(QStringLiteral("CORR_KOD")).toString())
                        .arg(query->RawValue(QStringLiteral("SALDO_NDE")).toDouble())
                        .arg(query->RawValue(QStringLiteral("DEBET_NDE")).toDouble())
                        .arg(query->RawValue(QStringLiteral("CREDIT_NDE")).toDouble());
        EXPECT_EQ(rows, run.rows);
    }
}
