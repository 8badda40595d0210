/*
 * Maps flow documents and their lines to table columns and composes the selections that find them.
 * The hand-written mappers copy status, process and condition in ReadFields and WriteFields; the
 * declared ones pair properties with columns in DeclareColumns, which AfterConstruction runs once
 * the whole object exists. A declared level calls the inherited declarations before adding its
 * own, so a concrete mapper collects the columns of its whole chain. The mappers' selections start
 * from GetSelectAllSQL and append a where clause, with values either written in as literals or
 * bound as parameters.
 */
#include "document/flow_dm_doc.h"

#include "sql/sql_session.h"

#include <QLocale>

QString BuildWorkPeriodFilter(TDMSession *session, const QString &fieldName)
{
    const TDateTime begin = GetDateWPeriodBegin();
    const TDateTime end = GetDateWPeriodEnd();
    // The condition that is true for every row lets each bound, and the caller's own condition
    // after it, be appended with a plain "and", even when neither bound is set.
    QString where = QStringLiteral(" where 0 = 0 ");
    // A date value of zero or less counts as "no bound" and adds nothing.
    if (begin.value() > 0)
        where += QStringLiteral(" and ") + fieldName + QStringLiteral(" >= '") + session->DateToStrSession(begin) +
                 QLatin1Char('\'');
    if (end.value() > 0) {
        where += QStringLiteral(" and ") + fieldName + QStringLiteral(" <= '") + session->DateToStrSession(end) +
                 QLatin1Char('\'');
    }
    return where;
}

