/*
 * Calls the exchange web service by SOAP over HTTP and judges its answers. CreateServiceClient
 * checks an address and makes a client with the current settings; the client's operations all go
 * through Call, which builds the envelope, sends it by HttpSend and returns the texts of the named
 * result elements or throws. The settings are shared by the program and must be set before a
 * client is created. Separate helpers tell error answers from data packets, and a shared count of
 * guards shows whether a service job is under way.
 */
#include "net/fw_service_client.h"

#include "fw_errors.h"
#include "net/fw_http_client.h"
#include "xml/fw_xml.h"

#include <QRegularExpression>

namespace {

TServiceClientSettings g_settings;
// A count and not a flag, because guards may nest: when the inner of two ends, 1 remains and a job
// still counts as running.
int g_jobsRunning = 0;

// Used for requests only; answers are matched by local names, whatever namespace or prefix they
// use.
const QString SoapEnvelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// The address as messages show it: never with a user name or password.
QString Shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

// How many redirects on the service's own server a call follows.
constexpr int MaxServiceRedirects = 5;

// A size as the settings give it: whole megabytes, else bytes.
QString SizeText(qint64 bytes)
{
    constexpr qint64 megabyte = 1024 * 1024;
    // 10485760 is shown as "10 МБ", while 1000000 is no whole number of megabytes and is shown in
    // bytes.
    return bytes % megabyte == 0 ? QString::number(bytes / megabyte) + QStringLiteral(" МБ")
                                 : QString::number(bytes) + QStringLiteral(" байт");
}

QString LocalName(const QString &qualifiedName)
{
    // "soap:Body" gives "Body". Without a colon lastIndexOf returns -1, so the cut starts at 0 and
    // the name stays whole.
    return qualifiedName.mid(qualifiedName.lastIndexOf(QLatin1Char(':')) + 1);
}

// Looks at direct children only and returns the first match, or a null node. The prefix is ignored
// because each server chooses its own for the same SOAP element.
TXmlNode ChildElement(const TXmlNode &node, const QString &localName)
{
    for (const TXmlNode &child : XmlChildElements(node))
        if (LocalName(child.name()) == localName)
            return child;
    return TXmlNode();
}

// Prefers the readable faultstring, then the faultcode, then a general text, so the exception
// never has an empty message.
QString FaultText(const TXmlNode &fault)
{
    QString text = ChildElement(fault, QStringLiteral("faultstring")).text().trimmed();
    if (text.isEmpty())
        text = ChildElement(fault, QStringLiteral("faultcode")).text().trimmed();
    return text.isEmpty() ? QStringLiteral("Ошибка Web-сервиса") : text;
}

} // namespace

void SetServiceClientSettings(const TServiceClientSettings &settings)
{
    // Replaces all settings at once; CreateServiceClient passes on what is stored at the moment of
    // its call.
    g_settings = settings;
}

TServiceClientSettings ServiceClientSettings()
{
    // The caller gets a copy, so changing it has no effect until it goes back through
    // SetServiceClientSettings.
    return g_settings;
}

QString ServiceAddressUrl(const QString &address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QString trimmed = address.trimmed();
    return scheme.match(trimmed).hasMatch() ? trimmed : QStringLiteral("http://") + trimmed;
}

ServiceXmlData::ServiceXmlData(const QUrl &url, const TServiceClientSettings &settings)
    : m_url(url), m_settings(settings)
{}

