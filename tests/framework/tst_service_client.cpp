// The exchange web-service client against a SOAP service of the test on
// 127.0.0.1: the envelopes it sends, the answers it reads, faults, HTTP
// errors, broken replies, time-outs and refused connections, the
// reachability test and the readers of error answers.

#include "soap_fake.h"

#include "fw_errors.h"
#include "net/fw_service_client.h"
#include "xml/fw_xml.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Cyrillic on purpose: the envelopes must carry both values as UTF-8. The error tests also search
// the messages for these exact texts, so they must not resemble ordinary message wording.
const QString Login = QStringLiteral("офис1");
const QString Password = QStringLiteral("пароль-секрет");

// A port nobody listens on.
quint16 ClosedPort()
{
    // Port 0 lets the system choose a free one, and the local server gives it up on return.
    // Nothing reserves the port afterwards, so callers use it at once.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QStringList ChildNames(const TXmlNode &node)
{
    // Names are collected in document order, so comparing the list also checks the order of the
    // parameters.
    QStringList names;
    for (const TXmlNode &child : XmlChildElements(node))
        names << child.name();
    return names;
}

// The namespace URI of the first element of that local name.
QString NamespaceOf(const QByteArray &data, const QString &localName)
{
    // The stream reader resolves prefixes and default namespaces to their URI, which the element's
    // name alone does not show. Malformed input also ends the loop, and the result is then empty,
    // as for a missing element.
    QXmlStreamReader reader(data);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == localName)
            return reader.namespaceUri().toString();
    return QString();
}

class ServiceClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The client settings are shared by the whole program, so the previous ones are kept here
        // and put back in TearDown, whatever a test changes in between.
        saved = ServiceClientSettings();
        TServiceClientSettings settings;
        settings.nameSpace = SoapFake::NameSpace;
        // Keeps the tests with a silent service short: each waits one second. A test that must
        // rule out a time-out raises the limit itself.
        settings.timeOutSeconds = 1;
        SetServiceClientSettings(settings);
    }
    void TearDown() override { SetServiceClientSettings(saved); }

    // The message of the call's error; empty when it raised none.
    template<class F>
    static QString ErrorOf(F &&call)
    {
        // Only Exception is caught; anything else escapes to gtest and fails the test.
        try {
            call();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

    // A member, so each test starts with its own service and its own list of recorded requests.
    SoapFake fake;
    TServiceClientSettings saved;
};

} // namespace

