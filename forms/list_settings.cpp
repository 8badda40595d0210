/*
 * Finds the definition files of a list and reads and writes its small text settings.
 * TListSettingsFiles builds names from the settings name, list number, dialect and locale, testing
 * which variant is present on each call and caching nothing. The free functions build the per-user
 * layout folder, creating missing levels, and keep sheets and level settings as Windows-1251 lines
 * through one shared pair of read and write helpers. A missing text file reads as empty, whereas a
 * failed write raises an exception.
 */
#include "list_settings.h"

#include "form_services.h"
#include "fw_dm.h"
#include "fw_services.h"
#include "lang_texts.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"
#include "txt/fw_codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QChar sep = QLatin1Char('\\');

TFormFolderWriter &FormFolderWriter()
{
    static TFormFolderWriter writer;
    return writer;
}

QStringList ReadLines(const QString &fileName)
{
    QFile file(FindDiskPathNoCase(fileName));
    // A file that cannot be opened gives no lines, so callers fall back to their defaults.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = FromCp1251(file.readAll());
    // CR LF is replaced before a lone CR, otherwise each Windows line end would become two.
    // "a\r\nb\r\n" turns into "a\nb\n" and splits into a, b and an empty tail, which is dropped
    // below.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Windows-1251 lines ended by CR LF.
void WriteLines(const QString &fileName, const QStringList &lines)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure leaves
    // the old contents in place. A failed write also makes commit fail, which is why the result of
    // write is not tested.
    QSaveFile file(FindDiskPathNoCase(fileName));
    const QString failed = QStringLiteral("Не могу записать файл ") + fileName;
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(failed + QStringLiteral(": ") + file.errorString());
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ToCp1251(line) + QByteArrayLiteral("\r\n");
    file.write(bytes);
    if (!file.commit())
        throw Exception(failed + QStringLiteral(": ") + file.errorString());
}

bool IsSection(const QString &line, QString *name = nullptr)
{
    // Spaces around and inside the brackets are ignored: " [ Main ] " gives the name "Main".
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool IniBool(const QString &text, bool missing)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return missing;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    // Numbers count too: "0" is false and "5" is true, while text such as "abc" gives the same
    // result as a missing value.
    const int value = t.toInt(&ok);
    return ok ? value != 0 : missing;
}

} // namespace

QString SessionDialectSuffix(const TDMSession *session)
{
    // A null session is treated like any session of another class.
    return SQLDialectSuffix(session && session->ClassName() == QLatin1String("TSDIBSession"));
}

// --- definition files ---

TListSettingsFiles::TListSettingsFiles(QString settingsName, int listNumber, QString dialect, QString nodeFilterName)
    : m_settingsName(std::move(settingsName)), m_listNumber(listNumber), m_dialect(std::move(dialect)),
      m_nodeFilterName(std::move(nodeFilterName))
{
}

QString TListSettingsFiles::Locale() const
{
    return QString::number(InterfaceLocale);
}

QString TListSettingsFiles::WithFallback(const QString &name, const QString &suffix)
{
    // The plain name is returned even when that file is absent too, so a caller that needs the
    // file has to test for it.
    return SharedFilePresent(name + suffix) ? name + suffix : name;
}

QString TListSettingsFiles::SettingsDir() const
{
    const QString relative = QStringLiteral("FormSettings") + sep + m_settingsName;
    // In packed mode the path stays relative, without the reports folder in front.
    return PackedMode ? relative : ReportsFolder + sep + relative;
}

QString TListSettingsFiles::LevelsDir() const
{
    // Unlike SettingsDir, this includes the reports folder in packed mode as well.
    return ReportsFolder + sep + QStringLiteral("FormSettings") + sep + m_settingsName;
}

QString TListSettingsFiles::Base() const
{
    return SettingsDir() + sep + m_settingsName;
}

