/*
 * Turns a query script, found by class and query name, by explicit path or given as text, into SQL
 * and runs that SQL through the session's mapper for a class. The script always runs first; its
 * result then goes to RunQueryText, which picks one of four mapper calls by whether a dataset and
 * params were given. The list loaders pass no dataset, so the rows stay in the mapper, and
 * LoadItems then reads them from there.
 */
#include "sql_files.h"

#include "fw_pdlist.h"
#include "script/shared_data.h"
#include "sql_params.h"

namespace {

TDMObject *MapperOf(TDMSession *session, const TPDClass *pdClass)
{
    // The functions below pass the session on unchecked, so a null one ends here with a message
    // before it is dereferenced.
    if (!session)
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    return session->GetDMObjectForClass(pdClass);
}

TDataSet *RunQueryText(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QString &sql,
                       const QString &caption, const TSQLParams *params)
{
    IDMInterface *dm = MapperOf(session, pdClass);
    if (!dataset)
        return params ? dm->OpenQueryParams(sql, caption, params) : dm->OpenQuery(sql, caption);
    if (params)
        dm->ExecQueryParams(dataset, sql, params, caption);
    else
        dm->ExecQuery(dataset, sql, caption);
    return nullptr;
}

TDataSet *RunClassFile(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QVariant &values,
                       const QVariant &names, const QString &queryName, const TSQLParams *params)
{
    // The path serves twice: it names the script to run and becomes the caption of the statement.
    const QString path = ClassSQLFilePath(session, pdClass, queryName);
    const QString sql = RunSQLScriptFile(path, names, values);
    return RunQueryText(session, pdClass, dataset, sql, path, params);
}

TDataSet *RunPathFile(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QStringList *macros,
                      const QVariant &values, const QVariant &names, const QString &filePath, const TSQLParams *params)
{
    // The path comes from the caller as it is, so a wrong one is reported by name before the
    // script is started.
    if (!FileOrPackExists(filePath, true))
        throw Exception(QStringLiteral("Файл ") + filePath + QStringLiteral(" не найден!"));
    const QString sql = RunSQLScriptFile(filePath, names, values, macros);
    return RunQueryText(session, pdClass, dataset, sql, filePath, params);
}

} // namespace

bool IsInterBaseSession(const TDMSession *session)
{
    // A null session gives false here, but ClassSQLFilePath never asks with one, because its
    // MapperOf call raises first.
    return session && session->ClassName() == QLatin1String("TSDIBSession");
}

QString ClassSQLFilePath(TDMSession *session, const TPDClass *pdClass, const QString &queryName)
{
    const QString table = MapperOf(session, pdClass)->TableName();
    return ResolveSQLFile(ClassSQLFileBase(table, queryName), SQLDialectSuffix(IsInterBaseSession(session)));
}

TDataSet *OpenClassSQLFile(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QVariant &values,
                           const QVariant &names, const QString &queryName, const TSQLParams *params)
{
    return RunClassFile(session, pdClass, dataset, values, names, queryName, params);
}

TDataSet *OpenSQLFileByPath(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QStringList *macros,
                            const QVariant &values, const QVariant &names, const QString &filePath,
                            const TSQLParams *params)
{
    return RunPathFile(session, pdClass, dataset, macros, values, names, filePath, params);
}

TDataSet *OpenSQLScriptText(TDMSession *session, const TPDClass *pdClass, bool noOpen, const QStringList *macros,
                            const QVariant &values, const QVariant &names, const QString &scriptText)
{
    const QString sql = RunSQLScriptText(scriptText, names, values, macros);
    // With noOpen the script has still run, but the session is not touched, so it may be null in
    // that case.
    if (noOpen)
        return nullptr;
    return RunQueryText(session, pdClass, nullptr, sql, QString(), nullptr);
}

// --- lists filled from query files ---

void TPDList::LoadBySQLFile(const TPDClass *pdClass, const QVariant &values, const QVariant &names,
                            const QString &queryName, const TSQLParams *params)
{
    TDMSession *session = GetSession();
    // The returned dataset can be dropped because LoadItems gets the same rows from the mapper. No
    // other statement may go into that mapper between the two calls. A null session raises inside
    // this call, before the next line uses it.
    RunClassFile(session, pdClass, nullptr, values, names, queryName, params);
    LoadItems(pdClass, session->GetDMObjectForClass(pdClass));
}

void TPDList::LoadBySQLFileName(const TPDClass *pdClass, const QVariant &values, const QVariant &names,
                                const QString &filePath)
{
    TDMSession *session = GetSession();
    RunPathFile(session, pdClass, nullptr, nullptr, values, names, filePath, nullptr);
    LoadItems(pdClass, session->GetDMObjectForClass(pdClass));
}
