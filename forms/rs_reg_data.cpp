/*
 * Keeps the contents of a property storage as one text file per key and reads them back.
 * TrsStorage drives it through TrsStorageData: Load() ends in ReadData, which passes parsed lines
 * to WriteValue, and Save() ends in WriteData, which walks the section tree and replaces the file.
 * KeyFileName turns root key and root path into the file's place, so the path has to be set first;
 * with an empty path neither direction does anything. escape and unescape, like formatData and
 * parseData, have to be changed in pairs.
 */
#include "rs_reg_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <cstring>

namespace {

QString &folderSlot()
{
    static QString folder;
    return folder;
}

// Indexed by TrsRegRootKey, so the order has to follow the enum: rkLocalMachine is 2 and picks the
// third name.
const char *const rootKeyNames[] = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",      "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

QString percent(QChar c)
{
    QString out;
    for (const char b : QString(c).toUtf8())
        out += QStringLiteral("%%1").arg(uchar(b), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

// A key name made safe as one file-name component: it can never climb out of
// the store's folder or name a hidden file.
QString fileComponent(const QString &name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // The percent sign is escaped as well, so a name that already holds "%2F" becomes "%252F"
        // and cannot meet the escaped form of a slash. A first dot becomes %2E, which turns ".."
        // into "%2E.".
        if (c == QLatin1Char('%') || c == QLatin1Char('/') || c.unicode() < 0x20 || (i == 0 && c == QLatin1Char('.')))
            out += percent(c);
        else
            out += c;
    }
    return out;
}

// The existing entry of dir whose name equals name without regard to case
// (registry keys ignore case), else name itself.
QString matchEntry(const QDir &dir, const QString &name)
{
    if (dir.exists()) {
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return entry;
        }
    }
    return name;
}

// Names inside the file: '%', '=', ']', line breaks and control characters are
// escaped, and so are a leading ';', '[' or blank and a trailing blank. Texts
// escape only '%' and control characters (their blanks are kept as they are).
QString escape(const QString &text, bool name)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // These characters would change how ReadData splits a line: '=' ends a name, a leading ';'
        // makes a comment, and '[' with ']' can make a header.
        const bool special = name
                             && (c == QLatin1Char('=') || c == QLatin1Char(']')
                                 || (i == 0 && (c == QLatin1Char(';') || c == QLatin1Char('[') || c == QLatin1Char(' ')))
                                 || (i == text.size() - 1 && c == QLatin1Char(' ')));
        if (c == QLatin1Char('%') || c.unicode() < 0x20 || special)
            out += percent(c);
        else
            out += c;
    }
    return out;
}

QString unescape(const QString &text)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // A percent sign without two hex digits behind it is kept as it stands, so "50%" stays
        // "50%".
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            bool ok = false;
            const int b = utf8.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes += char(b);
                i += 2;
                continue;
            }
        }
        bytes += utf8[i];
    }
    return QString::fromUtf8(bytes);
}

