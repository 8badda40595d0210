#pragma once

#include "fw_context.h"
#include "fw_pdobject.h"

#include <QList>
#include <QMetaObject>
#include <QMetaProperty>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class TDMSession;
class TDMObjectFactory;
class TDataSet;
class TSQLDialect;
class TSQLParams;
class TSQLQuery;

// Results of a record lock.
enum TLockResult : quint8 {
    lrLocked = 0,   // locked for this session
    lrFailed = 1,   // held by another session, or the lock statement failed
    lrNotFound = 2, // the record does not exist
    lrChanged = 3,  // stored change time newer than the object's
};

// What domain objects and lists use of their mapper.
class IDMInterface
{
public:
    virtual ~IDMInterface() = default;
    // Stores the identifier in the object and calls its AfterSetID.
    virtual void SetObjectID(TPDObject *object, TObjectID id) = 0;
    // Loads the object by its identifier, from the cache first.
    virtual void ReadObject(TPDObject *object) = 0;
    // Inserts (new object, or forceInsert with its current identifier) or updates.
    virtual void WriteObject(TPDObject *object, bool forceInsert) = 0;
    virtual void DeleteObject(TPDObject *object) = 0;
    virtual bool NotEof() = 0;
    virtual bool FetchObject(TPDObject *object) = 0;
    // Copies identifier, mapped properties, Owner and ChangeTime.
    virtual void CopyObject(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo) = 0;
    virtual void OpenAllRecords() = 0;
    virtual void OpenWhereClause(const QString &condition) = 0;
    virtual void CreateByFilterValues(const QString &fieldNames, const QVariantList &values) = 0;
    virtual int LockObject(TPDObject *object) = 0;
    // SQL texts run through the mapper: opened into its own dataset (which
    // is returned), or run in a given dataset (its own when null).
    virtual TDataSet *OpenQuery(const QString &sql, const QString &caption) = 0;
    virtual void ExecQuery(TDataSet *dataset, const QString &sql, const QString &caption) = 0;
    virtual TDataSet *OpenQueryParams(const QString &sql, const QString &caption, const TSQLParams *params) = 0;
    virtual void ExecQueryParams(TDataSet *dataset, const QString &sql, const TSQLParams *params,
                                 const QString &caption) = 0;
};

// The class of a mapper class: creates mappers by class reference.
class TDMClass
{
public:
    virtual ~TDMClass() = default;
    virtual const QMetaObject *MetaObject() const = 0;
    virtual TDMObject *Create(TDMSession *session) const = 0;
    QString ClassName() const { return QString::fromLatin1(MetaObject()->className()); }
};

template<class T>
class TDMClassOf final : public TDMClass
{
public:
    const QMetaObject *MetaObject() const override { return &T::staticMetaObject; }
    TDMObject *Create(TDMSession *session) const override;
};

// Written after Q_GADGET in every mapper class.
#define FW_DM_CLASS(T)                                                                             \
    FW_META                                                                                        \
