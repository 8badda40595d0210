// The older report forms over documents of a test class: the title
// expansion, the sheet name rule, a period report through its pages with the
// period check, its sheets and titles kept across reopening, a document
// printout with only its template, and the script-fed form's file names,
// data and compile errors, on disk and from the pack.

#include "flow_forms_doc_fixture.h"

#include "report/flow_report_chart_page.h"
#include "report/flow_report_forms.h"
#include "report/flow_report_grid_page.h"
#include "grid/grid_view.h"
#include "list/list_dialogs.h"
#include "print/print_designer.h"
#include "print/print_functions.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "script/script_engine.h"
#include "fw_words.h"
#include "shell_session.h"
#include "source_folder.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

// The band is bound to FDataset and prints Info for each of its rows, so a test can tell from the
// page text or the page count whether the form's rows reached the template.
const char *const TemplateXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<template version="1">
  <page paper="A4" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
  <datasets><dataset name="FDataset"/></datasets>
  <bands>
    <band kind="MasterData" name="Data" height="6" dataset="FDataset">
      <text name="Info" left="0" top="0" width="100" height="6">[FDataset.INFO]</text>
    </band>
  </bands>
</template>
)";

// Scripted replies for the list dialogs, so that no real window opens and waits for a user. A test
// fills the fields before it calls the form.
class SheetDialogs : public IListFileDialogs
{
public:
    // The prompt is recorded before the queue is looked at, so a refused call leaves its trace
    // too. An empty queue acts as Cancel: the result is false and the value stays untouched, which
    // also ends a caller that keeps asking for a better name.
    bool InputText(QWidget *, const QString &caption, const QString &prompt, QString &value) override
    {
        inputs << caption + QStringLiteral(": ") + prompt;
        if (answers.isEmpty())
            return false;
        value = answers.takeFirst();
        return true;
    }
    // The answer is whatever the test put in saveAs. The filter index is left as the caller set
    // it.
    QString SaveFile(QWidget *, const QString &, const QString &, int &) override { return saveAs; }
    QString OpenZip(QWidget *) override { return QString(); }
    void OpenFile(const QString &) override {}
    QStringList answers;
    QStringList inputs;
    QString saveAs;
};

} // namespace

// A period report with all three data pages. The mask names only those pages; the settings page,
// where the period is entered, is visible without a bit of its own.
class TFormOpPeriodReport : public TFormBaseReportPeriodDat
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormOpPeriodReport, TFormBaseReportPeriodDat)

public:
    explicit TFormOpPeriodReport(QWidget *owner = nullptr) : TFormBaseReportPeriodDat(owner) {}
    const TPDClass *GetPDObjectClass() const override { return &TpdOpDoc::Class(); }
    int GetVisiblePages() const override { return PageGridBit | PageTemplateBit | PageChartBit; }
    // Keeps the documents of status 1. Of three documents with statuses 1, 2 and 1 the grid gets
    // two rows.
    QString GetListCondition() override { return QStringLiteral("status = 1"); }
    // The dates are read from the editors at each call, so the same title text follows the period
    // when it changes. Names are compared with case here, and an unknown one gives a null string,
    // which the title expansion replaces with nothing.
    QString GetTitleValue(const QString &name) override
    {
        if (name == QStringLiteral("ДатаС"))
            return GetDateFrom().date().toString(QStringLiteral("dd.MM.yyyy"));
        if (name == QStringLiteral("ДатаПо"))
            return GetDateTo().date().toString(QStringLiteral("dd.MM.yyyy"));
        return QString();
    }
    // Counts the rebuilds of the data. It lets a test prove that going through several data pages
    // builds the rows once and not once per page.
    int Refreshes = 0;
    void RefreshData() override
    {
        ++Refreshes;
        TFormBaseReportPeriodDat::RefreshData();
    }
};

// A document printout: the template page only, its rows the document of the key.
class TFormOpPrintout : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormOpPrintout, TFormBaseReport)

public:
    explicit TFormOpPrintout(QWidget *owner = nullptr) : TFormBaseReport(owner) {}
    const TPDClass *GetPDObjectClass() const override { return &TpdOpDoc::Class(); }
    int GetVisiblePages() const override { return PageTemplateBit; }
    // The key becomes part of the filter: with ReportKey 6 the condition is "id = 6" and the list
    // holds that one document. The key must therefore be set before the list is built. The reset
    // replaces the list held before.
    void BuildReportList() override
    {
        ReportList.reset(
            TPDList::CreateByFilter(GetSession(), QStringLiteral("id = ") + ReportKey.toString(), &TpdOpDoc::Class()));
    }
};

