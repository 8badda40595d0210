// The report runner's web page and SQL editor page against a reports folder
// on disk, the embedded database, libxslt and a loopback HTTP server: the
// rows shown as XML and HTML, fetching for a date, posting with the recorded
// sending and the archive copy; scripts edited, compiled, run and saved.

#include "report/flow_base_report_pattern_int.h"
#include "flow_forms_fixture.h"
#include "report/flow_report_grid_page.h"
#include "report/flow_report_sql_page.h"
#include "report/flow_report_web_page.h"
#include "scripted_dialogs.h"

#include "db/db_monitor.h"
#include "form_html_view.h"
#include "fw_services.h"
#include "fw_user_dialogs.h"
#include "grid/grid_view.h"
#include "list/list_dialogs.h"
#include "shell_session.h"
#include "source_folder.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "xml/fw_xml.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// id, FormName, Name, Info, IsGrid, IsReport, PDClass, FolderName, IsWeb,
// Kod, FrfPath, IsBin, IsPivotGrid, IsChart, TypeSession, IsCanEdit,
// Version, FormSettings, IsDbf.
QString WebEntry(int id, const QString &formName, const QString &kod)
{
    // One arg call fills both texts, so a percent sign in formName is not taken for a place
    // marker. For 1, "Web" and "WEB" the line holds 19 tab-separated values: id 1, FormName "Web",
    // Name "Web name", IsGrid 1, FolderName "Out", IsWeb 1, Kod "WEB", and zeros or empty text
    // elsewhere except Version.
    return QStringLiteral("%1\t%2\t%2 name\t\t1\t0\t\tOut\t1\t%3\t\t0\t0\t0\t0\t0\t1.0\t\t0")
        .arg(id)
        .arg(formName, kod);
}

// An HTTP server on 127.0.0.1: GET answers with the source body, POST is
// recorded and answered with the status the test chose.
class WebServer
{
public:
    // Filled by Read and appended to Requests only once the whole body has arrived, so a test
    // never sees a half-received request.
    struct Request
    {
        QByteArray Method;
        QByteArray Path;
        QByteArray ContentType;
        QByteArray Body;
    };

    // Port 0 lets the system pick a free port, which Url reads back. The server has no thread of
    // its own: it answers only while the test's thread processes events, so the code under test
    // has to keep the event loop running as it waits.
    WebServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // A request may arrive in several pieces, so each connection gathers its own
                // buffer. The lambda holds the shared pointer and the connection has the socket as
                // its context, so the buffer lives as long as the socket.
                auto buffer = std::make_shared<QByteArray>();
                // The socket itself emits this signal, so it is deleted later from the event loop
                // and not inside its own signal.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, buffer] { Read(socket, *buffer); });
            }
        });
    }
    QString Url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + path;
    }

    // Source and PostStatus are read when an answer is written, so a test may change them between
    // two requests of the same server.
    QByteArray Source;
    int PostStatus = 200;
    QList<Request> Requests;

