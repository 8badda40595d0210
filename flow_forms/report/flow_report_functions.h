#pragma once

// The functions report scripts and printed-form templates call beyond the
// standard library: organisation parameters, sums in words, number
// formatting, constants, text splitting and month dates.

#include "script/script_engine.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class TDMSession;
class TPDClass;

class TFunctionsReport : public TScriptModule
{
public:
    TFunctionsReport();

protected:
    TScriptValue CallMethod(const QString &upperName, TScriptArgs &args) override;
};

// The report functions of FormatSum: aSum read with the system's decimal
// separator or ".", shown with "." and grouped thousands, aRoundTo decimals
// (none when 0 or less); a zero is the empty text unless showZero. A text
// that is no number comes back as it is.
QString ReportFormatSum(const QString &sum, int roundTo, bool showZero);
// aStr split at the first character of delimiter, empty parts kept, as
// lines each ended by a line break.
QString ReportParseText(const QString &text, const QString &delimiter);

// The first field of every row of a named query of the class's table, the
// values bound as its parameters.
QStringList NamedQueryFirstFields(TDMSession *session, const TPDClass *pdClass, const QString &queryName,
                                  const QVariantMap &params);

// The same for the named query of a table whose class may not be registered
// yet (className): the query file is then found by the table's folder.
QStringList TableQueryFirstFields(TDMSession *session, const QString &className, const QString &tableName,
                                  const QString &queryName, const QVariantMap &params);
// A name that may stand in SQL as a table or column name as it is.
bool IsPlainIdentifier(const QString &name);

// Makes the report functions known to every script engine (once).
void RegisterReportScriptFunctions();
void UnregisterReportScriptFunctions();
