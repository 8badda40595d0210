/*
 * Keeps domain objects, their cached copies and their stored records in step. A session finds or
 * creates one mapper per class through the factory that is its parent; the mapper reads from its
 * cache before asking for the record and drops the cached copy after a write or a delete.
 * Identifiers of new records normally come from a block shared by the whole program and refilled
 * from a sequence. Save scopes and transaction guards bracket work on a session, and a locked
 * registry lists the domain classes. A mapper class must be registered with the factory before a
 * session needs it.
 */
#include "fw_dm.h"
#include "db/db_dialect.h"
#include "sql/sql_query.h"
#include "fw_ptr.h"
#include "fw_pdlist.h"

#include "fw_services.h"

#include <QHash>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>

#include <limits>
#include <vector>

// --- program-wide state ---

TDMSession *MainSession = nullptr;
// The identifiers held by this client run from NextID up to, but not including, BlockEnd.
TObjectID NextID;
TObjectID BlockEnd;
// Distance between two identifiers handed out in a row. TakeIDBlock enlarges it for one GetNextID
// call, so it must be put back on every way out.
int IncObjectID = DefaultIncObjectID;
int UseSeparateID = 0;

QString CurrentUserName()
{
    return MainSession ? MainSession->UserName : QString();
}

namespace {
// Blocks taken since the log-in; after the first few each block doubles (up
// to a bound), so that a session saving many objects asks the shared
// sequence a few times rather than once per ten objects.
int BlocksTaken = 0;
constexpr int PlainBlocks = 4;
constexpr qint64 MaxGrownBlockSteps = qint64(IDBlockFactor) * 1024;

// With BlocksTaken from 0 to 3 a block has IDBlockFactor steps; at 4 the shift is 1 and it has
// twice as many; at 13 the shift is 10 and the 1024-fold bound is reached. The shift itself stops
// at 20, so the value cannot overflow before the bound is applied.
qint64 NextBlockSteps()
{
    const int doublings = qMax(0, BlocksTaken - PlainBlocks + 1);
    return qMin(qint64(IDBlockFactor) << qMin(doublings, 20), MaxGrownBlockSteps);
}
} // namespace

// With both ends equal the block counts as used up, so the next insert that needs it asks the
// sequence again.
void ResetIDBlock()
{
    NextID = TObjectID();
    BlockEnd = TObjectID();
    BlocksTaken = 0;
}

namespace {
QList<QPair<QString, TFWObject *>> &ObjectCache()
{
    static QList<QPair<QString, TFWObject *>> cache;
    return cache;
}
} // namespace

namespace {
QHash<const TDMSession *, int> &SaveDepths()
{
    static QHash<const TDMSession *, int> depths;
    return depths;
}
} // namespace

// The cache owns what is put in: another object already stored under the name is freed, while
// putting the same one again changes nothing.
void ObjectCachePut(const QString &name, TFWObject *object)
{
    auto &cache = ObjectCache();
    for (auto &entry : cache) {
        if (entry.first == name) {
            if (entry.second != object && entry.second)
                entry.second->Free();
            entry.second = object;
            return;
        }
    }
    cache.append({name, object});
}

TFWObject *ObjectCacheFind(const QString &name)
{
    for (const auto &entry : ObjectCache()) {
        if (entry.first == name)
            return entry.second;
    }
    return nullptr;
}

void ObjectCacheClear()
{
    auto &cache = ObjectCache();
    // Each entry leaves the list before its object is freed, so code run by Free does not find it
    // there.
    while (!cache.isEmpty()) {
        TFWObject *object = cache.takeLast().second;
        if (object)
            object->Free();
    }
}

// --- TDMObject ---

TDMObject::TDMObject(TDMSession *session) : m_session(session)
{
    if (!session)
        throw Exception(ClassName() + QStringLiteral(".Create: no Session assigned!"));
}

TDMObject::~TDMObject()
{
    m_cache.Clear();
    if (m_cacheHolder)
        m_cacheHolder->Free();
}

// Unlinks the entry without freeing its object; what becomes of the object is up to the caller.
TPDObject *TDMObject::TCacheTable::Take(TObjectID id)
{
    int where = 0;
    const int index = IndexOf(id, where);
    if (where != Found)
        return nullptr;
    TPDObject *object = m_entries[index].value;
    RemoveAt(index);
    return object;
}