private:
    // Called for every arriving piece. It parses the buffer again from its start each time and
    // returns without an answer until head and body are complete.
    void Read(QTcpSocket *socket, QByteArray &buffer)
    {
        buffer += socket->readAll();
        const int headEnd = int(buffer.indexOf("\r\n\r\n"));
        if (headEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return at each line's end, which trimmed
        // removes. "POST /in HTTP/1.1" then gives the method "POST" and the path "/in".
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Path = first.value(1);
        // Stays 0 for a request without a Content-Length header, such as a plain GET, which is
        // then complete as soon as its head is.
        int length = 0;
        for (const QByteArray &line : lines) {
            const int colon = int(line.indexOf(':'));
            if (colon < 0)
                continue;
            // Header names are case-insensitive in HTTP, so they are compared in lower case. The
            // value is everything after the first colon, which keeps later colons in it.
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-length")
                length = line.mid(colon + 1).trimmed().toInt();
            else if (name == "content-type")
                request.ContentType = line.mid(colon + 1).trimmed();
        }
        // The 4 is the blank line's "\r\n\r\n". With headEnd 120 and length 30 the buffer must
        // hold 154 bytes; with fewer, the next readyRead tries again.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.Body = buffer.mid(headEnd + 4, length);
        Requests << request;
        const bool post = request.Method == "POST";
        // PostStatus touches POST alone, so the scripts' web variables can still be fetched while
        // a test makes the sending fail.
        const int status = post ? PostStatus : 200;
        const QByteArray body = post ? QByteArray("ok") : Source;
        // Content-Length counts bytes of the body, and "Connection: close" tells the client that
        // one connection carries one request.
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: text/xml\r\nConnection: "
                      "close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Closes only after the pending answer has been written out, so the client gets all of it.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

// Stands in for the file and text dialogs so that no window waits for a user: tests queue the
// replies beforehand and read afterwards what was asked.
class FakeFileDialogs : public IListFileDialogs
{
public:
    // Each call uses up one queued answer. With none left it returns false, as a cancelled dialog
    // would, and leaves value alone; the caption is recorded either way.
    bool InputText(QWidget *, const QString &caption, const QString &, QString &value) override
    {
        inputs << caption;
        if (answers.isEmpty())
            return false;
        value = answers.takeFirst();
        return true;
    }
    // Returns saveName exactly as the test set it and always reports the first filter. Adding an
    // extension is left to the caller, which is how "copy" ends up as copy.xml in the save test.
    QString SaveFile(QWidget *, const QString &, const QString &filter, int &filterIndex) override
    {
        filters << filter;
        filterIndex = 1;
        return saveName;
    }
    QString OpenZip(QWidget *) override { return QString(); }
    void OpenFile(const QString &) override {}

    QStringList answers;
    QStringList inputs;
    QString saveName;
    QStringList filters;
};

// Doubled quotes are one quote inside the script's string. Rows a and b share DOC_ROOT1 = 1 and
// row c has 2, so three rows make two DOC elements. The _CDATA ending asks for the markup to be
// kept as character data in TEXT.
const char *const SourceRows =
    "Result := 'select ''Docs'' as ROOT0, 1 as DOC_ROOT1, ''a'' as NUM, ''<b>x</b>'' as TEXT_CDATA "
    "from rdb$database union all select ''Docs'', 1, ''b'', ''<i>y</i>'' from rdb$database union all "
    "select ''Docs'', 2, ''c'', ''<u>z</u>'' from rdb$database';";

// Writes one paragraph with the NUM of each DOC directly under Docs. The TEXT elements are left
// out, so the page differs visibly from the XML it came from.
const char *const StyleSheet =
    "<?xml version=\"1.0\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output method=\"xml\" encoding=\"utf-8\"/>\n"
    "<xsl:template match=\"/Docs\"><html><body><xsl:for-each select=\"DOC\">"
    "<p class=\"doc\"><xsl:value-of select=\"NUM\"/></p></xsl:for-each></body></html></xsl:template>\n"
    "</xsl:stylesheet>\n";

// A file that cannot be opened reads as empty, the same as an empty one, so the tests check for a
// missing file with QFile::exists.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The document as the XML layer writes it after reading it back (the
// declaration comes back in its usual form).
QByteArray Normalized(const QByteArray &xml)
{
    return XmlSaveToData(XmlLoadFromData(xml));
}

} // namespace

// Gives each test a fresh reports folder with one report, "Web", and replaces the dialogs and the
// message handler with recording ones. The globals and constants it changes are process-wide, so
// whatever SetUp changes here TearDown must put back.
class ReportWebSql : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ASSERT_TRUE(reports.isValid());
        ASSERT_TRUE(output.isValid());
        // Both globals are saved before they are pointed at the temporary folder; TearDown
        // restores them from these copies.
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        PackedMode = false;
        ReportsFolder = reports.path();
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
        // The Kod "WEB" in this only entry is the code that OpenForm and DeveloperForm pass to
        // Create.
        Write(QStringLiteral("Reports.list"), WebEntry(1, QStringLiteral("Web"), QStringLiteral("WEB")) + "\r\n");
        // Three scripts make three datasets: Web.sqlib is the main one, Web_detail.sqlib its
        // detail and Web.sqlib1 the source of the web page. The editor's dataset box lists them in
        // this order, at indexes 0, 1 and 2.
        Write(QStringLiteral("Out/Web/Web.sqlib"), QStringLiteral("Result := 'select 7 as N from rdb$database';"));
        Write(QStringLiteral("Out/Web/Web_detail.sqlib"),
              QStringLiteral("Result := 'select ''detail'' as D from rdb$database';"));
        Write(QStringLiteral("Out/Web/Web.sqlib1"), QString::fromUtf8(SourceRows));
        // The blanks around the text belong to it: the XML test expects them inside the comment,
        // between the dashes and the words.
        Write(QStringLiteral("Out/Web/Web.xmlinfo"), QStringLiteral("Result := ' сведения об отчете ';"));
        // The handlers from here on point into this fixture object, so they must be taken out
        // again before it is destroyed.
        SetListFileDialogs(&files);
        SetUserDialogs(&dialogs);
        SetShowMsgHandler([this](const QString &text) { shown << text; });
        // Read before the constant is overwritten on the next line, otherwise TearDown would
        // restore the temporary folder.
        savedConstFolder = GetReportsFolder();
        SetConstStr(QStringLiteral("REPORTS_FOLDER"), reports.path());
        // Empty means the archive copy goes to the report's own folder; the posting test sets a
        // prefix in its last part.
        SetConstStr(QStringLiteral("SEND_XML_ARCHIVE"), QString());
    }
    void TearDown() override
    {
        // The posting test installs a hook that captures its local list by reference and does not
        // remove it, so it is cleared here, before any further SQL could call it.
        SQLMonitorProc = nullptr;
        SetShowMsgHandler(nullptr);
        SetUserDialogs(nullptr);
        SetListFileDialogs(nullptr);
        SetConstStr(QStringLiteral("REPORTS_FOLDER"), savedConstFolder);
        SetConstStr(QStringLiteral("SEND_XML_ARCHIVE"), QString());
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        // The base fixture goes last, mirroring SetUp, where it comes first.
        FlowTest::TearDown();
    }

    // Writes the text as UTF-8 with nothing added, so tests can compare files byte for byte, and
    // replaces an existing file. A failed ASSERT leaves only this helper: the test is marked as
    // failed but goes on.
    void Write(const QString &relative, const QString &text)
    {
        const QString path = reports.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QString Report(const QString &name) const { return reports.filePath(QStringLiteral("Out/Web/") + name); }

    // The form with its datasets open, as the runner leaves it after a refresh.
    // getAddress: the "Адрес Get" text the scripts' web variables read.
    std::unique_ptr<TFormBaseReportPatternInt> OpenForm(const QString &getAddress = QString())
    {
        auto form = std::unique_ptr<TFormBaseReportPatternInt>(
            TFormBaseReportPatternInt::Create(nullptr, session, QStringLiteral("WEB"), QStringLiteral("DEF")));
        // The address has to be in place before the refresh, because the scripts run there and
        // take values such as date1 and number1 from the document behind it.
        form->edGet->setText(getAddress);
        form->InitReport();
        form->ActRefresh();
        return form;
    }
    // Finds the action by its object name and triggers it as a click would. A wrong name fails the
    // test with that name in the message instead of calling through a null pointer.
    static void Trigger(TFormBaseReportPatternInt *form, const char *action)
    {
        QAction *found = form->findChild<QAction *>(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }
    // Needs the web_sent table, which only the posting test creates.
    int SentRows()
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), QStringLiteral("select count(*) from web_sent"), nullptr, nullptr);
        return query->Field(0)->AsInteger();
    }

    // The reports folder is the one the form works in; output receives what tests save elsewhere,
    // so a copy is never mistaken for a file the page built itself.
    QTemporaryDir reports;
    QTemporaryDir output;
    FakeFileDialogs files;
    ScriptedDialogs dialogs;
    QStringList shown;
    bool savedPacked = true;
    QString savedFolder;
    QString savedConstFolder;
};

