/*
 * Builds a mail message as bytes in Windows-1251 and passes it to the SMTP client. SendMail calls
 * TrySendMail, which has ComposeMessage make headers and body and then fills the envelope from the
 * same properties. ParseMailAddresses serves both, so the headers and the envelope name the same
 * recipients. Wrong addresses and line breaks in the sender's data raise exceptions, which
 * TrySendMail turns into an error text; a direct caller of ComposeMessage or of the parser has to
 * catch them.
 */
#include "model/flow_pd_mail_export.h"

#include "model/flow_smtp.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "nsi/ref_nsi.h"
#include "shell_session.h"
#include "shell_users.h"
#include "txt/fw_codepage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

const QByteArray CRLFBytes("\r\n");
// The charset named here has to match ToCp1251, through which the body texts pass.
const QByteArray TextPartType("text/plain; charset=windows-1251");

// Meant for values that go into a header, where a line break would end the header and start
// another.
bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// Every line break of a text as CR LF, as SMTP wants it.
QByteArray CrLfLines(const QByteArray &bytes)
{
    QByteArray result;
    result.reserve(bytes.size() + bytes.size() / 32);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r') {
            result += CRLFBytes;
            // CR LF is one break; without this skip its LF would give a second one.
            if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n') {
            result += CRLFBytes;
        } else {
            result += c;
        }
    }
    return result;
}

// Tabs, line breaks and other control characters also answer false, so HeaderPhrase encodes them
// instead of writing them out. An empty text counts as plain and becomes a pair of quotes.
bool PlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// A header word: as a quoted string when it is plain ASCII, else as an
// encoded word of its Windows-1251 bytes.
QByteArray HeaderPhrase(const QString &text)
{
    if (PlainAscii(text)) {
        QString quoted = text;
        // Backslashes go first; doubled after the quotes, they would also double the ones just put
        // before the quotes.
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return '"' + quoted.toLatin1() + '"';
    }
    return "=?windows-1251?B?" + Base64EncodeBytes(ToCp1251(text)) + "?=";
}

QByteArray HeaderAddress(const TMailAddress &address)
{
    // toLatin1 loses nothing here, since the callers pass only addresses that PlainAddress has
    // limited to ASCII.
    if (address.Name.isEmpty())
        return address.Address.toLatin1();
    return HeaderPhrase(address.Name) + " <" + address.Address.toLatin1() + '>';
}

QByteArray HeaderAddresses(const QList<TMailAddress> &addresses)
{
    QByteArrayList items;
    for (const TMailAddress &address : addresses)
        items << HeaderAddress(address);
    return items.join(", ");
}

// An address as the envelope and the headers carry it: printable ASCII
// without blanks, brackets, quotes or commas.
bool PlainAddress(const QString &address)
{
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() > 0x7E || QStringLiteral("<>\",;").contains(c))
            return false;
    }
    // An empty address fails too, so a name followed by "<>" is refused.
    return !address.isEmpty();
}

void CheckAddress(const QString &address, const QString &item)
{
    if (!PlainAddress(address))
        throw Exception(QStringLiteral("Неверный адрес электронной почты: ") + item.simplified());
}

QByteArray AttachmentType(int attachType)
{
    switch (attachType) {
    case matPdf: return "application/pdf";
    case matExcel: return "application/vnd.ms-excel";
    case matWord: return "application/msword";
    case matJpeg: return "image/jpeg";
    default: return "application/octet-stream"; // the type of any file
    }
}

// Base64 in lines of 76 characters, as MIME bodies carry it.
QByteArray WrappedBase64(const QByteArray &bytes)
{
    // A line of 76 characters carries 57 bytes. 100 bytes give 136 characters, a line of 76 and
    // one of 60, and the last line also ends in CR LF.
    const QByteArray encoded = Base64EncodeBytes(bytes);
    QByteArray result;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        result += encoded.mid(i, 76) + CRLFBytes;
    return result;
}