TFWObject *TDMObject::CacheHolder()
{
    if (!m_cacheHolder)
        m_cacheHolder = TFWObject::Create<TFWObject>(m_session);
    return m_cacheHolder;
}

void TDMObject::CopyLoading(TPDObject *target, const TPDObject *source)
{
    TFlagGuard loading(target->m_loading);
    CopyObject(target, source, source->metaObject());
}

void TDMObject::SetObjectID(TPDObject *object, TObjectID id)
{
    object->m_id = id;
    object->AfterSetID();
}

// On return HasID tells whether the record was found, as a miss clears the identifier. With
// CacheComplete set, a miss in the cache settles it and LoadRecord is not called.
void TDMObject::ReadObject(TPDObject *object)
{
    {
        TFlagGuard loading(object->m_loading);
        if (!RefreshFromCache(object)) {
            if (CacheComplete || !LoadRecord(object))
                object->m_id = TObjectID();
            else
                CacheObject(object);
        }
    }
    object->SetModified(false);
}

// With forceInsert the object is inserted under the identifier it already has; otherwise having
// one means an update, and lacking one means a new identifier and an insert. The write is counted
// before it is tried, so a failed one counts too.
void TDMObject::WriteObject(TPDObject *object, bool forceInsert)
{
    ++m_writeCount;
    if (forceInsert) {
        InsertRecord(object);
    } else if (object->HasID()) {
        UpdateRecord(object);
    } else {
        if (UseSeparateID != 0) {
            SetObjectID(object, GetNextID());
        } else {
            if (IncObjectID <= 0)
                IncObjectID = DefaultIncObjectID;
            if (NextID >= BlockEnd)
                TakeIDBlock(NextBlockSteps());
            SetObjectID(object, NextID);
            NextID = TObjectID::fromRaw(NextID.raw() + qint64(IncObjectID) * TObjectID::Scale);
        }
        try {
            InsertRecord(object);
        } catch (...) {
            // The object must look unsaved again, or the next save would try to update a record
            // that was not inserted. The number drawn for it is not given back.
            SetObjectID(object, TObjectID());
            throw;
        }
    }
    // The cached copy is out of date now. Without it the cache no longer holds every record, and
    // if CacheComplete stayed set, ReadObject would report this one as missing.
    RemoveFromCache(object);
    CacheComplete = false;
}

void TDMObject::TakeIDBlock(qint64 steps)
{
    // The whole block in one sequence call: the values between the old and
    // the new end of the sequence belong to this client alone. The call's
    // increment is an int: a larger block is cut to what it can carry.
    steps = qBound(qint64(1), steps, qint64(std::numeric_limits<int>::max() / IncObjectID));
    const qint64 step = qint64(IncObjectID) * TObjectID::Scale;
    TObjectID last;
    const int savedInc = IncObjectID;
    IncObjectID = int(savedInc * steps);
    try {
        last = GetNextID();
    } catch (...) {
        IncObjectID = savedInc;
        throw;
    }
    IncObjectID = savedInc;
    // The call returns the last identifier of the block. With IncObjectID 10 and 5 steps the
    // sequence moves by 50; if it answers 200, NextID becomes 200 - 10 * 4 = 160 and BlockEnd 210,
    // which leaves 160, 170, 180, 190 and 200 to hand out.
    NextID = TObjectID::fromRaw(last.raw() - step * (steps - 1));
    BlockEnd = TObjectID::fromRaw(last.raw() + step);
    ++BlocksTaken;
}

// Meant to be called before many inserts, to get their identifiers in one request. If the current
// block has too few left, a new one replaces it and the rest is dropped: with 8 left and a large
// count of 100, those 8 go unused.
void TDMObject::ReserveIDs(qint64 count)
{
    if (UseSeparateID != 0 || count <= IDBlockFactor)
        return;
    if (IncObjectID <= 0)
        IncObjectID = DefaultIncObjectID;
    const qint64 step = qint64(IncObjectID) * TObjectID::Scale;
    const qint64 left = NextID < BlockEnd ? (BlockEnd.raw() - NextID.raw()) / step : 0;
    if (left < count)
        TakeIDBlock(qMax(count, NextBlockSteps()));
}