// Presses the same button twice on one form, without and then with a style sheet on disk, and ends
// with a refresh to see which of the two files it shows.
TEST_F(ReportWebSql, RowsBecomeTheXmlDocumentAndThroughTheStyleSheetAnHtmlPage)
{
    auto form = OpenForm();
    TReportWebPage *page = form->WebPage;
    ASSERT_NE(page, nullptr);

    // Without style.xsl the HTML button shows the XML file.
    Trigger(form.get(), "ToolButtonHtml");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(page->Browser()->CurrentFile(), Report("Web.xml"));
    const QString xml = QString::fromUtf8(ReadAll(Report("Web.xml")));
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version = '1.0' encoding='utf-8'?>"))) << xml.toStdString();
    // The positions must grow from the report's own comment to the product comment to the root
    // element. A missing piece gives -1 and breaks the chain as well.
    const int info = int(xml.indexOf(QStringLiteral("<!-- сведения об отчете -->")));
    const int product = int(xml.indexOf(QStringLiteral("<!-- Подготовлено с помощью программы Корвел ")));
    const int root = int(xml.indexOf(QStringLiteral("<Docs>")));
    EXPECT_TRUE(info > 0 && product > info && root > product) << xml.toStdString();
    // NUM of the second row is skipped: its DOC_ROOT1 value did not change.
    EXPECT_TRUE(xml.contains(QStringLiteral("<Docs><DOC><NUM>a</NUM><TEXT><![CDATA[<b>x</b>]]></TEXT></DOC>"
                                            "<DOC><NUM>c</NUM><TEXT><![CDATA[<u>z</u>]]></TEXT></DOC></Docs>")))
        << xml.toStdString();

    // With the style sheet the page is the transformed document.
    Write(QStringLiteral("Out/Web/style.xsl"), QString::fromUtf8(StyleSheet));
    // The style sheet was written after the form was opened, so this press shows that the button
    // looks for it on disk each time.
    Trigger(form.get(), "ToolButtonHtml");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(page->Browser()->CurrentFile(), Report("Web.html"));
    const QString html = QString::fromUtf8(ReadAll(Report("Web.html")));
    // One paragraph per DOC: a from the first group and c from the second. The b of the repeated
    // DOC_ROOT1 value never reached the XML, so it is not here either.
    EXPECT_TRUE(html.contains(QStringLiteral("<p class=\"doc\">a</p><p class=\"doc\">c</p>"))) << html.toStdString();
    EXPECT_TRUE(page->Browser()->toPlainText().contains(QLatin1Char('c')));

    // The runner's refresh on this page builds the XML page again.
    form->show();
    // The refresh acts on the page being shown, so the web page has to be active first. Web.xml
    // comes back although style.xsl is still there.
    form->ActivatePage(TFormBaseReportPatternInt::PageWebCaption);
    form->ActRefresh();
    EXPECT_EQ(page->Browser()->CurrentFile(), Report("Web.xml"));
    form->hide();
}

