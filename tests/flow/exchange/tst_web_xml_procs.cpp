// XML files posted by HTTP (and prepared from script rows) on a real
// database against a web server of the test on 127.0.0.1: the request, the
// closing script with the web variables, the archive copy and the answers
// other than 200.

#include "update_procs_fixture.h"

#include "exchange/flow_web_xml_procs.h"
#include "fw_errors.h"
#include "fw_services.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>

// Runs SendHtml and CreateXMLFileFromWeb against a scripted HTTP server and a database, then
// checks what a run leaves behind: received requests, rows, files on disk, tray hints and group
// messages. SetUp creates the sent_log table and a page of web variables that GET returns. A test
// then writes the XML file and the script files that share its base path, sets the server's answer
// and calls Send or Create. Steps inside one test share this state, so a file or script left by
// one step is input for the next. The derived fixture adds source rows and a row script for
// building the XML.
class WebXmlProcsTest : public UpdateProcsFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the lines below use its database, its output folder
        // and its fake server.
        UpdateProcsFixture::SetUp();
        Direct(QStringLiteral("create table sent_log (cnt integer, txt varchar(100))"));
        // A path without extension: the XML file and the closing script are found by adding .xml
        // and .sendupdib to it.
        base = QDir(outDir).filePath(QStringLiteral("send1"));
        post = fake.Url(QStringLiteral("/post"));
        // Message boxes are collected instead of shown, so a test can prove that none came up.
        SetShowMsgHandler([this](const QString &text) { shown << text; });
        // The default path /vars/v selects the two v nodes, so a script sees VarCount 2, while
        // ParamsList carries the three texts x, y and z.
        fake.ScriptGet(QStringLiteral("/post"),
                       Xml(QStringLiteral("<vars><v><a>x</a><b>y</b></v><v><a>z</a></v></vars>")));
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture and would outlive it if it stayed set.
        SetShowMsgHandler(nullptr);
        UpdateProcsFixture::TearDown();
    }

    // ASSERT_TRUE leaves just this helper: after a failed write the calling test goes on with the
    // failure recorded.
    void WriteText(const QString &path, const QString &text) { ASSERT_TRUE(WriteFile(path, text.toUtf8())); }
    // Without a group the outcome appears in hints; with one, such as 902, it is stored as a
    // message that Messages can count.
    bool Send(TObjectID group = TObjectID(), const QString &params = QStringLiteral("/vars/v"))
    {
        return SendHtml(jobs->Context(), post, base, params, group, TObjectID(), 0);
    }
    void Answer(int status) { fake.Script(QString(), QString(), Xml(QStringLiteral("ok"), status)); }
    QList<SoapFake::Request> Posts()
    {
        // The same path also serves the web variables by GET, so requests are filtered by method
        // before they are counted.
        QList<SoapFake::Request> posts;
        for (const SoapFake::Request &request : fake.Requests())
            if (request.method == "POST")
                posts << request;
        return posts;
    }

    QString base, post;
    QStringList shown;
};

TEST_F(WebXmlProcsTest, SendHtmlPostsTheFileRunsTheClosingScriptAndArchivesIt)
{
    WriteText(base + QStringLiteral(".xml"), QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                            "<docs><doc n=\"1\">Счёт &amp; акт</doc></docs>"));
    // The script computes a statement rather than being one. With the page from SetUp it yields an
    // insert of 2 and the ParamsList text, whose line breaks end up inside the SQL literal.
    WriteText(base + QStringLiteral(".sendupdib"),
              QStringLiteral("Result := 'insert into sent_log values (' + IntToStr(VarCount) + ', ''' + ParamsList + "
                             "''')';"));
    Constant(QStringLiteral("SEND_XML_ARCHIVE"), archiveDir + QLatin1Char('/'));
    Answer(200);

    EXPECT_TRUE(Send());
    const QList<SoapFake::Request> posts = Posts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().path, "/post");
    EXPECT_EQ(posts.first().Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(posts.first().body.contains("<docs><doc n=\"1\">Счёт &amp; акт</doc></docs>"));
    // Every value ends with CR LF, the last one included. The row also proves that the computed
    // insert was run.
    EXPECT_EQ(Scalar(QStringLiteral("select cnt || '|' || txt from sent_log")).toString(),
              QStringLiteral("2|x\r\ny\r\nz\r\n"));
    // Archiving moves the file: it is gone from the output folder and found once in the archive.
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".xml")));
    const QStringList archived = Files(archiveDir);
    ASSERT_EQ(archived.size(), 1);
    EXPECT_TRUE(archived.first().startsWith(QStringLiteral("send1.xml_")));
    EXPECT_TRUE(archived.first().endsWith(QStringLiteral(".xml")));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, QStringLiteral("Отправка HTML(POST)"));
    EXPECT_EQ(hints.first().text, QStringLiteral("Успешно отправлено"));
    EXPECT_EQ(hints.first().icon, 1);

    // Without the archive setting the copy stays beside the file.
    Constant(QStringLiteral("SEND_XML_ARCHIVE"), QString());
    // The closing script and the 200 answer of the first run still apply, so just the XML file has
    // to be written again.
    WriteText(base + QStringLiteral(".xml"), QStringLiteral("<docs/>"));
    EXPECT_TRUE(Send(TObjectID::fromInt(902)));
    // The pattern takes a name such as send1_2024_03_01_10_20_30.xml, which differs from the
    // send1.xml_ form used in the archive folder.
    EXPECT_EQ(Files(outDir)
                  .filter(QRegularExpression(QStringLiteral("^send1_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.xml$")))
                  .size(),
              1);
    // gtype 0 marks the success message; the failures in the next test are stored with gtype 1.
    EXPECT_EQ(Messages(QStringLiteral("info = 'Отправка HTML(POST)' and content = 'Успешно отправлено' and gtype = 0")),
              1);
}