// Documents sharing a number sequence are found through their processes. With sequence 7, excluded
// document 15 and number "A-1", the tail reads: flow_process_in_id in (select id from
// flow_process_in where sequences_id=7) and payment_id<>15 and dat between '...' and '...' and
// num='A-1'. selectSQL must not have a where clause of its own, because one is appended here.
QString ComposeFlowDocListSQL(TDMSession *session, const QString &processColumn, const QString &dateColumn,
                              const QString &numberColumn, const QString &keyColumn, TDateTime dateFrom,
                              TDateTime dateTo, const QVariant &number, TObjectID excludeID, TObjectID sequenceID,
                              const QString &selectSQL)
{
    // The excluded identifier keeps a document that is already stored from being found as its own
    // duplicate. "between" includes both end dates.
    QString sql = selectSQL + QStringLiteral(" where ") + processColumn + QStringLiteral(" in ") +
                  QStringLiteral(" (select id from flow_process_in where ") + QStringLiteral(" sequences_id=") +
                  IDToStr(sequenceID) + QStringLiteral(") and ") + keyColumn + QStringLiteral("<>") +
                  IDToStr(excludeID) + QStringLiteral(" and ") + dateColumn + QStringLiteral(" between '") +
                  session->DateToStrSession(dateFrom) + QStringLiteral("' and '") + session->DateToStrSession(dateTo) +
                  QStringLiteral("'") + QStringLiteral(" and ") + numberColumn;
    // The type of the variant, not its content, picks the form: the string "12" is compared as
    // '12', the number 12 as 12.
    if (number.typeId() == QMetaType::QString) {
        QString text = number.toString();
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return sql + QStringLiteral("='") + text + QLatin1Char('\'');
    }
    // QString::number ignores the user's locale, so 12.5 is written with a point, as SQL needs,
    // and never with a comma. An empty variant converts to 0.
    return sql + QLatin1Char('=') + QString::number(number.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// --- the hand-written kinds ---

namespace {

// Works through the common mapper base, so both hand-written kinds share it. The column names are
// fixed here: overriding GetProcessColumn changes the query of SelectList but not what is read.
void ReadHead(const TSQLObjectBase *mapper, TpdFlowDoc *doc)
{
    doc->SetProcessStatusID(mapper->ReadID(QStringLiteral("status")));
    doc->SetFlowProcessInID(mapper->ReadID(QStringLiteral("flow_process_in_id")));
}

// Has to write the same columns ReadHead reads; a field added to only one of them would be lost on
// saving or on loading.
void WriteHead(TSQLObjectBase *mapper, TpdFlowDoc *doc)
{
    mapper->WriteID(QStringLiteral("status"), doc->ProcessStatusID());
    mapper->WriteID(QStringLiteral("flow_process_in_id"), doc->FlowProcessInID());
}

} // namespace

void TSQLpdFlowDoc::ReadFields(TPDObject *object)
{
    // The cast is unchecked, so this mapper may only be paired with TpdFlowDoc or a class derived
    // from it.
    ReadHead(this, static_cast<TpdFlowDoc *>(object));
}

void TSQLpdFlowDoc::WriteFields(TPDObject *object)
{
    WriteHead(this, static_cast<TpdFlowDoc *>(object));
}

void TSQLpdFlowDoc2::ReadFields(TPDObject *object)
{
    auto *doc = static_cast<TpdFlowDoc *>(object);
    ReadHead(this, doc);
    doc->SetConditionID(ReadID(QStringLiteral("condition_id")));
}

void TSQLpdFlowDoc2::WriteFields(TPDObject *object)
{
    auto *doc = static_cast<TpdFlowDoc *>(object);
    WriteHead(this, doc);
    WriteID(QStringLiteral("condition_id"), doc->ConditionID());
}

// --- the declared kinds ---

void TSQLpdFlowDoc3::DeclareColumns()
{
    const QMetaObject *pd = &TpdFlowDoc::staticMetaObject;
    // Both names come from virtual methods. That is why the declarations wait for
    // AfterConstruction: called from this class's constructor, they would not reach a derived
    // mapper's override.
    CreateSyncedParam(pd, QStringLiteral("ProcessStatusID"), 0, 0, QStringLiteral("PROCESS_STATUS"), GetStatusColumn());
    CreateSyncedParam(pd, QStringLiteral("FlowProcessInID"), 0, 0, QStringLiteral("FLOW_PROCESS_IN"),
                      GetProcessColumn());
    CreateSyncedParam(pd, QStringLiteral("ConditionID"), 0, 0, QStringLiteral("FLOW_CONDITION"),
                      QStringLiteral("condition_id"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
}

void TdmFlowDocDatNum3::DeclareColumns()
{
    TSQLpdFlowDoc3::DeclareColumns();
    const QMetaObject *pd = &TpdFlowDocDatNum::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("Dat"));
    // A table may store the number as a number, as text or both. A mapper that turns MapsNum off
    // should also override GetNumRegColumn, which otherwise still names "num" in the query of
    // SelectList.
    if (MapsNum())
        CreateSyncedParam(pd, QStringLiteral("Num"), 0, 0, QString(), QStringLiteral("Num"));
    if (MapsNumStr())
        CreateSyncedParam(pd, QStringLiteral("NumStr"), 0, 250, QString(), QStringLiteral("NumStr"));
}

void TdmFlowDocDatNum3::SelectByNum(const QString &number)
{
    // The column is numeric: the text is bound as the number it reads as.
    bool ok = false;
    // Accepts either decimal separator and outer blanks: " 12,5 " is read as 12.5.
    const double value = QString(number).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    TSQLParams params;
    params.SetValue(QStringLiteral("num"), ok ? QVariant(value) : QVariant());
    RunSQLParams(GetSelectAllSQL() + QStringLiteral(" where num = :num"), QString(), &params, nullptr);
}

void TdmFlowDocDatNum3::OpenInWorkPeriod(const QString &condition)
{
    // The condition must not be empty, since "and" is always written before it. One that contains
    // "or" needs its own parentheses, because "and" binds tighter and the second alternative would
    // escape the period.
    RunSQL(GetSelectAllSQL() + BuildWorkPeriodFilter(Session(), QStringLiteral("Dat")) + QStringLiteral(" and ") +
               condition,
           nullptr, QString(), nullptr);
}

void TdmFlowDocCur3::DeclareColumns()
{
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFlowDocCur::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    if (MapsCourse())
        CreateSyncedParam(pd, QStringLiteral("Course"), 0, 0, QString(), QStringLiteral("course"));
}

void TdmFlowDocSum3::DeclareColumns()
{
    TdmFlowDocCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFlowDocSum::staticMetaObject;
    // All three amounts are stored columns; none is worked out from the others here.
    CreateSyncedParam(pd, QStringLiteral("PSum"), 0, 0, QString(), QStringLiteral("psum_curr"));
    CreateSyncedParam(pd, QStringLiteral("PSumNds"), 0, 0, QString(), QStringLiteral("psum_nds_curr"));
    CreateSyncedParam(pd, QStringLiteral("PSumWithNds"), 0, 0, QString(), QStringLiteral("psum_s_nds_curr"));
}

// --- lines ---

void TdmFlowLineDatNum3::DeclareColumns()
{
    const QMetaObject *pd = &TpdFlowLineDatNum::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("owner"));
    // GetDocTable is empty by default, which declares the column without a reference; a line
    // mapper that names the table ties its lines to existing documents.
    CreateSyncedParam(pd, QStringLiteral("DocId"), 0, 0, GetDocTable(), GetDocColumn());
    CreateSyncedParam(pd, QStringLiteral("ConditionID"), 0, 0, QStringLiteral("FLOW_CONDITION"),
                      QStringLiteral("line_condition_id"));
}

void TdmFlowLineDatNum3::OpenByDoc(TObjectID docID)
{
    // Bound, so moving between documents reuses one prepared statement.
    TSQLParams params;
    params.SetValue(QStringLiteral("ByDocID"), QVariant::fromValue(docID));
    // A column name cannot be bound, so it is joined into the text and only the identifier is a
    // parameter.
    RunSQLParams(GetSelectAllSQL() + QStringLiteral(" where ") + GetDocColumn() + QStringLiteral(" = :ByDocID"),
                 QString(), &params, nullptr);
}

void TdmFlowLineSum3::DeclareColumns()
{
    // TdmFlowLineCur3 declares nothing itself, so this runs the declarations of
    // TdmFlowLineDatNum3. Naming the direct parent keeps the chain whole if that level gains
    // columns.
    TdmFlowLineCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFlowLineSum::staticMetaObject;
    // The dotted name reaches through the line's Sum property to the amount inside it.
    CreateSyncedParam(pd, QStringLiteral("Sum.PSum"), 0, 0, QString(), QStringLiteral("psum_curr"));
    CreateSyncedParam(pd, QStringLiteral("Sum.Nds"), 0, 0, QString(), QStringLiteral("percent_nds"));
    CreateSyncedParam(pd, QStringLiteral("Sum.PSumNds"), 0, 0, QString(), QStringLiteral("psum_nds_curr"));
    CreateSyncedParam(pd, QStringLiteral("Sum.PSumWithNds"), 0, 0, QString(), QStringLiteral("psum_s_nds_curr"));
}

void TdmFlowLineSumNde3::DeclareColumns()
{
    TdmFlowLineSum3::DeclareColumns();
    // These paths are resolved on TpdFlowLineSumNDE, so lines stored through this level must be of
    // that class or derive from it.
    const QMetaObject *pd = &TpdFlowLineSumNDE::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Sum.PSumNde"), 0, 0, QString(), QStringLiteral("psum_nde"));
    CreateSyncedParam(pd, QStringLiteral("Sum.PSumNdsNde"), 0, 0, QString(), QStringLiteral("psum_nds_nde"));
    CreateSyncedParam(pd, QStringLiteral("Sum.PSumWithNdsNde"), 0, 0, QString(), QStringLiteral("psum_s_nds_nde"));
}

void TdmFlowLineSumNde3Kol::DeclareColumns()
{
    TdmFlowLineSumNde3::DeclareColumns();
    // The line class is the same as one level up; only the table differs, by storing two more
    // values of Sum.
    const QMetaObject *pd = &TpdFlowLineSumNDE::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Sum.Kol"), 0, 0, QString(), QStringLiteral("kol"));
    CreateSyncedParam(pd, QStringLiteral("Sum.PCost"), 0, 0, QString(), QStringLiteral("cost_curr"));
}

void RegisterFlowDocMappers()
{
    // Only the plain document is paired here; a mapper derived from the other bases needs its own
    // registration.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFlowDoc::Class(), TSQLpdFlowDoc::Class());
}