// A registry text comes back up to its first NUL, without leading and trailing
// blanks and control characters.
QString readRegistryText(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// The value a store line gives, or false when the line is not one we keep.
bool parseData(const QString &data, TrsValue &value)
{
    // Only the first colon separates kind from body, so a text may hold further colons.
    const qsizetype colon = data.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString kind = data.left(colon);
    const QString body = data.mid(colon + 1);
    if (kind == QLatin1String("sz")) {
        value = TrsValue::FromString(readRegistryText(unescape(body)));
        return true;
    }
    if (kind == QLatin1String("dword")) {
        bool ok = false;
        // The word is parsed unsigned and then reinterpreted, so "ffffffff" gives -1.
        const quint32 word = body.toUInt(&ok, 16);
        if (!ok || body.isEmpty() || body.size() > 8)
            return false;
        value = TrsValue::FromInteger(qint32(word));
        return true;
    }
    if (kind == QLatin1String("hex")) {
        if (body.size() % 2 != 0)
            return false;
        // The digits are checked here because fromHex skips characters it does not know instead of
        // failing.
        for (const QChar c : body) {
            if (!isxdigit(c.toLatin1()))
                return false;
        }
        const QByteArray bytes = QByteArray::fromHex(body.toLatin1());
        // Ten bytes can be a type tag with its payload. With an unlisted tag the switch is left,
        // and the bytes become a binary value as they do for other lengths.
        if (bytes.size() == 10) {
            const quint16 tag = qFromLittleEndian<quint16>(bytes.constData());
            TrsValue typed;
            std::memcpy(typed.data.data(), bytes.constData() + 2, 8);
            switch (tag) {
            case rvFloat:
            case rvDateTime:
            case rvPoint:
            case rvInt64:
                typed.type = TrsValueType(tag);
                value = typed;
                return true;
            case rvCurrency:
                // A currency comes back as the float it stands for.
                typed.type = rvCurrency;
                value = TrsValue::FromFloat(double(typed.PayloadInt64()) / 10000.0);
                return true;
            default:
                break;
            }
        }
        value = TrsValue::FromBinary(bytes);
        return true;
    }
    return false;
}

// The store line of a value; empty for rvEmpty, which is not written.
QString formatData(const TrsValue &value)
{
    switch (value.type) {
    case rvEmpty:
        return QString();
    case rvString:
        return QStringLiteral("sz:") + escape(value.text, false);
    case rvBinary:
        return QStringLiteral("hex:") + QString::fromLatin1(value.bytes.toHex());
    case rvInteger:
    case rvBoolean:
        // Both kinds share the word form, so -5 is written as dword:fffffffb. A boolean comes back
        // as an integer: true is written as ffffffff and reads as -1, which AsBool still takes for
        // true.
        return QStringLiteral("dword:%1").arg(quint32(quint64(value.PayloadInt64()) & 0xFFFFFFFFu), 8, 16,
                                              QLatin1Char('0'));
    default: {
        QByteArray bytes(2, '\0');
        qToLittleEndian(quint16(value.type), bytes.data());
        bytes += QByteArray(value.data.data(), 8);
        return QStringLiteral("hex:") + QString::fromLatin1(bytes.toHex());
    }
    }
}

// Writes the storage's current section, then opens each child and calls itself. The storage
// therefore has to stand on the starting section; for WriteData, TrsStorageData::Save() has moved
// it to the root. The path argument only supplies the escaped header text.
void writeKey(TrsStorage *storage, QString &out, const QString &path, bool withHeader)
{
    if (withHeader) {
        QString header = QStringLiteral("[\\");
        header += path;
        out += header + QStringLiteral("]\n");
    }
    int first = 0;
    int last = -1;
    if (storage->GetSectionValues(first, last)) {
        for (int i = first; i <= last; ++i) {
            const TrsStorage::Value *v = storage->ValueAt(i);
            const QString data = formatData(v->value);
            if (!data.isEmpty())
                out += escape(v->name, true) + QLatin1Char('=') + data + QLatin1Char('\n');
        }
    }
    if (!storage->GetChildSections(first, last))
        return;
    QStringList names;
    for (int i = first; i <= last; ++i)
        names.append(storage->SectionAt(i)->name);
    for (const QString &name : names) {
        if (!storage->OpenSection(name))
            continue;
        int a = 0;
        int b = 0;
        // A section with children but no values still gets its header. One with neither is left
        // out unless soSaveEmptySection is set.
        const bool hasContent = storage->GetSectionValues(a, b) || storage->GetChildSections(a, b);
        if (hasContent || storage->Options().testFlag(soSaveEmptySection)) {
            const QString childPath = path.isEmpty() ? escape(name, true) : path + QLatin1Char('\\') + escape(name, true);
            writeKey(storage, out, childPath, true);
        }
        // Without this the next sibling would be looked up inside the child just written.
        storage->CloseSection();
    }
}

} // namespace

void rsSetRegistryFolder(const QString &folder)
{
    // An empty folder brings back the defaults, where the store has a subfolder of the
    // configuration folder and the secret lies in the configuration folder itself.
    folderSlot() = folder;
    rsSetSecretFolder(folder);
}

