// The report runner against a reports folder on disk and the embedded
// database: the catalogue, the scripts per dialect, the datasets, the
// variables, the errors and the pages.

#include "report/flow_base_report_pattern_int.h"
#include "flow_forms_fixture.h"

#include "db/db_monitor.h"
#include "form_registry.h"
#include "script/korvel_bin.h"
#include "fw_services.h"
#include "settings/fw_report_info.h"
#include "source_folder.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "shell_users.h"
#include "login/shell_login.h"
#include "script/shared_data.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A task tree node with just enough behaviour for a report form. Its number picks the catalogue
// entry whose id is the negated number, so node 17 leads to entry -17, "Tree"; its filter text
// reaches the scripts as TreeFilter.
class FakeNode : public TFormTreeNode
{
public:
    explicit FakeNode(int num) : m_num(num) {}
    TObjectID ID() const override { return TObjectID::fromInt(m_num); }
    int Num() const override { return m_num; }
    QString Form() const override { return QStringLiteral("TFormBaseReportPatternInt"); }
    QString Dll() const override { return QStringLiteral("flow_.bpl"); }
    QString HelpURL() const override { return QString(); }
    QString FilterName() const override { return m_filter; }
    void SetFilterName(const QString &value) override { m_filter = value; }
    TFormTreeNode *Parent() const override { return nullptr; }
    // Shown in the error for a node without a catalogue entry, followed by the form's class name
    // in brackets.
    QString Name() const override { return QStringLiteral("Узел"); }

private:
    int m_num;
    QString m_filter = QStringLiteral("F1");
};

// One catalogue line: id, FormName, Name, Info, IsGrid, IsReport, PDClass,
// FolderName, IsWeb, Kod, FrfPath, IsBin, IsPivotGrid, IsChart,
// TypeSession, IsCanEdit, Version, FormSettings, IsDbf.
QString Entry(int id, const QString &formName, const QString &folder, const QString &kod, int isGrid = 1,
              int isReport = 0, int typeSession = 0, int isWeb = 0)
{
    // Each arg() call replaces the lowest placeholder left, not the next one in the text. %8
    // therefore stands before %6 in the line but is filled last, by isWeb. A new column needs its
    // arg() call placed by number; values are put in one after another, so they must not contain a
    // percent sign with a digit.
    return QStringLiteral("%1\t%2\t%2 name\t\t%3\t%4\t\t%5\t%8\t%6\t\t0\t0\t0\t%7\t0\t1.0\t\t0")
        .arg(id)
        .arg(formName)
        .arg(isGrid)
        .arg(isReport)
        .arg(folder, kod)
        .arg(typeSession)
        .arg(isWeb);
}

// An HTTP server on 127.0.0.1 that answers every GET with one body.
class FakeHttp
{
public:
    explicit FakeHttp(QByteArray body) : m_body(std::move(body))
    {
        // Port 0 lets the system choose a free port, so parallel runs do not collide; Address()
        // reads the chosen one back.
        m_server.listen(QHostAddress::LocalHost, 0);
        // The handler keeps a pointer to this object, so the server must stay where it was built
        // and outlive the request. It has no thread of its own: it answers while the form's wait
        // for the reply lets events through.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied here.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The blank line ends the headers of a GET, which has no body; the reply goes
                    // out when a read contains it.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // The length is counted in bytes of the body, which is what the client needs
                    // to know where the answer ends.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // Closes after the written bytes have gone out, in keeping with the
                    // "Connection: close" header.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/flights").arg(m_server.serverPort()); }

private:
    QByteArray m_body;
    QTcpServer m_server;
};

} // namespace

// Builds a small reports folder with its catalogue on disk, then lets each test write the scripts
// it needs and open forms on them. Tests reach the run behind a form through Run(): InitReport
// registers the datasets and ActRefresh executes them. Global folders, mode, store and SQL hook
// are restored in TearDown.
class ReportRunner : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ASSERT_TRUE(reports.isValid());
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        PackedMode = false;
        ReportsFolder = reports.path();
        // In disk mode the books' own named queries are read beside the reports.
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
        // Each entry covers one case: "Tree" has a negative id and is reached from a node, "Sales"
        // lies in a folder, "Plain" is a printed report without a grid and its code differs from
        // its name, "Web" takes variables from an address, and "Server" has session type 1, the
        // separate report session.
        Write(QStringLiteral("Reports.list"),
              Entry(-17, QStringLiteral("Tree"), QString(), QStringLiteral("TREE")) + QStringLiteral("\r\n") +
                  Entry(1, QStringLiteral("Sales"), QStringLiteral("Fin"), QStringLiteral("SALES")) + "\r\n" +
                  Entry(2, QStringLiteral("Plain"), QString(), QStringLiteral("PLAINCODE"), 0, 1) + "\r\n" +
                  Entry(3, QStringLiteral("Broken"), QString(), QStringLiteral("BROKEN")) + "\r\n" +
                  Entry(4, QStringLiteral("Web"), QString(), QStringLiteral("WEB"), 1, 0, 0, 1) + "\r\n" +
                  Entry(5, QStringLiteral("Server"), QString(), QStringLiteral("SERVER"), 1, 0, 1) + "\r\n");
    }
    void TearDown() override
    {
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        KorvelBin().Clear();
        // The hooks set by tests capture local variables by reference, so the pointer must be
        // dropped before another test runs a query.
        SQLMonitorProc = nullptr;
        FlowTest::TearDown();
    }

    void Write(const QString &relative, const QString &text)
    {
        const QString path = reports.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // The form has no parent, so the returned pointer is its sole owner and destroys it at the end
    // of the caller's scope.
    std::unique_ptr<TFormBaseReportPatternInt> Form(const QString &code)
    {
        return std::unique_ptr<TFormBaseReportPatternInt>(
            TFormBaseReportPatternInt::Create(nullptr, session, code, QStringLiteral("DEF")));
    }

    // Gives the path as the program spells it in script lists, monitor captions and errors, with
    // backslashes, for comparison with those texts. Files themselves are written through Write
    // with forward slashes.
    QString Folder(const QString &relative) { return ReportsFolder + QLatin1Char('\\') + relative; }

    QTemporaryDir reports;
    bool savedPacked = true;
    QString savedFolder;
};

