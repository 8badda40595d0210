/*
 * Reads and writes the ini files beside the program and turns them into settings structures, and
 * also keeps and compares program versions. TIniFile loads a file once into a list of lines; reads
 * search that list, writes change it in memory, and only UpdateFile puts it back on disk. The
 * Read... functions each build a fresh TIniFile or open the file again, so they see the file as it
 * is at that moment. Missing files are not an error: the structures then keep or receive defaults.
 */
#include "login/shell_config.h"

#include "fw_errors.h"
#include "fw_services.h"
#include "login/login_frame.h"
#include "script/korvel_bin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// A static inside a function is built on first use, so the version can be set or read whatever the
// order in which other globals are initialised.
QString &programVersion()
{
    static QString version;
    return version;
}

} // namespace

// ---------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    // A file that cannot be opened leaves the list of lines empty, so every read gives its default
    // and a later UpdateFile writes only what was set since.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString section;
    const QStringList lines = DecodeSharedText(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines.at(i);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // The text after the final line break is an empty piece, not a line. Keeping it would add
        // a blank line to the file with each load and UpdateFile.
        if (i == lines.size() - 1 && text.isEmpty())
            break;
        TLine line;
        line.text = text;
        const QString trimmed = text.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // Names are stored in upper case and lookups raise theirs too: "[ Main ]" is kept as
            // "MAIN". Lines before the first heading belong to the empty section name.
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toUpper();
            line.section = section;
        } else {
            line.section = section;
            const int eq = text.indexOf(QLatin1Char('='));
            // Only the first "=" splits the line, so "a=b=c" gives key "A" and value "b=c".
            // Comments, blank lines and lines without a key keep an empty key, yet stay in the
            // list so that they are written back.
            if (eq > 0 && !trimmed.startsWith(QLatin1Char(';'))) {
                line.key = text.left(eq).trimmed().toUpper();
                line.value = text.mid(eq + 1).trimmed();
            }
        }
        m_lines << line;
    }
}

bool TIniFile::Exists() const
{
    return QFileInfo::exists(m_fileName);
}

// Returns the index of the first match, so when a key is repeated in a section the earliest line
// is the one read and changed. Lines with an empty key are skipped; -1 means not found.
int TIniFile::FindKey(const QString &section, const QString &key) const
{
    const QString s = section.toUpper();
    const QString k = key.toUpper();
    for (int i = 0; i < m_lines.size(); ++i) {
        if (!m_lines[i].key.isEmpty() && m_lines[i].section == s && m_lines[i].key == k)
            return i;
    }
    return -1;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int i = FindKey(section, key);
    // The default stands in only for a missing key; a key present with nothing after "=" gives an
    // empty text.
    return i < 0 ? defaultValue : m_lines[i].value;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // A missing key reads as an empty text, which toInt refuses, so it ends in the default just as
    // a malformed number does.
    const int value = ReadString(section, key).toInt(&ok);
    return ok ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString value = ReadString(section, key).toLower();
    if (value == QLatin1String("1") || value == QLatin1String("-1") || value == QLatin1String("true")
        || value == QLatin1String("yes") || value == QLatin1String("on"))
        return true;
    if (value == QLatin1String("0") || value == QLatin1String("false") || value == QLatin1String("no")
        || value == QLatin1String("off"))
        return false;
    return defaultValue;
}