QString rsRegistryFolder()
{
    if (!folderSlot().isEmpty())
        return folderSlot();
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/registry");
}

TrsRegData::TrsRegData(QObject *owner) : TrsStorageData(owner) {}

// The save has to happen here: after this destructor the object is only a TrsStorageData, and
// WriteData of this class can no longer be reached.
TrsRegData::~TrsRegData()
{
    // The storage saves through this back end while it still exists.
    if (TrsStorage *storage = Storage()) {
        Guarded([storage] { storage->Close(); });
        storage->SetStorageData(nullptr);
    }
}

void TrsRegData::SetRootPath(const QString &path)
{
    // A path of separators alone becomes empty. KeyFileName relies on this trimming, because it
    // ensures that a non-empty path has at least one part.
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && isSeparator(path.at(begin)))
        ++begin;
    while (end > begin && isSeparator(path.at(end - 1)))
        --end;
    m_rootPath = path.mid(begin, end - begin);
}

QString TrsRegData::KeyFileName() const
{
    if (m_rootPath.isEmpty())
        return QString();
    // With rkLocalMachine and "Software\App" the result is HKEY_LOCAL_MACHINE/Software/App.ini
    // below the store's folder. Nothing is created here, and a folder not there yet keeps the
    // requested spelling.
    QDir dir(rsRegistryFolder() + QLatin1Char('/') + QLatin1String(rootKeyNames[m_rootKey]));
    QStringList parts;
    QString part;
    for (const QChar c : m_rootPath) {
        if (isSeparator(c)) {
            if (!part.isEmpty())
                parts.append(part);
            part.clear();
        } else {
            part.append(c);
        }
    }
    if (!part.isEmpty())
        parts.append(part);
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QString entry = matchEntry(dir, fileComponent(parts[i]));
        dir.setPath(dir.filePath(entry));
    }
    return dir.filePath(matchEntry(dir, fileComponent(parts.last()) + QStringLiteral(".ini")));
}

void TrsRegData::ReadData()
{
    TrsStorage *storage = Storage();
    if (!storage || m_rootPath.isEmpty())
        return;
    // TrsStorage::Load() has just cleared the storage, so a file that cannot be opened leaves it
    // empty, without an error.
    QFile file(KeyFileName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QString section = QStringLiteral("\\");
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            QStringList names = line.mid(1, line.size() - 2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            for (QString &name : names)
                name = unescape(name);
            section = QLatin1Char('\\') + names.join(QLatin1Char('\\'));
            // Creating the section here keeps one that has a header but no value lines. The root's
            // own header "[\]" yields no names and needs no creation.
            if (!names.isEmpty())
                storage->CreateSection(section);
            continue;
        }
        // The first '=' is the right one because escape() writes an '=' of the name as %3D:
        // "a%3Db=sz:x=y" gives the name "a=b" and the text "x=y".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue; // no name: the key's default value is not ours
        const QString name = unescape(line.left(eq));
        // WriteValue would take the part before a backslash for a section.
        if (name.isEmpty() || name.contains(QLatin1Char('\\')))
            continue;
        TrsValue value;
        if (!parseData(line.mid(eq + 1), value))
            continue;
        // The leading backslash makes WriteValue start at the root, whatever section is current.
        const QString prefix = section.endsWith(QLatin1Char('\\')) ? section : section + QLatin1Char('\\');
        storage->WriteValue(prefix + name, value);
    }
}

void TrsRegData::WriteData()
{
    TrsStorage *storage = Storage();
    if (!storage || m_rootPath.isEmpty())
        return;
    QString out = QStringLiteral("; Korvel settings: ") + m_rootPath + QLatin1Char('\n');
    writeKey(storage, out, QString(), true);
    const QString fileName = KeyFileName();
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        return;
    QFile::setPermissions(info.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner);
    // QSaveFile collects the text in a temporary file and puts it in place at commit(), so a save
    // that fails earlier leaves the previous file whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(out.toUtf8());
    file.commit();
}