QString TListSettingsFiles::ColumnFile() const
{
    const QString ext = QStringLiteral(".column");
    QStringList candidates;
    // The node's own column file wins over the list's, and the localized name wins within each.
    // With node N and locale 1049 the order is N.column1049, N.column, the list's .column1049 and
    // last its plain .column, which is returned untested.
    if (!m_nodeFilterName.isEmpty()) {
        const QString node = SettingsDir() + sep + m_nodeFilterName + ext;
        candidates << node + Locale() << node;
    }
    candidates << Base() + ext + Locale();
    for (const QString &candidate : std::as_const(candidates)) {
        if (SharedFilePresent(candidate))
            return candidate;
    }
    return Base() + ext;
}

QString TListSettingsFiles::BandFile() const
{
    return Base() + QStringLiteral(".band");
}

QString TListSettingsFiles::VColumnFile() const
{
    return WithFallback(Base() + QStringLiteral(".vcolumn"), Locale());
}

bool TListSettingsFiles::HasRecordCard() const
{
    return SharedFilePresent(VColumnFile());
}

QString TListSettingsFiles::VGridSQLFile() const
{
    return SettingsDir() + sep + QStringLiteral("vgrid.sql");
}

bool TListSettingsFiles::HasVGridSQL() const
{
    return DiskFilePresent(VGridSQLFile());
}

QString TListSettingsFiles::FilterFile() const
{
    return Base() + QStringLiteral(".filter");
}

QString TListSettingsFiles::FilterControlFile() const
{
    return Base() + QStringLiteral(".filter_control");
}

int TListSettingsFiles::FilterKind() const
{
    // The control file is tested first, so when both files are present the kind is 2.
    if (SharedFilePresent(FilterControlFile()))
        return 2;
    if (SharedFilePresent(FilterFile()))
        return 1;
    return 0;
}

QString TListSettingsFiles::FilterSQLFile() const
{
    return WithFallback(Base() + QStringLiteral(".filter.sql"), m_dialect);
}

QString TListSettingsFiles::SQLFileName() const
{
    return WithFallback(SettingsDir() + sep + QString::number(m_listNumber) + QStringLiteral(".sql"), m_dialect);
}

bool TListSettingsFiles::SQLMode() const
{
    // Both files are needed. The column file is looked for under its plain name, so a localized or
    // node file alone does not turn SQL mode on.
    return SharedFilePresent(Base() + QStringLiteral(".column")) && SharedFilePresent(SQLFileName());
}

QString TListSettingsFiles::DetailSQLFileName(int level) const
{
    const QString name = SettingsDir() + sep + QString::number(m_listNumber) + QStringLiteral("_detail.sql");
    const QString k = QString::number(level);
    // The level number goes after the dialect suffix. For list 3, level 2 and a suffix X,
    // "3_detail.sqlX2" is tried first and "3_detail.sql2" is the fallback.
    return SharedFilePresent(name + m_dialect + k) ? name + m_dialect + k : name + k;
}

int TListSettingsFiles::DetailLevelCount() const
{
    int count = 0;
    // Levels are counted from 1 up to the first gap: with files for 1, 2 and 4 the count is 2, and
    // level 4 is not reached.
    while (SharedFilePresent(DetailSQLFileName(count + 1)))
        ++count;
    return count;
}

QString TListSettingsFiles::LinkDetailSQLFileName(int level) const
{
    const QString name = SettingsDir() + sep + QString::number(m_listNumber) + QStringLiteral("_link_detail.sql");
    const QString k = QString::number(level);
    return SharedFilePresent(name + m_dialect + k) ? name + m_dialect + k : name + k;
}

int TListSettingsFiles::LinkDetailLevelCount() const
{
    int count = 0;
    // Numbered like the detail files, so a gap ends the count here as well.
    while (SharedFilePresent(LinkDetailSQLFileName(count + 1)))
        ++count;
    return count;
}

QString TListSettingsFiles::TreeSQLFile() const
{
    return WithFallback(Base() + QStringLiteral(".tree_sql"), m_dialect);
}

