#pragma once

// The client of the exchange web service: installations send and receive
// their packets through one SOAP service (document/literal SOAP 1.1, UTF-8),
// and the message board, the organisations export, the bank statements and
// the support imports call the same operations. It has no window and no
// session of its own.
//
// Calls block their caller: the reply is awaited in a local event loop that
// takes no user input. Timers still fire meanwhile, so the scheduler asks
// ServiceJobRunning() before it starts a job, and a job holds a
// TServiceJobGuard while it runs.
//
// Nothing here logs what it sends: the log-in and password of the service
// travel only in the envelope.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

// The installation's settings of the service ("Settings.ini", section
// "Exchange", read by the shell): the namespace URI the operations are
// declared in, the time a single operation may take and the largest answer
// taken in.
struct TServiceClientSettings
{
    QString nameSpace = QStringLiteral("http://www.korvel.example/ServiceXmlData");
    int timeOutSeconds = 120;
    // Larger than any real packet; a longer answer is refused while it comes
    // rather than held in memory whole.
    qint64 maxAnswerBytes = qint64(64) * 1024 * 1024;
};
void SetServiceClientSettings(const TServiceClientSettings &settings);
TServiceClientSettings ServiceClientSettings();

// The address as it is called and tested: an address without a scheme gets
// "http://" in front, any other ("https://", "HTTP://") stays as it is.
QString ServiceAddressUrl(const QString &address);

// The service's operations, bound to one address. A new client is made for
// every call (CreateServiceClient); none is cached.
class ServiceXmlData
{
public:
    ServiceXmlData(const QUrl &url, const TServiceClientSettings &settings);

    const QUrl &Url() const { return m_url; }

    // The packet or answer of dataType and its transaction number.
    void GetData(const QString &login, const QString &password, const QString &dataType, QString &getDataResult,
                 QString &transactNum);
    QString SetData(const QString &login, const QString &password, const QString &data, const QString &recipient,
                    const QString &transactNum, const QString &dataType);
    QString ConfirmGetData(const QString &login, const QString &password, const QString &data, const QString &dataType);

    // The UTF-8 request of one operation: the operation element in the
    // namespace, its parameters as child elements in the order given.
    static QByteArray Envelope(const QString &nameSpace, const QString &operation,
                               const QList<QPair<QString, QString>> &parameters);
    // The SOAPAction header's value: the namespace, "/" and the operation,
    // in double quotes.
    static QByteArray SoapAction(const QString &nameSpace, const QString &operation);

private:
    // Sends the operation and answers the texts of the named elements of the
    // response. A SOAP fault raises the server's text, a transport error the
    // network's, a time-out, an HTTP error, a broken or too long reply or a
    // redirect to another server a text of ours. The envelope carries the
    // log-in and password, so it follows a redirect only on the same origin.
    QStringList Call(const QString &operation, const QList<QPair<QString, QString>> &parameters,
                     const QStringList &results);

    QUrl m_url;
    TServiceClientSettings m_settings;
};

// A client for the address (ServiceAddressUrl) with the installed settings.
// An address that cannot be a web address raises "Неверный адрес
// Web-сервиса".
std::unique_ptr<ServiceXmlData> CreateServiceClient(const QString &address);

// A GET of the address that follows no redirect and takes no cached copy,
// through the system's proxy settings, bounded by seconds: reachable when the
// status is 200 or 302.
bool IsUrlReachable(const QString &address, int seconds);

// Readers of an error answer (root "error", child "message" with the
// attributes "code" and "text"): the non-empty text, else the whole answer;
// the code, else 0. Answers that are not XML are read as such.
QString GetServiceErrorText(const QString &answer);
int GetServiceErrorCode(const QString &answer);

// Whether an answer is an error answer: it holds "error" (case matters),
// unless it is a packet, Base64 text of a zip archive, whose letters may
// hold anything.
bool IsServiceErrorAnswer(const QString &answer);
// Whether the text is the Base64 form of a zip archive.
bool IsBase64ZipPacket(const QString &text);

// Held while a job runs or a call waits for the service; the scheduler
// starts nothing while it is held. Main thread only.
class TServiceJobGuard
{
public:
    TServiceJobGuard();
    ~TServiceJobGuard();
    TServiceJobGuard(const TServiceJobGuard &) = delete;
    TServiceJobGuard &operator=(const TServiceJobGuard &) = delete;
};
bool ServiceJobRunning();
