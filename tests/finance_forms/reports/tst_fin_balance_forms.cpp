// The balance reports on the finance forms' database: their task-tree nodes,
// the turnover-balance report's settings, checks, rows and printed form, and
// the interactive reports' variables and shipped scripts.

#include "balance_forms_fixture.h"

#include "filter/frame_base_filter.h"
#include "form_registry.h"
#include "org/ref_org.h"
#include "org/ref_org_filter.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "reports/fin_balance_rep_forms.h"
#include "settings/fw_report_info.h"
#include "reports/fin_balance_settings.h"
#include "reports/fin_rep_mcosv.h"
#include "reports/fin_rep_mcosv_form.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "scripted_dialogs.h"
#include "source_folder.h"
#include "sql/sql_query.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST_F(FinBalanceForms, ANewDatabaseHasTheBalanceReportNodes)
{
    // The number of a task-tree node and the class name its form must have.
    struct Node
    {
        int num;
        const char *form;
    };
    for (const Node &node : {Node{12078, "TFormFinBalanceRepInt"}, Node{12079, "TFormFinBalanceRep2Int"},
                             Node{12073, "TFormFinRepMCOSV"}, Node{12074, "TFormRepFinMoneyControlOperBalance"},
                             Node{51032, "TFormFinRepMoneyControl"}, Node{51033, "TFormFinRepMoneyControlNde"}}) {
        TFormTreeNode *found = FormServices()->FindTreeNodeByNum(node.num);
        // Fatal, because the node is dereferenced next. The name check alone would accept a node
        // whose form class is not registered, so the name is also looked up among the report
        // forms.
        ASSERT_NE(found, nullptr) << node.num;
        EXPECT_EQ(found->Form(), QString::fromLatin1(node.form));
        EXPECT_NE(FindReportForm(QString::fromLatin1(node.form)), nullptr) << node.form;
    }
}

