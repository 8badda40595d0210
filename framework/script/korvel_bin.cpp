/*
 * Reads and writes length-prefixed, XOR-masked containers of key and text pairs and serves the
 * texts by path. FolderRecords turns a folder tree into records and Pack turns records into bytes;
 * LoadFromFile goes the other way through Unpack and puts the pairs into the store's hash. Loading
 * and lookup both pass the path through NormalizeKey, so the spellings it unifies reach the same
 * entry. Exists and GetStream build on GetText.
 */
#include "korvel_bin.h"

#include "fw_errors.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

namespace {

quint32 ReadLength(const char *p)
{
    // Unsigned bytes keep a value above 0x7F from being sign-extended over the higher ones. Bytes
    // 2C 01 00 00 give 0x2C + 0x100 = 300.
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
    // XOR with the same mask undoes itself, so Pack and Unpack share this function.
    for (char &c : bytes)
        c = char(quint8(c) ^ mask);
    return bytes;
}

} // namespace

QString DecodeSharedText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Stateless makes a sequence cut off at the end count as an error too, so such bytes fall
    // through to code page 1251.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(data);
    if (!utf8.hasError())
        return text;
    return FromCp1251(data);
}

TKorvelBin::TKorvelBin() = default;
TKorvelBin::~TKorvelBin() = default;

QString TKorvelBin::NormalizeKey(const QString &path)
{
    int start = 0;
    while (start < path.size() && (path.at(start) == QLatin1Char('\\') || path.at(start) == QLatin1Char('/')))
        ++start;
    QString key = path.mid(start);
    // Doubled separators are unified here, but a single inner "/" stays and makes a different key
    // from "\". "/Forms//Main.txt" becomes "FORMS\MAIN.TXT".
    key.replace(QLatin1String("//"), QLatin1String("\\"));
    key.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return UpperCp1251(key);
}

QByteArray TKorvelBin::Pack(const QList<QPair<QString, QString>> &records)
{
    QByteArray out;
    for (const auto &[key, value] : records) {
        bool keyOk = true, valueOk = true;
        const QByteArray k = ToCp1251(key, &keyOk);
        const QByteArray v = ToCp1251(value, &valueOk);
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
        // The length is compared with what is left, in 64 bits, so a huge value cannot wrap round.
        // With 10 bytes left, 4 are the length itself, so 6 passes and 7 raises; the offset
        // reported is that of the length field, since "at" has not moved yet.
        if (quint64(length) > quint64(size - at - 4))
            throw damaged();
        const QByteArray bytes = Masked(data.mid(at + 4, qsizetype(length)), mask);
        at += 4 + qsizetype(length);
        return FromCp1251(bytes);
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
    // Directory iteration order is not fixed; sorting makes the same folder give the same order of
    // records.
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
    // The whole file is unpacked before the first SetValue, so damage near its end cannot leave
    // half of the records in the store.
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