// CacheComplete may stay set: the record is gone from the store and the cache alike, so a miss is
// still the right answer. The object keeps its identifier.
void TDMObject::DeleteObject(TPDObject *object)
{
    if (!object->HasID())
        return;
    ++m_writeCount;
    DeleteRecord(object);
    RemoveFromCache(object);
}

bool TDMObject::FetchObject(TPDObject *object)
{
    bool result = false;
    {
        TFlagGuard loading(object->m_loading);
        result = FetchRecord(object);
    }
    object->SetModified(false);
    return result;
}

// The identifier, owner and change time are carried over here because IsMappedProperty keeps them
// out of the copy of published properties. The identifier goes straight into the field, so
// AfterSetID does not run.
void TDMObject::CopyObject(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo)
{
    TFlagGuard copying(target->m_copying);
    target->m_id = source->m_id;
    CopyProperties(target, source, typeInfo);
    target->m_owner = source->m_owner;
    target->SetChangeTime(source->GetChangeTime());
}

void TDMObject::ClearCache()
{
    m_cache.Clear();
    if (m_cacheHolder)
        m_cacheHolder->FreeChildren();
    // An emptied cache must not pass for a complete one, or ReadObject would report stored records
    // as missing.
    CacheComplete = false;
}

// Stores a copy, not the caller's object. An object without a change time is stamped first, so
// that both carry the same time; a copy already cached is overwritten only by a newer object.
void TDMObject::CacheObject(TPDObject *object)
{
    if (object->GetChangeTime().isEmpty())
        object->SetChangeTime(TDateTime::Now());
    TPDObject *copy = m_cache.Find(object->GetID());
    if (!copy) {
        TFWPtr<TPDObject> fresh(object->GetClass().Create(CacheHolder()));
        CopyLoading(fresh.get(), object);
        m_cache.Put(object->GetID(), fresh.release());
    } else if (object->GetChangeTime() > copy->GetChangeTime()) {
        CopyLoading(copy, object);
    }
}

// Unlike CacheObject, this stores the object itself and moves it under the holder, so the caller
// must give up ownership.
void TDMObject::AddToCache(TPDObject *object)
{
    TPDObject *old = m_cache.Take(object->GetID());
    if (old && old != object)
        old->Free();
    if (object->Parent() != CacheHolder())
        object->SetParent(CacheHolder());
    m_cache.Put(object->GetID(), object);
}

// If the object passed in is the cached one itself, it is only unlinked, since the caller is still
// using it.
void TDMObject::RemoveFromCache(TPDObject *object)
{
    TPDObject *copy = m_cache.Take(object->GetID());
    if (copy && copy != object)
        copy->Free();
}

// True means the record is cached, even if nothing was copied. The cached values are taken when
// they are newer or when neither side has a change time; with equal times the object stays as it
// is.
bool TDMObject::RefreshFromCache(TPDObject *object)
{
    TPDObject *copy = m_cache.Find(object->GetID());
    if (!copy)
        return false;
    if (copy->GetChangeTime() > object->GetChangeTime()
        || (copy->GetChangeTime().isEmpty() && object->GetChangeTime().isEmpty()))
        CopyLoading(object, copy);
    return true;
}

// Reads rows until FetchRecord finds none; the object made for that last try is freed by its
// guard. CacheComplete is set after the loop, so a load broken off by an exception does not leave
// a partial cache marked as complete.
void TDMObject::LoadAllToCache(const TPDClass &pdClass)
{
    ClearCache();
    OpenAll();
    for (;;) {
        TFWPtr<TPDObject> object(pdClass.Create(CacheHolder()));
        bool fetched = false;
        {
            TFlagGuard loading(object->m_loading);
            fetched = FetchRecord(object.get());
        }
        if (!fetched)
            break;
        AddToCache(object.release());
    }
    CacheComplete = true;
}

// Asks LoadRecord directly, past the cache, and fills a temporary object that is freed on return.
bool TDMObject::RecordExists(const TPDClass &pdClass, TObjectID id)
{
    TFWPtr<TPDObject> probe(pdClass.Create(m_session));
    TFlagGuard loading(probe->m_loading);
    probe->m_id = id;
    return LoadRecord(probe.get());
}

void TDMObject::NoSQLError(const char *operation) const
{
    throw Exception(ClassName() + QLatin1Char('.') + QLatin1String(operation)
                    + QStringLiteral(": this mapper runs no SQL texts"));
}