public:                                                                                            \
    static const TDMClass &Class()                                                                 \
    {                                                                                              \
        static const TDMClassOf<T> instance;                                                       \
        return instance;                                                                           \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    friend class TDMClassOf<T>;

// The mapper of one domain class in one session: reads, writes, deletes and
// locks its records and keeps a cache of loaded objects by identifier.
// A storage derives from it and implements the protected abstract operations.
class TDMObject : public IDMInterface
{
    Q_GADGET

public:
    ~TDMObject() override;
    TDMObject(const TDMObject &) = delete;
    TDMObject &operator=(const TDMObject &) = delete;

    virtual const QMetaObject *metaObject() const { return &staticMetaObject; }
    QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }

    TDMSession *Session() const { return m_session; }
    // The domain class this mapper serves in its session (set when the
    // session creates it; null for a mapper made by hand).
    const TPDClass *PDClass() const { return m_pdClass; }

    // True after LoadAllToCache: a load of an identifier missing from the
    // cache then does not ask the storage.
    bool CacheComplete = false;
    // How many records this mapper has written or deleted: a value read
    // earlier in a transaction still holds while the count is unchanged
    // (as the cache does, this sees the mapper's writes, not plain SQL).
    quint64 WriteCount() const { return m_writeCount; }
    // Remembered answer of the import-conflict handler for this class.
    int ImportDecision = idAsk;

    // IDMInterface
    void SetObjectID(TPDObject *object, TObjectID id) override;
    void ReadObject(TPDObject *object) override;
    void WriteObject(TPDObject *object, bool forceInsert) override;
    // Before a list saves count new objects in block mode: when the current
    // block cannot give them all, one sequence call reserves a block that
    // can. Lists no larger than a plain block take identifiers as single
    // saves do.
    void ReserveIDs(qint64 count);
    void DeleteObject(TPDObject *object) override;
    bool NotEof() override { return GetNotEof(); }
    bool FetchObject(TPDObject *object) override;
    void CopyObject(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo) override;
    void OpenAllRecords() override { OpenAll(); }
    void OpenWhereClause(const QString &condition) override { OpenWhere(condition); }
    void CreateByFilterValues(const QString &fieldNames, const QVariantList &values) override
    {
        InternalCreateByFilterValues(fieldNames, values);
    }
    int LockObject(TPDObject *object) override { return LockRecord(object); }
    TDataSet *OpenQuery(const QString &sql, const QString &caption) override { return OpenSQL(sql, caption); }
    void ExecQuery(TDataSet *dataset, const QString &sql, const QString &caption) override
    {
        ExecSQL(dataset, sql, caption);
    }
    TDataSet *OpenQueryParams(const QString &sql, const QString &caption, const TSQLParams *params) override
    {
        return OpenSQLParams(sql, caption, params);
    }
    void ExecQueryParams(TDataSet *dataset, const QString &sql, const TSQLParams *params,
                         const QString &caption) override
    {
        ExecSQLParams(dataset, sql, params, caption);
    }

    // Opens the records matching a condition with extra columns joined from
    // referenced tables ("Prop___RefProp" entries); the result is the
    // mapper's dataset. Only declarative SQL mappers have it.
    virtual void InternalCreateByFilterEx(const QString &condition, const QStringList &fieldList);
    // The dataset of the mapper's last opened result; null for storages
    // without one.
    virtual TDataSet *ResultDataSet() { return nullptr; }

    virtual void AfterCommit() { ClearCache(); }
    virtual void AfterRollback() { ClearCache(); }
    // Frees every cached object and clears CacheComplete.
    virtual void ClearCache();
    // Calls the same hook on the mappers of the classes this one refers to.
    virtual void PrepareRelated() {}
    virtual QString GetTableName() = 0;
    virtual QString GetIDFieldName() { return QStringLiteral("ID"); }
    // The step after the constructor of the mapper's real class, when virtual
    // calls reach that class: mapper bases whose columns depend on what a
    // derived mapper answers declare them here.
    virtual void AfterConstruction() {}

    void CacheObject(TPDObject *object);
    // Puts the object itself into the cache (the cache owns it from then on).
    void AddToCache(TPDObject *object);
    void RemoveFromCache(TPDObject *object);
    // Copies a newer cached copy into the object; true when a copy exists.
    bool RefreshFromCache(TPDObject *object);
    void LoadAllToCache(const TPDClass &pdClass);
    TPDObject *FindCached(TObjectID id) { return m_cache.Find(id); }
    int CachedCount() const { return m_cache.GetCount(); }
    // Whether the storage holds a record with this identifier (the cache is
    // not asked).
    bool RecordExists(const TPDClass &pdClass, TObjectID id);
    QString IDFieldName() { return GetIDFieldName(); }
    QString TableName() { return GetTableName(); }

protected:
    explicit TDMObject(TDMSession *session);

    // --- the storage contract ---
    // Reads the record of the object's identifier into it; true when found.
    virtual bool LoadRecord(TPDObject *object) = 0;
    // Inserts the record with the object's current identifier; an identifier
    // that is already stored must fail, never overwrite.
    virtual void InsertRecord(TPDObject *object) = 0;
    virtual void UpdateRecord(TPDObject *object) = 0;
    virtual void DeleteRecord(TPDObject *object) = 0;
    // The next identifier of the current identifier mode, advancing the source
    // by IncObjectID.
    virtual TObjectID GetNextID() = 0;
    virtual bool GetNotEof() = 0;
    // Reads the current record (identifier through SetObjectID, Owner,
    // ChangeTime, mapped properties) and moves on; false at the end.
    virtual bool FetchRecord(TPDObject *object) = 0;
    virtual void CopyProperties(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo) = 0;
    virtual void OpenAll() = 0;
    virtual void OpenWhere(const QString &condition) = 0;
    virtual void InternalCreateByFilterValues(const QString &fieldNames, const QVariantList &values) = 0;
    virtual int LockRecord(TPDObject *object) = 0;
    // SQL texts; storages without SQL raise that they have none.
    virtual TDataSet *OpenSQL(const QString &sql, const QString &caption);
    virtual TDataSet *OpenSQLParams(const QString &sql, const QString &caption, const TSQLParams *params);
    virtual void ExecSQL(TDataSet *dataset, const QString &sql, const QString &caption);
    virtual void ExecSQLParams(TDataSet *dataset, const QString &sql, const TSQLParams *params, const QString &caption);
    [[noreturn]] void NoSQLError(const char *operation) const;

    // Copies every writable scalar published property of typeInfo (but ID,
    // Owner and ChangeTime) from source to target, for storages that map the
    // published properties one to one.
    static void CopyPublishedProperties(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo);

private:
    friend class TDMSession;
    // Reserves steps identifiers (IncObjectID apart) as the current block.
    void TakeIDBlock(qint64 steps);

    // Identifier -> cached copy. The copies are owned by one holder object in
    // the session, so that clearing the cache frees them in one sweep.
    class TCacheTable : public TSortedTable<TObjectID, TPDObject *, false>
    {
    public:
        TPDObject *Find(TObjectID id) { return FindValue(id, nullptr); }
        void Put(TObjectID id, TPDObject *object) { PutObject(id, object); }
        TPDObject *Take(TObjectID id);
    };

    TFWObject *CacheHolder();
    // Copies data with the target's Loading flag set, so it stays unmodified.
    void CopyLoading(TPDObject *target, const TPDObject *source);

    TDMSession *m_session = nullptr;
    const TPDClass *m_pdClass = nullptr;
    quint64 m_writeCount = 0;
    TCacheTable m_cache;
    TFWObject *m_cacheHolder = nullptr;
};