// A printout with a template function of its own.
class TFormOpWordsPrintout : public TFormOpPrintout
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormOpWordsPrintout, TFormOpPrintout)

public:
    explicit TFormOpWordsPrintout(QWidget *owner = nullptr) : TFormOpPrintout(owner) {}
    // Returning false means the name is not this form's, which leaves it to the common and the
    // registered functions; returning true for every name would hide them. The argument is
    // evaluated only after the name has matched.
    bool ReportUserFunction(const TPrintFunctionCall &call, QVariant &value) override
    {
        if (call.name.compare(QLatin1String("InfoUp"), Qt::CaseInsensitive) != 0)
            return false;
        value = call.Evaluate(0).toString().toUpper();
        return true;
    }
    // Unlike the function name above, the variable's name must match in case. The value comes from
    // the current row of the dataset, so for the document "шестой" it is "директору шестой";
    // without an Info field only the first word is left.
    bool GetTemplateVariable(const QString &name, QVariant &value) override
    {
        if (name != QLatin1String("Addressee"))
            return false;
        const TField *info = Dataset()->FindField(QStringLiteral("Info"));
        value = QStringLiteral("директору ") + (info ? info->AsString() : QString());
        return true;
    }
};

class TFormOpFastReport : public TFormBaseReportFast
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormOpFastReport, TFormBaseReportFast)

public:
    explicit TFormOpFastReport(QWidget *owner = nullptr) : TFormBaseReportFast(owner) {}
    const TPDClass *GetPDObjectClass() const override { return &TpdOpDoc::Class(); }
    // The value is the text "2" because the script joins it into a query. "where id >= 2" then
    // leaves documents 2 and 3 of the three stored.
    void AddScriptVariables(TScript &script) override
    {
        script.AddVariable(QStringLiteral("MinId"), QStringLiteral("String"), QStringLiteral("2"));
    }
};

// Gives each test a report folder of its own. The packed mode, the report folder and the list
// dialogs are global, so they are set in SetUp and put back in TearDown; otherwise one test's
// settings would reach the next.
class ReportFormsTest : public FlowDocTest
{
protected:
    void RegisterModules() override
    {
        FlowDocTest::RegisterModules();
        // The static makes the lambda run once per process although this method is called for each
        // test's set-up. The lookup inside also keeps a class that is already known from being
        // registered again.
        static const bool registered = [] {
            if (!FindFormClass(QStringLiteral("TFormPickBook")))
                RegisterFormClass(TFormPickBook::Class(), QStringLiteral("Справочник"));
            return true;
        }();
        Q_UNUSED(registered);
    }
    void SetUp() override
    {
        FlowDocTest::SetUp();
        SetListFileDialogs(&sheetDialogs);
        // Templates and scripts are to be read from disk, where Write puts them, and not from the
        // pack.
        PackedMode = false;
        ReportsFolder = folder.path();
        // ReportsFolder now points at the temporary folder, so the SQL tree has to be there as
        // well.
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), folder.filePath(QStringLiteral("SQL")));
    }
    void TearDown() override
    {
        // The fixture owns the dialogs object, so the global pointer to it is cleared before the
        // object goes away.
        SetListFileDialogs(nullptr);
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        FlowDocTest::TearDown();
    }
    // Creates the missing folders and replaces a file of the same name, which lets a test swap a
    // script halfway. A failed ASSERT leaves only this function, not the test that called it. The
    // file is closed on return, so a form can read it at once.
    void Write(const QString &name, const QByteArray &text)
    {
        const QString path = folder.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    template<class F>
    std::unique_ptr<F> Create()
    {
        // The form is made through its class object, and the cast holds because F::Class() creates
        // an F. A form without a class declaration of its own would yield its base class here.
        std::unique_ptr<F> form(static_cast<F *>(F::Class().CreateKeyed(nullptr, QStringLiteral("DEF"), session)));
        form->SetSessions(session);
        // The unique_ptr owns the form. If closing deleted it as well, a test that calls close()
        // would free it twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return form;
    }

    SheetDialogs sheetDialogs;
    QTemporaryDir folder;
    // Both saved values are taken when the fixture is constructed, that is, before SetUp changes
    // the globals.
    bool savedPacked = PackedMode;
    QString savedFolder = ReportsFolder;
};