TDataSet *TDMObject::OpenSQL(const QString &, const QString &)
{
    NoSQLError("OpenSQL");
}

TDataSet *TDMObject::OpenSQLParams(const QString &, const QString &, const TSQLParams *)
{
    NoSQLError("OpenSQLParams");
}

void TDMObject::ExecSQL(TDataSet *, const QString &, const QString &)
{
    NoSQLError("ExecSQL");
}

void TDMObject::ExecSQLParams(TDataSet *, const QString &, const TSQLParams *, const QString &)
{
    NoSQLError("ExecSQLParams");
}

void TDMObject::InternalCreateByFilterEx(const QString &, const QStringList &)
{
    NoSQLError("InternalCreateByFilterEx");
}

// Pointers are refused because they lead to other objects, and the three names because CopyObject
// handles them itself.
bool IsMappedProperty(const QMetaProperty &p)
{
    if (!p.isReadable() || !p.isWritable() || !p.isStored())
        return false;
    if (p.metaType().flags() & (QMetaType::PointerToGadget | QMetaType::PointerToQObject))
        return false;
    const char *name = p.name();
    return qstrcmp(name, "ID") != 0 && qstrcmp(name, "Owner") != 0 && qstrcmp(name, "ChangeTime") != 0;
}

namespace {

// Which properties a copy between two classes moves, worked out once per
// pair of classes: objects are copied for every cached load and every
// export row, and looking the properties up by index costs more than the
// copy itself.
struct TCopyStep
{
    QMetaProperty from;
    QMetaProperty to;
    bool pick = false;
};

// typeInfo is part of the key because the same two classes can also be copied by the properties of
// a base class alone, which makes a shorter plan.
struct TCopyPlanKey
{
    const QMetaObject *typeInfo;
    const QMetaObject *source;
    const QMetaObject *target;
    bool operator==(const TCopyPlanKey &) const = default;
};

size_t qHash(const TCopyPlanKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.typeInfo, key.source, key.target);
}

std::vector<TCopyStep> MakeCopyPlan(const QMetaObject *typeInfo, const QMetaObject *sourceMeta,
                                    const QMetaObject *targetMeta)
{
    // When both objects are exactly of typeInfo, its properties serve as they are. Otherwise each
    // is looked up by name in both classes, and one that either side lacks is skipped.
    const bool sameClass = sourceMeta == typeInfo && targetMeta == typeInfo;
    std::vector<TCopyStep> steps;
    for (int i = 0; i < typeInfo->propertyCount(); ++i) {
        const QMetaProperty p = typeInfo->property(i);
        // A pick (a kind, a status) is read-only as a property but is the
        // object's own value: it is copied by content. Referenced records and
        // sub-lists are not touched here (their getters may load them).
        const bool pick = IsPickProperty(p);
        if (!pick && !IsMappedProperty(p))
            continue;
        QMetaProperty from = p;
        QMetaProperty to = p;
        if (!sameClass) {
            const int fromIndex = sourceMeta->indexOfProperty(p.name());
            const int toIndex = targetMeta->indexOfProperty(p.name());
            if (fromIndex < 0 || toIndex < 0)
                continue;
            from = sourceMeta->property(fromIndex);
            to = targetMeta->property(toIndex);
        }
        if (pick) {
            if (p.isReadable() && p.isStored() && IsPickProperty(from) && IsPickProperty(to))
                steps.push_back({from, to, true});
            continue;
        }
        if (IsMappedProperty(to))
            steps.push_back({from, to, false});
    }
    return steps;
}

const std::vector<TCopyStep> &CopyPlan(const QMetaObject *typeInfo, const QMetaObject *sourceMeta,
                                       const QMetaObject *targetMeta)
{
    // Per thread: a scheduled import copies objects off the main thread.
    thread_local QHash<TCopyPlanKey, std::vector<TCopyStep>> plans;
    const TCopyPlanKey key{typeInfo, sourceMeta, targetMeta};
    auto found = plans.constFind(key);
    if (found == plans.constEnd())
        found = plans.insert(key, MakeCopyPlan(typeInfo, sourceMeta, targetMeta));
    return *found;
}

} // namespace