// Whether a published property is one a mapper stores: readable, writable,
// stored, not an object, and not ID, Owner or ChangeTime (stored apart).
bool IsMappedProperty(const QMetaProperty &property);

// The class of a session class.
class TDMSessionClass
{
public:
    virtual ~TDMSessionClass() = default;
    virtual const QMetaObject *MetaObject() const = 0;
    virtual TDMSession *Create(TDMObjectFactory *factory) const = 0;
    QString ClassName() const { return QString::fromLatin1(MetaObject()->className()); }
};

template<class T>
class TDMSessionClassOf final : public TDMSessionClass
{
public:
    const QMetaObject *MetaObject() const override { return &T::staticMetaObject; }
    TDMSession *Create(TDMObjectFactory *factory) const override;
};

// A session: owns the mappers of its classes and the objects and lists loaded
// in it, and runs transactions and sequences. Child of its object factory.
class TDMSession : public TFWObject
{
    Q_GADGET
    FW_META

public:
    using TProgressEvent = std::function<void(TDMSession *sender, const QString &caption, int position,
                                              quint16 percent, bool &cancel)>;

    QStringList Params;
    QString UserName;
    TProgressEvent OnProgress;
    // Set around operations whose storage errors must not show the error dialog.
    bool SilentErrors = false;

    bool Connected() const { return m_connected; }
    // The context the session works in: the one it was given, else its own,
    // in which it is the work session.
    TSessionContext &Context() const;
    // Gives the session to a context (not owned; null: its own again).
    void SetContext(TSessionContext *context) { m_context = context; }
    // The value of a connection parameter ("REMOTE DATABASE", ...).
    QString ParamValue(const QString &name) const;
    // What a session holds lives in it.
    bool SessionOfChildren(TDMSession *&session) const override
    {
        session = const_cast<TDMSession *>(this);
        return true;
    }