TEST_F(ServiceClientTest, OperationsSendTheirParametersInOrderAsUtf8Envelopes)
{
    fake.Script(QStringLiteral("GetData"), QStringLiteral("GetMsgs"),
                SoapFake::Data(QStringLiteral("<root>Сообщение & «кавычки»</root>"), QStringLiteral("42")));
    // An empty data type in the script stands for any: the SetData call below sends "SetRprts" and
    // still gets this reply.
    fake.Script(QStringLiteral("SetData"), QString(),
                SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("Принято")));
    fake.Script(QStringLiteral("ConfirmGetData"), QString(),
                SoapFake::Answer(QStringLiteral("ConfirmGetData"), QStringLiteral("Подтверждено")));

    QString result, number;
    // GetData hands back two values through its last parameters, the answer and its number. The
    // ampersand and the quotation marks must come out as plain characters again after travelling
    // as XML.
    CreateServiceClient(fake.Url())->GetData(Login, Password, QStringLiteral("GetMsgs"), result, number);
    EXPECT_EQ(result, QStringLiteral("<root>Сообщение & «кавычки»</root>"));
    EXPECT_EQ(number, QStringLiteral("42"));
    EXPECT_EQ(CreateServiceClient(fake.Url())
                  ->SetData(Login, Password, QStringLiteral("UEsDBA=="), QStringLiteral("Получатель"),
                            QStringLiteral("5 6"), QStringLiteral("SetRprts")),
              QStringLiteral("Принято"));
    EXPECT_EQ(CreateServiceClient(fake.Url())
                  ->ConfirmGetData(Login, Password, QStringLiteral("7,9"), QStringLiteral("ConfGetMsgs")),
              QStringLiteral("Подтверждено"));

    // One row for each call above, in the same order. The order of the names matters, since it is
    // compared with the order of the elements sent.
    const struct
    {
        const char *operation;
        QStringList names;
        QStringList values;
    } expected[] = {
        {"GetData", {"login", "password", "dataType"}, {Login, Password, "GetMsgs"}},
        {"SetData",
         {"login", "password", "data", "recipient", "transactNum", "dataType"},
         {Login, Password, "UEsDBA==", "Получатель", "5 6", "SetRprts"}},
        {"ConfirmGetData", {"login", "password", "data", "dataType"}, {Login, Password, "7,9", "ConfGetMsgs"}},
    };
    const QList<SoapFake::Request> requests = fake.Requests();
    // Stops the test here if a request is missing, because the loop reads the list by index.
    ASSERT_EQ(requests.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const SoapFake::Request &request = requests.at(i);
        const QString operation = QString::fromLatin1(expected[i].operation);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/service");
        // The header's value is the namespace, a slash and the operation, and the double quotes
        // around it belong to the value.
        EXPECT_EQ(request.Header("SOAPAction"),
                  '"' + (SoapFake::NameSpace + QLatin1Char('/') + operation).toUtf8() + '"');
        EXPECT_EQ(request.Header("Content-Type"), "text/xml; charset=utf-8");
        QString error;
        const TXmlNode document = XmlLoadFromData(request.body, &error);
        // The checks below walk into the document, so the test ends here if the body did not
        // parse, and prints the parser's reason.
        ASSERT_FALSE(document.isNull()) << error.toStdString();
        EXPECT_TRUE(request.body.contains("encoding=\"UTF-8\"")) << request.body.constData();
        const TXmlNode envelope = document.documentElement();
        EXPECT_EQ(envelope.name(), QStringLiteral("soap:Envelope"));
        // The prefix "soap" is only a name; what makes this a SOAP 1.1 envelope is the URI bound
        // to it, so both are checked.
        EXPECT_EQ(NamespaceOf(request.body, QStringLiteral("Envelope")),
                  QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"));
        const TXmlNode call = XmlSelectNode(envelope, QStringLiteral("soap:Body/") + operation);
        ASSERT_FALSE(call.isNull()) << request.body.constData();
        EXPECT_EQ(NamespaceOf(request.body, operation), SoapFake::NameSpace);
        EXPECT_EQ(ChildNames(call), expected[i].names) << expected[i].operation;
        QStringList values;
        for (const TXmlNode &child : XmlChildElements(call))
            values << child.text();
        // Compared after parsing, so the Cyrillic values must have survived being written as UTF-8
        // and read back.
        EXPECT_EQ(values, expected[i].values) << expected[i].operation;
    }
}

TEST_F(ServiceClientTest, EveryDataTypeTravelsUnchanged)
{
    // Pairs each data type with the operation that carries it. The service knows them only by
    // these strings, so any change of spelling or case in the client would show.
    const struct
    {
        const char *operation;
        const char *dataType;
    } types[] = {
        {"GetData", "GetRprts"},       {"ConfirmGetData", "ConfGetRprts"},
        {"SetData", "SetRprts"},       {"GetData", "GetRprtsCount"},
        {"GetData", "GetMsgs"},        {"ConfirmGetData", "ConfGetMsgs"},
        {"SetData", "Dict"},           {"GetData", "GetBoard"},
        {"SetData", "ExpSpo"},         {"SetData", "ExpBankMoney"},
        {"GetData", "GetContragents"}, {"GetData", "GetDemands"},
    };
    for (const auto &t : types) {
        const QString operation = QString::fromLatin1(t.operation);
        const QString dataType = QString::fromLatin1(t.dataType);
        // The reply repeats the data type as its answer, so a correct answer proves that this
        // type's script was matched and not that of an earlier round.
        fake.Script(operation, dataType,
                    operation == QLatin1String("GetData") ? SoapFake::Data(dataType, QStringLiteral("1"))
                                                          : SoapFake::Answer(operation, dataType));
        std::unique_ptr<ServiceXmlData> client = CreateServiceClient(fake.Url());
        QString answer, number;
        if (operation == QLatin1String("GetData"))
            client->GetData(Login, Password, dataType, answer, number);
        else if (operation == QLatin1String("SetData"))
            answer = client->SetData(Login, Password, QStringLiteral("данные"), QString(), QString(), dataType);
        else
            answer = client->ConfirmGetData(Login, Password, QStringLiteral("1"), dataType);
        EXPECT_EQ(answer, dataType) << t.dataType;
        // last() must not be called on an empty list, so the test stops here if nothing arrived.
        ASSERT_FALSE(fake.Requests().isEmpty());
        EXPECT_EQ(fake.Requests().last().operation, operation) << t.dataType;
        EXPECT_EQ(fake.Requests().last().dataType, dataType) << t.dataType;
    }
}

