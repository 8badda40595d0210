#pragma once

#include "fw_dm.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;
class TSQLParams;

// Named query files run through the mapper of a domain class. The file of a
// query name is "SQL\<table>\<name>.sql" (in the packed store, or below
// ReportsFolder), with the suffix "ib" tried first for an InterBase session
// ("ora" for any other); the script leaves the SQL in Result. Values and
// Names are the script variables (see AddScriptValues).
//
// With dataset null the SQL is opened into the mapper's own dataset, which
// is returned; with a dataset it runs there and the result is null. With
// params the SQL's parameters are bound from them (one missing is NULL);
// without, the mapper binds its own.
TDataSet *OpenClassSQLFile(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QVariant &values,
                           const QVariant &names, const QString &queryName, const TSQLParams *params = nullptr);
// The same for an explicit file path (no table folder, no suffix), with
// macros ("name", "value" pairs of string variables).
TDataSet *OpenSQLFileByPath(TDMSession *session, const TPDClass *pdClass, TDataSet *dataset, const QStringList *macros,
                            const QVariant &values, const QVariant &names, const QString &filePath,
                            const TSQLParams *params = nullptr);
// Runs a script held in memory; unless noOpen, opens its SQL and returns the
// mapper's dataset (null with noOpen).
TDataSet *OpenSQLScriptText(TDMSession *session, const TPDClass *pdClass, bool noOpen, const QStringList *macros,
                            const QVariant &values, const QVariant &names, const QString &scriptText);

// Whether a session writes InterBase query files (its class is exactly
// TSDIBSession).
bool IsInterBaseSession(const TDMSession *session);
// The query file of a class's query name in a session.
QString ClassSQLFilePath(TDMSession *session, const TPDClass *pdClass, const QString &queryName);
