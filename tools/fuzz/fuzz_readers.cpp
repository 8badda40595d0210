// Fuzzing target of the file readers: text lists, the packed data store, zip
// archives and XML documents. The first byte chooses the reader, the rest is
// the file.
// A refused file is expected; a crash, a sanitizer report or a file read
// back differently from how it was written is a finding.
#include "fw_errors.h"
#include "script/korvel_bin.h"
#include "txt/fw_codepage.h"
#include "txt/fw_txt_file.h"
#include "xml/fw_xml.h"
#include "zip/fw_zip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void TextList(const QByteArray &bytes)
{
    TTextListFile file;
    file.LoadFromBytes(bytes);
    // Unchanged lines are written back to the byte.
    if (file.ToBytes() != ToCp1251(FromCp1251(bytes)))
        abort();
    try {
        file.ReadRecords(TObjectID());
        file.TakeNextID();
    } catch (const Exception &) {
    }
    try {
        file.ReadRecords(TObjectID::fromInt(1));
        file.TakeNextID();
    } catch (const Exception &) {
    }
}

void PackedStore(const QByteArray &bytes)
{
    try {
        const auto records = TKorvelBin::Unpack(bytes, QStringLiteral("fuzz.bin"));
        for (const auto &record : records)
            TKorvelBin::NormalizeKey(record.first);
        // What was read packs to a container that reads the same.
        if (TKorvelBin::Unpack(TKorvelBin::Pack(records)) != records)
            abort();
    } catch (const Exception &) {
    }
    DecodeSharedText(bytes);
}

void Archive(const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("fuzz.zip"));
    const QString target = dir.filePath(QStringLiteral("out"));
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(bytes);
    }
    TUnzipLimits limits;
    limits.maxUnpackedBytes = 8 << 20;
    SetUnzipLimits(limits);
    try {
        ZipItemNames(archive);
    } catch (const Exception &) {
    }
    try {
        UnzipFiles(archive, target, QStringLiteral("*.*"), QStringLiteral("pw"));
    } catch (const Exception &) {
    }
    // Nothing may ever land outside the target folder.
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : left) {
        if (name != QLatin1String("fuzz.zip") && name != QLatin1String("out"))
            abort();
    }
    QDir(target).removeRecursively();
}

// Walks every node the way the readers built on the XML layer do.
void Walk(const TXmlNode &node)
{
    QList<TXmlNode> pending{node};
    while (!pending.isEmpty()) {
        const TXmlNode current = pending.takeLast();
        current.text();
        XmlGetAttribute(current, QStringLiteral("version"));
        XmlSelectNode(current, QStringLiteral("body/NSI"));
        pending += current.children();
    }
}

void XmlDocument(const QByteArray &bytes)
{
    QString error;
    const TXmlNode document = XmlLoadFromData(bytes, &error);
    if (document.isNull()) {
        if (error.isEmpty())
            abort();
        return;
    }
    Walk(document);
    // What was read is written so that it reads back the same.
    const QByteArray saved = XmlSaveToData(document);
    const TXmlNode again = XmlLoadFromData(saved, &error);
    if (again.isNull() || XmlSaveToData(again) != saved)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: TextList(bytes); break;
    case 1: PackedStore(bytes); break;
    case 2: Archive(bytes); break;
    default: XmlDocument(bytes); break;
    }
    return 0;
}