TEST_F(ServiceClientTest, FaultsErrorsAndBrokenRepliesRaiseClearTexts)
{
    const QByteArray notXml = "это не XML";
    // The reply declares a document type with an external entity. The expected message is about
    // the declaration itself, so the document is refused before the entity can become part of an
    // answer.
    const QByteArray doctype = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                               "<x>&e;</x>";
    // An envelope with an answer 100 000 levels deep inside.
    const QByteArray deep =
        SoapFake::Response(QStringLiteral("SetData"), {{QStringLiteral("SetDataResult"), QStringLiteral("@")}})
            .replace("@", QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000));
    // A reply gives the status, the body, a flag that keeps the answer from ending, and raw bytes
    // sent in place of a regular response. A SOAP fault is reported in the service's own words,
    // while the HTTP, XML and connection errors also name the address. A valid envelope without
    // SetDataResult is told apart from XML that is no SOAP answer at all.
    const struct
    {
        const char *name;
        SoapFake::Reply reply;
        // Only the start is compared because some messages go on with the parser's or the network
        // layer's own text.
        QString expected; // the start of the message
    } cases[] = {
        {"fault", SoapFake::Fault(QStringLiteral("Неверный пароль пользователя")),
         QStringLiteral("Неверный пароль пользователя")},
        {"http error", SoapFake::Reply{500, notXml, false, {}},
         QStringLiteral("Web-сервис %1 ответил ошибкой HTTP 500 Internal Server Error").arg(fake.Url())},
        {"http 404", SoapFake::Reply{404, {}, false, {}},
         QStringLiteral("Web-сервис %1 ответил ошибкой HTTP 404 Not Found").arg(fake.Url())},
        {"not xml", SoapFake::Reply{200, notXml, false, {}},
         QStringLiteral("Ответ Web-сервиса %1 не является документом XML: ").arg(fake.Url())},
        {"empty", SoapFake::Reply{200, {}, false, {}},
         QStringLiteral("Ответ Web-сервиса %1 не является документом XML: пустой ответ").arg(fake.Url())},
        {"doctype", SoapFake::Reply{200, doctype, false, {}},
         QStringLiteral("Ответ Web-сервиса %1 не является документом XML: Документ содержит объявление типа документа")
             .arg(fake.Url())},
        {"deep", SoapFake::Reply{200, deep, false, {}},
         QStringLiteral(
             "Ответ Web-сервиса %1 не является документом XML: Элементы документа вложены глубже 256 уровней")
             .arg(fake.Url())},
        {"no envelope", SoapFake::Reply{200, "<answer>да</answer>", false, {}},
         QStringLiteral("Ответ Web-сервиса %1 не является ответом SOAP на операцию SetData").arg(fake.Url())},
        {"no result", SoapFake::Reply{200, SoapFake::Response(QStringLiteral("SetData"), {}), false, {}},
         QStringLiteral("В ответе Web-сервиса на операцию SetData нет элемента SetDataResult")},
        {"broken http", SoapFake::Reply{200, {}, false, "garbage without a status line\r\n\r\n"},
         QStringLiteral("Нет связи с Web-сервисом %1: ").arg(fake.Url())},
        {"silence", SoapFake::Reply{200, {}, true, {}},
         QStringLiteral("Web-сервис %1 не ответил за 1 с.").arg(fake.Url())},
    };
    for (const auto &c : cases) {
        // Scripting the same operation and data type again replaces the previous case's reply.
        fake.Script(QStringLiteral("SetData"), QString(), c.reply);
        const QString error = ErrorOf([&] {
            CreateServiceClient(fake.Url())
                ->SetData(Login, Password, QString(), QString(), QString(), QStringLiteral("SetRprts"));
        });
        EXPECT_TRUE(error.startsWith(c.expected)) << c.name << ": " << error.toStdString();
        // Error texts may be shown or logged, so neither the password nor the log-in may appear in
        // them, whichever way the call failed.
        EXPECT_FALSE(error.contains(Password)) << c.name;
        EXPECT_FALSE(error.contains(Login)) << c.name;
    }

    // Nothing answers at all here, unlike the cases above, so the failure comes from the
    // connection itself.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/service").arg(ClosedPort());
    const QString error = ErrorOf([&] {
        QString result, number;
        CreateServiceClient(refused)->GetData(Login, Password, QStringLiteral("GetRprtsCount"), result, number);
    });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Нет связи с Web-сервисом ") + refused + QStringLiteral(": ")))
        << error.toStdString();
    // After the colon there must be some reason; its wording is left open because it depends on
    // the system.
    EXPECT_GT(error.size(), (QStringLiteral("Нет связи с Web-сервисом ") + refused + QStringLiteral(": ")).size());
}