TEST_F(WebXmlProcsTest, SendHtmlKeepsTheFileForEveryOtherOutcome)
{
    // No file: no request.
    EXPECT_FALSE(Send());
    EXPECT_TRUE(fake.Requests().isEmpty());

    WriteText(base + QStringLiteral(".xml"), QStringLiteral("<docs/>"));
    // 200 without a closing script.
    Answer(200);
    // The post itself succeeds, yet the result is false and no notice appears: success needs the
    // closing script as well.
    EXPECT_FALSE(Send());
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".xml")));
    EXPECT_TRUE(hints.isEmpty());

    // 404: the notice with two blanks before the code.
    Answer(404);
    EXPECT_FALSE(Send());
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().text, QStringLiteral("Неизвестная ошибка. Код  404"));
    EXPECT_EQ(hints.first().icon, 3);

    // 503: a failure notice like any other answer, never a message box that
    // would hold the unattended job: the tray without a group, else the
    // group's message.
    Answer(503);
    EXPECT_FALSE(Send());
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints.last().title, QStringLiteral("Отправка HTML(POST)"));
    EXPECT_EQ(hints.last().text, QStringLiteral("Ошибка сервера. Код ответа 503"));
    EXPECT_EQ(hints.last().icon, 3);
    EXPECT_FALSE(Send(TObjectID::fromInt(902)));
    EXPECT_EQ(hints.size(), 2);
    EXPECT_EQ(Messages(QStringLiteral("info = 'Отправка HTML(POST)' and content = 'Ошибка сервера. Код ответа 503' "
                                      "and gtype = 1")),
              1);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".xml")));

    // A closing script that fails: reported, silent abort, the file stays.
    WriteText(base + QStringLiteral(".sendupdib"), QStringLiteral("Result := 'insert into no_such_table values (1)';"));
    Answer(200);
    EXPECT_THROW(Send(TObjectID::fromInt(902)), EAbort);
    // The 503 message stored by the step above also starts with 'Ошибка ' and has gtype 1, so it
    // must be excluded for the count to be 1.
    EXPECT_EQ(Messages(QStringLiteral("info = 'Отправка HTML(POST)' and gtype = 1 and content starting with 'Ошибка ' "
                                      "and content <> 'Ошибка сервера. Код ответа 503'")),
              1);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".xml")));

    // A closing script that uses the web variables does not compile without Params.
    WriteText(base + QStringLiteral(".sendupdib"), QStringLiteral("Result := IntToStr(VarCount);"));
    EXPECT_THROW(Send(TObjectID(), QString()), Exception);
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".xml")));
    EXPECT_EQ(Files(archiveDir), QStringList());

    // A refused connection is the job's error.
    quint16 closed = 0;
    {
        // Port 0 lets the system choose a free port. The server is destroyed at the end of the
        // block, so the post below meets a port where nothing listens.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        closed = server.serverPort();
    }
    EXPECT_THROW(SendHtml(jobs->Context(), QStringLiteral("http://127.0.0.1:%1/post").arg(closed), base, QString(),
                          TObjectID(), TObjectID(), 0),
                 Exception);
}

