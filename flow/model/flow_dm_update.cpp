/*
 * Maps update jobs, the links of processes to jobs and mailing lists to their tables, and
 * registers the classes with the script that creates those tables. Each constructor ties
 * properties to columns, and the base mappers work through these ties. A new job passes from
 * WriteObject to NextJobID, which weighs the largest visible key against a sequence row shared by
 * the sessions; the range it takes is remembered and given back after commit or rollback. Mailing
 * lists convert their password on reading and writing. Ties and script describe the same columns,
 * so a change to one needs the other.
 */
#include "model/flow_dm_update.h"

#include "db/db_schema.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_pd_update.h"
#include "nsi/ref_nsi.h"
#include "shell_session.h"
#include "sql/sql_session.h"

namespace {

// The sequence row that marks the highest job key a session has taken for
// a transaction still open. Its value is that key plus one, so that the
// row a first reservation creates (value 1) marks no key at all.
const QString KeyMarkName = QStringLiteral("KORVEL_UPDATE_KEYS");

} // namespace

// --- update jobs ---

TdmKorvelUpdateBase::TdmKorvelUpdateBase(TDMSession *session) : TSQLObject3(session)
{
    // Each call pairs a property with its column, and the names can differ: User is kept in fuser.
    // A size of 250 matches VARCHAR(250) in the script below, a size of 1 goes with NUMERIC(1,0),
    // and numbers and dates pass 0. A table name as the fifth argument marks a key of that table.
    const QMetaObject *pd = &TpdKorvelUpdate::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("User"), 0, 250, QString(), QStringLiteral("fuser"));
    CreateSyncedParam(pd, QStringLiteral("UserMessage"), 0, 250, QString(), QStringLiteral("user_message"));
    CreateSyncedParam(pd, QStringLiteral("Path"), 0, 250, QString(), QStringLiteral("Path"));
    CreateSyncedParam(pd, QStringLiteral("Params"), 0, 250, QString(), QStringLiteral("Params"));
    CreateSyncedParam(pd, QStringLiteral("SortIndex"), 0, 0, QString(), QStringLiteral("sort_index"));
    CreateSyncedParam(pd, QStringLiteral("UpdateVersion"), 0, 250, QString(), QStringLiteral("update_version"));
    CreateSyncedParam(pd, QStringLiteral("DateRun"), 0, 0, QString(), QStringLiteral("date_run"));
    CreateSyncedParam(pd, QStringLiteral("TimeRun"), 0, 0, QString(), QStringLiteral("time_run"));
    CreateSyncedParam(pd, QStringLiteral("DateDone"), 0, 0, QString(), QStringLiteral("date_done"));
    CreateSyncedParam(pd, QStringLiteral("URL"), 0, 250, QString(), QStringLiteral("URL"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("NameRus"), 0, 250, QString(), QStringLiteral("name_rus"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("TypeObject.ValueIndex"), 0, 1, QString(), QStringLiteral("ftype"));
    CreateSyncedParam(pd, QStringLiteral("TypeProc.ValueIndex"), 0, 1, QString(), QStringLiteral("type_proc"));
    CreateSyncedParam(pd, QStringLiteral("Minutes"), 0, 0, QString(), QStringLiteral("Minutes"));
    CreateSyncedParam(pd, QStringLiteral("NextProcId"), 0, 0, QStringLiteral("korvel_update"),
                      QStringLiteral("next_proc_id"));
    CreateSyncedParam(pd, QStringLiteral("InMainForm"), 0, 0, QString(), QStringLiteral("in_main_form"));
    CreateSyncedParam(pd, QStringLiteral("FlowMailExpId"), 0, 0, QStringLiteral("flow_mail_export"),
                      QStringLiteral("mail_export_id"));
    CreateSyncedParam(pd, QStringLiteral("OnlyError"), 0, 0, QString(), QStringLiteral("only_error"));
}

void TdmKorvelUpdateBase::RunSQL(const QString &sql, TPDObject *object, const QString &caption, TSQLQuery *dataset)
{
    // This override and RunSQLParams both call SyncStructure first, so the query for the largest
    // key also meets a table whose columns have been checked.
    SyncStructure(nullptr, nullptr);
    TSQLObject3::RunSQL(sql, object, caption, dataset);
}

void TdmKorvelUpdateBase::RunSQLParams(const QString &sql, const QString &caption, const TSQLParams *params,
                                       TSQLQuery *dataset)
{
    SyncStructure(nullptr, nullptr);
    TSQLObject3::RunSQLParams(sql, caption, params, dataset);
}

TObjectID TdmKorvelUpdateBase::NextJobID()
{
    const std::unique_ptr<TSQLQuery> query = SQLSession()->CreateQuery();
    RunSQL(QStringLiteral("select max(korvel_update_id) id from korvel_update"), nullptr, QString(), query.get());
    // On an empty table max gives one row holding NULL, not an empty result; counting from 0 makes
    // 1 the first key.
    qint64 largest = 0;
    if (!query->IsEmpty()) {
        query->First();
        largest = query->RawValue(0).toLongLong();
    }
    query->Close();

    // Rows of other sessions' open transactions are not seen here: the mark
    // holds the keys they took, and every reservation takes a range of the
    // mark's values of its own, so two sessions never get one key.
    TSQLSession *session = SQLSession();
    // A step of 0 reads the mark without taking a key from it.
    TObjectID mark = session->GetSequenceValue(KeyMarkName, 0);
    if (mark.isNull())
        mark = TObjectID::fromInt(1); // the row was made just now
    // With a largest key of 41 and a fresh mark of 1, held is 0, wanted 42 and the step 42 + 1 - 1
    // = 42, which lifts the mark to 43 and gives key 42. With the mark at 51 and the same table,
    // held is 50, wanted 51 and the step 1, so the mark becomes 52 and the key 51.
    const qint64 held = mark.toInt() - 1;
    const qint64 wanted = qMax(largest, held) + 1;
    // wanted is at least held + 1, which is the mark itself, so the step is at least 1 and each
    // reservation moves the mark.
    const int step = int(wanted + 1 - mark.toInt());
    // The key comes from the value returned here, not from wanted, because another session may
    // have moved the mark since it was read. If two sessions both read 43 and add 1, one gets 44
    // and key 43, the other 45 and key 44.
    const TObjectID top = session->GetSequenceValue(KeyMarkName, step);
    // Remembered before the row is written, so the range is given back even if the insert fails
    // and the transaction is rolled back.
    m_reservations << TReservation{top, step};
    return TObjectID::fromInt(top.toInt() - 1);
}

void TdmKorvelUpdateBase::WriteObject(TPDObject *object, bool forceInsert)
{
    // An object that has a key, or an insert the caller forces, goes on unchanged; no key is
    // reserved for it here.
    if (forceInsert || object->HasID()) {
        TSQLObject3::WriteObject(object, forceInsert);
        return;
    }
    SetObjectID(object, NextJobID());
    try {
        // The insert is asked for outright: the object has a key by now, and the test above would
        // take it for a stored row.
        TSQLObject3::WriteObject(object, true);
    } catch (...) {
        // Without the key the object counts as new again, so a second try reserves a fresh one.
        // The range of the failed try stays held until the transaction ends.
        SetObjectID(object, TObjectID());
        throw;
    }
}

void TdmKorvelUpdateBase::ReleaseReservations()
{
    // The keys are committed or gone: the mark steps back when nobody took
    // a key after this session. A mark left higher only makes later keys
    // higher, never equal.
    const QList<TReservation> reservations = std::exchange(m_reservations, {});
    // Newest first, because the mark can step back only from the top it still shows. Tops 43 (step
    // 42) and 44 (step 1) bring it from 44 to 43 and then to 1; in the other order 43 would not be
    // the top yet and would stay reserved.
    for (auto it = reservations.crbegin(); it != reservations.crend(); ++it) {
        try {
            SQLSession()->ReleaseSequenceValue(KeyMarkName, it->Top, it->Step);
        } catch (const std::exception &) {
            // The transaction is already over, so a failure here must not look like a failed
            // commit. The older ranges lie below this one and could not step back past it anyway.
            return;
        }
    }
}

void TdmKorvelUpdateBase::AfterCommit()
{
    // Other sessions see the new rows in max only after the commit; stepping the mark back earlier
    // could hand them a key already in use.
    TSQLObject3::AfterCommit();
    ReleaseReservations();
}

void TdmKorvelUpdateBase::AfterRollback()
{
    // After a rollback the rows do not exist, so the same keys may be given out again.
    TSQLObject3::AfterRollback();
    ReleaseReservations();
}

// --- links of processes to jobs ---

TdmFlowProcessUpdate::TdmFlowProcessUpdate(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    // KorvelUpdateId names no table here, and the script gives its column no foreign key, unlike
    // flow_process_in_id. In a table made by the script the database does not check that the job
    // of a link exists.
    const QMetaObject *pd = &TpdFlowProcessUpdate::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("KorvelUpdateId"), 0, 0, QString(), QStringLiteral("korvel_update_id"));
    CreateSyncedParam(pd, QStringLiteral("FlowProcessInId"), 0, 0, QStringLiteral("FLOW_PROCESS_IN"),
                      QStringLiteral("flow_process_in_id"));
}