TEST_F(ServiceClientTest, AddressesWithoutSchemeAreCalledOverHttpOthersAsTheyStand)
{
    const struct
    {
        const char *address;
        const char *url;
    } cases[] = {
        {"example.org/service", "http://example.org/service"},
        {"  example.org  ", "http://example.org"},
        {"https://example.org/service", "https://example.org/service"},
        {"HTTPS://Example.org/S", "HTTPS://Example.org/S"},
        {"HTTP://Example.org", "HTTP://Example.org"},
        {"http://example.org", "http://example.org"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServiceAddressUrl(QString::fromUtf8(c.address)), QString::fromUtf8(c.url)) << c.address;

    // Creating a client sends nothing, so the resulting address can be checked without a service
    // behind it.
    EXPECT_EQ(CreateServiceClient(QStringLiteral("https://example.org/s"))->Url(),
              QUrl(QStringLiteral("https://example.org/s")));
    fake.Script(QStringLiteral("ConfirmGetData"), QString(),
                SoapFake::Answer(QStringLiteral("ConfirmGetData"), QStringLiteral("ok")));
    // The colon here precedes the port and must not be taken for the end of a scheme. The recorded
    // path shows the rest of the address was kept.
    const QString bare = QStringLiteral("127.0.0.1:%1/bare").arg(fake.port);
    EXPECT_EQ(CreateServiceClient(bare)->ConfirmGetData(Login, Password, QString(), QStringLiteral("ConfGetMsgs")),
              QStringLiteral("ok"));
    ASSERT_EQ(fake.Requests().size(), 1);
    EXPECT_EQ(fake.Requests().first().path, "/bare");

    // An empty address, one without a host and one with another scheme are refused when the client
    // is created, before any call. The first 26 characters are exactly the expected text; what
    // follows them is not compared.
    for (const char *address : {"", "http://", "ftp://example.org/x"})
        EXPECT_EQ(ErrorOf([&] { CreateServiceClient(QString::fromLatin1(address)); }).left(26),
                  QStringLiteral("Неверный адрес Web-сервиса"))
            << address;
}

TEST_F(ServiceClientTest, ReachabilityFollowsTheStatusRuleWithoutRedirectOrCache)
{
    // A redirect counts as reachable because the server did answer; the client and server errors
    // and a silent service do not.
    const struct
    {
        const char *path;
        SoapFake::Reply reply;
        bool reachable;
    } cases[] = {
        {"/ok", SoapFake::Reply{200, "<html/>", false, {}}, true},
        {"/moved", SoapFake::Reply{302, {}, false, {}}, true},
        {"/missing", SoapFake::Reply{404, {}, false, {}}, false},
        {"/broken", SoapFake::Reply{500, {}, false, {}}, false},
        {"/silent", SoapFake::Reply{200, {}, true, {}}, false},
    };
    for (const auto &c : cases) {
        fake.ScriptGet(QString::fromLatin1(c.path), c.reply);
        EXPECT_EQ(IsUrlReachable(fake.Url(QString::fromLatin1(c.path)), 1), c.reachable) << c.path;
    }
    const QList<SoapFake::Request> requests = fake.Requests();
    ASSERT_EQ(requests.size(), 5); // the redirect was not followed
    for (const SoapFake::Request &request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.Header("User-Agent"), "InetURL:/1.0");
        // Asks caches on the way not to answer from a stored copy, so the result tells about the
        // service itself.
        EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
    }

    // An address without a scheme is tested over http.
    EXPECT_TRUE(IsUrlReachable(QStringLiteral("127.0.0.1:%1/ok").arg(fake.port), 1));
    EXPECT_EQ(fake.Requests().last().path, "/ok");
    // A refused connection and an empty address give false; neither may raise an error.
    EXPECT_FALSE(IsUrlReachable(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort()), 1));
    EXPECT_FALSE(IsUrlReachable(QString(), 1));
}