bool TIniFile::SectionExists(const QString &section) const
{
    const QString s = section.toUpper();
    // The heading line carries its own section name, so a section without any keys is found as
    // well.
    for (const TLine &line : m_lines) {
        if (line.section == s)
            return true;
    }
    return false;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const int i = FindKey(section, key);
    if (i >= 0) {
        m_lines[i].value = value;
        // Only the part after the first "=" is replaced, which keeps the key's spelling and
        // spacing: "Key = 1" set to 2 becomes "Key =2". The value and the text must change
        // together, since reads use the former and UpdateFile the latter.
        m_lines[i].text = m_lines[i].text.left(m_lines[i].text.indexOf(QLatin1Char('=')) + 1) + value;
        return;
    }
    const QString s = section.toUpper();
    // Finds the last line of the section that is not blank, so that a new key goes below the
    // existing ones but above the blank lines that separate it from the next section. The heading
    // counts too, which is how an empty section gets its first key.
    int last = -1;
    for (int j = 0; j < m_lines.size(); ++j) {
        if (m_lines[j].section == s && !m_lines[j].text.trimmed().isEmpty())
            last = j;
    }
    TLine line{key + QLatin1Char('=') + value, s, key.toUpper(), value};
    // The section does not exist yet: its heading is added at the end of the file, followed by the
    // key.
    if (last < 0) {
        m_lines << TLine{QLatin1Char('[') + section + QLatin1Char(']'), s, QString(), QString()};
        m_lines << line;
    } else {
        m_lines.insert(last + 1, line);
    }
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::UpdateFile()
{
    // QSaveFile writes to a temporary file and puts it in place of the old one on commit, so a
    // failed write leaves the previous file as it was.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не могу записать файл ") + m_fileName);
    for (const TLine &line : m_lines)
        file.write((line.text + QStringLiteral("\r\n")).toUtf8());
    if (!file.commit())
        throw Exception(QStringLiteral("Не могу записать файл ") + m_fileName);
}

// ---------------------------------------------------------------------------
// Files beside the program

QString ProgramFilePath(const QString &name)
{
    QString folder = ProgramFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

QString DefaultDatabaseFile()
{
    // This location carries no program name, so the "Korvel" folder is added here. The folder is
    // not created at this point; CreateFirstDatabase makes it when needed.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder + QStringLiteral("/Korvel/korvel.fdb");
}

TShellSettings ReadShellSettings()
{
    const TIniFile ini(ProgramFilePath(QStringLiteral("Settings.ini")));
    const QString main = QStringLiteral("Main");
    TShellSettings settings;
    settings.restoreFormNum = ini.ReadInteger(main, QStringLiteral("RestoreFormNum"), 0);
    settings.restoreFormUser = ini.ReadString(main, QStringLiteral("RestoreFormUser"));
    bool ok = false;
    // Accepts a decimal comma as well as a point: "1,5" becomes 1.5 and is stored as 15000.
    // Rounding, not truncation, keeps a product that falls just below a whole number from losing
    // one unit. Text that is not a number gives 0.
    const double pdr = ini.ReadString(main, QStringLiteral("Pdr")).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    settings.pdr = TObjectID::fromRaw(ok ? qint64(std::llround(pdr * 10000.0)) : 0);
    settings.locale = ini.ReadInteger(main, QStringLiteral("Locale"), 1049);
    settings.database = qEnvironmentVariable("KORVEL_DATABASE");
    if (settings.database.isEmpty())
        settings.database = ini.ReadString(QStringLiteral("Database"), QStringLiteral("Path"));
    // Must be worked out before the default path is filled in, otherwise every database would
    // count as named by the user.
    settings.databaseNamed = !settings.database.isEmpty();
    if (settings.database.isEmpty())
        settings.database = DefaultDatabaseFile();
    settings.exchangePassword =
        ini.ReadString(QStringLiteral("Exchange"), QStringLiteral("Password"), settings.exchangePassword);
    settings.service.nameSpace =
        ini.ReadString(QStringLiteral("Exchange"), QStringLiteral("ServiceNamespace"), settings.service.nameSpace);
    const int timeOut =
        ini.ReadInteger(QStringLiteral("Exchange"), QStringLiteral("ServiceTimeOut"), settings.service.timeOutSeconds);
    // Zero and negative values are ignored, leaving the time-out the structure starts with.
    if (timeOut > 0)
        settings.service.timeOutSeconds = timeOut;
    const int maxAnswer = ini.ReadInteger(QStringLiteral("Exchange"), QStringLiteral("ServiceMaxAnswerMB"), 0);
    if (maxAnswer > 0)
        settings.service.maxAnswerBytes = qint64(maxAnswer) * 1024 * 1024;
    return settings;
}

TUpgradeSettings ReadUpgradeSettings()
{
    TUpgradeSettings settings;
    const TIniFile ini(ProgramFilePath(QStringLiteral("upgrade.ini")));
    // Without the file the defaults are returned with present still false, which tells callers
    // that nothing was configured.
    if (!ini.Exists())
        return settings;
    settings.present = true;
    const QString proxy = QStringLiteral("proxy");
    // Server, port and bypass are read only for the type "proxy". An unknown type is treated like
    // "direct", because proxyKind keeps its initial value.
    const QString kind = ini.ReadString(proxy, QStringLiteral("type"), QStringLiteral("direct")).toLower();
    if (kind == QLatin1String("proxy")) {
        settings.proxyKind = TUpgradeSettings::pkProxy;
        settings.proxyServer = ini.ReadString(proxy, QStringLiteral("server"), settings.proxyServer);
        settings.proxyPort = ini.ReadInteger(proxy, QStringLiteral("port"), settings.proxyPort);
        settings.proxyBypass = ini.ReadString(proxy, QStringLiteral("bypass"), settings.proxyBypass);
    } else if (kind == QLatin1String("preconfig")) {
        settings.proxyKind = TUpgradeSettings::pkPreconfig;
    }
    settings.appUrl = ini.ReadString(QStringLiteral("app"), QStringLiteral("url"));
    settings.appAutoCheck = ini.ReadBool(QStringLiteral("app"), QStringLiteral("autocheck"), false);
    settings.repUrl = ini.ReadString(QStringLiteral("rep"), QStringLiteral("url"));
    settings.repAutoCheck = ini.ReadBool(QStringLiteral("rep"), QStringLiteral("autocheck"), false);
    settings.dbUrl = ini.ReadString(QStringLiteral("db"), QStringLiteral("url"));
    return settings;
}

TModuleList ReadModuleList()
{
    TModuleList list;
    QFile file(ProgramFilePath(QStringLiteral("login.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return list;
    list.present = true;
    QStringList lines = DecodeSharedText(file.readAll()).split(QLatin1Char('\n'));
    // A final line break leaves an empty last piece, which must not be counted as a line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    list.lineCount = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = lines.at(i).trimmed();
        if (name.isEmpty() || name.startsWith(QLatin1Char(';')))
            continue;
        // The entry keeps its zero-based place in the file, with skipped lines included: for the
        // lines "a", ";b" and "c" the entries are 0 and 2 and lineCount is 3.
        list.entries << TModuleListEntry{i, name};
    }
    return list;
}

// ---------------------------------------------------------------------------
// Auto-log-in

namespace {

const QString AutoLoginSection = QStringLiteral("AUTOLOGIN");
} // namespace

TAutoLoginSettings ReadAutoLoginSettings()
{
    const TIniFile ini(ProgramIniFileName());
    TAutoLoginSettings settings;
    settings.enable = ini.ReadBool(AutoLoginSection, QStringLiteral("Enable"), false);
    settings.type = ini.ReadString(AutoLoginSection, QStringLiteral("Type"));
    settings.user = ini.ReadString(AutoLoginSection, QStringLiteral("GUser"));
    settings.password = UnprotectSecret(ini.ReadString(AutoLoginSection, QStringLiteral("FZfacUtfu")));
    return settings;
}

void WriteAutoLoginSettings(const TAutoLoginSettings &settings)
{
    TIniFile ini(ProgramIniFileName());
    ini.WriteBool(AutoLoginSection, QStringLiteral("Enable"), settings.enable);
    ini.WriteString(AutoLoginSection, QStringLiteral("Type"), settings.type);
    ini.WriteString(AutoLoginSection, QStringLiteral("GUser"), settings.user);
    ini.WriteString(AutoLoginSection, QStringLiteral("FZfacUtfu"), ProtectSecret(settings.password));
    ini.UpdateFile();
    // Limits the file to its owner. This comes after UpdateFile, since the file may not exist
    // before it.
    QFile::setPermissions(ini.FileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// ---------------------------------------------------------------------------
// Versions

int CompareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    // The shorter version is padded with "0", so "3" equals "3.0.0". The first differing part
    // decides: "3.10" against "3.9" compares 10 with 9 and gives 1.
    const qsizetype n = qMax(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString x = i < pa.size() ? pa.at(i).trimmed() : QStringLiteral("0");
        const QString y = i < pb.size() ? pb.at(i).trimmed() : QStringLiteral("0");
        bool okX = false, okY = false;
        const qulonglong nx = (x.isEmpty() ? QStringLiteral("0") : x).toULongLong(&okX);
        const qulonglong ny = (y.isEmpty() ? QStringLiteral("0") : y).toULongLong(&okY);
        if (okX && okY) {
            if (nx != ny)
                return nx < ny ? -1 : 1;
            continue;
        }
        // Reached when at least one of the two parts is not a number; equal texts let the loop go
        // on to the next part.
        const int c = QString::compare(x, y);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

void SetProgramVersion(const QString &version)
{
    programVersion() = version;
}

QString GetProgramVersion()
{
    return programVersion();
}

QString GetProgramBuild()
{
    return QString(programVersion()).remove(QLatin1Char('.'));
}
