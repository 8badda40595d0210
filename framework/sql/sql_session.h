#pragma once

#include "fw_dm.h"
#include "sql_params.h"
#include "sql_query.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TPDList;
class TSQLObjectBase;

// The session kind that runs SQL text, locks records with a SELECT and can
// bring a table's structure in line with a mapper. The database sessions
// (TSDSession and its dialects) implement the operations; this class itself
// reaches no database, and its operations say so.
class TSQLSession : public TDMSession
{
    Q_GADGET
    FW_META

public:
    // Compares a declarative mapper's columns with the table: with a DDL
    // list the proposals are added to it (and their info lines to info),
    // without one the changes are run at once.
    virtual void SyncTableStructure(TSQLObjectBase *mapper, QStringList *ddl, QStringList *info);
    bool RunsSQL() const override { return true; }
    // This class itself reaches no database: its statements raise.
    std::unique_ptr<TSQLQuery> CreateQuery() override;
    // Locks one record for the session's transaction: a TLockResult.
    virtual int LockRecord(const QString &tableName, const QString &keyName, TPDObject *object);
    // Runs a text in the dataset: a SELECT opens, a block runs whole, any
    // other text runs statement by statement. ID, OWNER and CHANGETIME come
    // from the object when one is given; every other parameter by name from
    // params (a missing one is NULL). A failure ends in the silent abort.
    void ExecuteSQL(TSQLQuery *dataset, const QString &sql, const TSQLParams *params, TPDObject *object) override;
    // Runs a text in a transaction of its own, committed at once.
    void ExecAutonomous(const QString &sql) override { Q_UNUSED(sql); }

    // Reports "COMMIT" / "ROLLBACK" to the SQL monitor, then the mappers'
    // after-commit / after-rollback steps.
    void Commit() override;
    void Rollback() override;

    // A dataset of the session for short reads of the program (the
    // identifier script of the sequence book runs into it).
    TSQLQuery *SharedQuery();

protected:
    TSQLSession() = default;
    friend class TFWObject;
    void BeforeDestruction() override;
    [[noreturn]] void NoDatabase(const char *operation) const;

private:
    std::unique_ptr<TSQLQuery> m_sharedQuery;
};

// The registry of SQL mappers: every module registers its mappers here, and
// the database factories fall back to it.
class TSQLObjectFactory : public TDMObjectFactory
{
    Q_GADGET
    FW_FACTORY(TSQLObjectFactory)

public:
    const TDMSessionClass &GetSessionClass() const override;

protected:
    TSQLObjectFactory() = default;
};

// " ID in ( 1,2 ) " for the identifiers of a list's items over a column;
// empty for an empty list.
QString MakeIDInClause(TPDList *list, const QString &columnName);

// --- log-in start-up steps of the session ---

// System constants of the identifier settings.
extern const QString ConstIncObjectID;   // "INC_OBJECT_ID"
extern const QString ConstUseSeparateID; // "USE_SEPARETE_ID"

// A constant's text as a number: 0 when it is missing or not a number.
int ConstantNumber(const QString &text);

// After a successful log-in: the identifier block is forgotten, IncObjectID
// and UseSeparateID are read from their constants, and the session becomes
// MainSession (see SetMainSession). The constants come through ReadConstant.
void StartLoggedInSession(TDMSession *session);

// SetIncObjectId / SetUseSeparateId: store the constant as text and set the
// program-wide value.
using TConstantWriter = std::function<void(const QString &name, const QString &text)>;
void SetIncObjectId(int value, const TConstantWriter &writeConstant);
void SetUseSeparateId(int value, const TConstantWriter &writeConstant);