TEST(ReportTitleTest, NamesInBracketsTakeTheirValues)
{
    // Some values hold names themselves: "Период" needs a second round of expansion, "Сам"
    // contains itself, and "А" and "Б" point at each other. The last three would never end if a
    // name were expanded again inside its own value.
    const auto valueOf = [](const QString &name) -> QString {
        if (name.compare(QStringLiteral("ДатаС"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("01.03.2026");
        if (name == QStringLiteral("ДатаПо"))
            return QStringLiteral("31.03.2026");
        if (name == QStringLiteral("Период"))
            return QStringLiteral("[ДатаС] - [ДатаПо]");
        if (name == QStringLiteral("Сам"))
            return QStringLiteral("<[Сам]>");
        if (name == QStringLiteral("А"))
            return QStringLiteral("[Б]");
        if (name == QStringLiteral("Б"))
            return QStringLiteral("[А]");
        return QString();
    };
    struct Case
    {
        const char *title;
        const char *expanded;
    };
    // Three rules show here. A known name is replaced, an unknown one vanishes, and brackets that
    // hold no name or have no partner stay as typed. A name met again within its own expansion
    // stays too: [А] gives [Б], which gives [А], and that is kept.
    for (const Case &c : {
             Case{"Отчет с [ДатаС] по [ДатаПо]", "Отчет с 01.03.2026 по 31.03.2026"},
             Case{"[ДатаС] и [датас]", "01.03.2026 и 01.03.2026"},
             Case{"За [Период]", "За 01.03.2026 - 31.03.2026"},
             Case{"Без [Пусто]конца", "Без конца"},
             Case{"Открыта [ДатаС", "Открыта [ДатаС"},
             Case{"Закрыта] раньше [ДатаС]", "Закрыта] раньше 01.03.2026"},
             Case{"Пустое [] и [ДатаПо]", "Пустое [] и 31.03.2026"},
             Case{"Себя [Сам]", "Себя <[Сам]>"},
             Case{"Круг [А]", "Круг [А]"},
         }) {
        EXPECT_EQ(ExpandReportTitle(QString::fromUtf8(c.title), valueOf), QString::fromUtf8(c.expanded)) << c.title;
    }
    const QStringList tabs{QStringLiteral("Все"), QStringLiteral("Итоги")};
    // The result has three meanings: a null string accepts the name, an empty but not null string
    // refuses it without a message, and any other text is the message to show. Spaces around the
    // name do not count.
    EXPECT_TRUE(ReportSheetNameRefusal(QStringLiteral(" Новый "), tabs, -1).isNull());
    EXPECT_EQ(ReportSheetNameRefusal(QStringLiteral("   "), tabs, -1), QString(""));
    // QString compares a null and an empty string as equal, so the line above would pass for an
    // accepted name too. Only isNull tells the silent refusal from acceptance.
    EXPECT_FALSE(ReportSheetNameRefusal(QStringLiteral("   "), tabs, -1).isNull());
    // The last argument is the index of the sheet being renamed, or -1 for a new one. Sheet 0 may
    // not take the name of sheet 1, and the trailing space does not hide the clash.
    EXPECT_EQ(ReportSheetNameRefusal(QStringLiteral("Итоги "), tabs, 0),
              QStringLiteral("Лист с таким названием уже существует"));
    EXPECT_TRUE(ReportSheetNameRefusal(QStringLiteral("Итоги"), tabs, 1).isNull()) << "its own name";
}

TEST_F(ReportFormsTest, APeriodReportChecksItsPeriodThenShowsItsDataPages)
{
    StoredDoc(1, 1, QStringLiteral("первый"));
    StoredDoc(2, 2, QStringLiteral("закрыт"));
    StoredDoc(3, 1, QStringLiteral("третий"));
    // The file carries the name of the form's class, which is how the form finds its template.
    Write(QStringLiteral("TFormOpPeriodReport.frf"), TemplateXml);
    auto form = Create<TFormOpPeriodReport>();
    form->DefaultTitle = QStringLiteral("Документы с [ДатаС] по [ДатаПо]");
    form->show();
    EXPECT_EQ(form->ActivePage(), int(TFormBaseReport::rpSettings));
    EXPECT_TRUE(form->HasTemplate());
    for (int page = 0; page < 4; ++page)
        EXPECT_TRUE(form->PageVisible(page)) << page;

    // No dates, then a reversed period: refused with the check's messages.
    EXPECT_FALSE(form->SetActivePage(TFormBaseReport::rpGrid));
    // Only the order of the dates is wrong now: 31 March to 1 March. The two refused attempts
    // leave one message each, and the list below checks their order as well.
    form->EdDatBeg()->SetDate(TDateTime::fromDate(QDate(2026, 3, 31)));
    form->EdDatEnd()->SetDate(TDateTime::fromDate(QDate(2026, 3, 1)));
    EXPECT_FALSE(form->SetActivePage(TFormBaseReport::rpGrid));
    EXPECT_EQ(dialogs.messages, (QStringList{QStringLiteral("Ошибка: Не введена начальная дата"),
                                             QStringLiteral("Ошибка: Начальная дата должна быть меньше конечной")}));
    EXPECT_EQ(form->ActivePage(), int(TFormBaseReport::rpSettings));
    // Alt+PageDown does not go back from the settings.
    form->StepPage(false);
    EXPECT_EQ(form->ActivePage(), int(TFormBaseReport::rpSettings));

    // Equal dates pass; the stale data are built once for the data pages.
    form->EdDatBeg()->SetDate(TDateTime::fromDate(QDate(2026, 3, 1)));
    form->EdDatEnd()->SetDate(TDateTime::fromDate(QDate(2026, 3, 1)));
    form->SetTitle(QStringLiteral("Документы за [ДатаС]"));
    // The period check comes first; once it passes, the stale rows are built, and that is the
    // first refresh counted.
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpGrid));
    EXPECT_EQ(form->Refreshes, 1);
    EXPECT_EQ(form->Dataset()->RecordCount(), 2) << "the rows of the list condition";
    // The memo shows the expanded title; the name in brackets took the start date set above.
    EXPECT_EQ(form->Memo()->toPlainText(), QStringLiteral("Документы за 01.03.2026"));
    form->StepPage(true);
    EXPECT_EQ(form->ActivePage(), int(TFormBaseReport::rpTemplate));
    EXPECT_GE(form->Preview()->Report().PageCount(), 1);
    form->StepPage(true);
    EXPECT_EQ(form->ActivePage(), int(TFormBaseReport::rpChart));
    // Grid, template and chart have all been shown by now, and the rows are still those of the
    // first build.
    EXPECT_EQ(form->Refreshes, 1);
    form->StepPage(true);
    EXPECT_EQ(form->ActivePage(), int(TFormBaseReport::rpSettings)) << "round from the last visible page";

    // A date change makes the data stale again.
    form->EdDatEnd()->SetDate(TDateTime::fromDate(QDate(2026, 3, 2)));
    EXPECT_TRUE(form->DataStale);
    // "Показать ПД" opens the description of the row class and the form class.
    FlowPickers pickers;
    // The picker services are global and pickers lives only in this test, so the previous ones are
    // put back right after the call, before the result is checked.
    IReferenceFormServices *previous = &ReferenceFormServices();
    SetReferenceFormServices(&pickers);
    form->ShowPDExecute();
    SetReferenceFormServices(previous);
    // The request names the row class first and the form class second, in one filter separated by
    // a comma, and opens the list read-only.
    EXPECT_EQ(pickers.asked,
              QStringList{QStringLiteral("6113 key ID list 1 filter TpdOpDoc,TFormOpPeriodReport read-only")});
}

TEST_F(ReportFormsTest, SheetsAndEditedTitlesSurviveReopening)
{
    StoredDoc(1);
    {
        // This form is closed and destroyed at the end of the block, so whatever the second form
        // shows can come only from the stored settings.
        auto form = Create<TFormOpPeriodReport>();
        form->show();
        form->EdDatBeg()->SetDate(TDateTime::fromDate(QDate(2026, 3, 1)));
        form->EdDatEnd()->SetDate(TDateTime::fromDate(QDate(2026, 3, 31)));
        ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpGrid));
        // With nothing stored yet the form starts with this single sheet.
        EXPECT_EQ(form->ListSet()->Tabs(), QStringList{QStringLiteral("Все")});
        // A blank name is refused silently, a duplicate with the message.
        sheetDialogs.answers = {QStringLiteral("  "), QStringLiteral("Все"), QStringLiteral("Итоги")};
        // One call uses up all three answers, since the form asks again after each refusal. Only
        // "Все" produces a message; "Итоги" is accepted and becomes the current sheet.
        form->NewSheet();
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Лист с таким названием уже существует")});
        EXPECT_EQ(form->ListSet()->Tabs(), (QStringList{QStringLiteral("Все"), QStringLiteral("Итоги")}));
        EXPECT_EQ(form->CurrentSheet(), QStringLiteral("Итоги"));
        // A dragged sheet moves and stays current; a drop on itself is refused.
        EXPECT_TRUE(form->MoveSheet(1, 0));
        EXPECT_EQ(form->ListSet()->Tabs(), (QStringList{QStringLiteral("Итоги"), QStringLiteral("Все")}));
        EXPECT_EQ(form->CurrentSheet(), QStringLiteral("Итоги"));
        EXPECT_FALSE(form->MoveSheet(0, 0));
        // This puts the order back to "Все", "Итоги" without MoveSheet, and the current sheet has
        // to follow its tab here too.
        form->ListSet()->moveTab(0, 1); // as the tab bar's own drag does
        EXPECT_EQ(form->ListSet()->Tabs(), (QStringList{QStringLiteral("Все"), QStringLiteral("Итоги")}));
        EXPECT_EQ(form->CurrentSheet(), QStringLiteral("Итоги"));
        // While editing is on, the memo takes the raw title with its bracketed names. Turning it
        // off stores that text and shows the expanded one.
        form->SetTitleEditing(true);
        form->Memo()->setPlainText(QStringLiteral("Свой заголовок [ДатаС]"));
        form->SetTitleEditing(false);
        EXPECT_EQ(form->Memo()->toPlainText(), QStringLiteral("Свой заголовок 01.03.2026"));
        form->close();
    }
    auto form = Create<TFormOpPeriodReport>();
    form->show();
    EXPECT_EQ(form->ListSet()->Tabs(), (QStringList{QStringLiteral("Все"), QStringLiteral("Итоги")}));
    // The period check guards the grid page, so the new form needs its dates before it can be
    // opened.
    form->EdDatBeg()->SetDate(TDateTime::fromDate(QDate(2026, 3, 1)));
    form->EdDatEnd()->SetDate(TDateTime::fromDate(QDate(2026, 3, 31)));
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpGrid));
    EXPECT_EQ(form->CurrentSheet(), QStringLiteral("Итоги"));
    // The title is stored with the name and not with the date it stood for, so it will follow a
    // later period.
    EXPECT_EQ(form->TitleText, QStringLiteral("Свой заголовок [ДатаС]"));

    // Deleting the sheet erases its layout; "Все" is current again with its own title.
    dialogs.answers = {mrYes};
    // The deletion asks first, and each call takes one answer, which is why mrYes is queued again
    // before the second one.
    form->DeleteSheet();
    EXPECT_EQ(form->ListSet()->Tabs(), QStringList{QStringLiteral("Все")});
    // The sheet's name is part of the storage key. A layout left behind would come back with a new
    // sheet of the same name.
    EXPECT_FALSE(form->rsStorage->ValueExists(QStringLiteral("\\Config\\Итоги\\DBGridTitle")));
    dialogs.answers = {mrYes};
    form->DeleteSheet();
    EXPECT_TRUE(form->ListSet()->Tabs().isEmpty()) << "the last sheet goes too; nothing is loaded";
}

