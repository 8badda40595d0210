// The update procedures of the exchange web service on a real database,
// against a SOAP service of the test on 127.0.0.1 and the loopback SMTP
// server: sending the exchange files of a folder (the packet opened again
// with the standard unzip tool), the count of waiting documents and the web
// messages, each with its checks, unreachable service, faults, error answers
// and time-outs.

#include "web_fixture.h"

#include "model/flow_pd_update.h"
#include "exchange/flow_web_service.h"
#include "txt/fw_codepage.h"
#include "zip/fw_zip.h"

#include <QProcess>

namespace {

// Title under which a send and its failed checks are reported, as the info field of an internal
// message or the title of a tray hint. An unreachable service is reported under another title, so
// this constant does not fit there.
const QString SendTitle = QStringLiteral("Отправка документов на Web-сервис");

} // namespace

class WebServiceTest : public WebServiceFixture
{
protected:
    // Runs SendXml on the fake service and outDir. The defaults mean no user group, no mailing
    // list and no restriction to errors. The user group decides where the outcome goes: with one
    // it becomes an internal message, without one a tray hint, so tests look in Messages() or in
    // hints accordingly.
    bool Send(TObjectID userGroup = TObjectID(), TObjectID mailList = TObjectID(), int onlyError = 0)
    {
        return SendXml(jobs->Context(), fake.Url(), outDir, QString(), userGroup, mailList, onlyError);
    }
};