void TdmFlowProcessUpdate::SelectByProcess(TObjectID processInID)
{
    OpenBound(QStringLiteral("select * from flow_process_update where flow_process_in_id = :process"
                             " order by flow_process_update_id"),
              {{QStringLiteral("process"), IDValue(processInID)}});
}

// --- mailing lists ---

TdmFlowMailExport::TdmFlowMailExport(TDMSession *session) : TSQLObject3(session)
{
    // The size of FPassword limits the protected form of the password, not the text a user types;
    // WriteFields checks it.
    const QMetaObject *pd = &TpdFlowMailExport::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Address"), 0, 250, QString(), QStringLiteral("address"));
    CreateSyncedParam(pd, QStringLiteral("CCAddress"), 0, 250, QString(), QStringLiteral("ccaddress"));
    CreateSyncedParam(pd, QStringLiteral("SmtpHost"), 0, 50, QString(), QStringLiteral("smtphost"));
    CreateSyncedParam(pd, QStringLiteral("SmtpPort"), 0, 0, QString(), QStringLiteral("SmtpPort"));
    CreateSyncedParam(pd, QStringLiteral("Subject"), 0, 250, QString(), QStringLiteral("Subject"));
    CreateSyncedParam(pd, QStringLiteral("MessageText"), 0, 2000, QString(), QStringLiteral("messagetext"));
    CreateSyncedParam(pd, QStringLiteral("ShowExportDialog"), 0, 0, QString(), QStringLiteral("ShowExportDialog"));
    CreateSyncedParam(pd, QStringLiteral("FromName"), 0, 250, QString(), QStringLiteral("FromName"));
    CreateSyncedParam(pd, QStringLiteral("FromMail"), 0, 250, QString(), QStringLiteral("FromMail"));
    CreateSyncedParam(pd, QStringLiteral("FromCompany"), 0, 250, QString(), QStringLiteral("FromCompany"));
    CreateSyncedParam(pd, QStringLiteral("Signature"), 0, 1000, QString(), QStringLiteral("Signature"));
    CreateSyncedParam(pd, QStringLiteral("Login"), 0, 250, QString(), QStringLiteral("Login"));
    CreateSyncedParam(pd, QStringLiteral("Password"), 0, 250, QString(), QStringLiteral("FPassword"));
    CreateSyncedParam(pd, QStringLiteral("UseIniFile"), 0, 0, QString(), QStringLiteral("UseIniFile"));
    CreateSyncedParam(pd, QStringLiteral("LogFile"), 0, 250, QString(), QStringLiteral("FLogFile"));
    CreateSyncedParam(pd, QStringLiteral("TimeOut"), 0, 0, QString(), QStringLiteral("FTimeOut"));
    CreateSyncedParam(pd, QStringLiteral("ConfirmReading"), 0, 0, QString(), QStringLiteral("ConfirmReading"));
    CreateSyncedParam(pd, QStringLiteral("UserGroupID"), 0, 0, QStringLiteral("user_groups"),
                      QStringLiteral("user_group_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("ChangeTime"));
}

void TdmFlowMailExport::ReadFields(TPDObject *object)
{
    TSQLObject3::ReadFields(object);
    auto *list = static_cast<TpdFlowMailExport *>(object);
    // The base call has filled the object from the row, so Password still holds the stored form
    // and is replaced by the plain text below.
    const QString stored = list->Password();
    // A row of the older scramble reads through it; the next save protects it.
    const QString plain =
        stored.startsWith(QLatin1String("{AES}")) ? UnprotectSharedSecret(stored) : DecodeConstValue(stored);
    // The flag returns to its former value, not simply to false, so that a load already under way
    // around this call goes on as one.
    const bool loading = list->Loading();
    list->SetLoading(true);
    list->SetPassword(plain);
    list->SetLoading(loading);
}

void TdmFlowMailExport::WriteFields(TPDObject *object)
{
    TSQLObject3::WriteFields(object);
    // Must follow the base call, which fills the parameters from the object, where the password is
    // plain text. The search goes by the column name, not by the property name.
    TSQLParam *param = Params.FindParam(QStringLiteral("FPassword"));
    if (!param)
        return;
    const QString stored = ProtectSharedSecret(static_cast<TpdFlowMailExport *>(object)->Password());
    // A cut value could not be turned back into the password, so a stored form longer than the
    // column stops the save.
    if (stored.size() > param->Size)
        throw Exception(QStringLiteral("Пароль SMTP слишком длинный"));
    param->Value = stored;
}

// --- registration ---

void RegisterFlowUpdates()
{
    // The script creates flow_mail_export before korvel_update, whose foreign key points at it. It
    // only refers to user_groups and flow_process_in, so these two tables have to exist before it
    // runs.
    RegisterPDClass(TpdKorvelUpdate::Class(), TpdKorvelUpdate::GetClassCaption());
    RegisterPDClass(TpdFlowProcessUpdate::Class(), QString());
    RegisterPDClass(TpdFlowMailExport::Class(), TpdFlowMailExport::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdKorvelUpdate::Class(), TdmKorvelUpdateBase::Class());
    factory->RegisterClasses(TpdFlowProcessUpdate::Class(), TdmFlowProcessUpdate::Class());
    factory->RegisterClasses(TpdFlowMailExport::Class(), TdmFlowMailExport::Class());

    // Numbers declared without a precision are NUMERIC(18,6), as the
    // structure check makes them.
    RegisterSchemaScript(QStringLiteral("flow"), 410, QStringLiteral(R"sql(
CREATE TABLE flow_mail_export (
  flow_mail_exp_id NUMERIC(18,0) NOT NULL,
  address VARCHAR(250),
  ccaddress VARCHAR(250),
  smtphost VARCHAR(50),
  SmtpPort NUMERIC(18,6),
  Subject VARCHAR(250),
  messagetext VARCHAR(2000),
  ShowExportDialog NUMERIC(18,6),
  FromName VARCHAR(250),
  FromMail VARCHAR(250),
  FromCompany VARCHAR(250),
  Signature VARCHAR(1000),
  Login VARCHAR(250),
  FPassword VARCHAR(250),
  UseIniFile NUMERIC(18,6),
  FLogFile VARCHAR(250),
  FTimeOut NUMERIC(18,6),
  ConfirmReading NUMERIC(18,6),
  user_group_id NUMERIC(18,0),
  Owner VARCHAR(250),
  ChangeTime TIMESTAMP,
  PRIMARY KEY (flow_mail_exp_id));
ALTER TABLE flow_mail_export ADD FOREIGN KEY (user_group_id) REFERENCES user_groups;

CREATE TABLE korvel_update (
  korvel_update_id NUMERIC(18,0) NOT NULL,
  fuser VARCHAR(250),
  user_message VARCHAR(250),
  Path VARCHAR(250),
  Params VARCHAR(250),
  sort_index NUMERIC(18,6),
  update_version VARCHAR(250),
  date_run TIMESTAMP,
  time_run TIMESTAMP,
  date_done TIMESTAMP,
  URL VARCHAR(250),
  Name VARCHAR(250),
  name_rus VARCHAR(250),
  Info VARCHAR(250),
  ftype NUMERIC(1,0),
  type_proc NUMERIC(1,0),
  Minutes NUMERIC(18,6),
  next_proc_id NUMERIC(18,0),
  in_main_form NUMERIC(18,6),
  mail_export_id NUMERIC(18,0),
  only_error NUMERIC(18,6),
  PRIMARY KEY (korvel_update_id));
ALTER TABLE korvel_update ADD FOREIGN KEY (next_proc_id) REFERENCES korvel_update;
ALTER TABLE korvel_update ADD FOREIGN KEY (mail_export_id) REFERENCES flow_mail_export;

CREATE TABLE flow_process_update (
  flow_process_update_id NUMERIC(18,0) NOT NULL,
  Changetime TIMESTAMP,
  owner VARCHAR(32),
  korvel_update_id NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  PRIMARY KEY (flow_process_update_id));
ALTER TABLE flow_process_update ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
CREATE INDEX flow_process_update_process ON flow_process_update (flow_process_in_id);
)sql"));
}
