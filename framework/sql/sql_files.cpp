#include "sql_files.h"

#include "fw_pdlist.h"
#include "script/shared_data.h"
#include "sql_params.h"

namespace {

TDMObject *MapperOf(TDMSession *session, const TPDClass *pdClass)
{
    if (!session)
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    return session->GetDMObjectForClass(pdClass);
}

TDataSet *RunQueryText(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QString &sql,
                       const QString &caption, bool withParams)
{
    IDMInterface *dm = MapperOf(session, pdClass);
    if (!dataset)
        return withParams ? dm->OpenQueryParams(sql, caption, &SQLFileParams) : dm->OpenQuery(sql, caption);
    if (withParams)
        dm->ExecQueryParams(dataset, sql, &SQLFileParams, caption);
    else
        dm->ExecQuery(dataset, sql, caption);
    return nullptr;
}

TDataSet *RunClassFile(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QVariant &values,
                       const QVariant &names, const QString &queryName, bool withParams)
{
    const QString path = ClassSQLFilePath(session, pdClass, queryName);
    const QString sql = RunSQLScriptFile(path, names, values);
    return RunQueryText(session, pdClass, dataset, sql, path, withParams);
}

TDataSet *RunPathFile(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QStringList *macros,
                      const QVariant &values, const QVariant &names, const QString &filePath, bool withParams)
{
    if (!FileOrPackExists(filePath, true))
        throw Exception(QStringLiteral("Файл ") + filePath + QStringLiteral(" не найден!"));
    const QString sql = RunSQLScriptFile(filePath, names, values, macros);
    return RunQueryText(session, pdClass, dataset, sql, filePath, withParams);
}

} // namespace

bool IsInterBaseSession(const TDMSession *session)
{
    return session && session->ClassName() == QLatin1String("TSDIBSession");
}

QString ClassSQLFilePath(TDMSession *session, const TPDClass *pdClass, const QString &queryName)
{
    const QString table = MapperOf(session, pdClass)->TableName();
    return ResolveSQLFile(ClassSQLFileBase(table, queryName), SQLDialectSuffix(IsInterBaseSession(session)));
}

TDataSet *OpenClassSQLFile(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QVariant &values,
                           const QVariant &names, const QString &queryName)
{
    return RunClassFile(session, pdClass, dataset, values, names, queryName, false);
}

TDataSet *OpenClassSQLFileParams(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset,
                                 const QVariant &values, const QVariant &names, const QString &queryName)
{
    return RunClassFile(session, pdClass, dataset, values, names, queryName, true);
}

TDataSet *OpenSQLFileByPath(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QStringList *macros,
                            const QVariant &values, const QVariant &names, const QString &filePath)
{
    return RunPathFile(session, pdClass, dataset, macros, values, names, filePath, false);
}

TDataSet *OpenSQLFileByPathParams(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset,
                                  const QStringList *macros, const QVariant &values, const QVariant &names,
                                  const QString &filePath)
{
    return RunPathFile(session, pdClass, dataset, macros, values, names, filePath, true);
}

TDataSet *OpenSQLScriptText(TDMSession *session, const TPDClass *pdClass, bool noOpen, const QStringList *macros,
                            const QVariant &values, const QVariant &names, const QString &scriptText)
{
    const QString sql = RunSQLScriptText(scriptText, names, values, macros);
    if (noOpen)
        return nullptr;
    return RunQueryText(session, pdClass, nullptr, sql, QString(), false);
}

// --- lists filled from query files ---

void TPDList::LoadBySQLFile(const TPDClass *pdClass, const QVariant &values, const QVariant &names,
                            const QString &queryName, bool withParams)
{
    TDMSession *session = GetSession();
    RunClassFile(session, pdClass, nullptr, values, names, queryName, withParams);
    LoadItems(pdClass, session->GetDMObjectForClass(pdClass));
}

void TPDList::LoadBySQLFileName(const TPDClass *pdClass, const QVariant &values, const QVariant &names,
                                const QString &filePath)
{
    TDMSession *session = GetSession();
    RunPathFile(session, pdClass, nullptr, nullptr, values, names, filePath, false);
    LoadItems(pdClass, session->GetDMObjectForClass(pdClass));
}