TEST_F(ServiceClientTest, AJobGuardIsHeldWhileACallWaitsAndTimersStillRun)
{
    EXPECT_FALSE(ServiceJobRunning());
    // A page that never answers keeps the call waiting long enough for the timer below to fire
    // during it.
    fake.ScriptGet(QStringLiteral("/silent"), SoapFake::Reply{200, {}, true, {}});
    bool seenRunning = false;
    // The timer fires only when an event loop runs, and the test starts none. Seeing the flag set
    // therefore shows two things: the call runs a loop while it waits, and it holds the guard
    // during that time.
    QTimer::singleShot(0, [&] { seenRunning = ServiceJobRunning(); });
    EXPECT_FALSE(IsUrlReachable(fake.Url(QStringLiteral("/silent")), 1));
    EXPECT_TRUE(seenRunning);
    // The guard is released even though the call ended in failure.
    EXPECT_FALSE(ServiceJobRunning());
    {
        // The same state can be held without a call, for as long as a guard object lives.
        const TServiceJobGuard job;
        EXPECT_TRUE(ServiceJobRunning());
    }
    EXPECT_FALSE(ServiceJobRunning());
}

TEST(ServiceErrorAnswers, TextAndCodeAreReadAsAnswersGiveThem)
{
    // The text attribute is used when it holds something; otherwise the whole answer serves as the
    // text. A code that is missing or not a number reads as 0. Answers that are not XML count as
    // errors when they contain "error" in small letters, so "Error" does not. The two Base64 rows
    // both contain the word and differ in the fifth character: "UEsDB" marks a packet, "UEsDe"
    // does not.
    const struct
    {
        const char *answer;
        const char *text;
        int code;
        bool isError;
    } cases[] = {
        {"<error><message code=\"5\" text=\"Нет доступа\"/></error>", "Нет доступа", 5, true},
        {"<error><message code=\"-1\" text=\"\"/></error>", "<error><message code=\"-1\" text=\"\"/></error>", -1,
         true},
        {"<error/>", "<error/>", 0, true},
        {"<error><message code=\"x\"/></error>", "<error><message code=\"x\"/></error>", 0, true},
        {"<answer><error/></answer>", "<answer><error/></answer>", 0, true},
        {"fatal error: not xml", "fatal error: not xml", 0, true},
        {"Ошибок нет, no errors", "Ошибок нет, no errors", 0, true},
        {"Error", "Error", 0, false},
        {"5", "5", 0, false},
        {"", "", 0, false},
        // A packet is not an error answer whatever letters its Base64 holds.
        {"UEsDBAerror1", "UEsDBAerror1", 0, false},
        {"UEsDerror123", "UEsDerror123", 0, true},
    };
    for (const auto &c : cases) {
        const QString answer = QString::fromUtf8(c.answer);
        EXPECT_EQ(GetServiceErrorText(answer), QString::fromUtf8(c.text)) << c.answer;
        // A code of 0 does not mean success: "<error/>" gives 0 and is still an error, so callers
        // need IsServiceErrorAnswer to decide.
        EXPECT_EQ(GetServiceErrorCode(answer), c.code) << c.answer;
        EXPECT_EQ(IsServiceErrorAnswer(answer), c.isError) << c.answer;
    }
}