TEST_F(ReportRunner, FindsTheEntryByNodeCodeOrFormNameAndRefusesAMissingOne)
{
    EXPECT_EQ(FindReportForm(QStringLiteral("TFormBaseReportPatternInt")), &TFormBaseReportPatternInt::Class());
    std::vector<QString> hints;
    // The handler writes into a local vector, so it is removed at the end of the test while the
    // vector is still alive.
    SetTrayHintHandler([&](const QString &title, const QString &text, int) { hints.push_back(title + ":" + text); });
    FakeNode node(17);
    auto fromNode = Form(QStringLiteral("SALES"));
    fromNode->SetTreeNode(&node);
    // The form was made with the code SALES, yet the node decides: number 17 finds entry -17,
    // "Tree".
    ASSERT_NE(fromNode->Run().GetReportInfo(), nullptr);
    EXPECT_EQ(fromNode->Run().GetReportInfo()->FormName(), QStringLiteral("Tree"));

    EXPECT_EQ(Form(QStringLiteral("SALES"))->Run().GetReportInfo()->FormName(), QStringLiteral("Sales"));
    // "Plain" is no code, as that entry's code is PLAINCODE, so the match is made on the form
    // name.
    EXPECT_EQ(Form(QStringLiteral("Plain"))->Run().GetReportInfo()->FormName(), QStringLiteral("Plain"));
    EXPECT_TRUE(hints.empty());

    auto missing = Form(QStringLiteral("NOSUCH"));
    EXPECT_EQ(missing->Run().GetReportInfo(), nullptr);
    // The second lookup fails like the first but adds no second hint, as the size check below
    // shows: a form announces a missing entry once.
    EXPECT_EQ(missing->Run().GetReportInfo(), nullptr);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0], QStringLiteral("Ошибка:Oтчет NOSUCH не настроен"));
    // Nothing of another report runs under this one's name.
    missing->ActRefresh();
    EXPECT_TRUE(missing->Run().MainDatasets.empty());
    try {
        // Without a window the missing entry is thrown as an exception instead of shown as a hint,
        // so the calling code learns that no report ran.
        TFormBaseReportPatternInt::ExecuteReportEx(TFormBaseReportPatternInt::Class(), session, QVariant(), false,
                                                   nullptr, QStringLiteral("NOSUCH"), 0, QVariant(), 0, QString(),
                                                   QString(), QString(), QString());
        ADD_FAILURE() << "a report missing from the catalogue ran";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Oтчет NOSUCH не настроен"));
    }
    FakeNode other(99);
    auto missingNode = Form(QStringLiteral("SALES"));
    missingNode->SetTreeNode(&other);
    EXPECT_EQ(missingNode->Run().GetReportInfo(), nullptr);
    // A form opened from a node names the node and its form class in the message, not the code it
    // was given.
    EXPECT_EQ(hints.back(), QStringLiteral("Ошибка:Oтчет Узел(TFormBaseReportPatternInt) не настроен"));
    SetTrayHintHandler(nullptr);
}

TEST_F(ReportRunner, RegistersDatasetsByTheFilesOfTheSessionsDialect)
{
    // The ending is part of the script's extension: "ib" turns .sql into .sqlib for the embedded
    // database. With no session there is no dialect and the ending is empty.
    EXPECT_EQ(TReportRun::DialectEnding(session), QStringLiteral("ib"));
    EXPECT_EQ(TReportRun::DialectEnding(nullptr), QString());
    const QString select = QStringLiteral("Result := 'select 1 from rdb$database';");
    // The set has gaps on purpose. Sales has scripts 0, 1 and 3 and one for another dialect; Plain
    // has detail scripts 0 and 2. Numbering stops at the first missing file, so Sales registers 0
    // and 1, and Plain one main and one detail dataset.
    for (const char *name :
         {"Fin/Sales/Sales.sqlib", "Fin/Sales/Sales.sqlib1", "Fin/Sales/Sales.sqlib3", "Fin/Sales/Sales.sqlora",
          "Plain/Plain.sqlib", "Plain/Plain_detail.sqlib", "Plain/Plain_detail.sqlib2"})
        Write(QString::fromLatin1(name), select);

    auto sales = Form(QStringLiteral("SALES"));
    sales->InitReport();
    EXPECT_EQ(sales->windowTitle(), QStringLiteral("Sales name"));
    EXPECT_EQ(sales->Run().ReportDatasetNames, (QStringList{"SQLDataset", "SQLDataset1"}));
    EXPECT_EQ(sales->Run().ScriptFiles,
              (QStringList{Folder("Fin\\Sales\\Sales.sqlib"), Folder("Fin\\Sales\\Sales.sqlib1")}));
    EXPECT_TRUE(sales->Run().DetailDatasets.empty());
    EXPECT_FALSE(sales->Run().DetailLevelVisible);

    auto plain = Form(QStringLiteral("PLAINCODE"));
    plain->InitReport();
    EXPECT_EQ(plain->Run().ReportDatasetNames, (QStringList{"SQLDataset", "SQLDatasetDetail"}));
    // The detail level is offered when a detail script was registered; Sales above has none and
    // keeps it hidden.
    EXPECT_TRUE(plain->Run().DetailLevelVisible);

    // Script 0 is registered even when its file is missing; running it then says which file.
    auto tree = Form(QStringLiteral("TREE"));
    tree->InitReport();
    EXPECT_EQ(tree->Run().ScriptFiles, QStringList{Folder("Tree\\Tree.sqlib")});
    // Registration accepts the missing file, so the failure appears when the script is to be run.
    EXPECT_ANY_THROW(tree->ActRefresh());

    // In packed mode the paths are relative to the store.
    auto packed = Form(QStringLiteral("SALES"));
    // Also fetches the entry while the catalogue is still read from disk; the store is empty in
    // this test, so the lookup has to come before the switch to packed mode.
    ASSERT_NE(packed->Run().GetReportInfo(), nullptr);
    PackedMode = true;
    // The number is added to the extension, and script 0 has none: number 2 gives .sqlib2, while
    // detail script 0 below ends in plain .sqlib.
    EXPECT_EQ(packed->Run().ScriptPath(false, 2), QStringLiteral("Fin\\Sales\\Sales.sqlib2"));
    EXPECT_EQ(packed->Run().ScriptPath(true, 0), QStringLiteral("Fin\\Sales\\Sales_detail.sqlib"));
    PackedMode = false;
}