// A pick cannot be written as a property, so its content is copied between the two pick objects.
// Other values are converted only when the property types differ.
void TDMObject::CopyPublishedProperties(TPDObject *target, const TPDObject *source, const QMetaObject *typeInfo)
{
    for (const TCopyStep &step : CopyPlan(typeInfo, source->metaObject(), target->metaObject())) {
        if (step.pick) {
            CopyPickValue(step.to.readOnGadget(target), step.from.readOnGadget(source));
            continue;
        }
        QVariant value = step.from.readOnGadget(source);
        if (value.metaType() != step.to.metaType())
            value = Variant::ToType(value, step.to.metaType());
        step.to.writeOnGadget(target, value);
    }
}

// --- TDMSession ---

void TDMSession::Connect()
{
    m_connected = true;
}

void TDMSession::Disconnect()
{
    m_connected = false;
    ClearCaches();
    // This cache belongs to the whole program, so it is emptied whichever session disconnects.
    ObjectCacheClear();
}

void TDMSession::Commit()
{
    for (int i = m_mappers.GetCount() - 1; i >= 0; --i)
        m_mappers.GetItem(i)->AfterCommit();
}

void TDMSession::Rollback()
{
    for (int i = m_mappers.GetCount() - 1; i >= 0; --i)
        m_mappers.GetItem(i)->AfterRollback();
}

void TDMSession::ClearCaches()
{
    for (int i = m_mappers.GetCount() - 1; i >= 0; --i)
        m_mappers.GetItem(i)->ClearCache();
}

TObjectID TDMSession::GetSequenceValue(const QString &name, int increment)
{
    Q_UNUSED(name);
    Q_UNUSED(increment);
    throw Exception(ClassName() + QStringLiteral(".GetSequenceValue: no sequences in this session"));
}

void TDMSession::ReleaseSequenceValue(const QString &name, TObjectID value, int increment)
{
    Q_UNUSED(name);
    Q_UNUSED(value);
    Q_UNUSED(increment);
    throw Exception(ClassName() + QStringLiteral(".ReleaseSequenceValue: no sequences in this session"));
}

void TDMSession::SetSequenceValue(const QString &name, TObjectID value)
{
    Q_UNUSED(name);
    Q_UNUSED(value);
    throw Exception(ClassName() + QStringLiteral(".SetSequenceValue: no sequences in this session"));
}

QString TDMSession::DateToStrSession(TDateTime date)
{
    Q_UNUSED(date);
    throw Exception(ClassName() + QStringLiteral(".DateToStrSession: no date format in this session"));
}

QString TDMSession::DateTimeToStrSession(TDateTime dateTime)
{
    Q_UNUSED(dateTime);
    throw Exception(ClassName() + QStringLiteral(".DateTimeToStrSession: no date format in this session"));
}

namespace {

[[noreturn]] void SessionRunsNoSQL()
{
    throw Exception(QStringLiteral("Сессия не выполняет SQL-запросы"));
}

} // namespace