    virtual void Connect();
    // Disconnects, clears every mapper's cache and frees the program-wide
    // object-cache list.
    virtual void Disconnect();
    // Called before every statement; starts a transaction when none is active.
    virtual void EnsureTransaction() {}
    // AfterCommit / AfterRollback of every mapper, the last one first; storages
    // call this first and then end their transaction.
    virtual void Commit();
    virtual void Rollback();
    virtual void ClearCaches();
    // Adds increment to a named sequence and returns the new value (identifier-scaled).
    virtual TObjectID GetSequenceValue(const QString &name, int increment);
    // Gives back the last increment when the sequence still ends at value.
    virtual void ReleaseSequenceValue(const QString &name, TObjectID value, int increment);
    virtual void SetSequenceValue(const QString &name, TObjectID value);
    virtual QString DateToStrSession(TDateTime date);
    virtual QString DateTimeToStrSession(TDateTime dateTime);
    // The database the session works on, as the user named it; empty for a
    // storage without one (in memory).
    virtual QString DatabaseName() const { return QString(); }

    // Callers ask the session for SQL work and never by its kind. A session
    // that runs no SQL text says so; its CreateQuery, ExecuteSQL and
    // ExecAutonomous raise "Сессия не выполняет SQL-запросы".
    virtual bool RunsSQL() const { return false; }
    // A new dataset of this session, owned by the caller.
    virtual std::unique_ptr<TSQLQuery> CreateQuery();
    // Runs a text in the dataset (see TSQLSession::ExecuteSQL).
    virtual void ExecuteSQL(TSQLQuery *dataset, const QString &sql, const TSQLParams *params, TPDObject *object);
    // Runs a text in a transaction of its own, committed at once.
    virtual void ExecAutonomous(const QString &sql);
    // The statement texts of the session's database kind; the generic forms
    // for a session on no database.
    virtual const TSQLDialect &Dialect() const;
    // Brings a storage made before sequence names were unique up to date;
    // a storage without a sequence table has nothing to do.
    virtual void EnsureUniqueSequenceNames() {}

    // A save of objects and lists is one step: when it fails part-way, what
    // it already wrote is undone, the rest of the transaction stays. Storages
    // with transactions mark the point where the outermost save starts and
    // go back to it on failure (TSaveScope calls these).
    virtual void BeginSaveScope() {}
    virtual void EndSaveScope(bool failed) { Q_UNUSED(failed); }
    // The number of the transaction in progress, another for each one the
    // session starts; 0 when none is in progress or the storage has none
    // (what was read under a number holds only while it stays the same).
    virtual quint64 TransactionNumber() const { return 0; }

    TDMObject *GetDMObject(const TPDObject *object);
    TDMObject *GetDMObjectForClass(const TPDClass *pdClass, bool silent = false);
    TSparseStringArray<TDMObject> &GetDMObjects() { return m_mappers; }
    void SetConnected(bool value);
    void DoProgress(const QString &caption, int position, quint16 percent, bool &cancel);
    TDMObjectFactory *GetObjectFactory() const;

protected:
    TDMSession() = default;
    friend class TFWObject;
    void BeforeDestruction() override;

private:
    TSparseStringArray<TDMObject> m_mappers;
    bool m_connected = false;
    TSessionContext *m_context = nullptr;
    mutable std::unique_ptr<TSessionContext> m_ownContext;
};

// Knows which mapper class stores which domain class and creates sessions.
// Each factory class has one instance, reached only through its Instance().
class TDMObjectFactory : public TFWObject
{
    Q_GADGET
    FW_META

public:
    static TDMObjectFactory *AccessInstance(int request);
    static TDMObjectFactory *Instance() { return AccessInstance(1); }
    static void ReleaseInstance();

    // Frees the mapper-class table, then disconnects every session.
    virtual void Cleanup();
    virtual const TDMClass *GetDMClass(const TPDClass &pdClass);
    virtual const TDMSessionClass &GetSessionClass() const;
    TDMSession *CreateSession();
    void RegisterClasses(const TPDClass &pdClass, const TDMClass &dmClass);

protected:
    TDMObjectFactory() = default;
    friend class TFWObject;

    void AfterConstruction() override;
    void BeforeDestruction() override;
    virtual bool IsCurrentInstance() const { return AccessInstance(0) == this; }
    virtual void ForgetInstance() { AccessInstance(2); }

    // The singleton access of a factory class over its own instance slot.
    template<class T>
    static T *AccessInstanceOf(T *&slot, int request)
    {
        switch (request) {
        case 0:
            return slot;
        case 1:
            if (!slot) {
                TFlagGuard guard(s_creatingInstance);
                slot = TFWObject::Create<T>(nullptr);
            }
            return slot;
        case 2:
            slot = nullptr;
            return nullptr;
        default:
            throw Exception(QStringLiteral("Illegal request %1 in AccessInstance").arg(request));
        }
    }

private:
    static bool s_creatingInstance;
    TSparseStringCArray<TDMClass> m_dmClasses;
};