TEST_F(ReportFormsTest, ADocumentPrintoutShowsOnlyItsTemplate)
{
    StoredDoc(5, 1, QStringLiteral("пятый"));
    StoredDoc(6, 1, QStringLiteral("шестой"));
    Write(QStringLiteral("TFormOpPrintout.frf"), TemplateXml);
    // The first function works on the form while the call in the second is still waiting for it.
    // Closing the form is what lets that call return.
    RunWithModal<TFormOpPrintout, bool>(
        [&](TFormOpPrintout *form) {
            EXPECT_FALSE(form->PageVisible(TFormBaseReport::rpSettings));
            EXPECT_FALSE(form->PageVisible(TFormBaseReport::rpGrid));
            EXPECT_FALSE(form->PageVisible(TFormBaseReport::rpChart));
            EXPECT_EQ(form->ActivePage(), int(TFormBaseReport::rpTemplate));
            // Documents 5 and 6 both exist, so a single row proves that the key 6 reached the
            // list's filter.
            EXPECT_EQ(form->Dataset()->RecordCount(), 1);
            EXPECT_EQ(form->Dataset()->FieldByName(QStringLiteral("Info"))->AsString(), QStringLiteral("шестой"));
            EXPECT_GE(form->Preview()->Report().PageCount(), 1);
            form->close();
        },
        [&] {
            ShowReportForDocument(TFormOpPrintout::Class(), session, 1, 6, node);
            return true;
        });

    // Registered with an empty caption, found by its name.
    RegisterFlowReportForm(TFormOpPrintout::Class());
    // The addresses are compared: the lookup has to return the very class object that was
    // registered, not an equal one.
    EXPECT_EQ(&GetReportFormClass(QStringLiteral("TFormOpPrintout")), &TFormOpPrintout::Class());
}

