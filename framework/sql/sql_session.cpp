/*
 * Base behaviour of the SQL sessions and the program-wide steps of log-in. Creating a query,
 * locking a record and executing SQL raise here unless a derived session overrides them.
 * StartLoggedInSession loads the identifier settings and then hands the session to SetMainSession,
 * which connects the work context, archive progress and script dates to it.
 */
#include "sql_session.h"

#include "fw_services.h"

#include "db/db_monitor.h"
#include "fw_pdlist.h"
#include "script/script_functions.h"
#include "script/script_value.h"
#include "zip/fw_zip.h"

// --- TSQLSession ---

void TSQLSession::NoDatabase(const char *operation) const
{
    throw Exception(ClassName() + QLatin1Char('.') + QLatin1String(operation)
                    + QStringLiteral(": the session reaches no database"));
}

void TSQLSession::SyncTableStructure(TSQLObjectBase *, QStringList *, QStringList *)
{
    NoDatabase("SyncTableStructure");
}

std::unique_ptr<TSQLQuery> TSQLSession::CreateQuery()
{
    NoDatabase("CreateQuery");
}

int TSQLSession::LockRecord(const QString &, const QString &, TPDObject *)
{
    NoDatabase("LockRecord");
}

void TSQLSession::ExecuteSQL(TSQLQuery *, const QString &, const TSQLParams *, TPDObject *)
{
    NoDatabase("ExecuteSQL");
}

void TSQLSession::Commit()
{
    // Reported before the inherited step, so the line reaches the monitor even when that step
    // throws.
    if (SQLMonitorAssigned())
        SQLMonitorReport(this, MonitorCommitLine());
    TDMSession::Commit();
}

void TSQLSession::Rollback()
{
    if (SQLMonitorAssigned())
        SQLMonitorReport(this, MonitorRollbackLine());
    TDMSession::Rollback();
}

TSQLQuery *TSQLSession::SharedQuery()
{
    // Created on first use through the virtual CreateQuery. The session keeps ownership, so
    // callers must not delete the pointer.
    if (!m_sharedQuery)
        m_sharedQuery = CreateQuery();
    return m_sharedQuery.get();
}

void TSQLSession::BeforeDestruction()
{
    // The inherited step can still use the shared query. Calling SharedQuery after the reset would
    // create a new one.
    TDMSession::BeforeDestruction();
    m_sharedQuery.reset();
}

// --- TSQLObjectFactory ---

const TDMSessionClass &TSQLObjectFactory::GetSessionClass() const
{
    static const TDMSessionClassOf<TSQLSession> sessionClass;
    return sessionClass;
}

// --- helpers ---

QString MakeIDInClause(TPDList *list, const QString &columnName)
{
    QStringList ids;
    for (int i = 0; i < list->GetCount(); ++i)
        ids << IDToStr(list->GetItem(i)->GetID());
    // No identifiers means no condition, not one that matches nothing, so a caller must handle the
    // empty case or its filter disappears.
    if (ids.isEmpty())
        return QString();
    return QLatin1Char(' ') + columnName + QStringLiteral(" in ( ") + ids.join(QLatin1Char(','))
           + QStringLiteral(" ) ");
}

// --- log-in start-up ---

const QString ConstIncObjectID = QStringLiteral("INC_OBJECT_ID");
const QString ConstUseSeparateID = QStringLiteral("USE_SEPARETE_ID");

int ConstantNumber(const QString &text)
{
    bool ok = false;
    // The whole text must be an int: " 5 " gives 5, while "12a" and the too large "3000000000"
    // give 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void StartLoggedInSession(TDMSession *session)
{
    // If reading a constant throws, MainSession keeps its previous value, though the block is
    // already reset.
    ResetIDBlock();
    IncObjectID = ConstantNumber(ReadConstant(session, ConstIncObjectID));
    UseSeparateID = ConstantNumber(ReadConstant(session, ConstUseSeparateID));
    SetMainSession(session);
}

void SetIncObjectId(int value, const TConstantWriter &writeConstant)
{
    // Written first, so a writer that throws leaves the program-wide value unchanged.
    writeConstant(ConstIncObjectID, QString::number(value));
    IncObjectID = value;
}

void SetUseSeparateId(int value, const TConstantWriter &writeConstant)
{
    writeConstant(ConstUseSeparateID, QString::number(value));
    UseSeparateID = value;
}

namespace {

// Archive work reports through the main session's progress handler.
TArchiveProgress &MainSessionProgress()
{
    // Static because its address is handed out and must stay valid. The percent is clamped before
    // narrowing, since -1 would become 65535 as quint16.
    static TArchiveProgress progress = [](const QString &caption, int count, int percent, bool &cancel) {
        if (MainSession)
            MainSession->DoProgress(caption, count, quint16(qBound(0, percent, 100)), cancel);
    };
    return progress;
}

} // namespace

void SetMainSession(TDMSession *session)
{
    MainSession = session;
    ProgramContext().SetWork(session);
    if (!session) {
        SetArchiveProgressSlot(nullptr);
        SetScriptSessionLink({});
        return;
    }
    SetArchiveProgressSlot(&MainSessionProgress());
    // Dates go through whichever session is main when the script runs.
    TScriptSessionLink link;
    link.DateToStrSession = [](TDateTime value) {
        return MainSession ? MainSession->DateToStrSession(value)
                           : ScriptFormatDateTime(QStringLiteral("dd.mm.yyyy"), value.value());
    };
    link.DateTimeToStrSession = [](TDateTime value) {
        return MainSession ? MainSession->DateTimeToStrSession(value)
                           : ScriptFormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), value.value());
    };
    link.Session = [] { return ProgramContext().Work(); };
    SetScriptSessionLink(link);
}