TEST_F(WebServiceTest, SendXmlSendsOnePacketArchivesItLogsItAndMailsIt)
{
    const QString first = QStringLiteral("<file><caption>Счёт №5</caption></file>");
    const QString second = QStringLiteral("<file><caption>Счёт №6</caption></file>");
    // Document 6 is written before document 5 on purpose: the expected "5 6", the archive name and
    // the packet listing must follow the file names, not the order of creation.
    WriteXml(QStringLiteral("ExportDocToXml_6_0001.xml"), second);
    WriteXml(QStringLiteral("ExportDocToXml_5_0001.xml"), first);
    // The second argument is the data type of the request. Other tests here leave it empty and
    // still get their SetData requests answered.
    fake.Script(QStringLiteral("SetData"), QStringLiteral("SetRprts"),
                SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("Пакет принят")));
    TFWPtr<TpdFlowMailExport> list(MailList());

    EXPECT_TRUE(Send(TObjectID::fromInt(902), list->GetID()));

    const QList<SoapFake::Request> sent = fake.Requests(QStringLiteral("SetData"));
    // ASSERT, not EXPECT: first() must not be called on an empty list, so the test has to stop
    // here when nothing was sent.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().Element(QStringLiteral("login")), ServerLogin);
    EXPECT_EQ(sent.first().Element(QStringLiteral("password")), ServerPassword);
    // Recipient and numbers come from the file names. ExportDocToXml_5_0001.xml splits at the
    // underscores into a prefix, the document number 5 and the recipient 0001; the numbers of both
    // files are joined with a space.
    EXPECT_EQ(sent.first().Element(QStringLiteral("recipient")), QStringLiteral("0001"));
    EXPECT_EQ(sent.first().Element(QStringLiteral("transactNum")), QStringLiteral("5 6"));
    EXPECT_EQ(sent.first().dataType, QStringLiteral("SetRprts"));
    EXPECT_EQ(fake.Requests().first().method, "GET"); // the reachability test came first

    // The packet opens with the SN1 password as the peers' Windows-1251 bytes:
    // by our own reader and by the standard tool, which takes the password as
    // raw bytes (printf turns the octal escapes back into them).
    const QByteArray packet = Base64DecodeBytes(sent.first().Element(QStringLiteral("data")).toLatin1());
    const QString received = dir.filePath(QStringLiteral("received.zip"));
    {
        // The block ends the life of the QFile, which flushes and closes it. Without that the two
        // readers below could open a file whose last bytes are still in the buffer.
        QFile file(received);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(packet);
    }
    EXPECT_EQ(UnzipFiles(received, dir.filePath(QStringLiteral("ours")), QString(), ZipKey),
              QStringLiteral("ExportDocToXml_5_0001.xml,ExportDocToXml_6_0001.xml"));
    QString escaped;
    // Each byte becomes a backslash and three octal digits: the digit 1 (0x31) gives \061, the
    // Cyrillic letter К (0xCA in Windows-1251) gives \312. The cast to uchar matters where char is
    // signed, as 0xCA would otherwise be the number -54.
    for (const char byte : ToCp1251(ZipKey))
        escaped += QStringLiteral("\\%1").arg(uchar(byte), 3, 8, QLatin1Char('0'));
    const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
    QProcess unzip;
    // After the script, sh takes its next argument as $0, so the second "sh" only fills that
    // place, and the password, the target folder and the packet become $1, $2 and $3. Passed this
    // way and quoted in the script, paths with spaces stay whole. With exec the shell is replaced
    // by unzip, so the exit code checked below is that of unzip.
    unzip.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("exec unzip -P \"$(printf \"$1\")\" -d \"$2\" \"$3\""),
                 QStringLiteral("sh"), escaped, unpacked, received});
    // False when sh cannot be started or the run takes over 60 seconds. The exit code means
    // nothing for a process that has not finished, hence ASSERT.
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().constData();
    EXPECT_EQ(Files(unpacked),
              QStringList({QStringLiteral("ExportDocToXml_5_0001.xml"), QStringLiteral("ExportDocToXml_6_0001.xml")}));
    // Comparing the text, not just the names, shows that the content was decrypted and that the
    // Cyrillic letters and the № sign kept their UTF-8 form.
    EXPECT_EQ(QString::fromUtf8(ReadAll(QDir(unpacked).filePath(QStringLiteral("ExportDocToXml_5_0001.xml")))), first);

    // The archive copy is the packet; the sent files and the working archive are gone.
    const QString copy = QStringLiteral("ExportDocToXml_5_0001__ExportDocToXml_6_0001.zip");
    // The archive is named after the files sent, without their extension and joined by two
    // underscores. A single file gives just its own name with .zip, as the next test expects.
    EXPECT_EQ(Files(archiveDir), QStringList{copy});
    EXPECT_EQ(ReadAll(QDir(archiveDir).filePath(copy)), packet);
    EXPECT_EQ(Files(outDir), QStringList());

    // The message text ends with a full stop, while the tray hint for the same success in the next
    // test has none. The gtype is 0 for success and 1 for failure.
    EXPECT_EQ(Messages(QStringLiteral("info = '") + SendTitle +
                       QStringLiteral("' and content = 'Документы успешно отправлены.' and gtype = 0 and "
                                      "user_get_id = 902")),
              1);
    EXPECT_TRUE(hints.isEmpty());
    // The log joins title and text with a full stop and no space, and file_path holds the full
    // path of the archive copy, not of the files that were sent.
    EXPECT_EQ(Rows(QStringLiteral("flow_export_log"),
                   QStringLiteral("description = 'Отправка документов на Web-сервис.Документы успешно отправлены.' "
                                  "and file_path = '") +
                       archiveDir + QLatin1Char('/') + copy + QLatin1Char('\'')),
              1);
    // With onlyError left at 0 a success is mailed too. The mail has to name the archive.
    ASSERT_EQ(smtp.Messages().size(), 1);
    EXPECT_TRUE(smtp.Messages().first().contains(copy.toLatin1()));
    EXPECT_FALSE(Everything().contains(ServerPassword));
}

TEST_F(WebServiceTest, SendXmlOfOneFileTellsByTrayAndMailsNothingForOnlyErrors)
{
    WriteXml(QStringLiteral("ExportDocToXml_5_0001.xml"), QStringLiteral("<file/>"));
    fake.Script(QStringLiteral("SetData"), QString(),
                SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("OK")));
    TFWPtr<TpdFlowMailExport> list(MailList());

    // The mailing list is given, but onlyError is 1 and the send succeeds, so the SMTP server must
    // not even see a connection. No user group is given, so the outcome goes to the tray.
    EXPECT_TRUE(Send(TObjectID(), list->GetID(), 1));
    ASSERT_EQ(fake.Requests(QStringLiteral("SetData")).size(), 1);
    EXPECT_EQ(fake.Requests(QStringLiteral("SetData")).first().Element(QStringLiteral("transactNum")),
              QStringLiteral("5"));
    EXPECT_EQ(Files(archiveDir), QStringList{QStringLiteral("ExportDocToXml_5_0001.zip")});
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, SendTitle);
    EXPECT_EQ(hints.first().text, QStringLiteral("Документы успешно отправлены"));
    // Tray icon 1 goes with success; the failing cases of the other tests expect 3.
    EXPECT_EQ(hints.first().icon, 1);
    EXPECT_EQ(smtp.Connections(), 0);
}