QByteArray AttachmentPart(const QString &path, int attachType)
{
    QFile file(path);
    // An empty result tells ComposeMessage to leave the file out. A file of no bytes still yields
    // its headers and is attached.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QString name = QFileInfo(path).fileName();
    name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // A parameter value is always quoted; a name outside ASCII goes as an
    // encoded word inside the quotes, as mail programs read it.
    QByteArray phrase = HeaderPhrase(name);
    if (!phrase.startsWith('"'))
        phrase = '"' + phrase + '"';
    // The empty line between headers and data closes the part's headers. The file is read whole,
    // so a large attachment is held in memory as bytes and again as Base64.
    return "Content-Type: " + AttachmentType(attachType) + "; name=" + phrase + CRLFBytes +
           "Content-Transfer-Encoding: base64" + CRLFBytes + "Content-Disposition: attachment; filename=" + phrase +
           CRLFBytes + CRLFBytes + WrappedBase64(file.readAll());
}

QByteArray TextPart(const QByteArray &body)
{
    // Declared as 8bit because the Windows-1251 bytes go out as they are, with values above 127.
    return "Content-Type: " + TextPartType + CRLFBytes + "Content-Transfer-Encoding: 8bit" + CRLFBytes + CRLFBytes +
           body;
}

QByteArray NewBoundary()
{
    // The parts are not searched for the boundary; two random 64-bit numbers make a chance match
    // all but impossible.
    return "=_korvel_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + '_' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace

// --- addresses ---

QList<TMailAddress> ParseMailAddresses(const QString &text)
{
    // Refused before any parsing, even inside quotes or comments, because the names and addresses
    // end up in header lines.
    if (HasLineBreak(text) || text.contains(QChar(0)))
        throw Exception(QStringLiteral("Адрес электронной почты не может содержать перевод строки: ") +
                        QString(text).replace(QChar(0), QLatin1Char(' ')).simplified());
    QList<TMailAddress> result;
    const qsizetype n = text.size();
    qsizetype itemStart = 0;
    QString phrase; // the text before an angle address, quoted words unquoted
    QString angle;
    bool hasAngle = false;
    bool quotedSeen = false;
    // Throws, so the code after a call of it does not run. The message quotes the text from the
    // start of the current item to the end.
    auto fail = [&]() {
        throw Exception(QStringLiteral("Неверный адрес электронной почты: ") + text.mid(itemStart).simplified());
    };
    auto finish = [&](qsizetype end) {
        const QString raw = text.mid(itemStart, end - itemStart);
        TMailAddress address;
        if (hasAngle) {
            address.Address = angle.trimmed();
            address.Name = phrase.trimmed();
        } else if (quotedSeen) {
            fail(); // a quoted word needs an address in angle brackets after it
        } else {
            address.Address = phrase.trimmed();
        }
        // Blank items are dropped, so doubled or trailing commas do no harm and an empty text
        // gives an empty list.
        if (hasAngle || !address.Address.isEmpty()) {
            CheckAddress(address.Address, raw);
            result << address;
        }
        phrase.clear();
        angle.clear();
        hasAngle = false;
        quotedSeen = false;
        itemStart = end + 1;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',')) {
            finish(i);
            ++i;
        } else if (c == QLatin1Char('"')) {
            // A quoted word: a backslash makes the next character plain text.
            if (hasAngle)
                fail();
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                const QChar d = text.at(j);
                // A backslash at the very end has nothing to protect; it is taken as text, and the
                // quote is then refused as unclosed.
                if (d == QLatin1Char('\\') && j + 1 < n) {
                    phrase += text.at(j + 1);
                    j += 2;
                    continue;
                }
                if (d == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                phrase += d;
                ++j;
            }
            if (!closed)
                fail();
            quotedSeen = true;
            i = j + 1;
        } else if (c == QLatin1Char('(')) {
            // A comment, which may nest and quote characters; it is dropped.
            int depth = 0;
            // Starts on the opening bracket itself, which raises depth to 1. For "(a (b) c)" depth
            // goes 1, 2, 1, 0, and the loop stops on the last bracket; running off the end means
            // an unclosed comment.
            qsizetype j = i;
            for (; j < n; ++j) {
                const QChar d = text.at(j);
                if (d == QLatin1Char('\\')) {
                    ++j;
                } else if (d == QLatin1Char('(')) {
                    ++depth;
                } else if (d == QLatin1Char(')') && --depth == 0) {
                    break;
                }
            }
            if (j >= n)
                fail();
            // The blank keeps the words on both sides of the comment apart.
            phrase += QLatin1Char(' ');
            i = j + 1;
        } else if (c == QLatin1Char('<')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
            // An item holds one angle address at most, and its bracket must be closed.
            if (hasAngle || close < 0)
                fail();
            angle = text.mid(i + 1, close - i - 1);
            hasAngle = true;
            i = close + 1;
        } else if (c == QLatin1Char('>') || (hasAngle && !c.isSpace())) {
            fail(); // nothing but blanks and comments follows the address
        } else {
            phrase += c;
            ++i;
        }
    }
    // The last item has no comma after it to close it.
    finish(n);
    return result;
}