// Each half rewrites the page's script before opening its own form, so the dataset is opened with
// the new text.
TEST_F(ReportWebSql, NoRowsDoNothingAndABadFieldNameStopsTheBuildNamingTheField)
{
    // The false condition keeps the columns but returns no row, so the build has field names and
    // nothing to write.
    Write(QStringLiteral("Out/Web/Web.sqlib1"),
          QStringLiteral("Result := 'select ''Docs'' as ROOT0, 1 as DOC_ROOT1 from rdb$database where 1 = 0';"));
    auto empty = OpenForm();
    empty->WebPage->BuildWebPage(true);
    EXPECT_TRUE(empty->WebPage->Browser()->CurrentFile().isEmpty());
    EXPECT_FALSE(QFile::exists(Report("Web.xml")));

    // Quoting lets a column name hold a blank, which an XML element name cannot. The build has to
    // stop with one error that names the field and leave no file behind.
    Write(QStringLiteral("Out/Web/Web.sqlib1"),
          QStringLiteral("Result := 'select ''Docs'' as ROOT0, 1 as DOC_ROOT1, 2 as \"BAD NAME\" from rdb$database';"));
    auto bad = OpenForm();
    Trigger(bad.get(), "ToolButtonHtml");
    // Fatal on purpose, since the next line reads the first error.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\"BAD NAME\""))) << errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(Report("Web.xml")));
}

TEST_F(ReportWebSql, GetFetchesForTheChosenDateKeepingOneDateInTheAddress)
{
    WebServer server;
    // The date and number elements reach the script as date1 and number1, that is "05.03.2026" and
    // "B2 7".
    server.Source = "<?xml version=\"1.0\"?><flights><flight><date>05.03.2026</date><number>B2 7</number></flight>"
                    "</flights>";
    // Number1 becomes the value of FLIGHT_ROOT1, which opens the FLIGHT element but is not written
    // itself; date1 becomes DAT. The result is <FLIGHT><DAT>05.03.2026</DAT></FLIGHT>.
    Write(QStringLiteral("Out/Web/Web.sqlib1"),
          QStringLiteral("Result := 'select ''Docs'' as ROOT0, ' + QuotedStr(number1) + ' as FLIGHT_ROOT1, ' + "
                         "QuotedStr(date1) + ' as DAT from rdb$database';"));
    auto form = OpenForm(server.Url(QStringLiteral("/flights")));
    TReportWebPage *page = form->WebPage;
    // Without the tick the date box leaves the address alone.
    page->DateBox()->setDate(QDate(2026, 3, 1));
    EXPECT_EQ(form->edGet->text(), server.Url(QStringLiteral("/flights")));
    page->OnDate()->setChecked(true);
    // Two changes in a row show that the date is replaced and not added again: after 4 and 5 March
    // the address holds only date=05.03.2026.
    page->DateBox()->setDate(QDate(2026, 3, 4));
    page->DateBox()->setDate(QDate(2026, 3, 5));
    EXPECT_EQ(form->edGet->text(), server.Url(QStringLiteral("/flights?date=05.03.2026")));

    // Drops whatever was fetched before, so the checks below see only the requests made by the
    // button.
    server.Requests.clear();
    Trigger(form.get(), "tbGet");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_FALSE(server.Requests.isEmpty());
    // The last request is checked, not their number, as a single refresh may fetch the address
    // more than once.
    EXPECT_EQ(server.Requests.back().Path, QByteArray("/flights?date=05.03.2026"));
    EXPECT_EQ(page->Browser()->CurrentFile(), Report("Web.xml"));
    EXPECT_TRUE(ReadAll(Report("Web.xml")).contains("<FLIGHT><DAT>05.03.2026</DAT></FLIGHT>"))
        << ReadAll(Report("Web.xml")).toStdString();

    // The same rule without a form: a date already in the address is replaced, and an address
    // without one gets "?date=" and the date added.
    EXPECT_EQ(AddressOnDate(QStringLiteral("http://h/x?date=01.01.2026"), QStringLiteral("02.01.2026")),
              QStringLiteral("http://h/x?date=02.01.2026"));
    EXPECT_EQ(AddressOnDate(QStringLiteral("http://h/x"), QStringLiteral("02.01.2026")),
              QStringLiteral("http://h/x?date=02.01.2026"));
}

// Goes through saving with nothing shown, with a document, with a folder that does not exist and
// with a document type declaration.
TEST_F(ReportWebSql, SaveWritesTheShownDocumentAndRefusesDocumentTypes)
{
    auto form = OpenForm();
    TReportWebPage *page = form->WebPage;
    // Nothing shown: nothing saved.
    files.saveName = output.filePath(QStringLiteral("nothing"));
    Trigger(form.get(), "ToolButtonSaveWeb");
    EXPECT_FALSE(QFile::exists(output.filePath(QStringLiteral("nothing.xml"))));

    page->BuildWebPage(false);
    // The name has no extension and the fake dialog reports the first filter, *.xml, so the file
    // expected below is copy.xml.
    files.saveName = output.filePath(QStringLiteral("copy"));
    Trigger(form.get(), "ToolButtonSaveWeb");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(files.filters.last(), QStringLiteral("XML файл (*.xml)|*.xml|HTML файл (*.htm)|*.htm"));
    // The copy passes through the XML layer on its way out, so it is compared with the source
    // after the same round trip, not with its raw bytes.
    EXPECT_EQ(ReadAll(output.filePath(QStringLiteral("copy.xml"))), Normalized(ReadAll(Report("Web.xml"))));

    files.saveName = output.filePath(QStringLiteral("no/such/folder/copy.xml"));
    Trigger(form.get(), "ToolButtonSaveWeb");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удалось записать файл "))) << errors[0].toStdString();
    // Emptied so that the count of two further down covers only the save and the post that follow.
    errors.clear();

    // A document that declares a document type is neither saved nor posted.
    WebServer server;
    // With a working address set, an empty request list at the end proves that the refusal came
    // before anything was sent.
    form->edPost->setText(server.Url(QStringLiteral("/in")));
    const QString evil = output.filePath(QStringLiteral("evil.xml"));
    {
        // The inner block closes the file, and so flushes it, before the browser opens it.
        QFile file(evil);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The entity names a local file: a reader that resolved it would put that file's text into
        // the saved or posted document.
        file.write("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><d>&x;</d>");
    }
    page->Browser()->ShowFile(evil);
    files.saveName = output.filePath(QStringLiteral("evil-copy.xml"));
    Trigger(form.get(), "ToolButtonSaveWeb");
    Trigger(form.get(), "tbPost");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("объявление типа документа"))) << errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(output.filePath(QStringLiteral("evil-copy.xml"))));
    EXPECT_TRUE(server.Requests.isEmpty());
}

