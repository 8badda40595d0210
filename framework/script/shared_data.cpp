/*
 * Fetches shared texts from the packed store or the disk, picks the SQL file that fits a dialect,
 * and runs query scripts to obtain their SQL. A path from ClassSQLFileBase goes through
 * ResolveSQLFile to find an existing file, and RunSQLScriptFile then reads it with ReadSharedText
 * and passes the text to a script. Lookups and texts are remembered per thread, but only while a
 * TSharedFileScope lives. The mode and folder globals are consulted on each call, so a path should
 * be built and used under the same mode.
 */
#include "shared_data.h"

#include "fw_errors.h"
#include "korvel_bin.h"
#include "script_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

bool PackedMode = true;
bool TemplatesOnDisk = false;
QString ReportsFolder;
QString ReportsFolderSave;
QString FormFolder;

namespace {

// Only builds the exception; the caller throws it.
Exception NotFound(const QString &path)
{
    return Exception(QStringLiteral("Файл ") + path + QStringLiteral(" не найден!"));
}

TTrayHintHandler &TrayHintHandler()
{
    // A function-local static is constructed on first use, so a handler can be set without
    // depending on the order in which globals are initialised.
    static TTrayHintHandler handler;
    return handler;
}

} // namespace

struct TSharedFileScope::TMemory
{
    // Indexed by whether the store was asked, then keyed by the path.
    QHash<QString, bool> exists[2];
    QHash<QString, QString> texts[2];
};

namespace {

// Borrowed from the outermost scope, which owns the memory. Null means that nothing is remembered
// and each call goes to the store or disk.
thread_local TSharedFileScope::TMemory *SharedFileMemory = nullptr;

} // namespace

TSharedFileScope::TSharedFileScope()
{
    // A nested scope finds the pointer set and leaves its own m_memory empty, which is how its
    // destructor knows to keep the shared memory alive.
    if (!SharedFileMemory) {
        m_memory = std::make_unique<TMemory>();
        SharedFileMemory = m_memory.get();
    }
}

TSharedFileScope::~TSharedFileScope()
{
    // The pointer is cleared here, before m_memory itself is destroyed after the body, so it does
    // not outlive what it points at.
    if (m_memory)
        SharedFileMemory = nullptr;
}

QString LocalFilePath(const QString &path)
{
    QString local = path;
    // "SQL\T\Q.sql" becomes "SQL/T/Q.sql"; a path that already uses "/" is unchanged.
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return local;
}

namespace {

bool LookUpFile(const QString &filePath, bool inStore)
{
    // The store is asked with the path exactly as written; only disk access converts the
    // separators.
    if (inStore)
        return KorvelBin().Exists(filePath);
    // A folder of that name does not count as a file.
    return QFileInfo(LocalFilePath(filePath)).isFile();
}

QString ReadText(const QString &filePath)
{
    if (PackedMode)
        return KorvelBin().GetText(filePath);
    QFile file(LocalFilePath(filePath));
    // Any failure to open, such as a missing access right, is reported as a file not found.
    if (!file.open(QIODevice::ReadOnly))
        throw NotFound(filePath);
    return DecodeSharedText(file.readAll());
}

} // namespace

bool FileOrPackExists(const QString &filePath, bool usePack)
{
    const bool inStore = usePack && PackedMode;
    if (!SharedFileMemory)
        return LookUpFile(filePath, inStore);
    // Slot 0 holds disk answers, so a call with usePack off shares it with calls made outside
    // packed mode. Keys are the paths as written: two spellings of one file are looked up
    // separately.
    QHash<QString, bool> &known = SharedFileMemory->exists[inStore ? 1 : 0];
    const auto found = known.constFind(filePath);
    if (found != known.constEnd())
        return found.value();
    // A negative answer is kept as well, so a file created later in the scope still counts as
    // absent.
    const bool exists = LookUpFile(filePath, inStore);
    known.insert(filePath, exists);
    return exists;
}

QString ReadSharedText(const QString &filePath)
{
    if (!SharedFileMemory)
        return ReadText(filePath);
    // The store and the disk apart: the mode may change in a scope.
    QHash<QString, QString> &known = SharedFileMemory->texts[PackedMode ? 1 : 0];
    const auto found = known.constFind(filePath);
    if (found != known.constEnd())
        return found.value();
    // When the disk read throws, nothing is inserted and the next call tries the disk again. An
    // empty text that comes back without an exception is remembered like any other.
    const QString text = ReadText(filePath);
    known.insert(filePath, text);
    return text;
}