QByteArray ServiceXmlData::Envelope(const QString &nameSpace, const QString &operation,
                                    const QList<QPair<QString, QString>> &parameters)
{
    const TXmlNode document = XmlNewDocument(QStringLiteral("soap:Envelope"));
    const TXmlNode envelope = document.documentElement();
    XmlSetAttribute(envelope, QStringLiteral("xmlns:soap"), SoapEnvelopeNamespace);
    XmlSetAttribute(envelope, QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    XmlSetAttribute(envelope, QStringLiteral("xmlns:xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    const TXmlNode body = XmlAddElement(envelope, QStringLiteral("soap:Body"));
    const TXmlNode call = XmlAddElement(body, operation);
    // Set as the default namespace on the operation element, so the parameters inside it belong to
    // the service's namespace without a prefix of their own.
    XmlSetAttribute(call, QStringLiteral("xmlns"), nameSpace);
    for (const auto &parameter : parameters)
        XmlAddElementText(call, parameter.first, parameter.second);
    return XmlSaveToData(document);
}

QByteArray ServiceXmlData::SoapAction(const QString &nameSpace, const QString &operation)
{
    // The double quotes are part of the header's value: SOAP 1.1 defines the action as a quoted
    // string.
    return '"' + (nameSpace + QLatin1Char('/') + operation).toUtf8() + '"';
}

// Returns one text for each name in results, in the same order, or throws. The checks run from the
// transport to the content, and their order decides which message the user sees.
QStringList ServiceXmlData::Call(const QString &operation, const QList<QPair<QString, QString>> &parameters,
                                 const QStringList &results)
{
    THttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = m_url;
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
                       {QByteArrayLiteral("SOAPAction"), SoapAction(m_settings.nameSpace, operation)}};
    request.body = Envelope(m_settings.nameSpace, operation, parameters);
    // Zero or a negative setting becomes one second; the same number is shown in the time-out
    // message below.
    const int seconds = qMax(1, m_settings.timeOutSeconds);
    request.timeoutMs = seconds * 1000;
    // A service that moved on its own server keeps being found where it says
    // it went; the log-in and password never go to another one.
    request.followRedirects = true;
    // The scheme counts as part of the origin, so even a redirect from http to https on the same
    // host is refused.
    request.sameOriginRedirectsOnly = true;
    request.maxRedirects = MaxServiceRedirects;
    // HttpSend takes a negative limit as none, but with 0 it would refuse every non-empty body, so
    // an unset limit is turned into -1.
    request.maxBodyBytes = m_settings.maxAnswerBytes > 0 ? m_settings.maxAnswerBytes : -1;
    const THttpReply reply = HttpSend(request);
    // A time-out, an oversized body and a refused redirect also leave answered false, so they must
    // be tested before the general connection error.
    if (reply.timedOut)
        throw Exception(QStringLiteral("Web-сервис ") + Shown(m_url) + QStringLiteral(" не ответил за ") +
                        QString::number(seconds) + QStringLiteral(" с."));
    if (reply.tooLarge)
        throw Exception(QStringLiteral("Ответ Web-сервиса ") + Shown(m_url) + QStringLiteral(" больше ") +
                        SizeText(m_settings.maxAnswerBytes) +
                        QStringLiteral(" и не принят (Settings.ini, раздел Exchange, ключ ServiceMaxAnswerMB)"));
    if (!reply.redirectRefused.isEmpty())
        throw Exception(QStringLiteral("Web-сервис ") + Shown(m_url) +
                        QStringLiteral(" перенаправил запрос на другой сервер ") + HttpOrigin(reply.redirectRefused) +
                        QStringLiteral("; запрос с логином и паролем туда не отправлен"));
    if (!reply.answered)
        throw Exception(QStringLiteral("Нет связи с Web-сервисом ") + Shown(m_url) + QStringLiteral(": ") +
                        reply.error);
    const QByteArray data = reply.body;
    // Stays in place when the body is empty, since the parser is not called then; otherwise the
    // parser may put its own reason here.
    QString reason = QStringLiteral("пустой ответ");
    const TXmlNode document = data.isEmpty() ? TXmlNode() : XmlLoadFromData(data, &reason);
    const TXmlNode envelope = document.documentElement();
    // With any other root element the body stays a null node, so elements of a foreign document
    // are not taken for a SOAP answer.
    const TXmlNode body = LocalName(envelope.name()) == QLatin1String("Envelope")
                              ? ChildElement(envelope, QStringLiteral("Body"))
                              : TXmlNode();
    const TXmlNode fault = ChildElement(body, QStringLiteral("Fault"));
    // A fault comes with status 500: the server's own text says more.
    if (!fault.isNull())
        throw Exception(FaultText(fault));
    // Comes after the fault, which says more, and before the XML check, because an error page need
    // not be XML and the status explains it better.
    if (reply.status != 200)
        throw Exception(QStringLiteral("Web-сервис ") + Shown(m_url) + QStringLiteral(" ответил ошибкой HTTP ") +
                        QString::number(reply.status) + QLatin1Char(' ') + reply.reason);
    if (document.isNull())
        throw Exception(QStringLiteral("Ответ Web-сервиса ") + Shown(m_url) +
                        QStringLiteral(" не является документом XML: ") + reason);
    // The first element of the body is taken as the response whatever its name; only the result
    // elements inside it are looked up by name.
    const QList<TXmlNode> responses = XmlChildElements(body);
    if (responses.isEmpty())
        throw Exception(QStringLiteral("Ответ Web-сервиса ") + Shown(m_url) +
                        QStringLiteral(" не является ответом SOAP на операцию ") + operation);
    QStringList values;
    for (const QString &name : results) {
        const TXmlNode element = ChildElement(responses.first(), name);
        // The first result is the operation's answer; further out parameters
        // may be left out by the service.
        if (element.isNull() && values.isEmpty())
            throw Exception(QStringLiteral("В ответе Web-сервиса на операцию ") + operation +
                            QStringLiteral(" нет элемента ") + name);
        // An entry is added even for a missing later element, so positions keep matching results
        // and GetData can read index 1 without a check.
        values << element.text();
    }
    return values;
}

void ServiceXmlData::GetData(const QString &login, const QString &password, const QString &dataType,
                             QString &getDataResult, QString &transactNum)
{
    const QStringList values = Call(QStringLiteral("GetData"),
                                    {{QStringLiteral("login"), login},
                                     {QStringLiteral("password"), password},
                                     {QStringLiteral("dataType"), dataType}},
                                    {QStringLiteral("GetDataResult"), QStringLiteral("transactNum")});
    // Assigned only after Call has returned, so both of the caller's strings keep their old values
    // when it throws.
    getDataResult = values.at(0);
    transactNum = values.at(1);
}

QString ServiceXmlData::SetData(const QString &login, const QString &password, const QString &data,
                                const QString &recipient, const QString &transactNum, const QString &dataType)
{
    // Index 0 always exists, as Call throws when the first result is missing. An error the service
    // describes inside this text is not examined here; GetServiceErrorText and GetServiceErrorCode
    // read it.
    return Call(QStringLiteral("SetData"),
                {{QStringLiteral("login"), login},
                 {QStringLiteral("password"), password},
                 {QStringLiteral("data"), data},
                 {QStringLiteral("recipient"), recipient},
                 {QStringLiteral("transactNum"), transactNum},
                 {QStringLiteral("dataType"), dataType}},
                {QStringLiteral("SetDataResult")})
        .at(0);
}

QString ServiceXmlData::ConfirmGetData(const QString &login, const QString &password, const QString &data,
                                       const QString &dataType)
{
    return Call(QStringLiteral("ConfirmGetData"),
                {{QStringLiteral("login"), login},
                 {QStringLiteral("password"), password},
                 {QStringLiteral("data"), data},
                 {QStringLiteral("dataType"), dataType}},
                {QStringLiteral("ConfirmGetDataResult")})
        .at(0);
}

std::unique_ptr<ServiceXmlData> CreateServiceClient(const QString &address)
{
    const QUrl url(ServiceAddressUrl(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw Exception(QStringLiteral("Неверный адрес Web-сервиса: ") + Shown(url));
    return std::make_unique<ServiceXmlData>(url, g_settings);
}

// A bad address, a time-out and a failed connection all give false; nothing is thrown here for
// them.
bool IsUrlReachable(const QString &address, int seconds)
{
    const QUrl url(ServiceAddressUrl(address));
    if (!url.isValid() || url.host().isEmpty())
        return false;
    THttpRequest request;
    request.url = url;
    request.headers = {{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("InetURL:/1.0")},
                       {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")},
                       {QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache")}};
    request.timeoutMs = qMax(1, seconds) * 1000;
    // The status is all the test needs: the page itself is not waited for.
    request.headersOnly = true;
    const THttpReply reply = HttpSend(request);
    // Redirects are not followed by default, so a 302 arrives as the answer itself and proves that
    // the server responds. Other statuses, 301 and 404 among them, count as unreachable.
    return reply.answered && (reply.status == 200 || reply.status == 302);
}

// Takes the text attribute of the message element under an error root. Without such a root, or
// with an empty text, the answer comes back unchanged.
QString GetServiceErrorText(const QString &answer)
{
    const TXmlNode error = XmlSelectNode(XmlLoadFromData(answer.toUtf8()), QStringLiteral("/error"));
    if (error.isNull())
        return answer;
    const QString text = XmlGetAttribute(XmlFindOrAddElement(error, QStringLiteral("message")), QStringLiteral("text"));
    return text.isEmpty() ? answer : text;
}

// Returns 0 both when there is no error root and when the code is no number, so 0 alone does not
// prove success: "17" gives 17, "E17" gives 0.
int GetServiceErrorCode(const QString &answer)
{
    const TXmlNode error = XmlSelectNode(XmlLoadFromData(answer.toUtf8()), QStringLiteral("/error"));
    if (error.isNull())
        return 0;
    bool ok = false;
    const int code = XmlGetAttribute(XmlFindOrAddElement(error, QStringLiteral("message")), QStringLiteral("code"))
                         .trimmed()
                         .toInt(&ok);
    return ok ? code : 0;
}

bool IsBase64ZipPacket(const QString &text)
{
    // Every zip archive starts with a local file header or, when empty, with
    // the end record; in Base64 both begin with "UEsDB" or "UEsFB".
    if (!text.startsWith(QLatin1String("UEsDB")) && !text.startsWith(QLatin1String("UEsFB")))
        return false;
    QByteArray compact = text.toLatin1();
    // Base64 is often wrapped into lines, and the strict decoding below would stop at a line
    // break. Other foreign characters are left in and make it fail.
    compact.replace('\r', QByteArray()).replace('\n', QByteArray());
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    // The five characters tested above cover only 30 of the signature's 32 bits, so the decoded
    // bytes are compared in full.
    return decoded && (decoded.decoded.startsWith(QByteArrayLiteral("PK\x03\x04")) ||
                       decoded.decoded.startsWith(QByteArrayLiteral("PK\x05\x06")));
}

bool IsServiceErrorAnswer(const QString &answer)
{
    // Base64 may contain the letters "error" by chance, so a packet must be ruled out. The search
    // runs first, which spares decoding when the word is absent; it is case-sensitive, so "Error"
    // does not match.
    return answer.contains(QLatin1String("error")) && !IsBase64ZipPacket(answer);
}

TServiceJobGuard::TServiceJobGuard()
{
    // HttpSend holds such a guard while its local event loop runs, because timers still fire there
    // and could otherwise start another job.
    ++g_jobsRunning;
}

TServiceJobGuard::~TServiceJobGuard()
{
    // Runs on every way out of the guarded scope, exceptions included, so the count cannot stay
    // raised after a failed request.
    --g_jobsRunning;
}

bool ServiceJobRunning()
{
    // True while at least one guard lives, including the one HttpSend holds for a reachability
    // test.
    return g_jobsRunning > 0;
}