// Follows one sending through its steps: post, status 200, question, the .updib script with its
// commit, then the archive copy. Each round stops at a later step and checks that the steps after
// it left no trace.
TEST_F(ReportWebSql, PostRecordsTheSendingAndArchivesOnlyAfterTheDatabaseStep)
{
    Direct(QStringLiteral("create table web_sent (doc varchar(40), addr varchar(200))"));
    Write(QStringLiteral("Out/Web/Web.updib"),
          QStringLiteral("Result := 'insert into web_sent (doc, addr) values (''Web'', ' + QuotedStr(date1) + ')';"));
    WebServer server;
    // The text is plainly not a date, so finding it in the table later proves that date1 came from
    // this server's document.
    server.Source = "<flights><flight><date>sent-for</date></flight></flights>";
    std::vector<QString> monitored;
    // Keeps each monitored line as caption, bar and text in the order it arrives, so the rollback
    // and the error can be checked by position.
    SQLMonitorProc = [&](TFWObject *, const QString &text, const QString &caption, const TSQLMonitorParams *,
                         TFWObject *) { monitored.push_back(caption + "|" + text); };
    auto form = OpenForm();
    TReportWebPage *page = form->WebPage;
    form->edPost->setText(server.Url(QStringLiteral("/in")));
    // Nothing shown: nothing posted.
    Trigger(form.get(), "tbPost");
    EXPECT_TRUE(server.Requests.isEmpty());

    page->BuildWebPage(false);
    // Set only after the page was built, so the variables for the .updib script have to be read at
    // the time of sending.
    form->edGet->setText(server.Url(QStringLiteral("/flights")));
    const QString date = TReportWebPage::DateText(QDate::currentDate());
    // Written with backslashes because that is how the path appears as the caption of the
    // monitored lines.
    const QString updPath = reports.path() + QStringLiteral("\\Out\\Web\\Web.updib");

    // Declined: sent, nothing recorded or archived.
    dialogs.answers = {mrNo};
    Trigger(form.get(), "tbPost");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(server.Requests.size(), 1);
    EXPECT_EQ(server.Requests[0].Method, QByteArray("POST"));
    EXPECT_EQ(server.Requests[0].Path, QByteArray("/in"));
    EXPECT_EQ(server.Requests[0].ContentType, QByteArray("application/x-www-form-urlencoded"));
    // Both sides are loaded and written again, so only the content of the documents is compared
    // and not how the declaration is spelled.
    EXPECT_EQ(XmlSaveToData(XmlLoadFromData(server.Requests[0].Body)),
              XmlSaveToData(XmlLoadFromData(ReadAll(Report("Web.xml")))));
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions[0],
              QStringLiteral("Предупреждение: Отправлено. Код ответа 200\r\n Подтвердить отправку? "));
    // The POST has already gone out at this point; declining affects only the database step and
    // the archive.
    EXPECT_EQ(SentRows(), 0);
    EXPECT_FALSE(QFile::exists(Report("Web" + date + ".xml")));

    // The database step fails: the hook hears it, nothing is archived, and
    // the operation ends silently.
    Write(QStringLiteral("Out/Web/Web.updib"), QStringLiteral("Result := 'insert into no_such_table values (1)';"));
    dialogs.answers = {mrYes};
    // Emptied so that front() is the first statement of this sending.
    monitored.clear();
    Trigger(form.get(), "tbPost");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // At least two lines are needed, because the checks below read the last one and the one before
    // it.
    ASSERT_GE(monitored.size(), 2u);
    EXPECT_EQ(monitored.front(), updPath + "|insert into no_such_table values (1)");
    EXPECT_TRUE(monitored.back().startsWith(updPath + "|")) << monitored.back().toStdString();
    EXPECT_TRUE(monitored.back().toUpper().contains(QStringLiteral("NO_SUCH_TABLE"))) << monitored.back().toStdString();
    // The confirmation's transaction is rolled back before the failure is told.
    EXPECT_EQ(monitored[monitored.size() - 2], QStringLiteral("|") + MonitorRollbackLine());
    EXPECT_FALSE(QFile::exists(Report("Web" + date + ".xml")));

    // Confirmed: the script runs with the web variables, commits, and the
    // document goes to the report folder's archive name.
    Write(QStringLiteral("Out/Web/Web.updib"),
          QStringLiteral("Result := 'insert into web_sent (doc, addr) values (''Web'', ' + QuotedStr(date1) + ')';"));
    dialogs.answers = {mrYes};
    Trigger(form.get(), "tbPost");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // Exactly one row: neither the declined round nor the failed one left anything in the table.
    EXPECT_EQ(SentRows(), 1);
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), QStringLiteral("select addr from web_sent"), nullptr, nullptr);
        // The value travelled from the server's date element to date1, through QuotedStr into the
        // insert, and so into addr.
        EXPECT_EQ(query->Field(0)->AsString(), QStringLiteral("sent-for"));
    }
    EXPECT_EQ(ReadAll(Report("Web" + date + ".xml")), Normalized(ReadAll(Report("Web.xml"))));

    // With SEND_XML_ARCHIVE the archive name starts with its text.
    const QString archive = output.filePath(QStringLiteral("arch-"));
    SetConstStr(QStringLiteral("SEND_XML_ARCHIVE"), archive);
    // The constant is put in front of the file name as plain text and not used as a folder:
    // "arch-" gives a file named arch-Web, the date and .xml.
    dialogs.answers = {mrYes};
    Trigger(form.get(), "tbPost");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(SentRows(), 2);
    EXPECT_EQ(ReadAll(archive + "Web" + date + ".xml"), Normalized(ReadAll(Report("Web.xml"))));
}