// The first matching line wins. Spaces around the name are dropped but those in the value stay:
// the line " Host = db1", asked for as "host", gives " db1". An unknown name gives a null string.
QString TDMSession::ParamValue(const QString &name) const
{
    for (const QString &line : Params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

std::unique_ptr<TSQLQuery> TDMSession::CreateQuery()
{
    SessionRunsNoSQL();
}

void TDMSession::ExecuteSQL(TSQLQuery *, const QString &, const TSQLParams *, TPDObject *)
{
    SessionRunsNoSQL();
}

void TDMSession::ExecAutonomous(const QString &)
{
    SessionRunsNoSQL();
}

const TSQLDialect &TDMSession::Dialect() const
{
    static const std::unique_ptr<TSQLDialect> generic = TSQLDialect::Create(TSQLDialect::Generic);
    return *generic;
}

TDMObject *TDMSession::GetDMObject(const TPDObject *object)
{
    if (!object)
        throw Exception(ClassName() + QStringLiteral(".GetDMObject: no PDObject assigned!"));
    return GetDMObjectForClass(&object->GetClass());
}

// The mapper is made on the first request and then reused by this session. With silent, a class
// that has no registered mapper gives nullptr; a null class raises an error all the same.
TDMObject *TDMSession::GetDMObjectForClass(const TPDClass *pdClass, bool silent)
{
    if (!pdClass)
        throw Exception(ClassName() + QStringLiteral(".GetDMObject: no PDObject assigned!"));
    const QString name = pdClass->ClassName();
    if (TDMObject *dm = m_mappers.Find(name))
        return dm;
    if (const TDMClass *dmClass = GetObjectFactory()->GetDMClass(*pdClass)) {
        TDMObject *dm = dmClass->Create(this);
        dm->m_pdClass = pdClass;
        m_mappers.Put(name, dm);
        return dm;
    }
    if (silent)
        return nullptr;
    throw Exception(ClassName() + QStringLiteral(".GetDMObject: no DMClass assigned for ") + name
                    + QStringLiteral("!"));
}

void TDMSession::SetConnected(bool value)
{
    if (value == m_connected)
        return;
    if (value)
        Connect();
    else
        Disconnect();
}

void TDMSession::DoProgress(const QString &caption, int position, quint16 percent, bool &cancel)
{
    if (OnProgress)
        OnProgress(this, caption, position, percent, cancel);
}

TDMObjectFactory *TDMSession::GetObjectFactory() const
{
    auto *factory = dynamic_cast<TDMObjectFactory *>(Parent());
    if (!factory)
        throw Exception(QStringLiteral("Object factory not assigned"));
    return factory;
}

// A session placed in no context gets one of its own on the first call, with itself as the work
// session and no job session.
TSessionContext &TDMSession::Context() const
{
    if (m_context)
        return *m_context;
    if (!m_ownContext)
        m_ownContext = std::make_unique<TSessionContext>(const_cast<TDMSession *>(this));
    return *m_ownContext;
}

void TDMSession::BeforeDestruction()
{
    // A context does not keep a session that is gone.
    // (Leaving a context resets the session's own pointer to it.)
    if (TSessionContext *context = m_context) {
        if (context->Work() == this)
            context->SetWork(nullptr);
        // Job raises an error when there is no job session, so HasJob is asked first. The local
        // pointer is needed because SetWork may already have reset m_context.
        if (context->HasJob() && context->Job() == this)
            context->SetJob(nullptr);
    }
    ClearCaches();
    if (m_connected)
        Disconnect();
    m_mappers.Clear();
    SaveDepths().remove(this);
    Params.clear();
    if (MainSession == this)
        SetMainSession(nullptr);
    TFWObject::BeforeDestruction();
}

// --- TSaveScope ---

TSaveScope::TSaveScope(TDMSession *session) : m_session(session)
{
    if (!m_session)
        return;
    // Only the first scope on a session begins the save; nested ones just count. The depth is
    // raised after BeginSaveScope, so if that throws, the next scope begins anew.
    int &depth = SaveDepths()[m_session];
    if (depth == 0)
        m_session->BeginSaveScope();
    ++depth;
}

// The scope that brings the depth back to 0 ends the save, passing true if its own Done was not
// called.
TSaveScope::~TSaveScope()
{
    if (!m_session)
        return;
    auto &depths = SaveDepths();
    auto it = depths.find(m_session);
    if (it == depths.end())
        return;
    if (--*it > 0)
        return;
    // Removed before EndSaveScope, so a scope opened during that call counts from 0 again.
    depths.erase(it);
    try {
        m_session->EndSaveScope(!m_done);
    } catch (...) {
        // Leaving a failed step must not hide the failure that ended it.
    }
}

void TSaveScope::Done()
{
    m_done = true;
}

// --- TDMObjectFactory ---

bool TDMObjectFactory::s_creatingInstance = false;

TDMObjectFactory *TDMObjectFactory::AccessInstance(int request)
{
    static TDMObjectFactory *slot = nullptr;
    return AccessInstanceOf<TDMObjectFactory>(slot, request);
}

void TDMObjectFactory::ReleaseInstance()
{
    if (TDMObjectFactory *instance = AccessInstance(0))
        instance->Free();
}

// Refuses a factory made while s_creatingInstance is not set.
void TDMObjectFactory::AfterConstruction()
{
    TFWObject::AfterConstruction();
    if (!s_creatingInstance)
        throw Exception(QStringLiteral("Access class %1 through Instance only").arg(ClassName()));
}

void TDMObjectFactory::BeforeDestruction()
{
    if (IsCurrentInstance()) {
        Cleanup();
        ForgetInstance();
    }
    TFWObject::BeforeDestruction();
}

void TDMObjectFactory::Cleanup()
{
    m_dmClasses.Clear();
    for (TFWObject *child : Children()) {
        if (auto *session = dynamic_cast<TDMSession *>(child))
            session->Disconnect();
    }
}

const TDMClass *TDMObjectFactory::GetDMClass(const TPDClass &pdClass)
{
    return m_dmClasses.Find(pdClass.ClassName());
}

const TDMSessionClass &TDMObjectFactory::GetSessionClass() const
{
    static const TDMSessionClassOf<TDMSession> sessionClass;
    return sessionClass;
}

TDMSession *TDMObjectFactory::CreateSession()
{
    // The factory becomes the session's parent, which is where GetObjectFactory looks for it.
    return GetSessionClass().Create(this);
}

// Keeps a pointer to dmClass, so the descriptor must live as long as the registration. A second
// mapper for the same class name raises an error.
void TDMObjectFactory::RegisterClasses(const TPDClass &pdClass, const TDMClass &dmClass)
{
    const QString name = pdClass.ClassName();
    if (m_dmClasses.Find(name))
        throw Exception(ClassName() + QStringLiteral(".RegisterClasses: TPDObject already registered!"));
    m_dmClasses.Put(name, &dmClass);
}

// --- class registry ---

namespace {
struct ClassRegistry
{
    QMutex lock;
    QList<const TPDClass *> classes;
    QStringList captions;
};

// Built on the first call, so classes registered during static initialisation find it ready.
ClassRegistry &Registry()
{
    static ClassRegistry registry;
    return registry;
}

// Folds only a to z: "TDoc" equals "tdoc", while Cyrillic letters that differ in case stay
// different.
bool SameNameAscii(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

// A class whose name is already taken is still added, and its caption replaces the earlier one.
void RegisterPDClass(const TPDClass &pdClass, const QString &caption)
{
    const QString name = pdClass.ClassName();
    bool duplicate = false;
    {
        ClassRegistry &r = Registry();
        QMutexLocker locker(&r.lock);
        for (const TPDClass *c : r.classes) {
            if (c->ClassName() == name) {
                duplicate = true;
                break;
            }
        }
        r.classes.append(&pdClass);
        const QString prefix = name + QLatin1Char('=');
        bool replaced = false;
        for (QString &line : r.captions) {
            if (line.startsWith(prefix)) {
                line = prefix + caption;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            r.captions.append(prefix + caption);
    }
    // Shown after the lock is released: the mutex is not recursive, so a registry call from this
    // thread while the message is up would block.
    if (duplicate)
        ShowMsg(QStringLiteral("Класс ") + name + QStringLiteral(" уже зарегистрирован."));
}

void UnregisterPDClass(const TPDClass &pdClass)
{
    ClassRegistry &r = Registry();
    QMutexLocker locker(&r.lock);
    r.classes.removeOne(&pdClass);
}

const TPDClass *FindPDClass(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    ClassRegistry &r = Registry();
    QMutexLocker locker(&r.lock);
    for (const TPDClass *c : r.classes) {
        if (SameNameAscii(c->ClassName(), name))
            return c;
    }
    return nullptr;
}

QList<const TPDClass *> GetPDClassList()
{
    ClassRegistry &r = Registry();
    QMutexLocker locker(&r.lock);
    return r.classes;
}

QStringList GetPDClassCaptions()
{
    ClassRegistry &r = Registry();
    QMutexLocker locker(&r.lock);
    return r.captions;
}

// The "=" in the prefix keeps "TDoc" from matching the line of "TDocList". Case matters here,
// unlike in FindPDClass.
QString GetPDClassCaption(const QString &className)
{
    const QString prefix = className + QLatin1Char('=');
    ClassRegistry &r = Registry();
    QMutexLocker locker(&r.lock);
    for (const QString &line : r.captions) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

// Unless Commit succeeds, leaving the scope rolls the session back. The session must not be null
// and must outlive the guard.
TTransactionGuard::TTransactionGuard(TDMSession *session) : m_session(session)
{
    m_session->EnsureTransaction();
}

TTransactionGuard::~TTransactionGuard()
{
    if (m_done)
        return;
    try {
        m_session->Rollback();
    } catch (...) {
        // The failure that left the scope is the one to report.
    }
}

void TTransactionGuard::Commit()
{
    m_session->Commit();
    // Set after the session's commit, so one that throws still ends in a rollback.
    m_done = true;
}