QString TListSettingsFiles::BookmarkFile() const
{
    return WithFallback(Base() + QStringLiteral(".bookmark"), Locale());
}

bool TListSettingsFiles::HasBookmarks() const
{
    return SharedFilePresent(BookmarkFile());
}

QString TListSettingsFiles::BookmarkSQLFile() const
{
    return Base() + QStringLiteral(".bookmark_sql");
}

bool TListSettingsFiles::HasBookmarkSQL() const
{
    return SharedFilePresent(BookmarkSQLFile());
}

QString TListSettingsFiles::LevelsIniFile() const
{
    return LevelsDir() + sep + QStringLiteral("Levels.ini");
}

// --- per-user layout folder ---

void SetFormFolderWriter(TFormFolderWriter writer)
{
    // Replaces the earlier writer; an empty one is allowed, since it is tested before being
    // called.
    FormFolderWriter() = std::move(writer);
}

bool IsLayoutFileNamePart(const QString &name)
{
    // 255 bytes is the longest name a Linux file system keeps (".grid" included).
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")) ||
        name.toUtf8().size() > 250)
        return false;
    // The limit above counts UTF-8 bytes, not letters: 250 plus the five of ".grid" make 255. A
    // Cyrillic letter takes two bytes, so 125 of them fit and 126 do not. Separators and control
    // characters are refused here, both kinds of slash on any platform.
    for (const QChar ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString GetGridLayoutFileName(const QString &formClassName, const QString &name)
{
    // A sheet caption is the user's text: one that could lead out of the
    // per-user folder, or that no file can carry, names no file at all.
    if (!name.isEmpty() && !IsLayoutFileNamePart(name))
        return QString();
    const QString formFolder = FormFolder;
    QString path = FindDiskPathNoCase(formFolder);
    if (formFolder.isEmpty() || !QFileInfo(path).isDir())
        ShowFormMessage(QStringLiteral("Не задана директория ") + formFolder);
    for (const QString &level : {QStringLiteral("Form"), CurrentUserName(), formClassName}) {
        // Each level is resolved on top of the folder found or made before it, so the parent is
        // there when mkdir, which creates a single level, is called.
        path = FindDiskPathNoCase(path + QLatin1Char('/') + level);
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkdir(path)) {
            const QString programFolder = ProgramFolder();
            // The form folder is switched to the program folder and the writer is told before the
            // exception, so this call fails but the next one starts from the new folder.
            FormFolder = programFolder;
            if (FormFolderWriter())
                FormFolderWriter()(programFolder);
            throw Exception(sMs_Error_Create_Dir + path);
        }
    }
    // An empty name asks for the folder itself, which FilterValuesFileName relies on.
    return name.isEmpty() ? path : path + QLatin1Char('/') + name + QStringLiteral(".grid");
}

QString FilterValuesFileName(const QString &formClassName)
{
    return GetGridLayoutFileName(formClassName) + QStringLiteral("/Settings.list");
}

// --- list sheets ---

QList<TListSheet> ReadListSheets(const QString &fileName)
{
    QList<TListSheet> sheets;
    for (const QString &line : ReadLines(fileName)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        TListSheet sheet;
        // split returns at least one field, so at(0) is valid even for an empty line, which
        // becomes a sheet with an empty caption. A line without a second field is not current.
        sheet.Caption = fields.at(0);
        sheet.Current = fields.size() > 1 && fields.at(1).trimmed() == QLatin1String("1");
        sheets << sheet;
    }
    return sheets;
}

int CurrentListSheet(const QList<TListSheet> &sheets)
{
    if (sheets.isEmpty())
        return -1;
    // Searched from the end, so the last mark wins: with sheets 1 and 3 marked the result is 3.
    // With no mark the first sheet is taken, and -1 is returned for an empty list alone.
    for (int i = int(sheets.size()) - 1; i >= 0; --i) {
        if (sheets.at(i).Current)
            return i;
    }
    return 0;
}