// Any answer other than the accepted 200 tried here ends with a message and no question, so the
// database step and the archive are never reached.
TEST_F(ReportWebSql, PostStatusesAndTransportErrors)
{
    auto form = OpenForm();
    form->WebPage->BuildWebPage(false);
    WebServer server;
    form->edPost->setText(server.Url(QStringLiteral("/in")));
    struct Case
    {
        int status;
        const char *message;
    };
    // 503 has a server error text of its own, while 404 and 302 share the text for unknown errors,
    // with the code filled in.
    for (const Case &c : {Case{503, "Ошибка сервера. Код ответа 503"}, Case{404, "Неизвестная ошибка. Код 404"},
                          Case{302, "Неизвестная ошибка. Код 302"}}) {
        server.PostStatus = c.status;
        // Emptied in every round, so the comparison demands exactly one message for each status.
        shown.clear();
        Trigger(form.get(), "tbPost");
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(dialogs.questions.isEmpty());
    }
    // Nobody listens: the network's text, and no question.
    quint16 closedPort = 0;
    {
        // Listening for a moment yields a port that was free, and leaving the block closes it
        // again, so a connection to it is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    form->edPost->setText(QStringLiteral("http://127.0.0.1:%1/in").arg(closedPort));
    // Bounds the wait, so the test ends soon even where the connection is not refused at once.
    form->Run().WebTimeoutMs = 2000;
    Trigger(form.get(), "tbPost");
    ASSERT_EQ(errors.size(), 1);
    // Only the start is compared because the port changes from run to run; the network's own words
    // are looked for separately.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ошибка отправки на http://127.0.0.1:")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << errors[0].toStdString();
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

// --- the SQL editor page ---

class ReportSqlPage : public ReportWebSql
{
protected:
    // DeveloperMode is global and is on only while the form is created and shown, which is enough
    // for the editor page to appear. It is switched off before returning so that later forms do
    // not inherit it. Unlike OpenForm, this does not refresh the report.
    std::unique_ptr<TFormBaseReportPatternInt> DeveloperForm()
    {
        ::DeveloperMode = true;
        auto form = std::unique_ptr<TFormBaseReportPatternInt>(
            TFormBaseReportPatternInt::Create(nullptr, session, QStringLiteral("WEB"), QStringLiteral("DEF")));
        form->show();
        ::DeveloperMode = false;
        return form;
    }
};

// Checks the state right after opening, before any edit: the first dataset is chosen, its file is
// loaded and the text does not count as modified.
TEST_F(ReportSqlPage, LayoutAndTheFirstScriptLoaded)
{
    auto form = DeveloperForm();
    EXPECT_TRUE(form->VisiblePages().contains(TFormBaseReportPatternInt::PageEditorCaption));
    TReportSqlPage *page = form->SqlPage;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Pages()->tabText(0), QStringLiteral("Скрипт"));
    EXPECT_EQ(page->Pages()->tabText(1), QStringLiteral("Результаты"));
    // Flattens the two-level property tree into one list, with a leading blank marking the rows
    // inside a category.
    QStringList rows;
    for (int i = 0; i < page->Properties()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *category = page->Properties()->topLevelItem(i);
        rows << category->text(0);
        for (int k = 0; k < category->childCount(); ++k)
            rows << " " + category->child(k)->text(0);
    }
    EXPECT_EQ(rows, (QStringList{"Запрос", " Датасет", " Путь", "Настройка", " Стиль скрипта"}));
    QStringList names;
    for (int i = 0; i < page->DatasetBox()->count(); ++i)
        names << page->DatasetBox()->itemText(i);
    // The other tests choose scripts by these indexes, and Run().ScriptFiles has the file paths in
    // the same order.
    EXPECT_EQ(names, (QStringList{"SQLDataset", "SQLDatasetDetail", "SQLDataset1"}));
    EXPECT_EQ(page->PathBox()->text(), form->Run().ScriptFiles.at(0));
    EXPECT_EQ(page->Editor()->toPlainText(), QStringLiteral("Result := 'select 7 as N from rdb$database';"));
    EXPECT_FALSE(page->ScriptModified);
    EXPECT_EQ(page->Editor()->font().pixelSize(), 13);
    EXPECT_EQ(page->Action("ToolButtonRun")->toolTip(), QStringLiteral("Запустить запрос"));
    EXPECT_EQ(page->Action("aFind")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));

    page->StyleBox()->setCurrentText(QStringLiteral("stSQL"));
    EXPECT_EQ(page->Highlighter()->Style(), TScriptHighlighter::Sql);
    page->StyleBox()->setCurrentText(QStringLiteral("stPascal"));
    EXPECT_EQ(page->Highlighter()->Style(), TScriptHighlighter::Pascal);

    // This is the search text the fake dialog hands back; the find command then selects the match
    // in the editor.
    files.answers = {QStringLiteral("rdb$database")};
    page->Action(QStringLiteral("aFind"))->trigger();
    EXPECT_EQ(files.inputs, QStringList{QStringLiteral("Find text")});
    EXPECT_EQ(page->Editor()->textCursor().selectedText(), QStringLiteral("rdb$database"));
    form->hide();
}