TEST_F(ReportFormsTest, ThePrintoutsTemplateCallsTheFormsTheCommonAndTheModulesFunctions)
{
    StoredDoc(6, 1, QStringLiteral("шестой"));
    // Each text tries one source of names: the form's function, the common ones, a registered one,
    // an unknown one and the form's variable. They are stacked 6 apart, so the page text lists
    // their results in this order, one per line.
    Write(QStringLiteral("TFormOpWordsPrintout.frf"), R"(<?xml version="1.0" encoding="UTF-8"?>
<template version="1">
  <datasets><dataset name="FDataset"/></datasets>
  <bands>
    <band kind="MasterData" name="Data" height="36" dataset="FDataset">
      <text name="Own" left="0" top="0" width="100" height="6">[InfoUp([FDataset.INFO])]</text>
      <text name="Words" left="0" top="6" width="100" height="6">[IntToText(Length([FDataset.INFO]) * 1000 + 5)]</text>
      <text name="Month" left="0" top="12" width="100" height="6">[Month(EncodeDate(2026, Length(FDataset.INFO), 1))]</text>
      <text name="Module" left="0" top="18" width="100" height="6">[InfoLength(FDataset.INFO)]</text>
      <text name="Unknown" left="0" top="24" width="100" height="6">[Nowhere(1)]</text>
      <text name="Variable" left="0" top="30" width="100" height="6">[Addressee]</text>
    </band>
  </bands>
</template>
)");
    // The report scripts' IntToText (amount and currency) does not take the
    // template's name.
    bool scriptKnowsIt = false;
    // First makes sure that the scripts really have a function of this name; without it the check
    // of the template's own IntToText would prove nothing.
    for (const TScriptFunctionInfo &info : ScriptFunctionList())
        scriptKnowsIt = scriptKnowsIt || info.name.compare(QLatin1String("IntToText"), Qt::CaseInsensitive) == 0;
    EXPECT_TRUE(scriptKnowsIt);
    RegisterPrintFunction(QStringLiteral("InfoLength"),
                          [](const TPrintFunctionCall &call) { return call.Evaluate(0).toString().size(); });
    // The function registry is global. The guard removes the entry even when a failed ASSERT
    // leaves the test early.
    const auto unregister = qScopeGuard([] { UnregisterPrintFunction(QStringLiteral("InfoLength")); });
    RunWithModal<TFormOpWordsPrintout, bool>(
        [&](TFormOpWordsPrintout *form) {
            const TPreparedReport &report = form->Preview()->Report();
            ASSERT_GE(report.PageCount(), 1);
            // "шестой" has 6 letters, so Length gives 6: the words are those of 6 * 1000 + 5 =
            // 6005, the month is the sixth, and InfoLength prints 6.
            EXPECT_EQ(report.PageText(0),
                      QStringLiteral("ШЕСТОЙ\n%1\nиюня\n6\nНеизвестная функция Nowhere\nдиректору шестой")
                          .arg(IntegerToWords(false, TObjectID::fromInt(6005))));
            // An unknown function does not stop the report. Its message is printed in place of the
            // text and also kept as a warning that names the object.
            EXPECT_EQ(report.warnings, QStringList{QStringLiteral(
                                           "Ошибка в выражении объекта \"Unknown\": Неизвестная функция Nowhere")});
            form->close();
        },
        [&] {
            ShowReportForDocument(TFormOpWordsPrintout::Class(), session, 1, 6, node);
            return true;
        });
}

