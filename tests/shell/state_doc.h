/*
 * Defines a small stored document and the mapper that ties its properties to the columns of table
 * statedoc. RegisterStateDoc() makes both known to the framework and has to run before a session
 * is asked for such a document.
 */
#pragma once

// A document with a record state, as the list windows of the document-flow
// engine show them: table statedoc, nodes 8001 list it.

#include "fw_pdobject.h"
#include "sql/sd_session.h"
#include "sql/sql_object3.h"

class TpdStateDoc : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdStateDoc, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TObjectID ConditionID READ ConditionID WRITE SetConditionID)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    TObjectID ConditionID() const { return m_conditionID; }
    void SetConditionID(TObjectID value) { SetIDValue(m_conditionID, value); }

protected:
    TpdStateDoc() = default;

private:
    QString m_name;
    TObjectID m_conditionID;
};

class TdmStateDoc : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmStateDoc)

public:
    QString GetTableName() override { return QStringLiteral("statedoc"); }

protected:
    explicit TdmStateDoc(TDMSession *session) : TSQLObject3(session)
    {
        const QMetaObject *pd = &TpdStateDoc::staticMetaObject;
        CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100);
        // The column name is passed because it differs from the property name.
        CreateSyncedParam(pd, QStringLiteral("ConditionID"), 0, 0, QString(), QStringLiteral("condition_id"));
        // Owner and ChangeTime are not declared in TpdStateDoc; they come with its base class.
        CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 50);
        CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    }
};

inline void RegisterStateDoc()
{
    // Guards the class registration alone; the pairing with the mapper below is set again on each
    // call.
    static bool registered = false;
    if (!registered) {
        RegisterPDClass(TpdStateDoc::Class(), QStringLiteral("Документ с состоянием"));
        registered = true;
    }
    TSDIBObjectFactory::Instance()->RegisterClasses(TpdStateDoc::Class(), TdmStateDoc::Class());
}