// Tries the three answers in turn on one form. What matters is which file gets the edited text,
// the one being left or the one being chosen.
TEST_F(ReportSqlPage, ChoosingADatasetAfterAnEditAsksAndCancelKeepsTheText)
{
    auto form = DeveloperForm();
    TReportSqlPage *page = form->SqlPage;
    const QString first = page->Editor()->toPlainText();
    // Replacing the text from code counts as an edit, just like typing.
    page->Editor()->setPlainText(QStringLiteral("edited"));
    EXPECT_TRUE(page->ScriptModified);

    dialogs.answers = {mrCancel};
    page->DatasetBox()->setCurrentIndex(2);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions[0], QStringLiteral("Предупреждение: Скрипт был изменен!\rСохранить изменения?"));
    EXPECT_EQ(page->Editor()->toPlainText(), QStringLiteral("edited"));
    // The box had already moved to index 2, so Cancel must put it back to 0; otherwise the box and
    // the edited text would belong to different scripts.
    EXPECT_EQ(page->DatasetBox()->currentIndex(), 0);
    EXPECT_TRUE(page->ScriptModified);

    // No: the other script is loaded and the file keeps its text.
    dialogs.answers = {mrNo};
    page->DatasetBox()->setCurrentIndex(2);
    EXPECT_EQ(page->Editor()->toPlainText(), QString::fromUtf8(SourceRows));
    EXPECT_EQ(page->PathBox()->text(), form->Run().ScriptFiles.at(2));
    EXPECT_FALSE(page->ScriptModified);
    EXPECT_EQ(QString::fromUtf8(ReadAll(Report("Web.sqlib"))), first);

    // Yes: the edited text goes to the file it came from first.
    page->Editor()->setPlainText(QStringLiteral("Result := 'select 1 from rdb$database';"));
    dialogs.answers = {mrYes};
    page->DatasetBox()->setCurrentIndex(0);
    // Index 0 was chosen, but the text came from index 2, so it is Web.sqlib1 that gets written
    // and Web.sqlib keeps its old content.
    EXPECT_EQ(ReadAll(Report("Web.sqlib1")), QByteArray("Result := 'select 1 from rdb$database';"));
    EXPECT_EQ(page->Editor()->toPlainText(), first);
    // One question for each choice: setting the box back after Cancel did not ask a second time.
    EXPECT_EQ(dialogs.questions.size(), 3);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    form->hide();
}