TEST_F(ReportRunner, RunsScriptsWithTheStandardVariablesIntoDatasets)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Beta")));
    session->Commit();
    // Returns the standard variables as columns so that the test can read what the script saw.
    // DocID is used in two ways: its text is pasted in as a quoted column, and :DocID in the
    // condition is a query parameter bound by the run.
    Write(QStringLiteral("Fin/Sales/Sales.sqlib"),
          QStringLiteral("Result := 'select org_id, ' + QuotedStr(DocID) + ' as doc, '\n"
                         " + QuotedStr(BoolToStr(MultiSelect, True)) + ' as multi, '\n"
                         " + QuotedStr(BoolToStr(IsAdmin, True)) + ' as is_adm, '\n"
                         " + QuotedStr(UserGroupID) + ' as usr, ' + QuotedStr(CurrencyID) + ' as cur, '\n"
                         " + QuotedStr(FilterName) + ' as filt, ' + QuotedStr(DateWork) + ' as dw'\n"
                         " + ' from org where org_id = :DocID';"));
    // Here the text of DocID goes straight into the IN list, so the same script works for one key
    // and for several joined by commas.
    Write(QStringLiteral("Fin/Sales/Sales.sqlib1"),
          QStringLiteral("Result := 'select count(*) from org where org_id in (' + DocID + ')';"));
    std::vector<QString> monitored;
    // Joins caption and text with a bar, so that one string comparison checks both that the SQL
    // was reported and which script it came from.
    SQLMonitorProc = [&](TFWObject *, const QString &text, const QString &caption, const TSQLMonitorParams *,
                         TFWObject *) { monitored.push_back(caption + "|" + text); };

    auto form = Form(QStringLiteral("SALES"));
    form->Run().ReportKey = QVariant::fromValue(org->GetID());
    form->Run().FilterName = QStringLiteral("flt");
    form->InitReport();
    form->ActRefresh();
    TSQLQuery *main = form->Run().MainDatasets.at(0).get();
    ASSERT_EQ(main->RecordCount(), 1);
    EXPECT_EQ(main->FieldByName(QStringLiteral("DOC"))->AsString(), IDToStr(org->GetID()));
    // One key is set, so MultiSelect is false; it turns true further down when the key becomes an
    // array.
    EXPECT_EQ(main->FieldByName(QStringLiteral("MULTI"))->AsString(), QStringLiteral("False"));
    EXPECT_EQ(main->FieldByName(QStringLiteral("IS_ADM"))->AsString(), QStringLiteral("True"));
    EXPECT_EQ(main->FieldByName(QStringLiteral("USR"))->AsString(), IDToStr(SessionUser()->GetID()));
    EXPECT_EQ(main->FieldByName(QStringLiteral("CUR"))->AsString(), IDToStr(GetCurrencyId()));
    EXPECT_EQ(main->FieldByName(QStringLiteral("FILT"))->AsString(), QStringLiteral("flt"));
    EXPECT_EQ(main->FieldByName(QStringLiteral("DW"))->AsString(), session->DateToStrSession(GetDateWork()));
    EXPECT_EQ(form->Run().MainDatasets.at(1)->Field(0)->AsString(), QStringLiteral("1"));
    const QString script = Folder("Fin\\Sales\\Sales.sqlib") + "|select org_id";
    EXPECT_TRUE(std::any_of(monitored.begin(), monitored.end(),
                            [&](const QString &entry) { return entry.startsWith(script); }));
    // A single identifier is bound as a number; the key array below turns the same parameter into
    // text.
    EXPECT_EQ(form->Run().ScriptParams.FindParam(QStringLiteral("DocID"))->DataType, TFieldType::Float);
    EXPECT_EQ(form->Run().ScriptParams.FindParam(QStringLiteral("DateWork"))->DataType, TFieldType::DateTime);
    EXPECT_EQ(form->Run().ScriptParams.FindParam(QStringLiteral("IsTreeAdmin"))->DataType, TFieldType::Boolean);
    EXPECT_EQ(form->Run().ScriptParams.FindParam(QStringLiteral("TreeFilter")), nullptr);
    // The print variables are set once the first dataset is open; no node, no TreeFilter.
    ASSERT_FALSE(form->Run().PrintVariables.isEmpty());
    // Categories travel in the same list as the variables: an entry whose name starts with a space
    // and whose value is empty opens a group.
    EXPECT_EQ(form->Run().PrintVariables.first(), (QPair<QString, QString>(" Параметры для печати", QString())));
    bool hasTreeFilter = false;
    for (const auto &variable : form->Run().PrintVariables)
        hasTreeFilter = hasTreeFilter || variable.first == QLatin1String("TreeFilter");
    EXPECT_FALSE(hasTreeFilter);

    // A key array: the identifiers joined, a text parameter and MultiSelect.
    const QVariantList keys{QVariant::fromValue(org->GetID()), QVariant::fromValue(TObjectID::fromInt(5)),
                            QVariant::fromValue(TObjectID::fromInt(6))};
    form->Run().ReportKey = keys;
    // The identifiers are joined with a comma and a space, the form that script 1 needs between
    // its brackets.
    EXPECT_EQ(form->Run().GetDocIdText(), IDToStr(org->GetID()) + ", 5, 6");
    // Opens script 1 alone with the new keys. Script 0 compares org_id with a single :DocID and is
    // not run with the list. The count stays 1, since of the three identifiers just the test's
    // organisation is found.
    form->Run().OpenDataset(1, false);
    EXPECT_EQ(form->Run().MainDatasets.at(1)->Field(0)->AsString(), QStringLiteral("1"));
    EXPECT_EQ(form->Run().ScriptParams.FindParam(QStringLiteral("DocID"))->DataType, TFieldType::String);
    EXPECT_TRUE(form->Run().ScriptParams.FindParam(QStringLiteral("MultiSelect"))->Value.toBool());

    // Opened from the task tree without a report code: no DocID, but TreeFilter.
    FakeNode node(17);
    auto fromTree = Form(QString());
    // The node is attached before InitReport because it decides which entry, and so which script
    // files, are registered.
    fromTree->SetTreeNode(&node);
    Write(QStringLiteral("Tree/Tree.sqlib"),
          QStringLiteral("Result := 'select ' + QuotedStr(TreeFilter) + ' from rdb$database';"));
    fromTree->InitReport();
    fromTree->ActRefresh();
    EXPECT_EQ(fromTree->Run().MainDatasets.at(0)->Field(0)->AsString(), QStringLiteral("F1"));
    // With no report code and no key the parameter is left out entirely instead of being bound as
    // null, so a script opened this way cannot refer to :DocID.
    EXPECT_EQ(fromTree->Run().ScriptParams.FindParam(QStringLiteral("DocID")), nullptr);
    EXPECT_EQ(fromTree->Run().GetDocIdText(), QString());
}

