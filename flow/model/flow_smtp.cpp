#include "model/flow_smtp.h"

#include <curl/curl.h>

#include <QRegularExpression>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct TUpload
{
    const QByteArray *Data = nullptr;
    qsizetype Sent = 0;
};

size_t ReadUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<TUpload *>(user);
    const qsizetype left = upload->Data->size() - upload->Sent;
    const qsizetype chunk = qMin<qsizetype>(left, qsizetype(size * count));
    if (chunk <= 0)
        return 0;
    std::memcpy(buffer, upload->Data->constData() + upload->Sent, size_t(chunk));
    upload->Sent += chunk;
    return size_t(chunk);
}

struct TCurlFree
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// A host name, an IPv4 address or a bracketed IPv6 address: nothing that
// could make the address say more than a host.
bool PlainHost(const QString &host)
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z0-9._-]+|\\[[0-9A-Fa-f:.]+\\])$"));
    return pattern.match(host).hasMatch();
}

// A text that goes into the conversation as it stands: no line break or NUL
// that could end a command early and start another one.
bool PlainLine(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return false;
    }
    return true;
}

// An envelope address: a plain line without the angle brackets that frame it
// or blanks that would start a command parameter.
bool EnvelopeAddress(const QString &address)
{
    if (address.isEmpty() || !PlainLine(address))
        return false;
    for (const QChar c : address) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    }
    return true;
}

// How a refused text is named in a message: its control characters shown.
QString Shown(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// Why the envelope cannot be sent, or an empty text when it can.
QString EnvelopeError(const TSmtpEnvelope &envelope)
{
    if (!PlainHost(envelope.Host))
        return QStringLiteral("Неверный адрес SMTP-сервера: ") + Shown(envelope.Host);
    if (!EnvelopeAddress(envelope.From))
        return QStringLiteral("Недопустимый адрес отправителя: ") + Shown(envelope.From);
    if (envelope.Recipients.isEmpty())
        return QStringLiteral("Не указан ни один адрес получателя");
    for (const QString &recipient : envelope.Recipients) {
        if (!EnvelopeAddress(recipient))
            return QStringLiteral("Недопустимый адрес получателя: ") + Shown(recipient);
    }
    // The password is never shown, not even in part.
    if (!PlainLine(envelope.Login) || !PlainLine(envelope.Password))
        return QStringLiteral("Имя пользователя или пароль SMTP содержит недопустимый символ");
    return QString();
}

} // namespace

bool SmtpSend(const TSmtpEnvelope &envelope, const QByteArray &message, QString &error)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // Checked before anything connects: a line break here would let the
    // text say more SMTP commands than the envelope holds.
    error = EnvelopeError(envelope);
    if (!error.isEmpty())
        return false;
    std::unique_ptr<CURL, TCurlFree> curl(curl_easy_init());
    if (!curl) {
        error = QStringLiteral("Не удалось создать SMTP-клиент");
        return false;
    }
    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(envelope.Host).arg(envelope.Port).toUtf8();
    const QByteArray from = (QLatin1Char('<') + envelope.From + QLatin1Char('>')).toUtf8();
    std::unique_ptr<curl_slist, TCurlFree> recipients;
    for (const QString &recipient : envelope.Recipients) {
        const QByteArray item = (QLatin1Char('<') + recipient + QLatin1Char('>')).toUtf8();
        recipients.reset(curl_slist_append(recipients.release(), item.constData()));
    }
    const QByteArray login = envelope.Login.toUtf8();
    const QByteArray password = envelope.Password.toUtf8();
    TUpload upload{&message, 0};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(qMax(envelope.TimeoutSeconds, 1)));
    // STARTTLS when the server offers it, a plain conversation otherwise.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (!login.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(handle, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));

    const CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_OK)
        return true;
    error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
    return false;
}