TEST_F(WebServiceTest, SendXmlChecksSendNothingAndDeleteNothing)
{
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // Each case breaks one thing in a setup that is otherwise valid. A null prepare means that the
    // path or the file names alone are wrong.
    const struct
    {
        const char *name;
        // Files put into outDir, and also the list expected there afterwards, so it has to be in
        // the order Files() returns. The folder and constant cases have none and still expect an
        // error, while an empty folder in a valid setup is passed over in silence: those checks
        // must come before the search for files.
        QStringList files;
        std::function<void()> prepare;
        QString path;
        // The part after the common prefix. Constants are named in it by caption, not by code: SN1
        // appears as "Ключ1". With two recipients the blame falls on the second file, 0002,
        // because the first has already set the recipient to 0001.
        QString error;
    } cases[] = {
        {"no folder", {}, nullptr, missing, QStringLiteral("Директория ") + missing + QStringLiteral(" не существует")},
        {"no archive constant",
         {},
         [this] { Constant(QStringLiteral("XML_ARHIV"), QString()); },
         outDir,
         QStringLiteral("Не установлена константа \"Архив XML\"")},
        {"no archive folder",
         {},
         [this, missing] { Constant(QStringLiteral("XML_ARHIV"), missing); },
         outDir,
         QStringLiteral("Директория ") + missing + QStringLiteral(" не существует")},
        {"no key",
         {},
         [this] { Constant(QStringLiteral("SN1"), QString()); },
         outDir,
         QStringLiteral("Не установлена константа \"Ключ1\"")},
        {"two parts",
         {QStringLiteral("Export_5.xml")},
         nullptr,
         outDir,
         QStringLiteral("Неверное имя файла ") + outDir + QStringLiteral("/Export_5.xml")},
        {"two recipients",
         {QStringLiteral("ExportDocToXml_5_0001.xml"), QStringLiteral("ExportDocToXml_6_0002.xml")},
         nullptr,
         outDir,
         QStringLiteral("Неверное имя файла ") + outDir + QStringLiteral("/ExportDocToXml_6_0002.xml")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A failed check leaves its files in place, so those of the previous case have to be
        // removed or they would be checked together with the new ones.
        for (const QString &name : Files(outDir))
            QFile::remove(QDir(outDir).filePath(name));
        for (const QString &name : c.files)
            WriteXml(name, QStringLiteral("<file/>"));
        // Both constants are set back before prepare runs, since an earlier case may have emptied
        // them. After prepare this would undo the very fault the case needs.
        Constant(QStringLiteral("XML_ARHIV"), archiveDir);
        Constant(QStringLiteral("SN1"), ZipKey);
        if (c.prepare)
            c.prepare();
        hints.clear();
        // Called directly, not through Send(), because the folder differs between cases.
        EXPECT_FALSE(SendXml(jobs->Context(), fake.Url(), c.path, QString(), TObjectID(), TObjectID(), 0));
        ASSERT_EQ(hints.size(), 1);
        EXPECT_EQ(hints.first().title, SendTitle);
        EXPECT_EQ(hints.first().text, QStringLiteral("Ошибка отправления документов. ") + c.error);
        EXPECT_EQ(hints.first().icon, 3);
        EXPECT_EQ(Files(outDir), c.files);
    }
    // Requests pile up over the loop, so one look at the end covers all the cases.
    EXPECT_TRUE(fake.Requests(QStringLiteral("SetData")).isEmpty());
    EXPECT_EQ(Files(archiveDir), QStringList());
}

TEST_F(WebServiceTest, SendXmlLeavesFilesWhenTheServiceIsUnreachableAndIsQuietWithoutFiles)
{
    // SendXml asks the service address with a GET before it sends. A 404 there counts as not
    // reachable, and the packet is not sent.
    fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{404, {}, false, {}});
    WriteXml(QStringLiteral("ExportDocToXml_5_0001.xml"), QStringLiteral("<file/>"));
    EXPECT_FALSE(Send());
    ASSERT_EQ(hints.size(), 1);
    // This failure has a title of its own, and its text names the address that was asked.
    EXPECT_EQ(hints.first().title, QStringLiteral("Экспорт данных"));
    EXPECT_EQ(hints.first().text, QStringLiteral("Ошибка.") + fake.Url() +
                                      QStringLiteral("\r\nWeb-сервис в настоящий момент не доступен.\r\nПовторите "
                                                     "попытку позже."));
    EXPECT_EQ(hints.first().icon, 3);
    EXPECT_EQ(Files(outDir), QStringList{QStringLiteral("ExportDocToXml_5_0001.xml")});

    // The service answers again and the folder is emptied, so the lack of files is the one reason
    // left for the result false.
    fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{200, {}, false, {}});
    QFile::remove(QDir(outDir).filePath(QStringLiteral("ExportDocToXml_5_0001.xml")));
    hints.clear();
    EXPECT_FALSE(Send(TObjectID::fromInt(902)));
    EXPECT_TRUE(hints.isEmpty());
    // The condition 0=0 holds for every row, so this counts all messages: none may be written
    // although a user group was given.
    EXPECT_EQ(Messages(QStringLiteral("0=0")), 0);
    EXPECT_TRUE(fake.Requests(QStringLiteral("SetData")).isEmpty());
}