// The work object starts from the national currency and the report keeps the
// settings page without a period or a currency; with them it builds the sheet
// of the controls and prints its rows.
TEST_F(FinBalanceForms, TurnoverBalanceReportChecksBuildsAndPrints)
{
    // Comes before the form is made, because it redirects ReportsFolder to the copied template and
    // shared query files that the form works with.
    ShippedReports({QStringLiteral("TFormFinRepMCOSV.frf")});
    auto form = std::make_unique<TFormFinRepMCOSV>();
    form->SetSessions(session);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Балансовый отчет"));
    EXPECT_EQ(form->CurrencyBox()->currentText(), QStringLiteral("BYN"));
    EXPECT_EQ(form->OrgShowBox()->currentText(), QStringLiteral("по организациям"));

    // One state of the settings page: the period, whether a currency is chosen, and whether the
    // check should pass.
    struct Check
    {
        const char *name;
        TDateTime beg, end;
        bool currency;
        bool passes;
    };
    // The first three cases each leave out one setting. The complete case must stay last: the form
    // keeps its values, and the rows and the printed page below are built from them.
    for (const Check &c : {Check{"no start", TDateTime(), Day(2026, 3, 31), true, false},
                           Check{"no end", Day(2026, 3, 1), TDateTime(), true, false},
                           Check{"no currency", Day(2026, 3, 1), Day(2026, 3, 31), false, false},
                           Check{"all set", Day(2026, 3, 1), Day(2026, 3, 31), true, true}}) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass, so the comparison below sees this case's messages and also proves
        // that a passing check shows none.
        dialogs.messages.clear();
        SetReportDate(form->DatBegEdit(), c.beg);
        SetReportDate(form->DatEndEdit(), c.end);
        // Index -1 leaves the combo box with nothing chosen, which is how the missing currency is
        // made.
        form->CurrencyBox()->setCurrentIndex(c.currency ? form->CurrencyBox()->findText(QStringLiteral("BYN")) : -1);
        EXPECT_EQ(form->CheckSettings(), c.passes);
        EXPECT_EQ(dialogs.messages,
                  c.passes ? QStringList() : QStringList{QStringLiteral("Ошибка: Не заполнены настройки отчета.")});
    }

    // Every change marks the rows stale.
    form->DataStale = false;
    // Moving to another index raises the change that marks the rows stale; the index then goes
    // back to 0, so the rows below are built with the first choice.
    form->TypeContractBox()->setCurrentIndex(1);
    EXPECT_TRUE(form->DataStale);
    form->TypeContractBox()->setCurrentIndex(0);
    form->Settings()->SetGroup(TObjectID::fromInt(77), QStringLiteral("Группа"));
    // BuildReportList carries the settings over to the work object, so the group's trees can be
    // read there only after it has run.
    form->BuildReportList();
    EXPECT_EQ(form->Work()->OrgTrees(), OrgTreesOfGroup(TObjectID::fromInt(77)));
    EXPECT_EQ(form->Settings()->OrgFilter()->GroupID, TObjectID::fromInt(77)) << "the filter offers the group";
    // A null ID clears the group. The list is then built again, because the previous one was
    // limited to group 77 and the counts below need both organisations.
    form->Settings()->SetGroup(TObjectID(), QString());
    form->BuildReportList();
    EXPECT_TRUE(form->Work()->OrgTrees().isEmpty());
    // Fatal, since item 0 is read next through an unchecked static_cast.
    ASSERT_EQ(form->ReportList->GetCount(), 2);
    auto *row = static_cast<TpdFinRepMCOSV *>(form->ReportList->GetItem(0));
    EXPECT_EQ(row->OrgID(), alpha);
    // Money owed is negative here. The February debt of 100 falls before the period and gives -100
    // at its start, the March debt of 40 gives -40 debit, and the March payment of 25 gives 25
    // credit.
    EXPECT_DOUBLE_EQ(row->PSumBeg(), -100);
    EXPECT_DOUBLE_EQ(row->PSumDebet(), -40);
    EXPECT_DOUBLE_EQ(row->PSumCredit(), 25);

    QVariant value;
    // The template gets its values as text ready for printing: the start date as dd.mm.yyyy and
    // the currency by its code, not its ID.
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("DatBeg"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("01.03.2026"));
    ASSERT_TRUE(form->GetTemplateVariable(QStringLiteral("Currency"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("BYN"));

    form->show();
    // Switching to the template page prepares the printed report, which is why the preview can be
    // read straight afterwards.
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpTemplate));
    const TPreparedReport &report = form->Preview()->Report();
    ASSERT_GE(report.PageCount(), 1);
    const QString page = report.PageText(0);
    // Names are expected in capitals, though the fixture enters "Альфа" and "Бета". Cells are
    // separated by line breaks in the page text, so the last string checks the totals in column
    // order: credit 25 + 30 = 55, closing balance -165 - 30 = -195.
    for (const QString &expected :
         {QStringLiteral("Оборотно-сальдовая ведомость"), QStringLiteral("за период с 01.03.2026 по 31.03.2026"),
          QStringLiteral("АЛЬФА"), QStringLiteral("БЕТА"), QStringLiteral("-165,00"), QStringLiteral("-30,00"),
          // The template's totals of both rows.
          QStringLiteral("Итого\n-100,00\n-40,00\n55,00\n-195,00")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
}

// Ctrl+Alt+P shows and hides the choice of white, grey or all records; the
// value stays while it is hidden, and a change of page hides it again.
TEST_F(FinBalanceForms, HiddenChoiceKeepsItsValue)
{
    ShippedReports({QStringLiteral("TFormFinRepMCOSV.frf")});
    auto form = std::make_unique<TFormFinRepMCOSV>();
    form->SetSessions(session);
    SetReportDate(form->DatBegEdit(), Day(2026, 3, 1));
    SetReportDate(form->DatEndEdit(), Day(2026, 3, 31));
    TFinBalanceSettings *settings = form->Settings();
    // isHidden, not isVisible, because the form has not been shown yet: until then no child is
    // visible, whether or not it was hidden on purpose.
    EXPECT_TRUE(settings->TypeXBox()->isHidden());
    EXPECT_EQ(settings->TypeXBox()->currentText(), QStringLiteral("Белые"));
    EXPECT_EQ(settings->TypeXAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    settings->TypeXAction()->trigger();
    EXPECT_FALSE(settings->TypeXBox()->isHidden());
    settings->TypeXBox()->setCurrentIndex(1);
    settings->TypeXAction()->trigger();
    EXPECT_TRUE(settings->TypeXBox()->isHidden());
    EXPECT_EQ(settings->TypeX(), 1);
    // Shown once more, so that the change of page below has something to hide.
    settings->TypeXAction()->trigger();
    form->show();
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpTemplate));
    EXPECT_TRUE(settings->TypeXBox()->isHidden());
    EXPECT_EQ(settings->TypeX(), 1);
}