TEST_F(ReportRunner, CompileAndSqlErrors)
{
    Write(QStringLiteral("Broken/Broken.sqlib"), QStringLiteral("Result := ;"));
    auto broken = Form(QStringLiteral("BROKEN"));
    broken->InitReport();
    try {
        // The message of a compile error has to reach the user, so it comes as a plain Exception;
        // the handler for EAbort ahead of it catches a silent one.
        broken->ActRefresh();
        ADD_FAILURE() << "a script that does not compile ran";
    } catch (const EAbort &) {
        ADD_FAILURE() << "a compile error was silent";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("\r\nFile: ") + Folder("Broken\\Broken.sqlib") +
                                             QStringLiteral(" Position: ")))
            << error.message().toStdString();
    }

    Write(QStringLiteral("Broken/Broken.sqlib"), QStringLiteral("Result := 'select nothing from nowhere';"));
    std::vector<QString> monitored;
    SQLMonitorProc = [&](TFWObject *, const QString &text, const QString &caption, const TSQLMonitorParams *,
                         TFWObject *) { monitored.push_back(caption + "|" + text); };
    auto failing = Form(QStringLiteral("BROKEN"));
    failing->InitReport();
    // A script that compiles but yields SQL the database refuses ends in EAbort, unlike the
    // compile error above; the details go to the monitor hook.
    EXPECT_THROW(failing->ActRefresh(), EAbort);
    // At least two entries: the SQL text that was tried and, last, the engine's message about it.
    ASSERT_GE(monitored.size(), 2u);
    // The hook hears the engine's own message with the script's path.
    EXPECT_TRUE(monitored.back().startsWith(Folder("Broken\\Broken.sqlib") + "|")) << monitored.back().toStdString();
    EXPECT_TRUE(monitored.back().contains(QStringLiteral("NOWHERE"))) << monitored.back().toStdString();
    // The print variables are filled after the first dataset opens; it did not open here, so the
    // list stays empty.
    EXPECT_TRUE(failing->Run().PrintVariables.isEmpty());
}

TEST_F(ReportRunner, ShowsThePagesOfItsFlagsAndRefreshesOnlyStaleData)
{
    Write(QStringLiteral("Plain/Plain.sqlib"), QStringLiteral("Result := 'select 1 from rdb$database';"));
    int prepared = 0;
    // Counts how often the printed form is prepared. The hook is static and captures a local
    // counter, so it is taken off again once the counting is done.
    TFormBaseReportPatternInt::SetPageHook(TFormBaseReportPatternInt::PageReport,
                                           [&](TFormBaseReportPatternInt *) { ++prepared; });
    auto form = Form(QStringLiteral("PLAINCODE"));
    form->show();
    EXPECT_EQ(form->VisiblePages(), (QStringList{"Настройка", "Типовой отчет"}));
    // Showing the form registers the scripts and lays out the pages but runs no query; the first
    // refresh waits until a page that needs data is entered.
    EXPECT_EQ(form->Run().RefreshCount, 0);
    form->ActivatePage(QStringLiteral("Типовой отчет"));
    EXPECT_EQ(prepared, 1);
    form->ActivatePage(QStringLiteral("Настройка"));
    form->ActivatePage(QStringLiteral("Типовой отчет"));
    // Fresh data are not run again, but the printed form is prepared again.
    EXPECT_EQ(prepared, 2);
    // Marks the data as stale without running anything; the refresh follows on the next entry to
    // the report page.
    form->InvalidateData();
    form->ActivatePage(QStringLiteral("Настройка"));
    form->ActivatePage(QStringLiteral("Типовой отчет"));
    // Three entries to the page made two refreshes: the first entry, none for the second while the
    // data were fresh, and one after InvalidateData. The form was prepared all three times.
    EXPECT_EQ(form->Run().RefreshCount, 2);
    EXPECT_EQ(prepared, 3);
    TFormBaseReportPatternInt::SetPageHook(TFormBaseReportPatternInt::PageReport, nullptr);
    // Alt+PageDown goes back a shown page, Alt+PageUp forward (the hidden
    // grid page between them is passed over); neither goes past the ends.
    auto press = [&](Qt::Key key) {
        // A key press goes to the widget with the focus, as it would for a user; the form itself
        // takes it when nothing has the focus.
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : form.get(), key, Qt::AltModifier);
    };
    press(Qt::Key_PageDown);
    // Index 0 is the settings page and 2 the report page; index 1, the grid page, is hidden for
    // this entry, so one step moves from 2 to 0.
    EXPECT_EQ(form->PageControl()->currentIndex(), 0);
    press(Qt::Key_PageDown);
    EXPECT_EQ(form->PageControl()->currentIndex(), 0);
    press(Qt::Key_PageUp);
    EXPECT_EQ(form->PageControl()->currentIndex(), 2);
    press(Qt::Key_PageUp);
    EXPECT_EQ(form->PageControl()->currentIndex(), 2);
    form->hide();

    // In developer mode the SQL editor page is there; entering it while the
    // data are stale clears the mark without running the scripts.
    ::DeveloperMode = true;
    auto developer = Form(QStringLiteral("PLAINCODE"));
    developer->show();
    ::DeveloperMode = false;
    EXPECT_EQ(developer->VisiblePages(), (QStringList{"Настройка", "Типовой отчет", "Редактирование запросов"}));
    developer->ActivatePage(QStringLiteral("Редактирование запросов"));
    EXPECT_FALSE(developer->DataStale);
    EXPECT_EQ(developer->Run().RefreshCount, 0);
    developer->ActivatePage(QStringLiteral("Типовой отчет"));
    // The editor page has already cleared the stale mark, so entering the report page runs no
    // script either; the count stays at zero.
    EXPECT_EQ(developer->Run().RefreshCount, 0);
    developer->hide();
}