TEST_F(WebServiceTest, SendXmlReportsFaultsErrorAnswersAndTimeOutsAndKeepsTheFiles)
{
    // An answer fails the send in several ways. With an error element, the text attribute of its
    // message is reported. "no errors" fails as well, because the answer contains the word error,
    // and is then reported whole. A fault gives its own text.
    const struct
    {
        const char *name;
        // The fields as used here are the HTTP status, the body, a flag that leaves the request
        // without an answer, and raw bytes that replace the whole response.
        SoapFake::Reply reply;
        // Only the start of the reported text: for an answer that is not XML, the reason follows
        // the colon, so the query below uses "starting with".
        QString error;
    } cases[] = {
        {"error answer",
         SoapFake::Answer(QStringLiteral("SetData"),
                          QStringLiteral("<error><message code=\"3\" text=\"Получатель не найден\"/></error>")),
         QStringLiteral("Получатель не найден")},
        {"answer holding error", SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("no errors")),
         QStringLiteral("no errors")},
        {"fault", SoapFake::Fault(QStringLiteral("Сервис на обслуживании")), QStringLiteral("Сервис на обслуживании")},
        {"not xml", SoapFake::Reply{200, "<<<", false, {}},
         QStringLiteral("Ответ Web-сервиса ") + fake.Url() + QStringLiteral(" не является документом XML: ")},
        {"time-out", SoapFake::Reply{200, {}, true, {}},
         QStringLiteral("Web-сервис ") + fake.Url() + QStringLiteral(" не ответил за 2 с.")},
    };
    // Written once for all cases. Each failure must leave it in the folder, and the next case then
    // sends the same file again.
    WriteXml(QStringLiteral("ExportDocToXml_5_0001.xml"), QStringLiteral("<file/>"));
    TFWPtr<TpdFlowMailExport> list(MailList());
    // Mails are not cleared between cases, so the expected total grows by one each time, from 1 to
    // 5.
    int mails = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.Script(QStringLiteral("SetData"), QString(), c.reply);
        EXPECT_FALSE(Send(TObjectID::fromInt(902), list->GetID(), 1));
        // Messages of earlier cases stay in the table too. The count is still 1 because each case
        // has a different error text.
        EXPECT_EQ(Messages(QStringLiteral("info = '") + SendTitle +
                           QStringLiteral("' and gtype = 1 and user_get_id = 902 and content starting with '") +
                           QStringLiteral("Ошибка отправления документов. ") + c.error + QLatin1Char('\'')),
                  1);
        // The error mail goes whatever the only-errors flag says.
        ASSERT_EQ(smtp.Messages().size(), ++mails);
        EXPECT_EQ(Files(outDir), QStringList{QStringLiteral("ExportDocToXml_5_0001.xml")});
        EXPECT_EQ(Files(archiveDir), QStringList());
    }
    // Only a successful send is logged, so five failures leave the log empty.
    EXPECT_EQ(Rows(QStringLiteral("flow_export_log")), 0);
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_FALSE(Everything().contains(ServerPassword));
    EXPECT_FALSE(Everything().contains(ServerLogin));
}