// --- Base64 ---

QByteArray Base64EncodeBytes(const QByteArray &bytes)
{
    return bytes.toBase64();
}

QByteArray Base64DecodeBytes(const QByteArray &text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        if (c == '=')
            return 64; // padding
        return -1;
    };
    QByteArray result;
    result.reserve(text.size() * 3 / 4);
    int group[4];
    int count = 0;
    for (const char c : text) {
        const int v = value(c);
        // Characters outside the alphabet, such as the line breaks of a wrapped text, are skipped
        // and do not count towards a group.
        if (v < 0)
            continue;
        group[count++] = v;
        // A last group of fewer than four characters yields no bytes, so text without its padding
        // loses its end.
        if (count < 4)
            continue;
        count = 0;
        // Padding in the first two places carries no byte at all.
        if (group[0] == 64 || group[1] == 64)
            break;
        // Four 6-bit values make three bytes. "QUI=" gives 16, 20, 8 and padding: 16 * 4 + 1 = 65,
        // then 4 * 16 + 2 = 66, which is "AB", and the padding in fourth place ends the decoding.
        result += char((group[0] << 2) | (group[1] >> 4));
        if (group[2] == 64)
            break;
        result += char(((group[1] & 0x0F) << 4) | (group[2] >> 2));
        if (group[3] == 64)
            break;
        result += char(((group[2] & 0x03) << 6) | group[3]);
    }
    return result;
}

QString Base64Encode(const QString &text)
{
    // The text is encoded by its Windows-1251 bytes, and Base64Decode reads them the same way; the
    // two must keep one code page.
    return QString::fromLatin1(Base64EncodeBytes(ToCp1251(text)));
}

QString Base64Decode(const QString &text)
{
    return FromCp1251(Base64DecodeBytes(text.toLatin1()));
}

// --- the mailing list ---

void TpdFlowMailExport::SetUserGroupID(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_userGroupID, m_userGroup), m_userGroup, value);
}

TpdUserGroup *TpdFlowMailExport::UserGroup()
{
    return GetRefObject(m_userGroup, m_userGroupID);
}