TEST_F(ReportRunner, WebVariablesFromTheGetAddress)
{
    // Joins six variables with five bars, so an empty set reads "|||||". Asking for number30 shows
    // that the numbered variables exist, empty, far beyond the flights received; otherwise the
    // script would not compile.
    Write(QStringLiteral("Web/Web.sqlib"),
          QStringLiteral("Result := 'select ' + QuotedStr(date1 + '|' + number1 + '|' + date2 + '|' + number2 + '|' +"
                         " date3 + '|' + number30) + ' from rdb$database';"));
    struct Case
    {
        const char *name;
        QByteArray body;
        const char *expected;
    };
    // The second flight gives its number before its date, so the values must be taken by element
    // name and not by position.
    const QByteArray twoFlights =
        "<?xml version=\"1.0\"?><flights><flight><date>01.02.2026</date><number>B2 101</number>"
        "</flight><flight><number>B2 102</number><date>02.02.2026</date></flight></flights>";
    // Two flights fill the first four variables and leave date3 and number30 empty, hence the two
    // bars at the end. Text that is not XML, and XML that carries a document type, leave the
    // variables empty instead of raising an error; in the last case the entity is not expanded
    // either.
    for (const Case &c : {
             Case{"two flights", twoFlights, "01.02.2026|B2 101|02.02.2026|B2 102||"},
             Case{"not XML", "flights: none", "|||||"},
             Case{"document type",
                  "<?xml version=\"1.0\"?><!DOCTYPE flights [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                  "<flights><flight><date>&x;</date></flight></flights>",
                  "|||||"},
         }) {
        // A fresh server with its own port for each case, declared ahead of the form so that it
        // still listens while the form asks for its data.
        FakeHttp http(c.body);
        auto form = Form(QStringLiteral("WEB"));
        form->edGet->setText(http.Address());
        form->InitReport();
        form->ActRefresh();
        EXPECT_EQ(form->Run().MainDatasets.at(0)->Field(0)->AsString(), QString::fromUtf8(c.expected)) << c.name;
    }
    // An address nobody answers gives the empty variables after a bounded wait.
    quint16 closedPort = 0;
    {
        // Listens just long enough to learn a free port; the server closes at the end of the
        // block, and nobody answers on that number afterwards.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    auto form = Form(QStringLiteral("WEB"));
    form->edGet->setText(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    // Limits the wait for an answer, in milliseconds, so an address that stays silent cannot hold
    // up the refresh for long. It is set before the refresh that makes the request.
    form->Run().WebTimeoutMs = 2000;
    form->InitReport();
    form->ActRefresh();
    EXPECT_EQ(form->Run().MainDatasets.at(0)->Field(0)->AsString(), QStringLiteral("|||||"));
}

TEST_F(ReportRunner, PrintVariablesInTheirCategories)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Own")));
    // Defines an organisation parameter with the code REPTEST and, two lines on, gives the
    // organisation a value for it; the code becomes the name of a print variable.
    const TObjectID unn = NewParam(QStringLiteral("REPTEST"), QStringLiteral("Отчётный"), Root);
    Refer(org->GetID(), Root);
    NewValue(org->GetID(), unn, QStringLiteral("190000002"));
    // Makes this organisation the session's own, whose parameters fill the organisation category.
    SetOrg(session, org.get());
    session->Commit();
    Write(QStringLiteral("Plain/Plain.sqlib"), QStringLiteral("Result := 'select 1 from rdb$database';"));
    FakeNode node(17);
    auto form = Form(QStringLiteral("PLAINCODE"));
    form->Run().FilterName = QStringLiteral("flt");
    form->InitReport();
    form->ActRefresh();
    QStringList names;
    QMap<QString, QString> values;
    for (const auto &[name, value] : form->Run().PrintVariables) {
        names << name;
        values[name] = value;
    }
    const QStringList categories{" Параметры для печати", " Параметры сотрудника", " Параметры организации"};
    int last = -1;
    for (const QString &category : categories) {
        const int at = int(names.indexOf(category));
        // Starting from -1, the one comparison checks two things: a missing category has index -1
        // and fails, and a category out of order fails against the previous one.
        EXPECT_GT(at, last) << category.toStdString();
        EXPECT_TRUE(values.value(category).isEmpty());
        last = at;
    }
    const int printAt = int(names.indexOf(categories[0]));
    // The nine names must follow the category directly and in this order, since the slice begins
    // right behind it.
    EXPECT_EQ(names.mid(printAt + 1, 9),
              (QStringList{"BossName", "BossNameTo", "BossPost", "BookKeeperName", "BookKeeperNameTo",
                           "BookKeeperPostName", "BookKeeperPostNameFull", "CurrentUser", "CurrentUserInfo"}));
    EXPECT_EQ(values.value("CurrentUser"), SessionUser()->Name());
    EXPECT_EQ(values.value("FilterName"), QStringLiteral("flt"));
    EXPECT_EQ(values.value("CurrencyID"), IDToStr(GetCurrencyId()));
    // No node is attached to the form, so there is no filter of a node to offer; FilterName, set
    // on the run itself, is present.
    EXPECT_FALSE(names.contains("TreeFilter"));
    EXPECT_TRUE(names.contains("MolTelephone"));
    EXPECT_EQ(values.value("REPTEST"), QStringLiteral("190000002")) << names.join(",").toStdString();
    // The parameter's position after the category heading is what places it in the organisation
    // group, as entries carry no group of their own.
    EXPECT_GT(names.indexOf("REPTEST"), names.indexOf(categories[2]));
    EXPECT_EQ(names.last(), QStringLiteral("CountryNameLat"));
}

TEST_F(ReportRunner, PrintReportXmlFindsTheClientOrTheRecipients)
{
    TFWPtr<TpdOrg> client(NewOrg(QStringLiteral("Client")));
    const TObjectID param = NewParam(QStringLiteral("REPTEST"), QStringLiteral("Отчётный"), Root);
    Refer(client->GetID(), Root);
    NewValue(client->GetID(), param, QStringLiteral("client value"));
    session->Commit();
    // The table has a numeric key and a mail column. The XML files below name just the table and
    // the mail field, so the report's key must be matched against rep_mail_id without being told
    // of it.
    Direct(QStringLiteral("create table rep_mail (rep_mail_id numeric(18,0) not null primary key, email varchar(60))"));
    Direct(QStringLiteral("insert into rep_mail values (7, 'a@example.org')"));
    Direct(QStringLiteral("insert into rep_mail values (8, 'b@example.org')"));
    Direct(QStringLiteral("insert into rep_mail values (9, 'c@example.org')"));
    const QString clientId = client->GetID().isNull() ? QString() : IDToStr(client->GetID());
    Write(QStringLiteral("Plain/Plain.sqlib"),
          QStringLiteral("Result := 'select cast(%1 as numeric(18,0)) client_id from rdb$database';").arg(clientId));
    // Turns the list into a map for lookups; category headings stay in it as keys with empty
    // values, which is how the checks below see whether a group is there.
    auto variables = [](TFormBaseReportPatternInt *form) {
        QMap<QString, QString> values;
        for (const auto &[name, value] : form->Run().PrintVariables)
            values[name] = value;
        return values;
    };

    // The Sql element names the dataset field that holds the client's identifier, and Email names
    // the client's parameter with the mail address. The sql section is the other way to find
    // recipients and is not used while the client is found.
    Write(QStringLiteral("Plain/PrintReport.xml"),
          QStringLiteral("<root><org><Sql>CLIENT_ID</Sql><Email>REPTEST</Email></org>"
                         "<sql><table_name>rep_mail</table_name><field_name>email</field_name></sql></root>"));
    auto withClient = Form(QStringLiteral("PLAINCODE"));
    withClient->InitReport();
    withClient->ActRefresh();
    QMap<QString, QString> values = variables(withClient.get());
    EXPECT_TRUE(values.contains(QStringLiteral(" Параметры клиента")));
    // The client's variables have the names of the own organisation's with "Client" in front, so
    // both sets fit into one list.
    EXPECT_EQ(values.value(QStringLiteral("ClientREPTEST")), QStringLiteral("client value"));
    EXPECT_TRUE(values.contains(QStringLiteral("ClientCountryNameLat")));
    EXPECT_FALSE(values.contains(QStringLiteral("SentEmail")));
    // This is a static member shared by all runs: a refresh sets it to the name of the variable
    // that holds the recipient, so it tells about the latest refresh and not about one form.
    EXPECT_EQ(TReportRun::RecipientVariable, QStringLiteral("ClientREPTEST"));

    // A client field the dataset lacks: the recipients of the documents instead.
    Write(QStringLiteral("Plain/PrintReport.xml"),
          QStringLiteral("<root><org><Sql>NO_SUCH_FIELD</Sql></org>"
                         "<sql><table_name>rep_mail</table_name><field_name>email</field_name></sql></root>"));
    auto withMail = Form(QStringLiteral("PLAINCODE"));
    // Keys 7 and 9 are chosen and row 8 is left out, so the result shows that the addresses are
    // limited to the documents of the report.
    withMail->Run().ReportKey =
        QVariantList{QVariant::fromValue(TObjectID::fromInt(7)), QVariant::fromValue(TObjectID::fromInt(9))};
    withMail->InitReport();
    withMail->ActRefresh();
    values = variables(withMail.get());
    EXPECT_FALSE(values.contains(QStringLiteral(" Параметры клиента")));
    QStringList sent = values.value(QStringLiteral("SentEmail")).split(QLatin1Char(','));
    // The query's order of rows is not part of the check, so the addresses are sorted before they
    // are compared.
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"a@example.org", "c@example.org"}));
    EXPECT_EQ(TReportRun::RecipientVariable, QStringLiteral("SentEmail"));

    // Names from the file are used as names only when they are plain identifiers.
    Write(QStringLiteral("Plain/PrintReport.xml"),
          QStringLiteral("<root><sql><table_name>rep_mail</table_name>"
                         "<field_name>email from rep_mail union select passwd</field_name></sql></root>"));
    auto unsafe = Form(QStringLiteral("PLAINCODE"));
    unsafe->Run().ReportKey = QVariant::fromValue(TObjectID::fromInt(7));
    unsafe->InitReport();
    // The table name is valid and just the field name holds more than an identifier; that is
    // enough for the refresh to fail before any address is taken.
    EXPECT_THROW(unsafe->ActRefresh(), Exception);

    // A client identifier that names no organisation stops the variables.
    Write(QStringLiteral("Plain/Plain.sqlib"),
          QStringLiteral("Result := 'select cast(987654 as numeric(18,0)) client_id from rdb$database';"));
    Write(QStringLiteral("Plain/PrintReport.xml"), QStringLiteral("<root><org><Sql>CLIENT_ID</Sql></org></root>"));
    auto missing = Form(QStringLiteral("PLAINCODE"));
    missing->InitReport();
    try {
        // The field exists and has a value, so this is no case for falling back to the recipients:
        // an identifier without an organisation is an error and reaches the caller.
        missing->ActRefresh();
        ADD_FAILURE() << "a client that does not exist was taken";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("not found"))) << error.message().toStdString();
    }
}

