#include "korvel_bin.h"

#include "fw_errors.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

namespace {

// Code points of the bytes 0x80 .. 0xFF (0x98 is unassigned and kept as is).
constexpr char16_t Cp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C,
    0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A,
    0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0 .. 0xFF: А .. я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B,
    0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439,
    0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

const QHash<char16_t, char> &Cp1251Reverse()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 128; ++i)
            t.insert(Cp1251High[i], char(0x80 + i));
        return t;
    }();
    return table;
}

quint32 ReadLength(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

void WriteLength(QByteArray &out, quint32 length)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((length >> (8 * i)) & 0xFF));
}

QByteArray Masked(QByteArray bytes, quint8 mask)
{
    for (char &c : bytes)
        c = char(quint8(c) ^ mask);
    return bytes;
}

} // namespace

QString DecodeCp1251(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = quint8(c);
        text += b < 0x80 ? QChar(b) : QChar(Cp1251High[b - 0x80]);
    }
    return text;
}

QByteArray EncodeCp1251(const QString &text, bool *ok)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    bool good = true;
    const auto &reverse = Cp1251Reverse();
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
            continue;
        }
        const auto it = reverse.constFind(c.unicode());
        if (it == reverse.cend()) {
            good = false;
            bytes.append('?');
        } else {
            bytes.append(it.value());
        }
    }
    if (ok)
        *ok = good;
    return bytes;
}

QString UpperCp1251(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(char16_t(u - 0x20));
        else if (u >= 0x0430 && u <= 0x044F)
            c = QChar(char16_t(u - 0x20));
        else if (u >= 0x0451 && u <= 0x045F && u != 0x045D)
            c = QChar(char16_t(u - 0x50));
        else if (u == 0x0491)
            c = QChar(char16_t(0x0490));
    }
    return result;
}

QString DecodeSharedText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    return DecodeCp1251(data);
}

TKorvelBin::TKorvelBin() = default;
TKorvelBin::~TKorvelBin() = default;

QString TKorvelBin::NormalizeKey(const QString &path)
{
    int start = 0;
    while (start < path.size() && (path.at(start) == QLatin1Char('\\') || path.at(start) == QLatin1Char('/')))
        ++start;
    QString key = path.mid(start);
    key.replace(QLatin1String("//"), QLatin1String("\\"));
    key.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return UpperCp1251(key);
}

QByteArray TKorvelBin::Pack(const QList<QPair<QString, QString>> &records)
{
    QByteArray out;
    for (const auto &[key, value] : records) {
        bool keyOk = true, valueOk = true;
        const QByteArray k = EncodeCp1251(key, &keyOk);
        const QByteArray v = EncodeCp1251(value, &valueOk);
        if (!keyOk || !valueOk)
            throw Exception(QStringLiteral("Текст %1 содержит символы вне кодовой страницы 1251").arg(key));
        WriteLength(out, quint32(k.size()));
        out += Masked(k, KeyMask);
        WriteLength(out, quint32(v.size()));
        out += Masked(v, ValueMask);
    }
    return out;
}

QList<QPair<QString, QString>> TKorvelBin::Unpack(const QByteArray &data, const QString &fileName)
{
    QList<QPair<QString, QString>> records;
    const qsizetype size = data.size();
    qsizetype at = 0;
    auto damaged = [&]() {
        return Exception(QStringLiteral("Файл %1 повреждён (смещение %2)").arg(fileName).arg(at));
    };
    auto take = [&](quint8 mask) {
        if (size - at < 4)
            throw damaged();
        const quint32 length = ReadLength(data.constData() + at);
        if (quint64(length) > quint64(size - at - 4))
            throw damaged();
        const QByteArray bytes = Masked(data.mid(at + 4, qsizetype(length)), mask);
        at += 4 + qsizetype(length);
        return DecodeCp1251(bytes);
    };
    while (at < size) {
        const QString key = take(KeyMask);
        const QString value = take(ValueMask);
        records.append({key, value});
    }
    return records;
}

QList<QPair<QString, QString>> TKorvelBin::FolderRecords(const QString &folder)
{
    const QDir root(folder);
    if (!root.exists())
        throw Exception(QStringLiteral("Папка %1 не найдена").arg(folder));
    QStringList paths;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        bool hidden = false;
        for (const QString &part : relative.split(QLatin1Char('/'))) {
            if (part.startsWith(QLatin1Char('.')))
                hidden = true;
        }
        if (!hidden)
            paths.append(relative);
    }
    paths.sort();
    QList<QPair<QString, QString>> records;
    for (const QString &relative : paths) {
        QFile file(root.filePath(relative));
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Не удалось открыть файл %1: %2").arg(file.fileName(), file.errorString()));
        QString key = relative;
        key.replace(QLatin1Char('/'), QLatin1Char('\\'));
        records.append({key, DecodeSharedText(file.readAll())});
    }
    return records;
}

void TKorvelBin::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, file.errorString()));
    const auto records = Unpack(file.readAll(), fileName);
    for (const auto &[key, value] : records)
        SetValue(NormalizeKey(key), value);
}

bool TKorvelBin::Exists(const QString &path)
{
    return !GetText(path).isEmpty();
}

QString TKorvelBin::GetText(const QString &path)
{
    return GetValue(NormalizeKey(path));
}

QIODevice *TKorvelBin::GetStream(const QString &path)
{
    m_stream = std::make_unique<QBuffer>();
    m_stream->setData(GetText(path).toUtf8());
    m_stream->open(QIODevice::ReadOnly);
    return m_stream.get();
}

TKorvelBin &KorvelBin()
{
    static TKorvelBin store;
    return store;
}