TEST_F(WebServiceTest, DocumentCountIsToldOnlyWhenSomethingWaits)
{
    const QString errorAnswer = QStringLiteral("<error><message code=\"1\" text=\"Нет доступа\"/></error>");
    // The return value and the telling are separate. "0" returns true and tells nobody, an empty
    // answer returns false and also tells nobody. A userGroup of 0 stands for no group and sends
    // the text to the tray.
    const struct
    {
        const char *name;
        SoapFake::Reply reply;
        int userGroup;
        bool result;
        // A failure is told as the answer received, a line break and the reason. A fault brings no
        // answer data, so its text starts with the line break.
        QString told; // "" nobody
        bool failure;
    } cases[] = {
        {"count to group", SoapFake::Data(QStringLiteral("Ожидают 12 документов")), 902, true,
         QStringLiteral("Ожидают 12 документов"), false},
        {"count by tray", SoapFake::Data(QStringLiteral("12")), 0, true, QStringLiteral("12"), false},
        {"zero", SoapFake::Data(QStringLiteral("0")), 902, true, QString(), false},
        {"empty", SoapFake::Data(QString()), 902, false, QString(), false},
        {"error answer", SoapFake::Data(errorAnswer), 902, false, errorAnswer + QStringLiteral("\r\nНет доступа"),
         true},
        {"fault by tray", SoapFake::Fault(QStringLiteral("Сбой базы")), 0, false, QStringLiteral("\r\nСбой базы"),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied, recipients before their messages, so that the counts below
        // belong to this case alone.
        Direct(QStringLiteral("delete from korvel_message_recipient"));
        Direct(QStringLiteral("delete from korvel_message"));
        hints.clear();
        fake.Script(QStringLiteral("GetData"), QStringLiteral("GetRprtsCount"), c.reply);
        EXPECT_EQ(GetCountObjectFromXml(jobs->Context(), fake.Url(), QString(), QString(),
                                        TObjectID::fromInt(c.userGroup), TObjectID(), 0),
                  c.result);
        // At most one message or hint is expected per case. The tray branch reads hints.first(),
        // which relies on its cases having a text to tell.
        const int told = c.told.isEmpty() ? 0 : 1;
        if (c.userGroup) {
            EXPECT_TRUE(hints.isEmpty());
            EXPECT_EQ(Messages(QStringLiteral("0=0")), told);
            if (told) {
                EXPECT_EQ(Messages(QStringLiteral("info = 'Импорт данных' and user_get_id = 902 and gtype = %1 and "
                                                  "content = '%2'")
                                       .arg(c.failure ? 1 : 0)
                                       .arg(c.told)),
                          1);
            }
        } else {
            EXPECT_EQ(Messages(QStringLiteral("0=0")), 0);
            ASSERT_EQ(hints.size(), told);
            EXPECT_EQ(hints.first().title, QStringLiteral("Импорт данных"));
            EXPECT_EQ(hints.first().text, c.told);
            EXPECT_EQ(hints.first().icon, c.failure ? 3 : 1);
        }
    }
    const QList<SoapFake::Request> calls = fake.Requests(QStringLiteral("GetData"));
    // One GetData request for each of the six cases, as the fake keeps its requests through the
    // loop.
    ASSERT_EQ(calls.size(), 6);
    EXPECT_EQ(calls.first().Element(QStringLiteral("login")), ServerLogin);
    EXPECT_EQ(calls.first().dataType, QStringLiteral("GetRprtsCount"));

    // No address asks nobody; a refused connection is a failure told as such.
    EXPECT_FALSE(GetCountObjectFromXml(jobs->Context(), QString(), QString(), QString(), TObjectID(), TObjectID(), 0));
    // Counts requests of every kind. Six cases gave exactly six, so this procedure makes no GET
    // beforehand as SendXml does, and the call with an empty address added none.
    EXPECT_EQ(fake.Requests().size(), 6);
    // Port 0 lets the system choose a free port. It has to be read before close(), after which
    // serverPort() returns 0. With the listener gone, a connection to that port is refused at
    // once, with no time-out to wait for.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/service").arg(closed.serverPort());
    closed.close();
    hints.clear();
    EXPECT_FALSE(GetCountObjectFromXml(jobs->Context(), refused, QString(), QString(), TObjectID(), TObjectID(), 0));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_TRUE(hints.first().text.startsWith(QStringLiteral("\r\nНет связи с Web-сервисом ") + refused))
        << hints.first().text.toStdString();
}

TEST_F(WebServiceTest, WebMessagesBecomeInternalMessagesAndAreConfirmed)
{
    // MESSAGE_TYPE becomes the info field, MESSAGE_TEXT the content and ICON_TYPE the gtype. The
    // second message has an empty ICON_TYPE to show the default, which is 1.
    fake.Script(QStringLiteral("GetData"), QStringLiteral("GetMsgs"),
                SoapFake::Data(QStringLiteral("<root><Messages ID=\"7\" ICON_TYPE=\"2\" MESSAGE_TYPE=\"Обновление\" "
                                              "MESSAGE_TEXT=\"Вышла версия 3.1\"/><Messages ID=\"9\" ICON_TYPE=\"\" "
                                              "MESSAGE_TYPE=\"Оплата\" MESSAGE_TEXT=\"Счёт оплачен\"/></root>")));
    fake.Script(QStringLiteral("ConfirmGetData"), QStringLiteral("ConfGetMsgs"),
                SoapFake::Answer(QStringLiteral("ConfirmGetData"), QStringLiteral("OK")));

    EXPECT_TRUE(GetWebMessages(jobs->Context(), fake.Url(), messageDir, QString(), TObjectID(), TObjectID(), 0));
    // No user group was passed in the call. The receiver comes from the constant
    // KORVEL_MESSAGE_USER_GET_ID instead; the next test sets it to 901 and finds 901 in this
    // column.
    EXPECT_EQ(Messages(QStringLiteral("info = 'Обновление' and content = 'Вышла версия 3.1' and gtype = 2 and "
                                      "user_get_id = 902")),
              1);
    EXPECT_EQ(Messages(QStringLiteral("info = 'Оплата' and content = 'Счёт оплачен' and gtype = 1 and "
                                      "user_get_id = 902")),
              1);
    // Two rows, one for each message: what is addressed to 902 reaches user 901 as a recipient.
    EXPECT_EQ(Rows(QStringLiteral("korvel_message_recipient"), QStringLiteral("user_recipient_id = 901")), 2);
    const QList<SoapFake::Request> confirmed = fake.Requests(QStringLiteral("ConfirmGetData"));
    // Both messages are confirmed by a single request, with their IDs joined by a comma.
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_EQ(confirmed.first().Element(QStringLiteral("data")), QStringLiteral("7,9"));
    EXPECT_EQ(confirmed.first().Element(QStringLiteral("password")), ServerPassword);
    const QStringList stored = Files(messageDir);
    ASSERT_EQ(stored.size(), 1);
    // The digits change from run to run, so only the shape is checked:
    // KorvelsMessage_2030_01_02_03_04_05.xml would match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KorvelsMessage_\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.xml$"))
                    .match(stored.first())
                    .hasMatch())
        << stored.first().toStdString();
    // The literal is compared as bytes, so the stored answer has to be in UTF-8.
    EXPECT_TRUE(ReadAll(QDir(messageDir).filePath(stored.first())).contains("Вышла версия 3.1"));

    // Nothing waiting: nothing written, nothing confirmed, the answer still kept.
    QFile::remove(QDir(messageDir).filePath(stored.first()));
    fake.Script(QStringLiteral("GetData"), QStringLiteral("GetMsgs"), SoapFake::Data(QStringLiteral("<root/>")));
    EXPECT_TRUE(GetWebMessages(jobs->Context(), fake.Url(), messageDir, QString(), TObjectID(), TObjectID(), 0));
    // Still the two messages and, below, the one confirmation of the first call.
    EXPECT_EQ(Messages(QStringLiteral("0=0")), 2);
    EXPECT_EQ(fake.Requests(QStringLiteral("ConfirmGetData")).size(), 1);
    // The first file was removed above, so this one comes from the second call, whatever name it
    // was given.
    EXPECT_EQ(Files(messageDir).size(), 1);
    EXPECT_TRUE(hints.isEmpty());
}