class CreateXmlTest : public WebXmlProcsTest
{
protected:
    void SetUp() override
    {
        WebXmlProcsTest::SetUp();
        Direct(QStringLiteral("create table src (id integer, txt varchar(20), sent integer)"));
        // Two rows share id 1. Ordered by id and txt, a<b comes before x, and the expected XML has
        // one Doc for that id, filled from the first row. The value a<b also tests escaping.
        Direct(QStringLiteral("insert into src values (1, 'a<b', 0)"));
        Direct(QStringLiteral("insert into src values (1, 'x', 0)"));
        Direct(QStringLiteral("insert into src values (2, 'c', 0)"));
        docs = QDir(outDir).filePath(QStringLiteral("docs"));
        // Column names shape the XML: the value of ROOT0 names the outer element, Doc_ROOT1 opens
        // a Doc per id, and the _CDATA ending wraps the text. The condition sent = 0 lets the
        // closing script take rows out of the next run.
        WriteText(docs + QStringLiteral(".sqlib"),
                  QStringLiteral("Result := 'select ''Docs'' as ROOT0, id as \"Doc_ROOT1\", txt as \"Num\", txt as "
                                 "\"Note_CDATA\" from src where sent = 0 order by id, txt';"));
    }
    bool Create(TObjectID group = TObjectID())
    {
        return CreateXMLFileFromWeb(jobs->Context(), post, docs, QStringLiteral("/vars/v"), group, TObjectID(), 0);
    }
    QStringList HintTexts()
    {
        // Title, text and icon are joined so that one comparison covers the content, the number
        // and the order of the hints.
        QStringList texts;
        for (const Hint &hint : std::as_const(hints))
            texts << hint.title + QLatin1Char('|') + hint.text + QLatin1Char('|') + QString::number(hint.icon);
        return texts;
    }

    QString docs;
};

TEST_F(CreateXmlTest, PreparesWritesTheRowsAsXmlAndCloses)
{
    WriteText(docs + QStringLiteral(".prepareib"),
              QStringLiteral("Result := 'insert into sent_log values (' + IntToStr(VarCount) + ', ''prep'')';"));
    WriteText(docs + QStringLiteral(".updib"), QStringLiteral("Result := 'update src set sent = 1';"));

    EXPECT_TRUE(Create());
    const QString xml = QString::fromUtf8(ReadAll(docs + QStringLiteral(".xml")));
    EXPECT_TRUE(xml.contains(QStringLiteral(" Подготовлено с помощью программы Корвел "))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Docs><Doc><Num>a&lt;b</Num><Note><![CDATA[a<b]]></Note></Doc>"
                                            "<Doc><Num>c</Num><Note><![CDATA[c]]></Note></Doc></Docs>")))
        << xml.toStdString();
    // The 2 comes from VarCount, so the preparing script gets the web variables too.
    EXPECT_EQ(Scalar(QStringLiteral("select cnt || '|' || txt from sent_log")).toString(), QStringLiteral("2|prep"));
    // Three rows are closed although the document holds two Doc elements.
    EXPECT_EQ(Rows(QStringLiteral("src"), QStringLiteral("sent = 1")), 3);
    EXPECT_EQ(HintTexts(), QStringList({QStringLiteral("Подготовка к формированию файла|Успешно подготовлено.|1"),
                                        QStringLiteral("Подготовка к отправке|Успешно подготовлено.|1")}));

    // Nothing left to send: no rows, no file, False.
    QFile::remove(docs + QStringLiteral(".xml"));
    // The closing update has set sent to 1 in all rows, so the select finds none. The old file had
    // to be removed first, or the next check would find it.
    EXPECT_FALSE(Create());
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral(".xml")));
}

TEST_F(CreateXmlTest, WithoutAClosingScriptTheFileIsWrittenButTheRunIsFalse)
{
    EXPECT_FALSE(Create());
    EXPECT_TRUE(QFileInfo::exists(docs + QStringLiteral(".xml")));
    // The rows stay at sent = 0, so a later run would select them again.
    EXPECT_EQ(Rows(QStringLiteral("src"), QStringLiteral("sent = 0")), 3);
}

TEST_F(CreateXmlTest, AFailingPreparationIsReportedAndEndsTheRunSilently)
{
    WriteText(docs + QStringLiteral(".prepareib"), QStringLiteral("Result := 'insert into no_such_table values (1)';"));
    EXPECT_THROW(Create(), EAbort);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, QStringLiteral("Подготовка к формированию файла"));
    EXPECT_TRUE(hints.first().text.startsWith(QStringLiteral("Ошибка ")));
    EXPECT_EQ(hints.first().icon, 3);
    // Preparation runs before the XML is written, so its failure leaves no file.
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral(".xml")));

    // With a group the failure is a message with a leading blank.
    hints.clear();
    EXPECT_THROW(Create(TObjectID::fromInt(902)), EAbort);
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_EQ(Messages(QStringLiteral("info = 'Подготовка к формированию файла' and gtype = 1 and content starting "
                                      "with ' Ошибка '")),
              1);
}