// Tells apart three outcomes: compiled and run, compiled but failed while running, and not
// compiled at all.
TEST_F(ReportSqlPage, CompileRunsOnceOrPutsTheCaretOnTheError)
{
    auto form = DeveloperForm();
    TReportSqlPage *page = form->SqlPage;
    Trigger(form.get(), "ToolButtonAdd");
    EXPECT_EQ(page->Editor()->toPlainText(), QStringLiteral("Var Result: string;\nbegin\nResult:='';\nend."));
    Trigger(form.get(), "ToolButtonCompile");
    EXPECT_EQ(page->MessageLine()->text(), QStringLiteral("Compiled"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // The compile command runs the script once: its run-time error shows.
    page->Editor()->setPlainText(
        QStringLiteral("Var Result: string;\nbegin\nResult := IntToStr(StrToInt('zz'));\nend."));
    // StrToInt('zz') is valid code that fails only when it runs, so the message line still says
    // "Compiled" and the failure arrives as an error.
    Trigger(form.get(), "ToolButtonCompile");
    EXPECT_EQ(page->MessageLine()->text(), QStringLiteral("Compiled"));
    EXPECT_EQ(errors.size(), 1);
    errors.clear();

    // The value is missing on the third line, so the text cannot compile. This goes to the message
    // line and the caret, not to the errors.
    page->Editor()->setPlainText(QStringLiteral("Var Result: string;\nbegin\n  Result := ;\nend."));
    Trigger(form.get(), "ToolButtonCompile");
    const QString message = page->MessageLine()->text();
    EXPECT_TRUE(message.contains(QStringLiteral("  Position: 3:"))) << message.toStdString();
    EXPECT_EQ(page->Editor()->textCursor().blockNumber(), 2);
    // Takes the number after the last colon. A message ending in "3:13" gives column 13, which is
    // position 12 in the block, again because the editor counts from 0.
    const int column = message.mid(message.lastIndexOf(QLatin1Char(':')) + 1).toInt();
    EXPECT_EQ(page->Editor()->textCursor().positionInBlock(), column - 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    form->hide();
}

// Runs unsaved text into the datasets the form already holds, so the other pages show the result
// too while the script file stays as it was.
TEST_F(ReportSqlPage, RunOpensTheChosenDatasetWithTheEditorTextAndTiming)
{
    auto form = DeveloperForm();
    TReportSqlPage *page = form->SqlPage;
    dialogs.answers = {mrNo};
    page->DatasetBox()->setCurrentIndex(2);
    page->Editor()->setPlainText(
        QStringLiteral("Result := 'select ''Edited'' as ROOT0, 5 as X_ROOT1 from rdb$database';"));
    // Emptied so that the only message left is the run's timing.
    shown.clear();
    Trigger(form.get(), "ToolButtonRun");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // The editor lists this dataset at index 2, but the detail between the two main ones is kept
    // in DetailDatasets, so here it is at 1.
    TSQLQuery *dataset = form->Run().MainDatasets.at(1).get();
    EXPECT_EQ(dataset->Field(0)->AsString(), QStringLiteral("Edited"));
    ASSERT_EQ(shown.size(), 1);
    // The time differs from run to run, so the pattern fixes the words and accepts any number.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Время выполнения: \\d+ милисек\\.$")).match(shown[0]).hasMatch())
        << shown[0].toStdString();
    EXPECT_EQ(page->Pages()->currentIndex(), 1);
    EXPECT_EQ(page->ResultGrid()->DataSet(), dataset);
    EXPECT_GE(page->ResultGrid()->FindColumn(QStringLiteral("X_ROOT1")), 1);
    // The grid page shows the same dataset afterwards.
    EXPECT_EQ(form->GridPage->Grid()->DataSet(), dataset);
    // The file is not touched by a run.
    EXPECT_EQ(QString::fromUtf8(ReadAll(Report("Web.sqlib1"))), QString::fromUtf8(SourceRows));

    // A detail name runs into the detail dataset of its number.
    dialogs.answers = {mrNo};
    page->DatasetBox()->setCurrentIndex(1);
    page->Editor()->setPlainText(QStringLiteral("Result := 'select ''from editor'' as D from rdb$database';"));
    Trigger(form.get(), "ToolButtonRun");
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // The detail has a list of its own, so the editor's index 1 becomes the first entry there.
    EXPECT_EQ(form->Run().DetailDatasets.at(0)->Field(0)->AsString(), QStringLiteral("from editor"));
    EXPECT_EQ(page->ResultGrid()->DataSet(), form->Run().DetailDatasets.at(0).get());
    form->hide();
}

// Covers both ways of saving: straight to the path in the box and to a file picked in the dialog.
TEST_F(ReportSqlPage, SavesToThePathOrAChosenFileKeepingTheModifiedMark)
{
    auto form = DeveloperForm();
    TReportSqlPage *page = form->SqlPage;
    page->Editor()->setPlainText(QStringLiteral("Result := 'select 8 as N from rdb$database';"));
    Trigger(form.get(), "ToolButtonSaveScript");
    EXPECT_EQ(ReadAll(Report("Web.sqlib")), QByteArray("Result := 'select 8 as N from rdb$database';"));
    // Saving does not reset the mark, so choosing another dataset after this would still ask about
    // the changes.
    EXPECT_TRUE(page->ScriptModified);

    // The name brings its own extension, and it is kept although the fake dialog reports the first
    // filter, *.sql.
    files.saveName = output.filePath(QStringLiteral("copy.sqlib"));
    Trigger(form.get(), "ToolButton23");
    EXPECT_EQ(files.filters.last(), TReportSqlPage::ScriptFilter);
    EXPECT_EQ(files.filters.last(),
              QStringLiteral("Sql файл (*.sql)|*.sql|Sql файл ib(*.sqlib)|*.sqlib|Sql файл ora(*.sqlora)|*.sqlora"));
    EXPECT_EQ(ReadAll(output.filePath(QStringLiteral("copy.sqlib"))),
              QByteArray("Result := 'select 8 as N from rdb$database';"));
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // The folder does not exist, so the write fails and has to be reported as an error instead of
    // passing silently.
    files.saveName = output.filePath(QStringLiteral("no/such/folder/x.sql"));
    Trigger(form.get(), "ToolButton23");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Не удалось записать файл "))) << errors[0].toStdString();
    form->hide();
}
