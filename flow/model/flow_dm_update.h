#pragma once

// The mappers of update jobs, of the links of processes to jobs and of the
// mailing lists, and the tables a new database gets for them.

#include "sql/sql_checked_mapper.h"
#include "sql/sql_object3.h"

#include <QList>

// Update jobs number their rows themselves, one above the largest key, and
// bring their table's columns in line with the declaration before their
// first statement of a session (a missing table is not made).
class TdmKorvelUpdateBase : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmKorvelUpdateBase)

public:
    QString GetTableName() override { return QStringLiteral("korvel_update"); }
    QString GetIDFieldName() override { return QStringLiteral("korvel_update_id"); }
    void RunSQL(const QString &sql, TPDObject *object, const QString &caption, TSQLQuery *dataset) override;
    // A new job gets the next key of NextJobID.
    void WriteObject(TPDObject *object, bool forceInsert) override;
    void AfterCommit() override;
    void AfterRollback() override;

    // One above the largest key this session sees, and above every key
    // another session holds for a job it has not committed yet.
    TObjectID NextJobID();

protected:
    explicit TdmKorvelUpdateBase(TDMSession *session);
    void RunSQLParams(const QString &sql, const QString &caption, const TSQLParams *params,
                      TSQLQuery *dataset) override;

private:
    // Keys this session took in its open transaction: the mark's top and
    // the step the reservation added, given back when the transaction ends.
    struct TReservation
    {
        TObjectID Top;
        int Step = 0;
    };
    void ReleaseReservations();
    QList<TReservation> m_reservations;
};

class TdmFlowProcessUpdate : public TSQLCheckedMapper<TSQLObject3>
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowProcessUpdate)

public:
    QString GetTableName() override { return QStringLiteral("flow_process_update"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_process_update_id"); }
    // The links of one process in the order they were made.
    void SelectByProcess(TObjectID processInID);

protected:
    explicit TdmFlowProcessUpdate(TDMSession *session);
};

// The SMTP password is kept protected with the installation's key; a row
// written by the older scramble is still read.
class TdmFlowMailExport : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowMailExport)

public:
    QString GetTableName() override { return QStringLiteral("flow_mail_export"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_mail_exp_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TdmFlowMailExport(TDMSession *session);
};

// Registers the classes and mappers of jobs and mailing lists and their
// tables' script.
void RegisterFlowUpdates();