// The answer is read against the limit as it comes: a declared length over
// it is refused before the body, an undeclared one as soon as the limit is
// crossed (the service below never ends its answer, so waiting for the end
// would run into the time limit instead).
TEST_F(ServiceClientTest, AnswersOverTheSizeLimitAreRefusedWhileTheyCome)
{
    // The limit is taken from the real size of this body, so the first two cases lie exactly on
    // the boundary: equal to the limit passes, one byte over is refused.
    const QByteArray answer = SoapFake::Data(QStringLiteral("пакет"), QStringLiteral("3")).body;
    // Without a Content-Length the end of the body is marked only by the connection closing, so
    // the client cannot learn the size in advance and has to count while it reads.
    const auto undeclared = [](const QByteArray &body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n\r\n" + body;
    };
    // In the third case the header announces 1073741824 bytes against a limit of 1024, but only 14
    // arrive, so the refusal must come from the header. In the last, about 3 MB arrive against a
    // limit of 1 MB and the connection stays open, so it must come from the count.
    const struct
    {
        const char *name;
        qint64 limit;
        SoapFake::Reply reply;
        bool refused;
    } cases[] = {
        {"at the limit", answer.size(), SoapFake::Reply{200, answer, false, {}}, false},
        {"declared over the limit", answer.size() - 1, SoapFake::Reply{200, answer, false, {}}, true},
        {"declared far over the limit", 1024,
         SoapFake::Reply{200, {}, true, "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n<soap:Envelope"}, true},
        {"undeclared and never ending", 1024 * 1024,
         SoapFake::Reply{200, {}, true, undeclared(answer.left(40) + QByteArray(3 * 1024 * 1024, ' '))}, true},
    };
    for (const auto &c : cases) {
        // Starts from the current settings to keep the fixture's namespace. The fixture puts the
        // original ones back after the test.
        TServiceClientSettings settings = ServiceClientSettings();
        settings.maxAnswerBytes = c.limit;
        // Far above the fixture's one second, so that a refusal by size cannot be confused with a
        // time-out; the elapsed time is checked against 20 seconds below.
        settings.timeOutSeconds = 30;
        SetServiceClientSettings(settings);
        fake.Script(QStringLiteral("GetData"), QString(), c.reply);
        // Filled with earlier values to show that a refused answer leaves both output parameters
        // as they were.
        QString result = QStringLiteral("прежнее"), number = QStringLiteral("0");
        QElapsedTimer clock;
        clock.start();
        const QString error = ErrorOf([&] {
            CreateServiceClient(fake.Url())->GetData(Login, Password, QStringLiteral("GetRprts"), result, number);
        });
        if (!c.refused) {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
            EXPECT_EQ(result, QStringLiteral("пакет")) << c.name;
            continue;
        }
        // A limit of whole megabytes is printed in МБ, any other in bytes: 1048576 gives "1 МБ",
        // 1024 gives "1024 байт".
        const QString size = c.limit % (1024 * 1024) == 0 ? QStringLiteral("%1 МБ").arg(c.limit / (1024 * 1024))
                                                          : QStringLiteral("%1 байт").arg(c.limit);
        EXPECT_EQ(error, QStringLiteral("Ответ Web-сервиса %1 больше %2 и не принят (Settings.ini, раздел Exchange, "
                                        "ключ ServiceMaxAnswerMB)")
                             .arg(fake.Url(), size))
            << c.name;
        EXPECT_LT(clock.elapsed(), 20000) << c.name;
        EXPECT_EQ(result, QStringLiteral("прежнее")) << c.name;
        EXPECT_EQ(number, QStringLiteral("0")) << c.name;
    }
}