// The interactive reports pass their settings as typed script variables;
// the second adds the kind of debts. The shipped scripts compute the balance
// from them.
TEST_F(FinBalanceForms, InteractiveReportsPassTheirVariablesToTheShippedScripts)
{
    // No report file is asked for, but the call still copies the shared query files and redirects
    // ReportsFolder.
    ShippedReports({});
    auto form = std::make_unique<TFormFinBalanceRep2Int>();
    form->SetSessions(session);
    SetReportDate(form->DatBegEdit(), Day(2026, 3, 1));
    SetReportDate(form->DatEndEdit(), Day(2026, 3, 31));
    // The dates are already set, so the refusal can come from the currency alone; unlike the
    // turnover report, this form does not start with one chosen.
    EXPECT_FALSE(form->PageChanging(0, 1)) << "no currency";
    form->CurrencyBox()->setCurrentIndex(form->CurrencyBox()->findText(QStringLiteral("BYN")));
    EXPECT_TRUE(form->PageChanging(0, 1));
    // The apostrophe would end a string literal if the owner were pasted into the script text; it
    // must come through unchanged as a variable's value.
    form->Settings()->SetOwner(QStringLiteral("O'Neil"));
    form->Settings()->DebtorBox()->setChecked(false);
    form->ShowGroup()->button(1)->click();

    TScript probe;
    // Joins the variables into one line with bars, so empty ones still show as gaps.
    // FormatDateTime and IntToStr also exercise the types: a date and integers, while the IDs are
    // joined as text.
    probe.SetText(QStringLiteral("Result := FormatDateTime('dd.mm.yyyy', DatBeg) + '|' + CurrencyId + '|' + "
                                 "CurrencyKod + '|' + Owner + '|' + OrgID + '|' + IntToStr(TypeX) + '|' + "
                                 "IntToStr(TypeContract) + '|' + TaskID + '|' + OrgTreeID;"));
    // Added before Compile, because the script text refers to the variables by name.
    form->AddScriptVariables(probe);
    ASSERT_TRUE(probe.Compile()) << probe.ErrorMsg().toStdString();
    probe.Execute();
    EXPECT_EQ(probe.ResultText().toStdString(), std::string("01.03.2026|-933|BYN|O'Neil||0|1||"));

    // The shipped script of each kind over the debts of March.
    struct Run
    {
        const char *file;
        int typeContract;
        QStringList rows; // "name|beg|debit|credit|end"
    };
    // The same form supplies the variables to both scripts. Kind 2 is expected to leave just
    // "БЕТА", whose debt the fixture enters with type_dk 2.
    for (const Run &run :
         {Run{"Finance/TFormFinBalanceRepInt/TFormFinBalanceRepInt.sqlib",
              -1,
              {"АЛЬФА|-100|-40|25|-165", "БЕТА|0|0|30|-30"}},
          Run{"Finance/TFormFinBalanceRep2Int/TFormFinBalanceRep2Int.sqlib", 2, {"БЕТА|0|0|30|-30"}}}) {
        SCOPED_TRACE(run.file);
        QFile file(SourceFolder() + QStringLiteral("/data/Reports/") + QString::fromLatin1(run.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TScript script;
        script.SetText(QString::fromUtf8(file.readAll()));
        // Cleared so that the owner set for the probe is not passed on to the shipped scripts.
        form->Settings()->SetOwner(QString());
        // The first report has no kind of debts, marked by -1, so max turns it into button 0; the
        // second presses button 2.
        form->ShowGroup()->button(std::max(0, run.typeContract))->click();
        form->AddScriptVariables(script);
        ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
        script.Execute();
        auto query = session->CreateQuery();
        // The result of a shipped script is the text of a query, which is run here on the test
        // database.
        session->ExecuteSQL(query.get(), script.ResultText(), nullptr, nullptr);
        QStringList rows;
        for (query->First(); !query->Eof(); query->Next())
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(query->RawValue(QStringLiteral("ORG_NAME")).toString())
                        .arg(query->RawValue(QStringLiteral("PSUM_BEG")).toDouble())
                        .arg(query->RawValue(QStringLiteral("PSUM_DEBET")).toDouble())
                        .arg(query->RawValue(QStringLiteral("PSUM_CREDIT")).toDouble())
                        .arg(query->RawValue(QStringLiteral("PSUM_END")).toDouble());
        // Joined into one text, so a failure prints the rows readably; their order counts as well.
        EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(), run.rows.join(QLatin1Char('\n')).toStdString());
    }
}

// The shipped catalogue names the interactive reports by their nodes, and
// their scripts and printed forms lie where the runner looks for them.
TEST_F(FinBalanceForms, TheCatalogueNamesTheInteractiveReports)
{
    ShippedReports({QStringLiteral("Reports.list")});
    auto list = MakeOwned(TpdReportInfoList::CreateFromFile(session, GetReportsListFileName(session)));
    for (const auto &[num, form] :
         {std::pair{12078, "TFormFinBalanceRepInt"}, std::pair{12079, "TFormFinBalanceRep2Int"}}) {
        TpdReportInfo *info = list->FindByTreeNum(num);
        ASSERT_NE(info, nullptr) << num;
        EXPECT_EQ(info->FormName(), QString::fromLatin1(form));
        EXPECT_EQ(info->IsReport(), 1);
        // Builds folder/form/form without an extension: with the folder "Finance" the first report
        // gives Finance/TFormFinBalanceRepInt/TFormFinBalanceRepInt. It looks in the source tree,
        // because ShippedReports copied just the catalogue and the query files.
        const QString folder = SourceFolder() + QStringLiteral("/data/Reports/") + info->FolderName() +
                               QLatin1Char('/') + info->FormName() + QLatin1Char('/') + info->FormName();
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral(".sqlib"))) << form;
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral(".fr3"))) << form;
    }
}