// Written after Q_GADGET in every concrete factory class: its own instance.
#define FW_FACTORY(T)                                                                              \
    FW_META                                                                                        \
public:                                                                                            \
    static T *AccessInstance(int request) { return AccessInstanceOf<T>(InstanceSlot(), request); } \
    static T *Instance() { return AccessInstance(1); }                                             \
    static void ReleaseInstance()                                                                  \
    {                                                                                              \
        if (T *instance = AccessInstance(0))                                                       \
            instance->Free();                                                                      \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    bool IsCurrentInstance() const override { return AccessInstance(0) == this; }                  \
    void ForgetInstance() override { AccessInstance(2); }                                          \
    friend class TFWObject;                                                                        \
                                                                                                   \
private:                                                                                           \
    static T *&InstanceSlot()                                                                      \
    {                                                                                              \
        static T *slot = nullptr;                                                                  \
        return slot;                                                                               \
    }

template<class T>
TDMObject *TDMClassOf<T>::Create(TDMSession *session) const
{
    if (!session)
        throw Exception(ClassName() + QStringLiteral(".Create: no Session assigned!"));
    std::unique_ptr<TDMObject> mapper(new T(session));
    mapper->AfterConstruction();
    return mapper.release();
}

template<class T>
TDMSession *TDMSessionClassOf<T>::Create(TDMObjectFactory *factory) const
{
    return TFWObject::Create<T>(factory);
}

// One save step (see TDMSession::BeginSaveScope): nested scopes join the
// outermost one. Leaving the scope without Done undoes the step.
// TPDObject::Save and TPDList::SaveAll open one; a Save override that
// writes before it calls the inherited Save opens its own first.
class TSaveScope
{
public:
    explicit TSaveScope(TDMSession *session);
    ~TSaveScope();
    TSaveScope(const TSaveScope &) = delete;
    TSaveScope &operator=(const TSaveScope &) = delete;
    void Done();

private:
    TDMSession *m_session;
    bool m_done = false;
};

// --- program-wide state ---

// The session opened at log-in: the session of every form, script and query
// that is given none.
extern TDMSession *MainSession;
// Installs a session as MainSession together with what follows it (the
// archive progress slot and the script functions' date literals); null
// clears them. Defined with the SQL sessions.
void SetMainSession(TDMSession *session);
// The log-in name of the current user (the main session's user).
QString CurrentUserName();

// Identifier allocation. UseSeparateID 0: blocks of IDBlockFactor steps of
// IncObjectID from one shared sequence; otherwise one identifier per insert.
extern TObjectID NextID;
extern TObjectID BlockEnd;
extern int IncObjectID;
extern int UseSeparateID;
constexpr int IDBlockFactor = 10;
constexpr int DefaultIncObjectID = 1000;
// Forgets the identifier block (log-in does this).
void ResetIDBlock();

// Objects cached under a name for the whole program (the constants of the
// shell keep referenced objects here); every session's Disconnect frees them.
void ObjectCachePut(const QString &name, TFWObject *object);
TFWObject *ObjectCacheFind(const QString &name);
void ObjectCacheClear();

// --- class registry (thread-safe) ---
void RegisterPDClass(const TPDClass &pdClass, const QString &caption);
void UnregisterPDClass(const TPDClass &pdClass);
// The first registered class whose name equals name, ignoring the case of
// ASCII letters; null for none or an empty name.
const TPDClass *FindPDClass(const QString &name);
QList<const TPDClass *> GetPDClassList();
// "ClassName=Caption" lines; a caption stays after its class is unregistered.
QStringList GetPDClassCaptions();
QString GetPDClassCaption(const QString &className);

// Keeps a transaction of the session for a scope: started on creation,
// rolled back on leaving unless Commit was called.
class TTransactionGuard
{
public:
    explicit TTransactionGuard(TDMSession *session);
    ~TTransactionGuard();
    TTransactionGuard(const TTransactionGuard &) = delete;
    TTransactionGuard &operator=(const TTransactionGuard &) = delete;
    void Commit();

private:
    TDMSession *m_session;
    bool m_done = false;
};
