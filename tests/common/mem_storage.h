#pragma once

// An in-memory storage behind the mapper contract: a shared "database" of
// tables and sequences, sessions with a write journal (commit, rollback) and
// record locks, and one generic mapper that stores the published properties
// of any domain class. Tests of the framework run on it; the contract tests
// run on it and on every real storage.

#include "fw_dm.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <memory>

struct TMemRow
{
    TObjectID id;
    QString owner;
    TDateTime changeTime;
    QVariantMap values; // property name -> value
};

class TMemSession;

class TMemDatabase
{
public:
    QMap<QString, QMap<qint64, TMemRow>> tables;
    QMap<QString, qint64> sequences; // identifier-scaled values
    QHash<QString, const TMemSession *> locks;

    // Counters that tests read to see whether the storage was asked.
    int recordReads = 0;    // LoadRecord
    int opens = 0;          // OpenAll, OpenWhere, by filter values
    int sequenceCalls = 0;  // GetSequenceValue
    // The next n inserts fail (a storage error).
    int failInserts = 0;
    // Runs after every sequence step: another client can act in between.
    std::function<void()> afterSequenceCall;
    // "insert|update|delete <table> <id>" for every write, in order.
    QStringList writes;

    int RowCount(const QString &table) const { return int(tables.value(table).size()); }
    bool HasRow(const QString &table, TObjectID id) const { return tables.value(table).contains(id.raw()); }
    TMemRow Row(const QString &table, TObjectID id) const { return tables.value(table).value(id.raw()); }
};

class TMemSession : public TDMSession
{
    Q_GADGET
    FW_META

public:
    std::shared_ptr<TMemDatabase> Database;

    void Commit() override;
    void Rollback() override;
    TObjectID GetSequenceValue(const QString &name, int increment) override;
    void ReleaseSequenceValue(const QString &name, TObjectID value, int increment) override;
    void SetSequenceValue(const QString &name, TObjectID value) override;
    QString DateToStrSession(TDateTime date) override;
    QString DateTimeToStrSession(TDateTime dateTime) override;

    // Storage work of the mapper, journalled for rollback.
    void WriteRow(const QString &table, const TMemRow &row, bool insert);
    void RemoveRow(const QString &table, TObjectID id);
    int LockRow(const QString &table, TObjectID id, TDateTime loadedChangeTime);

protected:
    TMemSession() = default;
    friend class TFWObject;
    void AfterConstruction() override;
    void BeforeDestruction() override;

private:
    struct Undo
    {
        QString table;
        qint64 id;
        bool existed;
        TMemRow row;
    };
    void TakeWriteLock(const QString &table, TObjectID id);
    void ReleaseLocks();
    void UndoJournal();

    QList<Undo> m_journal;
};

// Stores every mapped published property of the domain class it serves in a
// table named after the class (without "Tpd", lower case).
class TMemObject : public TDMObject
{
    Q_GADGET
    FW_DM_CLASS(TMemObject)

public:
    QString GetTableName() override;

protected:
    explicit TMemObject(TDMSession *session) : TDMObject(session) {}

    bool LoadRecord(TPDObject *object) override;
    void InsertRecord(TPDObject *object) override;
    void UpdateRecord(TPDObject *object) override;
    void DeleteRecord(TPDObject *object) override;
    TObjectID GetNextID() override;
    bool GetNotEof() override { return m_position < m_result.size(); }
    bool FetchRecord(TPDObject *object) override;
    void CopyProperties(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo) override
    {
        CopyPublishedProperties(target, source, typeInfo);
    }
    void OpenAll() override;
    void OpenWhere(const QString &condition) override;
    void InternalCreateByFilterValues(const QString &fieldNames, const QVariantList &values) override;
    int LockRecord(TPDObject *object) override;

private:
    TMemSession *Mem() const { return static_cast<TMemSession *>(Session()); }
    TMemDatabase &Db() const { return *Mem()->Database; }
    TMemRow RowOf(const TPDObject *object) const;
    void FillFrom(TPDObject *object, const TMemRow &row) const;
    void OpenMatching(const QStringList &fields, const QVariantList &values);

    QList<TMemRow> m_result;
    int m_position = 0;
};

class TMemObjectFactory : public TDMObjectFactory
{
    Q_GADGET
    FW_FACTORY(TMemObjectFactory)

public:
    // The database that new sessions open.
    static std::shared_ptr<TMemDatabase> &CurrentDatabase();
    const TDMSessionClass &GetSessionClass() const override;

protected:
    TMemObjectFactory() = default;
};