TEST_F(ReportRunner, AServerSessionThatCannotConnectIsReportedAndTheFormGoesOn)
{
    // A script for the embedded database is there too, so a form that quietly fell back to the
    // program's own session would find something to run and be caught by the checks below.
    Write(QStringLiteral("Server/Server.sqlib"), QStringLiteral("Result := 'select 1 from rdb$database';"));
    // The program's report session, whose server this build cannot reach.
    SetTrayHintHandler([](const QString &, const QString &, int) {});
    // The connection fails and the call returns false, but the session object remains;
    // ReportSession() returns it further down.
    EXPECT_FALSE(ConnectMsSqlSession(QStringLiteral("sa"), QStringLiteral("p"), QStringLiteral("Отчёты"),
                                     QStringLiteral("mshost:reports")));
    SetTrayHintHandler(nullptr);
    // Frees the session on any way out, including a failed ASSERT. The next test requires that no
    // report session exists.
    const auto dropReportSession = qScopeGuard([] { FreeReportSession(); });
    QStringList shown;
    SetShowMsgHandler([&](const QString &text) { shown << text; });
    auto form = Form(QStringLiteral("SERVER"));
    form->show();
    // The form is shown by now and the message has been collected; the handler refers to a local
    // list and must not outlive it.
    SetShowMsgHandler(nullptr);
    ASSERT_EQ(shown.size(), 1);
    // The server session's own refusal follows the caption.
    EXPECT_TRUE(
        shown.first().startsWith(QStringLiteral("Ошибка подключения: Соединение с сервером Microsoft SQL Server")))
        << shown.first().toStdString();
    // The report stays on that session: its scripts are those of its dialect,
    // and a refresh says there is no connection rather than run elsewhere.
    EXPECT_EQ(form->GetQuerySession(), ReportSession());
    EXPECT_EQ(form->GetQuerySession()->ClassName(), QStringLiteral("TSDMSSession"));
    // The ending "ms" comes from the report session even though it is not connected. Script 0 is
    // listed without its file, which is written a few lines below.
    EXPECT_EQ(form->Run().ScriptFiles, QStringList{Folder("Server\\Server.sqlms")});
    EXPECT_EQ(form->Run().ReportDatasetNames, QStringList{"SQLDataset"});
    EXPECT_EQ(form->VisiblePages(), (QStringList{"Настройка", "Отчет"}));
    // With the script in place, the refresh can no longer fail for want of a file; what is left is
    // the missing connection, which the message must name.
    Write(QStringLiteral("Server/Server.sqlms"), QStringLiteral("Result := 'select 1';"));
    try {
        form->ActRefresh();
        ADD_FAILURE() << "a report ran on a session that is not connected";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("нет соединения"))) << error.message().toStdString();
    }
    form->hide();
}