TEST_F(WebServiceTest, WebMessagesChecksAndFailures)
{
    // Varies the folder and the group only; without a group, failures go to the tray.
    const auto run = [this](const QString &path, TObjectID userGroup = TObjectID()) {
        return GetWebMessages(jobs->Context(), fake.Url(), path, QString(), userGroup, TObjectID(), 0);
    };
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // Unlike SendXml, which reports a bad folder by tray and returns false, this procedure throws.
    // ADD_FAILURE is reached only when run() returns normally.
    try {
        run(missing);
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Директория ") + missing + QStringLiteral(" не существует"));
    }
    Constant(QStringLiteral("KORVEL_MESSAGE_USER_GET_ID"), QString());
    try {
        run(messageDir);
        ADD_FAILURE() << "no error for a missing constant";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не задана константа KORVEL_MESSAGE_USER_GET_ID"));
    }
    // Needed for the rest of the test: without it the later calls would throw again, and the
    // message saved near the end is expected for 901.
    Constant(QStringLiteral("KORVEL_MESSAGE_USER_GET_ID"), QStringLiteral("901"));
    EXPECT_FALSE(GetWebMessages(jobs->Context(), QString(), messageDir, QString(), TObjectID(), TObjectID(), 0));
    // The same missing folder threw an exception above. Now the call just returns false, which
    // shows that the log-in is looked at before the folder.
    user->SetServerLogin(QString());
    EXPECT_FALSE(run(missing)); // no log-in: nothing is checked or asked
    user->SetServerLogin(ServerLogin);
    // None of the calls so far may have reached the service: folder, constant, address and log-in
    // are all checked before the first request.
    EXPECT_TRUE(fake.Requests().isEmpty());

    // A broken answer is reported to the group, with the parser's reason.
    fake.Script(QStringLiteral("GetData"), QStringLiteral("GetMsgs"),
                SoapFake::Data(QStringLiteral("<root><x></root>")));
    EXPECT_FALSE(run(messageDir, TObjectID::fromInt(902)));
    // The text starts with the answer as received, then a line break and the parser's reason.
    EXPECT_EQ(Messages(QStringLiteral("info = 'Получение Web-сообщений' and gtype = 1 and user_get_id = 902 and "
                                      "content starting with '<root><x></root>\r\nОшибка'")),
              1);

    // A failed confirmation keeps the messages: the service sends them again.
    fake.Script(QStringLiteral("GetData"), QStringLiteral("GetMsgs"),
                SoapFake::Data(QStringLiteral("<root><Messages ID=\"3\" ICON_TYPE=\"0\" MESSAGE_TYPE=\"Т\" "
                                              "MESSAGE_TEXT=\"М\"/></root>")));
    fake.Script(QStringLiteral("ConfirmGetData"), QString(), SoapFake::Fault(QStringLiteral("Не подтверждено")));
    EXPECT_FALSE(run(messageDir));
    EXPECT_EQ(Messages(QStringLiteral("info = 'Т' and content = 'М' and gtype = 0 and user_get_id = 901")), 1);
    // One hint only: the broken answer before went to group 902, this failure had no group.
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, QStringLiteral("Получение Web-сообщений"));
    EXPECT_TRUE(hints.first().text.endsWith(QStringLiteral("\r\nНе подтверждено"))) << hints.first().text.toStdString();
    EXPECT_EQ(hints.first().icon, 3);
    // The answer is not kept in the folder when the confirmation fails, although the message
    // itself is already in the database.
    EXPECT_TRUE(Files(messageDir).isEmpty());
    EXPECT_FALSE(Everything().contains(ServerPassword));
}