// The envelope holds the office's log-in and password: a redirect is
// followed only to the same scheme, host and port, a bounded number of
// times; one anywhere else is refused with the place it pointed to, and
// nothing is sent there.
TEST_F(ServiceClientTest, RedirectsAreFollowedOnlyOnTheServicesOwnOrigin)
{
    // A second service that would accept the call if it were reached. Its request list must still
    // be empty after all the cases.
    SoapFake elsewhere;
    elsewhere.Script(QStringLiteral("SetData"), QString(),
                     SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("чужой")));
    // Written as raw bytes to control the Location header; the status the client sees is the one
    // in this text, not the 200 in the first field. The zero length and the closed connection mark
    // the end of the reply.
    const auto redirect = [](int status, const QString &location) {
        return SoapFake::Reply{200,
                               {},
                               false,
                               "HTTP/1.1 " + QByteArray::number(status) + " Redirect\r\nLocation: " +
                                   location.toUtf8() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
    };
    const QString otherPort = QStringLiteral("http://127.0.0.1:%1").arg(elsewhere.port);
    const QString otherHost = QStringLiteral("http://localhost:%1").arg(fake.port);
    const QString otherScheme = QStringLiteral("https://127.0.0.1:%1").arg(fake.port);
    const struct
    {
        const char *name;
        int status;
        QString location;
        QString refusedOrigin; // empty: followed
    } cases[] = {
        {"307 to another port", 307, otherPort + QStringLiteral("/service"), otherPort},
        {"308 to another host", 308, otherHost + QStringLiteral("/service"), otherHost},
        {"307 to another scheme", 307, otherScheme + QStringLiteral("/service"), otherScheme},
        {"302 to another port", 302, otherPort + QStringLiteral("/x"), otherPort},
        {"307 on the same origin", 307, fake.Url(QStringLiteral("/moved")), QString()},
        {"308 by a relative address", 308, QStringLiteral("/moved"), QString()},
    };
    for (const auto &c : cases) {
        // The service goes on recording through all the cases, so each looks only at the requests
        // added after this count.
        const qsizetype before = fake.Requests().size();
        // The first request gets the redirect, the second the real answer. When the redirect is
        // refused the second reply stays unused, and the next case's sequence has to replace it.
        fake.ScriptSequence(
            QStringLiteral("SetData"), QStringLiteral("SetRprts"),
            {redirect(c.status, c.location), SoapFake::Answer(QStringLiteral("SetData"), QStringLiteral("принято"))});
        QString answer;
        const QString error = ErrorOf([&] {
            answer = CreateServiceClient(fake.Url())
                         ->SetData(Login, Password, QStringLiteral("UEsDBA=="), QString(), QString(),
                                   QStringLiteral("SetRprts"));
        });
        const QList<SoapFake::Request> requests = fake.Requests().mid(before);
        if (c.refusedOrigin.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
            EXPECT_EQ(answer, QStringLiteral("принято")) << c.name;
            ASSERT_EQ(requests.size(), 2) << c.name;
            EXPECT_EQ(requests.at(1).path, "/moved") << c.name;
            EXPECT_EQ(requests.at(1).method, "POST") << c.name;
            // The redirected request must repeat the whole envelope by POST; a switch to GET would
            // lose the operation and its data.
            EXPECT_EQ(requests.at(1).body, requests.at(0).body) << c.name;
        } else {
            EXPECT_EQ(error, QStringLiteral("Web-сервис %1 перенаправил запрос на другой сервер %2; запрос с логином и "
                                            "паролем туда не отправлен")
                                 .arg(fake.Url(), c.refusedOrigin))
                << c.name;
            EXPECT_TRUE(answer.isEmpty()) << c.name;
            // Only the first request, to the service itself, was sent.
            EXPECT_EQ(requests.size(), 1) << c.name;
        }
    }
    EXPECT_TRUE(elsewhere.Requests().isEmpty());

    // A service that keeps redirecting to itself is given up after a few
    // hops, not followed for ever.
    const qsizetype before = fake.Requests().size();
    // A single scripted reply is given to each request, so every hop leads back to the same
    // address.
    fake.Script(QStringLiteral("SetData"), QStringLiteral("SetRprts"), redirect(307, fake.Url()));
    const QString error = ErrorOf([&] {
        CreateServiceClient(fake.Url())
            ->SetData(Login, Password, QString(), QString(), QString(), QStringLiteral("SetRprts"));
    });
    EXPECT_EQ(error, QStringLiteral("Нет связи с Web-сервисом %1: Слишком много перенаправлений с %1").arg(fake.Url()))
        << error.toStdString();
    // The first request and five followed redirects make six; the next redirect ends the call with
    // the error above.
    EXPECT_EQ(fake.Requests().size() - before, 6);
}