TEST_F(ReportRunner, WithoutAReportSessionTheFormSaysSoAndRunsNothingElsewhere)
{
    // Scripts for both dialects exist, so neither a missing file nor a missing dialect can be the
    // reason why nothing runs.
    Write(QStringLiteral("Server/Server.sqlib"), QStringLiteral("Result := 'select 1 from rdb$database';"));
    Write(QStringLiteral("Server/Server.sqlms"), QStringLiteral("Result := 'select 1';"));
    // The whole test rests on this: no earlier test may have left a report session behind.
    ASSERT_EQ(ReportSession(), nullptr);
    QStringList shown;
    SetShowMsgHandler([&](const QString &text) { shown << text; });
    auto form = Form(QStringLiteral("SERVER"));
    form->show();
    SetShowMsgHandler(nullptr);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Ошибка подключения: Сеанс сервера отчётов не открыт: при запуске "
                                                "программы не прочитаны настройки mssql.bin")});
    // The form keeps no session at all instead of taking the one it was created with, and so
    // registers no datasets.
    EXPECT_EQ(form->GetQuerySession(), nullptr);
    EXPECT_TRUE(form->Run().MainDatasets.empty());
    try {
        // The refresh repeats the reason as an exception, without the caption that the message box
        // had in front of it.
        form->ActRefresh();
        ADD_FAILURE() << "a report of the server ran on the program's database";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Сеанс сервера отчётов не открыт")))
            << error.message().toStdString();
    }
    form->hide();
}

TEST_F(ReportRunner, HiddenEntriesPrepareTheReportWithoutAWindow)
{
    Write(QStringLiteral("Fin/Sales/Sales.sqlib"),
          QStringLiteral("Result := 'select ' + QuotedStr(DocID) + ' from rdb$database';"));
    // A copy of what the hook sees at the moment of delivery. The forms are created inside the
    // calls and not handed to the test, so their state has to be recorded here.
    struct Delivered
    {
        int extra;
        QString folder;
        QString file;
        bool visible;
        bool programSession;
        QString firstValue;
        QString suffix;
    };
    std::vector<Delivered> delivered;
    // Stands in for the printing or sending and receives the form with its data already open,
    // which is why the first field can be read inside it.
    TFormBaseReportPatternInt::SetDeliveryHook(
        [&](TFormBaseReportPatternInt *form, int extra, const QString &folder, const QString &file, bool) {
            delivered.push_back({extra, folder, file, form->isVisible(), form->GetQuerySession() == MainSession,
                                 form->Run().MainDatasets.at(0)->Field(0)->AsString(), form->Run().FileSuffix});
        });
    const QVariant key = QVariant::fromValue(TObjectID::fromInt(42));
    // Two known kinds of delivery and one unknown: 7 arrives at the hook as 0, which is printing.
    for (int extra : {0, 2, 7})
        TFormBaseReportPatternInt::ExecuteReportEx(TFormBaseReportPatternInt::Class(), session, key, false, nullptr,
                                                   QStringLiteral("SALES"), 1, QVariant(), extra, QString(), QString(),
                                                   QStringLiteral("_x"), QString());
    TFormBaseReportPatternInt::ExecutePatternReport(
        TFormBaseReportPatternInt::Class(), session, key, QStringLiteral("out"), nullptr, QStringLiteral("SALES"), 1,
        QVariant(), 0, QString(), QString(), QString(), QString(), false, QStringLiteral("/tmp/pdf"));
    TFormBaseReportPatternInt::SetDeliveryHook(nullptr);
    // Three calls from the loop and one from ExecutePatternReport, in that order, so the indexes
    // below are fixed.
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered[0].extra, 0);
    EXPECT_EQ(delivered[1].extra, 2);
    EXPECT_EQ(delivered[2].extra, 0) << "an unknown delivery prints";
    EXPECT_EQ(delivered[3].folder, QStringLiteral("/tmp/pdf"));
    EXPECT_EQ(delivered[3].file, QStringLiteral("out"));
    for (const Delivered &d : delivered) {
        EXPECT_FALSE(d.visible);
        // SALES has session type 0, so the hidden run also uses the program's own session.
        EXPECT_TRUE(d.programSession);
        EXPECT_EQ(d.firstValue, QStringLiteral("42"));
    }
    EXPECT_EQ(delivered[0].suffix, QStringLiteral("_x"));
}