TEST_F(ReportFormsTest, TheScriptFedFormFindsItsFilesRunsItsScriptAndKeepsDataOnAnError)
{
    StoredDoc(1, 1, QStringLiteral("один"));
    StoredDoc(2, 1, QStringLiteral("два"));
    StoredDoc(3, 1, QStringLiteral("три"));
    auto form = Create<TFormOpFastReport>();
    // The forms give their file names with backslashes, while Write is called with slashes for the
    // same files.
    const QString prefix = ReportsFolder + QStringLiteral("\\");
    // The session is InterBase's: ".sqlib" in the class's folder.
    EXPECT_EQ(form->ScriptFileName(), prefix + QStringLiteral("TFormOpFastReport\\TFormOpFastReport.sqlib"));
    // No template exists yet, so the name directly in the report folder is returned. Once a file
    // lies in the class's folder, that one is preferred, as the check after the two writes shows.
    EXPECT_EQ(form->TemplateFileName(), prefix + QStringLiteral("TFormOpFastReport.frf"));
    EXPECT_EQ(form->RunScriptFileName(), prefix + QStringLiteral("TFormOpFastReport.sql"));
    // Neither the script nor its fall-back: the file error.
    EXPECT_THROW(form->LoadReportData(), Exception);

    // The script's result is the text of a query. With MinId from AddScriptVariables it ends in
    // "id >= 2 order by id", hence the two records below.
    Write(QStringLiteral("TFormOpFastReport/TFormOpFastReport.sqlib"),
          "Result := 'select id, info from test_op_doc where id >= ' + MinId + ' order by id';");
    Write(QStringLiteral("TFormOpFastReport/TFormOpFastReport.frf"), TemplateXml);
    EXPECT_EQ(form->TemplateFileName(), prefix + QStringLiteral("TFormOpFastReport\\TFormOpFastReport.frf"));
    form->LoadReportData();
    ASSERT_NE(form->ReportData(), nullptr);
    EXPECT_EQ(form->ReportData()->RecordCount(), 2);

    // A script that does not compile keeps the previous data.
    Write(QStringLiteral("TFormOpFastReport/TFormOpFastReport.sqlib"), "Result := 'select' +;");
    EXPECT_THROW(form->LoadReportData(), Exception);
    EXPECT_EQ(form->ReportData()->RecordCount(), 2);

    // Packed mode: the names inside the pack, without the folder.
    PackedMode = true;
    EXPECT_EQ(form->ScriptFileName(), QStringLiteral("TFormOpFastReport\\TFormOpFastReport.sqlib"));
    // The template's name has no class folder here, although the one on disk was found in it just
    // before.
    EXPECT_EQ(form->TemplateFileName(), QStringLiteral("TFormOpFastReport.frf"));
    PackedMode = false;

    // Leaving the settings page of a form that does not check them is refused.
    Write(QStringLiteral("TFormOpFastReport/TFormOpFastReport.sqlib"),
          "Result := 'select id, info from test_op_doc order by id';");
    form->show();
    EXPECT_TRUE(form->HasTemplate());
    // The script was made valid again first, so the refusal cannot come from a failed load; it
    // comes from the unchecked settings.
    EXPECT_FALSE(form->SetActivePage(1));
    EXPECT_EQ(form->PageControl()->currentIndex(), 0);
}

