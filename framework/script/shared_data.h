#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

// Where the shared-data files (query files, list definitions under
// "FormSettings", report lists) are read from: the packed data store while
// PackedMode is on (the default), otherwise the disk below ReportsFolder.
// Main thread only; filled from the system constants at log-in.
extern bool PackedMode;
// In packed mode, the printed-form templates are still read from the disk
// below ReportsFolder (a site that edits its templates); off by default.
extern bool TemplatesOnDisk;
extern QString ReportsFolder;
extern QString ReportsFolderSave;
extern QString FormFolder;

// A shared-data path ("\" separators, as the program writes them) as a path
// of this system's file API.
QString LocalFilePath(const QString &path);

// With usePack and PackedMode: the store holds a non-empty text under the
// path; otherwise the file exists on disk.
bool FileOrPackExists(const QString &filePath, bool usePack = true);

// The text of a shared-data file: from the store in packed mode (empty when
// absent), else from the disk, where a missing file raises "Файл ... не
// найден!".
QString ReadSharedText(const QString &filePath);

// While one lives on this thread, the answers of FileOrPackExists and the
// texts of ReadSharedText are remembered: a run over many records looks up
// and reads each file once. A file changed during its life is not seen again
// until it ends. Scopes nest; the outermost keeps the memory.
class TSharedFileScope
{
public:
    TSharedFileScope();
    ~TSharedFileScope();
    TSharedFileScope(const TSharedFileScope &) = delete;
    TSharedFileScope &operator=(const TSharedFileScope &) = delete;

    struct TMemory;

private:
    std::unique_ptr<TMemory> m_memory;
};

// Dialect of query files: "ib" for an InterBase session, "ora" for every other.
QString SQLDialectSuffix(bool interBaseSession);
// "SQL\" + table + "\" + name + ".sql" in packed mode, else below ReportsFolder.
QString ClassSQLFileBase(const QString &tableName, const QString &queryName);
// Base path + suffix when present, else the base path; neither raises
// "Файл " + base path + " не найден!".
QString ResolveSQLFile(const QString &basePath, const QString &suffix);

// Script variables of a query run. Names a list: one "Variant" variable per
// element, named by the text of names[i] with values[i] (the two lists must
// be as long). Otherwise one variable named by the text of names holding
// values. Macros: pairs of name and value, each a "string" variable; a last
// unpaired item is ignored.
class TScript;
void AddScriptValues(TScript &script, const QVariant &names, const QVariant &values,
                     const QStringList *macros = nullptr);

// Runs a query script and returns the SQL it leaves in Result. A compile
// error raises the script's message, " ", " File: ", the path, " Position: "
// and the position; run-time errors pass through.
QString RunSQLScriptFile(const QString &filePath, const QVariant &names, const QVariant &values,
                         const QStringList *macros = nullptr);
QString RunSQLScriptText(const QString &scriptText, const QVariant &names, const QVariant &values,
                         const QStringList *macros = nullptr);

// The rest of text after prefix when text starts with it (case matters),
// otherwise empty.
QString CutPrefix(const QString &text, const QString &prefix);

// A balloon on the program's tray icon for 20 seconds; nothing until the main
// window installs its handler.
using TTrayHintHandler = std::function<void(const QString &title, const QString &text, int iconKind)>;
void SetTrayHintHandler(TTrayHintHandler handler);
void ShowTrayHint(const QString &title, const QString &text, int iconKind);