TEST_F(ReportRunner, FormsMadeByCreateKeepTheWebAddresses)
{
    {
        // The inner block closes and destroys the first form before the second is made, so the
        // addresses found there were stored and not shared with a living form.
        auto form = Form(QStringLiteral("WEB"));
        form->edGet->setText(QStringLiteral("http://127.0.0.1:1/get"));
        form->edPost->setText(QStringLiteral("http://127.0.0.1:1/post"));
        form->show();
        form->close();
    }
    auto again = Form(QStringLiteral("WEB"));
    EXPECT_EQ(again->edGet->text(), QStringLiteral("http://127.0.0.1:1/get"));
    EXPECT_EQ(again->edPost->text(), QStringLiteral("http://127.0.0.1:1/post"));
    auto child = std::unique_ptr<TFormBaseReportPatternInt>(
        TFormBaseReportPatternInt::CreateMDI(nullptr, session, QStringLiteral("WEB"), nullptr));
    // A child window made by CreateMDI starts with an empty address, although the form made by
    // Create for the same code gets the stored one.
    EXPECT_TRUE(child->edGet->text().isEmpty());
}

TEST_F(ReportRunner, OffersTheMailingListsOfTheUsersGroupsAndPresetsTheSender)
{
    const QString user = IDToStr(SessionUser()->GetID());
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype) values (7701, 'REP_IN', '8')"));
    Direct(QStringLiteral("insert into user_groups (group_id, name, ftype) values (7702, 'REP_OUT', '8')"));
    // The user belongs to group 7701 alone. Of the three senders, 11 has no group and is open to
    // everyone, 12 belongs to the user's group, and 13 belongs to 7702 and must not be offered.
    Direct(
        QStringLiteral("insert into user_group_members (id, group_id, member_id) values (7701, 7701, %1)").arg(user));
    Direct(QStringLiteral("insert into flow_mail_export (flow_mail_exp_id, frommail) values (11, 'all@example.org')"));
    Direct(QStringLiteral("insert into flow_mail_export (flow_mail_exp_id, frommail, user_group_id)"
                          " values (12, 'mine@example.org', 7701)"));
    Direct(QStringLiteral("insert into flow_mail_export (flow_mail_exp_id, frommail, user_group_id)"
                          " values (13, 'other@example.org', 7702)"));
    SetUserConstValue(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL"), QStringLiteral("12"));
    session->Commit();
    Write(QStringLiteral("Plain/Plain.sqlib"), QStringLiteral("Result := 'select 1 from rdb$database';"));

    auto form = Form(QStringLiteral("PLAINCODE"));
    QStringList senders;
    // Pairs the visible address with the identifier stored behind it, so that one comparison
    // covers both.
    for (int i = 0; i < form->cbFromMail->count(); ++i)
        senders << form->cbFromMail->itemText(i) + "=" + form->cbFromMail->itemData(i).toString();
    senders.sort();
    EXPECT_EQ(senders, (QStringList{"all@example.org=11", "mine@example.org=12"}));
    form->show();
    EXPECT_EQ(form->cbFromMail->currentText(), QStringLiteral("mine@example.org"));
    // The administrator of the program sees the grid's administration items.
    EXPECT_TRUE(form->AdminMenuVisible);
    form->hide();
}

TEST_F(ReportRunner, RunsAReportFromThePackStore)
{
    // The script puts a marker word before the key, so the result tells which copy ran: "packed 3"
    // from the store, "disk" from the file written later.
    Write(QStringLiteral("Fin/Sales/Sales.sqlib"),
          QStringLiteral("Result := 'select ''packed '' || ' + QuotedStr(DocID) + ' from rdb$database';"));
    const QString container = reports.filePath(QStringLiteral("korvel.bin"));
    {
        QFile file(container);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TKorvelBin::Pack(TKorvelBin::FolderRecords(reports.path())));
    }
    // Comes after the block above, whose end closes the file and flushes it; the store then holds
    // the catalogue and scripts as they were when packed.
    KorvelBin().LoadFromFile(container);
    // What lies on disk is not read in packed mode.
    Write(QStringLiteral("Fin/Sales/Sales.sqlib"), QStringLiteral("Result := 'select ''disk'' from rdb$database';"));
    // Switched on after the store is loaded and before the form is made, since from here on both
    // the catalogue and the scripts come from the store. TearDown sets the mode back.
    PackedMode = true;
    auto form = Form(QStringLiteral("SALES"));
    form->Run().ReportKey = QVariant::fromValue(TObjectID::fromInt(3));
    form->InitReport();
    EXPECT_EQ(form->Run().ScriptFiles, QStringList{QStringLiteral("Fin\\Sales\\Sales.sqlib")});
    form->ActRefresh();
    EXPECT_EQ(form->Run().MainDatasets.at(0)->Field(0)->AsString(), QStringLiteral("packed 3"));
}