void WriteListSheets(const QString &fileName, const QList<TListSheet> &sheets)
{
    QStringList lines;
    // The tab character separates the two fields, so a caption containing one would be cut at it
    // when read back.
    for (const TListSheet &sheet : sheets)
        lines << sheet.Caption + QLatin1Char('\t') + (sheet.Current ? QStringLiteral("1") : QStringLiteral("0"));
    WriteLines(fileName, lines);
}

// --- level settings ---

TLevelSettings ReadLevelSettings(const QString &iniFile, const QString &levelName)
{
    // Starts from the defaults, which remain for keys, sections or a file that are missing.
    TLevelSettings settings;
    QString section;
    for (const QString &line : ReadLines(iniFile)) {
        QString name;
        if (IsSection(line, &name)) {
            section = name;
            continue;
        }
        // Lines before the first header belong to the empty section name. Sections of the same
        // name are read as one, and a later key overrides an earlier one.
        if (section.compare(levelName, Qt::CaseInsensitive) != 0)
            continue;
        // Splitting at the first equals sign leaves later ones in the value: "Caption=a=b" gives
        // "a=b".
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // An empty Caption is accepted as a value, while an empty DetailTabsPosition keeps the
        // default and an empty TabsForEmptyDetails means true.
        if (key.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
            settings.Caption = value;
        else if (key.compare(QLatin1String("DetailTabsPosition"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
            settings.DetailTabsPosition = value;
        else if (key.compare(QLatin1String("TabsForEmptyDetails"), Qt::CaseInsensitive) == 0)
            settings.TabsForEmptyDetails = IniBool(value, true);
    }
    return settings;
}

void WriteLevelSettings(const QString &iniFile, const QString &levelName, const TLevelSettings &settings)
{
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("Caption"), settings.Caption},
        {QStringLiteral("DetailTabsPosition"), settings.DetailTabsPosition},
        {QStringLiteral("TabsForEmptyDetails"), settings.TabsForEmptyDetails ? QStringLiteral("True")
                                                                             : QStringLiteral("False")}};
    // The whole file is read and written back, so other sections and unknown keys of this one
    // survive.
    QStringList lines = ReadLines(iniFile);
    // Drop the section's old keys of ours, then put the new ones right after its header.
    int header = -1;
    QString section;
    // The index is advanced in the body because a removed line lets the next one slide into its
    // place. Removals after the header is found lie below it, so the header index stays valid.
    for (int i = 0; i < lines.size();) {
        QString name;
        if (IsSection(lines.at(i), &name)) {
            section = name;
            // The first section of that name receives the new keys; our old keys are removed from
            // its repetitions too.
            if (header < 0 && name.compare(levelName, Qt::CaseInsensitive) == 0)
                header = i;
            ++i;
            continue;
        }
        if (section.compare(levelName, Qt::CaseInsensitive) == 0) {
            // A line without an equals sign is taken whole as the key, so a bare "Caption" is
            // removed as well.
            const QString key = lines.at(i).section(QLatin1Char('='), 0, 0).trimmed();
            bool ours = false;
            for (const auto &value : values)
                ours = ours || key.compare(value.first, Qt::CaseInsensitive) == 0;
            if (ours) {
                lines.removeAt(i);
                continue;
            }
        }
        ++i;
    }
    // The section is missing, so it is appended, with a blank line before it unless the file is
    // empty or already ends with one.
    if (header < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + levelName + QLatin1Char(']');
        header = int(lines.size()) - 1;
    }
    // Adding i keeps the order of the values: with the header at 4 they land at 5, 6 and 7, and
    // the section's remaining lines move down.
    for (int i = 0; i < values.size(); ++i)
        lines.insert(header + 1 + i, values.at(i).first + QLatin1Char('=') + values.at(i).second);
    // QSaveFile does not create folders, so the path has to exist before the write.
    QDir().mkpath(QFileInfo(FindDiskPathNoCase(iniFile)).absolutePath());
    WriteLines(iniFile, lines);
}