QString SQLDialectSuffix(bool interBaseSession)
{
    return interBaseSession ? QStringLiteral("ib") : QStringLiteral("ora");
}

QString ClassSQLFileBase(const QString &tableName, const QString &queryName)
{
    const QString relative = QStringLiteral("SQL\\") + tableName + QLatin1Char('\\') + queryName + QStringLiteral(".sql");
    return PackedMode ? relative : ReportsFolder + QLatin1Char('\\') + relative;
}

QString ResolveSQLFile(const QString &basePath, const QString &suffix)
{
    // The suffix follows the extension directly: "Q.sql" with "ib" gives "Q.sqlib". It is tried
    // first, so a dialect file wins over the common one.
    const QString withSuffix = basePath + suffix;
    if (FileOrPackExists(withSuffix, true))
        return withSuffix;
    if (FileOrPackExists(basePath, true))
        return basePath;
    throw NotFound(basePath);
}

namespace {

bool IsList(const QVariant &v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

} // namespace

void AddScriptValues(TScript &script, const QVariant &names, const QVariant &values, const QStringList *macros)
{
    const QString variant = QStringLiteral("Variant");
    if (IsList(names)) {
        const QVariantList nameList = names.toList();
        // Checked before the first AddVariable, so a mismatch leaves the script unchanged. A list
        // of names needs a list of values even when it has one element or none.
        if (!IsList(values) || values.toList().size() != nameList.size())
            throw Exception(QStringLiteral("Число значений переменных скрипта не совпадает с числом имён"));
        const QVariantList valueList = values.toList();
        for (qsizetype i = 0; i < nameList.size(); ++i)
            script.AddVariable(nameList.at(i).toString(), variant, valueList.at(i));
    } else if (names.isValid() && !names.toString().isEmpty()) {
        // A single name takes values whole: a list given here becomes the value of one variable
        // and is not spread.
        script.AddVariable(names.toString(), variant, values);
    }
    if (macros) {
        // With five items the pairs start at 0 and 2; index 4 fails the test because it has no
        // partner.
        for (qsizetype i = 0; i + 1 < macros->size(); i += 2)
            script.AddVariable(macros->at(i), QStringLiteral("string"), macros->at(i + 1));
    }
}

namespace {

QString RunQueryScript(const QString &text, const QString &errorPlace, const QVariant &names,
                       const QVariant &values, const QStringList *macros)
{
    // Each run has its own script object, filled with text and variables before Compile; the
    // result is read only after Execute.
    TScript script;
    script.SetText(text);
    AddScriptValues(script, names, values, macros);
    if (!script.Compile())
        throw Exception(script.ErrorMsg() + QStringLiteral(" ") + errorPlace + script.ErrorPos());
    script.Execute();
    return script.ResultText();
}

} // namespace

QString RunSQLScriptFile(const QString &filePath, const QVariant &names, const QVariant &values,
                         const QStringList *macros)
{
    return RunQueryScript(ReadSharedText(filePath),
                          QStringLiteral(" File: ") + filePath + QStringLiteral(" Position: "), names, values, macros);
}

QString RunSQLScriptText(const QString &scriptText, const QVariant &names, const QVariant &values,
                         const QStringList *macros)
{
    return RunQueryScript(scriptText, QStringLiteral(" File: Position: "), names, values, macros);
}

QString CutPrefix(const QString &text, const QString &prefix)
{
    // A text equal to the prefix also gives an empty result, so callers cannot tell it from a text
    // that does not match.
    return text.startsWith(prefix, Qt::CaseSensitive) ? text.mid(prefix.size()) : QString();
}

void SetTrayHintHandler(TTrayHintHandler handler)
{
    TrayHintHandler() = std::move(handler);
}

void ShowTrayHint(const QString &title, const QString &text, int iconKind)
{
    // Calling an empty std::function would throw, hence the test.
    if (TrayHintHandler())
        TrayHintHandler()(title, text, iconKind);
}
