/*
 * Maps the test classes to SQL tables and prepares a database for them. Each mapper's constructor
 * ties properties of its class, found through the Qt meta-object, to stored parameters, and
 * GetTableName names the table. RegisterTestSQLMappers has to run before a session is asked for a
 * mapper of these classes. After that OpenTestSession makes a connected session from the same
 * factory, and CreateTablesByStructureCheck lets the mappers propose their own tables, so the
 * table definitions are written nowhere else.
 */
#pragma once

// Declarative SQL mappers of the test domain classes (test_domain.h), shared
// by the framework's and the forms' tests, with their registration and the
// creation of their tables by the structure check.

#include "db/db_sqltext.h"
#include "fw_dm.h"
#include "sql/sd_session.h"
#include "sql/sql_object3.h"
#include "test_domain.h"

class TdmTestOrg : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmTestOrg)

public:
    QString GetTableName() override { return QStringLiteral("testorg"); }

protected:
    explicit TdmTestOrg(TDMSession *session) : TSQLObject3(session)
    {
        const QMetaObject *pd = &TpdTestOrg::staticMetaObject;
        CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 50);
        CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100);
        // TpdTestOrg declares neither Owner nor ChangeTime itself, so both have to be listed here
        // beside its own properties, as in the other three mappers.
        CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 50);
        CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    }
};

class TdmTestItem : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmTestItem)

public:
    QString GetTableName() override { return QStringLiteral("testitem"); }

protected:
    explicit TdmTestItem(TDMSession *session) : TSQLObject3(session)
    {
        // Org and State get no parameter: Org is reached through the stored OrgID, and State is
        // made in memory on first use.
        const QMetaObject *pd = &TpdTestItem::staticMetaObject;
        CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 50);
        CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100);
        CreateSyncedParam(pd, QStringLiteral("Amount"), 6, 18);
        CreateSyncedParam(pd, QStringLiteral("Qty"), 0, 9);
        CreateSyncedParam(pd, QStringLiteral("Dat"));
        CreateSyncedParam(pd, QStringLiteral("Flag"), 0, 1);
        // The contract stores organisation identifiers that exist nowhere:
        // no foreign key here.
        CreateSyncedParam(pd, QStringLiteral("OrgID"), 0, 0, QString(), QStringLiteral("org_id"));
        CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 50);
        CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    }
};

class TdmTestDoc : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmTestDoc)

public:
    QString GetTableName() override { return QStringLiteral("testdoc"); }

protected:
    explicit TdmTestDoc(TDMSession *session) : TSQLObject3(session)
    {
        // Lines is left out because the lines are rows of their own table and point back to the
        // document through doc_id.
        const QMetaObject *pd = &TpdTestDoc::staticMetaObject;
        CreateSyncedParam(pd, QStringLiteral("Num"), 0, 20);
        CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 50);
        CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    }
};

class TdmTestLine : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmTestLine)

public:
    QString GetTableName() override { return QStringLiteral("testline"); }
    // A line named "bad" cannot be written (the failure of a save part-way).
    void WriteFields(TPDObject *object) override
    {
        // The check precedes the inherited call, so a bad line throws before its fields are handed
        // on. The cast relies on this mapper being registered for TpdTestLine alone.
        if (static_cast<TpdTestLine *>(object)->Name() == QLatin1String("bad"))
            throw Exception(QStringLiteral("bad line"));
        TSQLObject3::WriteFields(object);
    }

protected:
    explicit TdmTestLine(TDMSession *session) : TSQLObject3(session)
    {
        const QMetaObject *pd = &TpdTestLine::staticMetaObject;
        // Naming testdoc here, where OrgID of the item mapper passes an empty string, makes this a
        // reference to a stored document. TpdTestDoc::Save therefore writes a new document before
        // its lines.
        CreateSyncedParam(pd, QStringLiteral("DocID"), 0, 0, QStringLiteral("testdoc"), QStringLiteral("doc_id"));
        CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100);
        CreateSyncedParam(pd, QStringLiteral("Amount"), 2, 15);
        CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 50);
        CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    }
};

// Registers the mappers with the InterBase factory and the classes with the
// class registry (once).
inline void RegisterTestSQLMappers()
{
    // The flag covers the class registry only; the factory registrations below are repeated on
    // each call.
    static bool registered = false;
    if (!registered) {
        RegisterPDClass(TpdTestOrg::Class(), QStringLiteral("Организация"));
        RegisterPDClass(TpdTestItem::Class(), QStringLiteral("Позиция"));
        RegisterPDClass(TpdTestDoc::Class(), QStringLiteral("Документ"));
        RegisterPDClass(TpdTestLine::Class(), QStringLiteral("Строка"));
        registered = true;
    }
    TSDIBObjectFactory *factory = TSDIBObjectFactory::Instance();
    factory->RegisterClasses(TpdTestOrg::Class(), TdmTestOrg::Class());
    factory->RegisterClasses(TpdTestItem::Class(), TdmTestItem::Class());
    factory->RegisterClasses(TpdTestDoc::Class(), TdmTestDoc::Class());
    factory->RegisterClasses(TpdTestLine::Class(), TdmTestLine::Class());
}

inline TSDSession *OpenTestSession(const TDBConnectParams &params, const QString &user)
{
    auto *session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    // The login goes into Params and the program's user into UserName, and the two may differ.
    // Both are set before the session connects.
    session->Params = {QStringLiteral("USER NAME=") + params.userName, QStringLiteral("PASSWORD=") + params.password,
                       QStringLiteral("REMOTE DATABASE=") + params.database};
    session->UserName = user;
    session->SetConnected(true);
    return session;
}

// Runs the kind-0 proposals of the mappers of the classes: their tables are
// created as the structure check writes them.
inline void CreateTablesByStructureCheck(TSDSession *session, const QList<const TPDClass *> &classes)
{
    for (const TPDClass *pdClass : classes) {
        auto *mapper = static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(pdClass));
        QStringList ddl;
        QStringList info;
        mapper->SyncStructure(&ddl, &info);
        for (const QString &proposal : std::as_const(ddl)) {
            // The first character of a proposal is its kind; proposals of other kinds are skipped,
            // and mid(1) drops the digit before the text is run as SQL.
            if (!proposal.startsWith(QLatin1Char('0')))
                continue;
            QString script = proposal.mid(1);
            while (!script.trimmed().isEmpty()) {
                QString statement;
                // The loop ends because ExtractNextStatement takes the returned statement out of
                // script. A proposal holding two statements thus leads to two ExecAutonomous
                // calls.
                ExtractNextStatement(script, statement);
                session->ExecAutonomous(statement.trimmed());
            }
        }
    }
}