// An answer over the size limit and a redirect to another server are both
// refused before anything is stored: no message, no file, no confirmation
// (the service keeps the messages for the next run), and nothing at all
// reaches the other server.
TEST_F(WebServiceTest, WebMessagesTooLargeOrRedirectedElsewhereChangeNothing)
{
    const QString messages = QStringLiteral("<root><Messages ID=\"7\" ICON_TYPE=\"2\" MESSAGE_TYPE=\"Т\" "
                                            "MESSAGE_TEXT=\"%1\"/></root>");
    // A second service that would answer properly. If the redirect were followed, the call would
    // succeed and leave a message, a file and requests here, so the checks below could not pass by
    // accident.
    SoapFake elsewhere;
    elsewhere.Script(QStringLiteral("GetData"), QStringLiteral("GetMsgs"), SoapFake::Data(messages.arg("М")));
    elsewhere.Script(QStringLiteral("ConfirmGetData"), QString(),
                     SoapFake::Answer(QStringLiteral("ConfirmGetData"), QStringLiteral("OK")));
    // Confirming would succeed as well, so the absence of such a request means that none was made.
    fake.Script(QStringLiteral("ConfirmGetData"), QString(),
                SoapFake::Answer(QStringLiteral("ConfirmGetData"), QStringLiteral("OK")));
    // The current settings are taken over and only the size limit is changed, so the other values
    // stay in force. This has to happen before the first call.
    TServiceClientSettings settings = ServiceClientSettings();
    settings.maxAnswerBytes = 4096;
    SetServiceClientSettings(settings);
    // The first answer carries 8192 characters of text, over the 4096 bytes allowed in any
    // encoding. The second is a raw 307, a status that tells a client to repeat the same POST,
    // body included, at the new address.
    const struct
    {
        const char *name;
        SoapFake::Reply reply;
        QString error;
    } cases[] = {
        {"too large", SoapFake::Data(messages.arg(QString(8192, QLatin1Char('я')))),
         QStringLiteral("Ответ Web-сервиса %1 больше 4096 байт и не принят").arg(fake.Url())},
        {"redirected elsewhere",
         SoapFake::Reply{200,
                         {},
                         false,
                         "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + elsewhere.Url().toUtf8() +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
         QStringLiteral("Web-сервис %1 перенаправил запрос на другой сервер http://127.0.0.1:%2;")
             .arg(fake.Url())
             .arg(elsewhere.port)},
    };
    for (const auto &c : cases) {
        hints.clear();
        fake.Script(QStringLiteral("GetData"), QStringLiteral("GetMsgs"), c.reply);
        EXPECT_FALSE(GetWebMessages(jobs->Context(), fake.Url(), messageDir, QString(), TObjectID(), TObjectID(), 0))
            << c.name;
        ASSERT_EQ(hints.size(), 1) << c.name;
        // contains(), since the reason is only part of the hint.
        EXPECT_TRUE(hints.first().text.contains(c.error)) << c.name << ": " << hints.first().text.toStdString();
        EXPECT_EQ(Messages(QStringLiteral("0=0")), 0) << c.name;
        EXPECT_TRUE(Files(messageDir).isEmpty()) << c.name;
        EXPECT_TRUE(fake.Requests(QStringLiteral("ConfirmGetData")).isEmpty()) << c.name;
    }
    // Without a method name this covers every request, a plain GET included.
    EXPECT_TRUE(elsewhere.Requests().isEmpty());
}

TEST_F(WebServiceTest, JobsRunTheProceduresByTheirRegisteredNames)
{
    const QStringList names = TFlowUpdateFactory::Instance()->Names();
    for (const char *name : {"GetCountObjectFromXml", "SendXml", "GetWebMessages"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // The factory is searched by name and read by index, so the index has to be looked up before
    // Item() can be used.
    const int index = TFlowUpdateFactory::Instance()->IndexOf(QStringLiteral("SendXml"));
    EXPECT_EQ(TFlowUpdateFactory::Instance()->Item(index)->Caption, QStringLiteral("Отправка XML"));
    EXPECT_EQ(TFlowUpdateFactory::Instance()
                  ->Item(TFlowUpdateFactory::Instance()->IndexOf(QStringLiteral("GetWebMessages")))
                  ->Caption,
              QStringLiteral("Получение Web-сообщений"));

    WriteXml(QStringLiteral("ExportDocToXml_5_0001.xml"), QStringLiteral("<file/>"));
    fake.Script(QStringLiteral("SetData"), QString(),
                SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("OK")));
    TFWPtr<TpdKorvelUpdate> job(New<TpdKorvelUpdate>(jobs));
    // Must be one of the registered names, as the job finds its procedure by it. The address and
    // the folder set below take the place of the arguments the other tests pass directly.
    job->SetName(QStringLiteral("SendXml"));
    job->SetNameRus(QStringLiteral("Отправка"));
    job->SetURL(fake.Url());
    job->SetPath(outDir);
    job->SetUserMessage(QStringLiteral("ANNA")); // a user found by name
    // Saved before the run, so that the job has a row whose date_done can be read back by its ID
    // below.
    job->Save();
    jobs->Commit();
    job->Run();
    EXPECT_EQ(Files(outDir), QStringList());
    // The name ANNA given to the job has been resolved to user 901.
    EXPECT_EQ(Messages(QStringLiteral("content = 'Документы успешно отправлены.' and user_get_id = 901")), 1);
    EXPECT_EQ(Rows(QStringLiteral("flow_export_log")), 1);
    // A finished run leaves its time in the row of the job.
    EXPECT_FALSE(
        Scalar(QStringLiteral("select date_done from korvel_update where korvel_update_id = ") + IDToStr(job->GetID()))
            .isNull());
    // Once Run() has returned, no service job may still be marked as running.
    EXPECT_FALSE(ServiceJobRunning());
}