TEST_F(ReportFormsTest, AChildWindowReportShowsItsTemplateUnderItsToolBar)
{
    StoredDoc(5, 1, QStringLiteral("пятый"));
    Write(QStringLiteral("TFormOpPrintout.frf"), TemplateXml);
    ::DeveloperMode = true;
    // The fixture does not restore this global, so the guard does, on an early exit too.
    const auto restore = qScopeGuard([] { ::DeveloperMode = false; });
    // The false asks for a window that is not modal, so the call returns with the report still
    // open and the test can work on it from outside.
    TFormBaseReport::ExecuteReport(TFormOpPrintout::Class(), session, 5, false, nullptr,
                                   folder.filePath("TFormOpPrintout.frf"), 1, QVariant(), QString(), QString(),
                                   QString(), QString());
    // The window belongs to no one here, so it is looked up among the top-level widgets. The
    // QPointer turns null when the window is deleted, which the check after closing relies on.
    QPointer<TFormOpPrintout> form;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *report = qobject_cast<TFormOpPrintout *>(widget))
            form = report;
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->Dataset()->RecordCount(), 1);
    EXPECT_GE(form->Preview()->Report().PageCount(), 1);

    // The actions are found by object name, so renaming one breaks this lookup; triggering a name
    // that is not found would use a null pointer.
    const auto action = [&](const char *name) { return form->findChild<QAction *>(QLatin1String(name)); };
    for (const char *name : {"ToolButtonFRSave", "ActFRPrint", "ActZoom100", "ActZoomPage", "ActZoomWidth",
                             "ToolButtonFirst", "ToolButtonPrev", "ToolButtonNext", "ToolButtonLast",
                             "ToolButtonRefresh2", "btDesignReport", "tbChartRefresh"})
        EXPECT_NE(action(name), nullptr) << name;
    // One zoom is down, 100 % at first.
    EXPECT_TRUE(action("ActZoom100")->isChecked());
    action("ActZoomPage")->trigger();
    EXPECT_TRUE(action("ActZoomPage")->isChecked());
    EXPECT_FALSE(action("ActZoom100")->isChecked());
    // A developer designs the template the form read from disk, previewed
    // over the form's rows; the saved template is shown at once.
    EXPECT_TRUE(action("btDesignReport")->isVisible());
    // Triggering the action opens the designer modally and waits. The first function works in it
    // meanwhile, and its reject() ends the wait.
    RunModal<TPrintDesigner>(
        [](TPrintDesigner *designer) {
            designer->ShowPreview();
            EXPECT_TRUE(designer->Preview()->Report().PageText(0).contains(QStringLiteral("пятый")))
                << designer->Preview()->Report().PageText(0).toStdString();
            // The template has one band with one text. Selecting that text is what lets the
            // property panel offer its "text" editor.
            designer->Select({{0, 0}});
            auto *text = designer->PropertyPanel()->findChild<QPlainTextEdit *>(QStringLiteral("text"));
            ASSERT_NE(text, nullptr);
            text->setPlainText(QStringLiteral("Документ [FDataset.INFO]"));
            // Saving comes before reject(), so closing the designer this way does not undo the new
            // text.
            EXPECT_TRUE(designer->Save());
            designer->reject();
        },
        [&] {
            action("btDesignReport")->trigger();
            return 0;
        });
    // The page is read without reopening the report, so the form must have loaded the saved
    // template and prepared it again by itself.
    EXPECT_TRUE(form->Preview()->Report().PageText(0).contains(QStringLiteral("Документ пятый")))
        << form->Preview()->Report().PageText(0).toStdString();

    // "Сохранить": the prepared report as the user names it.
    sheetDialogs.saveAs = folder.filePath(QStringLiteral("saved"));
    // The name given has no extension; the file loaded next shows that saving adds ".fp3".
    action("ToolButtonFRSave")->trigger();
    const TPreparedReport saved = TPreparedFile::Load(folder.filePath(QStringLiteral("saved.fp3")));
    EXPECT_EQ(saved.PageCount(), form->Preview()->Report().PageCount());

    // A child window frees itself when closed.
    form->close();
    // Closing only posts the deletion, and no event loop runs here to carry it out, so the posted
    // event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());

    // Run modally, the report offers no designer.
    RunWithModal<TFormOpPrintout, bool>(
        [&](TFormOpPrintout *modal) {
            // Developer mode is still on here, so the hidden action is not a matter of that
            // setting.
            EXPECT_FALSE(modal->findChild<QAction *>(QStringLiteral("btDesignReport"))->isVisible());
            modal->close();
        },
        [&] {
            TFormBaseReport::ExecuteReport(TFormOpPrintout::Class(), session, 5, true, nullptr, QString(), 1,
                                           QVariant(), QString(), QString(), QString(), QString());
            return true;
        });
}