QByteArray TpdFlowMailExport::ComposeMessage(const QString &text, const QString &fileName, const QStringList *fileList,
                                             int attachType) const
{
    // These values go into header lines. The subject needs no such check, because it is written as
    // Base64.
    if (HasLineBreak(FromMail()) || HasLineBreak(FromName()) || HasLineBreak(Login()) || FromName().contains(QChar(0)))
        throw Exception(QStringLiteral("Адрес или имя отправителя не может содержать перевод строки"));
    CheckAddress(FromMail(), FromMail());
    const QList<TMailAddress> to = ParseMailAddresses(Address());
    const QList<TMailAddress> cc = ParseMailAddresses(CCAddress());
    // A list that is passed but empty still makes a multipart message; only a null pointer counts
    // as no list.
    const bool multipart = !fileName.isEmpty() || fileList;

    QByteArray headers;
    headers += "From: " + FromMail().toLatin1() + CRLFBytes;
    // A log-in that is no address (a bare account name) names no sender.
    if (PlainAddress(Login())) {
        headers += "Sender: " + HeaderAddress({FromName(), Login()}) + CRLFBytes;
    }
    if (!to.isEmpty())
        headers += "To: " + HeaderAddresses(to) + CRLFBytes;
    if (!cc.isEmpty())
        headers += "Cc: " + HeaderAddresses(cc) + CRLFBytes;
    headers += "Subject: =?Windows-1251?B?" + Base64EncodeBytes(ToCp1251(Subject())) + "?=" + CRLFBytes;
    if (ConfirmReading() == 1)
        headers += "Disposition-Notification-To: " + FromMail().toLatin1() + CRLFBytes;
    // This format writes English day and month names whatever the user's locale.
    headers += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + CRLFBytes;
    headers += "MIME-Version: 1.0" + CRLFBytes;

    // The first text is MessageTextAdd, then the caller's text, then the signature; MessageText
    // comes after all of them. With A, B, S and M the plain body reads A, B, S, M on four lines.
    QByteArray first = ToCp1251(MessageTextAdd());
    if (!text.isEmpty())
        first += CRLFBytes + ToCp1251(text);
    if (!Signature().isEmpty())
        first += CRLFBytes + ToCp1251(Signature());
    // Done after the joining, so that single LFs from the stored texts and from the caller are all
    // covered.
    first = CrLfLines(first);
    const QByteArray second = CrLfLines(ToCp1251(MessageText()));

    if (!multipart) {
        // A plain message has one body: the second text follows the first.
        QByteArray body = first;
        if (!second.isEmpty())
            body += CRLFBytes + second;
        return headers + "Content-Type: " + TextPartType + CRLFBytes + "Content-Transfer-Encoding: 8bit" + CRLFBytes +
               CRLFBytes + body + CRLFBytes;
    }

    // Both texts get a part of their own here, even when the second is empty.
    QList<QByteArray> parts{TextPart(first), TextPart(second)};
    QStringList files;
    // The single file comes before the list, and a path given in both is attached twice. One
    // attachType covers them all.
    if (!fileName.isEmpty())
        files << fileName;
    if (fileList)
        files << *fileList;
    for (const QString &path : std::as_const(files)) {
        if (!QFileInfo(path).isFile())
            continue; // a missing file is left out without a word
        const QByteArray part = AttachmentPart(path, attachType);
        if (!part.isEmpty())
            parts << part;
    }
    QByteArray boundary = NewBoundary();
    QByteArray message = headers + "Content-Type: multipart/mixed; charset=windows-1251; boundary=\"" + boundary +
                         "\"" + CRLFBytes + CRLFBytes;
    // The CR LF after each part belongs to the boundary line that follows it; the closing boundary
    // has two more hyphens at its end.
    for (const QByteArray &part : std::as_const(parts))
        message += "--" + boundary + CRLFBytes + part + CRLFBytes;
    message += "--" + boundary + "--" + CRLFBytes;
    return message;
}

bool TpdFlowMailExport::SendMail(const QString &text, const QString &fileName, const QStringList *fileList,
                                 bool showError, int attachType)
{
    QString error;
    // A timeout of 0 leaves the envelope's own default in place.
    if (TrySendMail(text, fileName, fileList, attachType, 0, error))
        return true;
    if (showError)
        ShowMsg(QStringLiteral("ERROR: ") + error);
    return false;
}

bool TpdFlowMailExport::TrySendMail(const QString &text, const QString &fileName, const QStringList *fileList,
                                    int attachType, int timeoutSeconds, QString &error)
{
    try {
        const QByteArray message = ComposeMessage(text, fileName, fileList, attachType);
        TSmtpEnvelope envelope;
        envelope.Host = SmtpHost().trimmed();
        // An unset or negative port falls back to 25, the standard SMTP port.
        envelope.Port = SmtpPort() > 0 ? SmtpPort() : 25;
        envelope.Login = Login();
        envelope.Password = Password();
        envelope.From = FromMail();
        if (timeoutSeconds > 0)
            envelope.TimeoutSeconds = timeoutSeconds;
        // The server delivers to the envelope's recipients, not to those in the headers, so the Cc
        // addresses have to be listed here as well. Names are left out.
        for (const TMailAddress &address : ParseMailAddresses(Address()) + ParseMailAddresses(CCAddress()))
            envelope.Recipients << address.Address;
        return SmtpSend(envelope, message, error);
    } catch (const std::exception &failure) {
        // Failures from composing as well as sending end here, so the caller gets false with a
        // text and no exception.
        error = QString::fromUtf8(failure.what());
    } catch (...) {
        error = QStringLiteral("Неизвестная ошибка");
    }
    return false;
}
