#pragma once

// Where a grid list form finds its definition files (shared by every user,
// below the reports folder or in the packed store) and keeps its per-user
// layout files (below the form folder), and the small layout files it writes
// itself: the list-sheet captions and the level settings.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDMSession;

// "ib" for an InterBase session ("TSDIBSession"), "ora" for every other kind.
QString SessionDialectSuffix(const TDMSession *session);

// The definition files of one list: settings name, list number, dialect and
// the FilterName of the task-tree node it was opened from (may be empty).
// Names use "\" separators, as keys of the packed store and as disk paths;
// present means present in the store in packed mode, else on disk (letter
// case of names ignored).
class TListSettingsFiles
{
public:
    TListSettingsFiles(QString settingsName, int listNumber = 0, QString dialect = QStringLiteral("ora"),
                       QString nodeFilterName = QString());

    // D: reports folder + "\FormSettings\" + settings name, or the relative
    // key "FormSettings\" + settings name in packed mode.
    QString SettingsDir() const;
    // L: always the disk folder, also in packed mode.
    QString LevelsDir() const;
    // B: D + "\" + settings name.
    QString Base() const;

    // Node FilterName with locale, FilterName, settings name with locale, settings name.
    QString ColumnFile() const;
    QString BandFile() const;
    QString VColumnFile() const;
    // The record card is shown when its rows file is present.
    bool HasRecordCard() const;
    // D + "\vgrid.sql", which binds the card to its own query when present on disk.
    QString VGridSQLFile() const;
    bool HasVGridSQL() const;

    QString FilterFile() const;
    QString FilterControlFile() const;
    // 0 no filter frame, 1 grid kind (left), 2 control kind (top; wins when both exist).
    int FilterKind() const;
    QString FilterSQLFile() const;

    // The list script: D + "\" + list number + ".sql" + dialect, else without dialect.
    QString SQLFileName() const;
    // Columns file (of the settings name) and list script both present.
    bool SQLMode() const;
    // Detail level k (from 1).
    QString DetailSQLFileName(int level) const;
    // Levels 1, 2, ... up to the first one missing.
    int DetailLevelCount() const;
    QString LinkDetailSQLFileName(int level) const;
    int LinkDetailLevelCount() const;
    // Extra condition script of a task-tree node; used only when the node has a FilterName.
    QString TreeSQLFile() const;

    QString BookmarkFile() const;
    bool HasBookmarks() const;
    QString BookmarkSQLFile() const;
    bool HasBookmarkSQL() const;

    QString LevelsIniFile() const;

    QString SettingsName() const { return m_settingsName; }
    int ListNumber() const { return m_listNumber; }

private:
    // name + suffix when present, else name (not tested again).
    static QString WithFallback(const QString &name, const QString &suffix);
    QString Locale() const;

    QString m_settingsName;
    int m_listNumber;
    QString m_dialect;
    QString m_nodeFilterName;
};

// How a form folder that cannot hold the layouts is given up: the shell
// stores the program's folder as the user's FORM_FOLDER and commits.
using TFormFolderWriter = std::function<void(const QString &folder)>;
void SetFormFolderWriter(TFormFolderWriter writer);

// The per-user layout folder U: form folder + "\Form\" + user name + "\" +
// form class name (a local disk path). The three levels below the form folder
// are created when missing. A form folder that is no directory is reported
// ("Не задана директория ") and the path is built on regardless; a level
// that cannot be created gives the form folder up for the program's folder
// and raises "Невозможно создать директорию " + the path built so far.
// With a name: U + "/" + name + ".grid"; empty, with nothing created, when
// the name is no plain file name (a path separator, "..", a control
// character), so that a sheet caption never leads outside U.
QString GetGridLayoutFileName(const QString &formClassName, const QString &name = QString());
// Whether a name can be a file's name inside a folder and nothing more.
bool IsLayoutFileNamePart(const QString &name);
// The saved filter values of a form: U + "/Settings.list".
QString FilterValuesFileName(const QString &formClassName);

// The list sheets of a form ("tab_captions.grid"): caption and whether it was current.
struct TListSheet
{
    QString Caption;
    bool Current = false;
};
// A missing file gives no sheets.
QList<TListSheet> ReadListSheets(const QString &fileName);
// The current sheet: the last marked one, the first when none is marked; -1 for none.
int CurrentListSheet(const QList<TListSheet> &sheets);
void WriteListSheets(const QString &fileName, const QList<TListSheet> &sheets);

// One section of "Levels.ini", named by the level's component name.
struct TLevelSettings
{
    QString Caption;
    QString DetailTabsPosition = QStringLiteral("dtpTop"); // "dtpNone", "dtpLeft", "dtpTop"
    bool TabsForEmptyDetails = true;
};
// Absent keys keep the defaults; a missing file gives the defaults.
TLevelSettings ReadLevelSettings(const QString &iniFile, const QString &levelName);
// Writes the section's three keys; other sections and keys stay as they were.
void WriteLevelSettings(const QString &iniFile, const QString &levelName, const TLevelSettings &settings);