TEST_F(ReportFormsTest, TheGridPrintCarriesTitleBandsApprovalBlockAndPageFooter)
{
    StoredDoc(1, 1, QStringLiteral("первый"));
    auto form = Create<TFormOpPeriodReport>();
    form->show();
    form->EdDatBeg()->SetDate(TDateTime::fromDate(QDate(2026, 3, 1)));
    form->EdDatEnd()->SetDate(TDateTime::fromDate(QDate(2026, 3, 31)));
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpGrid));
    form->SetTitle(QStringLiteral("Документы за март"));
    // The band's caption appears in the print only when bands are asked for, so it serves below as
    // the mark for both cases.
    TGridBand band;
    band.Caption = QStringLiteral("Реквизиты");
    form->Grid()->AddBand(band);
    TGridColumn info;
    info.Caption = QStringLiteral("Описание");
    info.FieldName = QStringLiteral("Info");
    form->Grid()->AddColumn(info);
    form->Grid()->SetShowBands(true);

    // The last argument turns the bands on. The same grid printed with false must not contain the
    // band's caption.
    const QString html = GridPrintHtml(form->Grid(), form->PrintTitle(), true);
    EXPECT_TRUE(html.contains(QStringLiteral("Документы за март")));
    EXPECT_TRUE(html.contains(QStringLiteral("Реквизиты"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("первый")));
    EXPECT_FALSE(GridPrintHtml(form->Grid(), QString(), false).contains(QStringLiteral("Реквизиты")));

    const TPrintDecoration decoration = form->GridPrintDecoration();
    EXPECT_EQ(decoration.HeaderRight, TFormBaseReport::ApprovalBlock());
    EXPECT_EQ(decoration.HeaderRight.value(0), QStringLiteral("УТВЕРЖДАЮ:"));
    // The decoration holds the marks themselves and not page numbers, so it can be built before
    // anything is printed.
    EXPECT_EQ(decoration.FooterCenter, QStringLiteral("%PAGE% из %PAGES%"));
    EXPECT_FALSE(decoration.FooterRight.isEmpty());
    // The order is left, top, right, bottom, so the top margin is the wide one.
    EXPECT_EQ(form->GridPageSettings.Margins, QMarginsF(12.7, 27, 12.7, 12.7));

    // Printing to a PDF file needs no printer on the machine, and the result can be recognised by
    // the "%PDF" every such file starts with.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = folder.filePath(QStringLiteral("grid.pdf"));
    printer.setOutputFileName(pdf);
    form->PrintGrid(&printer);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
}

#include "tst_report_forms.moc"
