// Mappers, sessions, the factory and the class registry on the in-memory
// storage: the object cache, identifier blocks, the singletons and their texts.
#include "clock_wait.h"
#include "dm_contract_tests.h"
#include "fw_services.h"
#include "mem_storage_traits.h"

namespace {
// Runs the shared storage fixture on the in-memory storage, whose counters and hooks let the tests
// see how often the mappers really go to it.
class DM : public StorageTest<MemStorage>
{
protected:
    // Saves without committing. Tests that need an empty cache or a record visible to another
    // session commit afterwards.
    TpdTestItem *Stored(const QString &kod)
    {
        auto *item = NewItem(session, kod);
        item->Save();
        return item;
    }
    TDMObject *ItemMapper() { return session->GetDMObjectForClass(&TpdTestItem::Class()); }
    // A running total for the storage, so tests compare it with a value taken beforehand.
    int Reads() { return MemStorage::Db().recordReads; }
};

// Returns a placeholder when nothing is thrown, so a missing error fails the comparison with
// readable text. Only Exception is caught; anything else goes on to the test framework.
QString MessageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}
} // namespace

TEST_F(DM, RepeatedLoadsAreServedFromTheCacheUntilCommit)
{
    const TObjectID id = Stored(QStringLiteral("K"))->GetID();
    // The commit empties the cache, so the first load below has to read and only the second can be
    // served from memory.
    session->Commit();
    auto *a = TFWObject::Create<TpdTestItem>(session);
    auto *b = TFWObject::Create<TpdTestItem>(session);
    const int before = Reads();
    a->Load(id);
    b->Load(id);
    EXPECT_EQ(Reads() - before, 1);
    EXPECT_EQ(b->Kod(), QStringLiteral("K"));

    session->Commit();
    EXPECT_EQ(ItemMapper()->CachedCount(), 0);
    // b already holds this identifier. Loading the empty one in between makes the next load a real
    // change of identifier.
    b->Load(TObjectID());
    b->Load(id);
    EXPECT_EQ(Reads() - before, 2) << "a commit drops every cached copy";
}

TEST_F(DM, WriteDropsTheCachedCopySoNoLoadSeesStaleData)
{
    const TObjectID id = Stored(QStringLiteral("K"))->GetID();
    session->Commit();
    auto *reader = TPDObject::CreateById<TpdTestItem>(session, id);
    auto *writer = TPDObject::CreateById<TpdTestItem>(session, id);
    writer->SetName(QStringLiteral("new"));
    writer->Save();
    // The copy goes as soon as the record is saved, not at the commit, so later loads in the same
    // transaction read the new name.
    EXPECT_EQ(ItemMapper()->FindCached(id), nullptr);

    auto *fresh = TPDObject::CreateById<TpdTestItem>(session, id);
    EXPECT_EQ(fresh->Name(), QStringLiteral("new"));
    reader->Load(TObjectID());
    reader->Load(id);
    EXPECT_EQ(reader->Name(), QStringLiteral("new"));
}

TEST_F(DM, NewerCachedCopyRefreshesListItems)
{
    const TObjectID id = Stored(QStringLiteral("K"))->GetID();
    session->Commit();
    auto *list = TPDList::CreateAll(session, &TpdTestItem::Class());
    // Another client changes the record; a load in this session caches the newer copy.
    TDMSession *other = Open(QStringLiteral("boris"));
    // Puts the second save on a later clock tick than the first, so that the other session's copy
    // counts as the newer one.
    WaitForClockTick();
    auto *theirs = TPDObject::CreateById<TpdTestItem>(other, id);
    theirs->SetName(QStringLiteral("theirs"));
    theirs->Save();
    other->Commit();
    // The returned object is not needed; the load is there to put the newer copy into this
    // session's cache.
    TPDObject::CreateById<TpdTestItem>(session, id);

    // The list was filled before the change and is not reloaded, so the new name can only have
    // come through the cache.
    auto *item = static_cast<TpdTestItem *>(list->GetItem(0));
    EXPECT_EQ(item->Name(), QStringLiteral("theirs"));
    EXPECT_FALSE(item->GetModified()) << "a refresh from the cache is no change";
    EXPECT_FALSE(list->GetModified());
}

TEST_F(DM, LoadAllToCacheAnswersMissingIdentifiersWithoutTheStorage)
{
    Stored(QStringLiteral("A"));
    const TObjectID b = Stored(QStringLiteral("B"))->GetID();
    session->Commit();
    // Once the cache is complete, absence from it proves that a record does not exist. Both the
    // hit and the miss below are answered without a read, and the miss leaves the probe without an
    // identifier.
    ItemMapper()->LoadAllToCache(TpdTestItem::Class());
    EXPECT_TRUE(ItemMapper()->CacheComplete);
    EXPECT_EQ(ItemMapper()->CachedCount(), 2);
    const int before = Reads();
    auto *probe = TFWObject::Create<TpdTestItem>(session);
    probe->Load(b);
    EXPECT_EQ(probe->Kod(), QStringLiteral("B"));
    probe->Load(TObjectID::fromInt(999999));
    EXPECT_FALSE(probe->HasID());
    EXPECT_EQ(Reads(), before);

    // After a write the cache is no longer complete: a missing identifier asks again.
    Stored(QStringLiteral("C"));
    EXPECT_FALSE(ItemMapper()->CacheComplete);
    // The same missing identifier now costs one read, because the cache can no longer vouch for
    // its absence.
    probe->Load(TObjectID::fromInt(999999));
    EXPECT_EQ(Reads(), before + 1);
}

TEST_F(DM, DisconnectClearsCachesAndTheProgramObjectCache)
{
    const TObjectID id = Stored(QStringLiteral("K"))->GetID();
    session->Commit();
    TPDObject::CreateById<TpdTestItem>(session, id);
    EXPECT_EQ(ItemMapper()->CachedCount(), 1);
    auto *org = TFWObject::Create<TpdTestOrg>(nullptr);
    ObjectCachePut(QStringLiteral("ORG"), org);
    EXPECT_EQ(ObjectCacheFind(QStringLiteral("ORG")), org);
    // Disconnecting empties the mapper's cache and the program-wide one; the session object itself
    // stays usable.
    session->SetConnected(false);
    EXPECT_EQ(ObjectCacheFind(QStringLiteral("ORG")), nullptr);
    EXPECT_EQ(ItemMapper()->CachedCount(), 0);
    EXPECT_FALSE(session->Connected());
}

TEST_F(DM, TwoClientsNeverShareAnIdentifier)
{
    // Another program reserves its block while this one is reserving.
    QList<TObjectID> theirs;
    // The hook runs inside this program's first reservation. Since the identifier block lives in
    // global variables, it saves them, starts with an empty block as another program would, stores
    // ten items and puts the values back. Without the restore both sides would go on with one
    // shared block and the test would prove nothing.
    MemStorage::Db().afterSequenceCall = [&] {
        const TObjectID next = NextID, end = BlockEnd;
        const int inc = IncObjectID;
        ResetIDBlock();
        IncObjectID = 1000;
        for (int i = 0; i < 10; ++i)
            theirs << Stored(QStringLiteral("B%1").arg(i))->GetID();
        NextID = next;
        BlockEnd = end;
        IncObjectID = inc;
    };
    QList<TObjectID> mine;
    for (int i = 0; i < 10; ++i)
        mine << Stored(QStringLiteral("A%1").arg(i))->GetID();
    // Exactly ten also shows that the hook ran once; a second run would have made it twenty.
    ASSERT_EQ(theirs.size(), 10);
    QSet<qint64> distinct;
    for (const TObjectID id : mine + theirs)
        distinct.insert(id.raw());
    EXPECT_EQ(distinct.size(), 20);
}

TEST_F(DM, IdentifierBlockWithoutAStepUsesTheDefaultStep)
{
    // A step of zero is replaced by 1000 at the first reservation. One call covers a block of ten:
    // if the first identifier is n, the last is n + 9000, which is where the sequence stands
    // afterwards. Asking with an increment of 0 reads that value without moving it.
    IncObjectID = 0;
    auto *a = Stored(QStringLiteral("A"));
    auto *b = Stored(QStringLiteral("B"));
    EXPECT_EQ(IncObjectID, 1000);
    EXPECT_EQ(b->GetID().raw() - a->GetID().raw(), 1000 * TObjectID::Scale);
    EXPECT_EQ(MemStorage::Db().sequenceCalls, 1);
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("OBJECTID"), 0).raw(), a->GetID().raw() + 9000 * TObjectID::Scale);
}

TEST_F(DM, LongSessionsAndLargeListsAskTheSequenceRarely)
{
    // Saves one by one: plain blocks of ten at first, then each block larger,
    // the identifiers always one step apart and never repeated.
    QSet<qint64> ids;
    for (int i = 0; i < 2000; ++i)
        ids.insert(Stored(QStringLiteral("A%1").arg(i))->GetID().raw());
    EXPECT_EQ(ids.size(), 2000);
    // Blocks of ten throughout would need 200 calls for 2000 items, so staying below 15 is
    // possible only if the blocks grow.
    EXPECT_LT(MemStorage::Db().sequenceCalls, 15);

    // A list of new items takes the whole block it needs in one call.
    ResetIDBlock();
    const int before = MemStorage::Db().sequenceCalls;
    auto *list = TFWObject::Create<TPDList>(session);
    for (int i = 0; i < 5000; ++i)
        TFWObject::Create<TpdTestItem>(list)->SetKod(QStringLiteral("B%1").arg(i));
    // The list knows how many new items it holds and reserves for all 5000 before saving them;
    // item by item it would take several blocks.
    list->SaveAll();
    EXPECT_EQ(MemStorage::Db().sequenceCalls - before, 1);
    for (int i = 1; i < list->GetCount(); ++i)
        EXPECT_EQ(list->GetItem(i)->GetID().raw() - list->GetItem(i - 1)->GetID().raw(), 1000 * TObjectID::Scale);
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("OBJECTID"), 0), list->GetItem(4999)->GetID())
        << "the block ends at the last identifier it gave";
    // The identifiers left in the dropped block are lost, not reused, and the new block must not
    // overlap any given out earlier.
    for (int i = 0; i < list->GetCount(); ++i)
        EXPECT_FALSE(ids.contains(list->GetItem(i)->GetID().raw()));
}

TEST_F(DM, SequenceBookModeTakesOneIdentifierPerInsert)
{
    // In this mode no blocks are used: every insert calls the sequence, and the sequence is named
    // after the table, S_TESTITEM for testitem.
    UseSeparateID = 2;
    Stored(QStringLiteral("A"));
    Stored(QStringLiteral("B"));
    EXPECT_EQ(MemStorage::Db().sequenceCalls, 2);
    EXPECT_TRUE(MemStorage::Db().sequences.contains(QStringLiteral("S_TESTITEM")));
}

// Each mapper carries its own cache, so sharing one between sessions would let one client see
// copies loaded by another.
TEST_F(DM, EachSessionHasItsOwnMapper)
{
    TDMSession *other = Open(QStringLiteral("boris"));
    TDMObject *mine = ItemMapper();
    TDMObject *theirs = other->GetDMObjectForClass(&TpdTestItem::Class());
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine, ItemMapper()) << "created once per session and kept";
    EXPECT_EQ(mine->Session(), session);
    EXPECT_EQ(mine->PDClass(), &TpdTestItem::Class());
    EXPECT_EQ(mine->TableName(), QStringLiteral("testitem"));
    EXPECT_EQ(mine->IDFieldName(), QStringLiteral("ID"));
}

// The texts start with the class of the actual object, TMemSession here, not the base class that
// declares the method.
TEST_F(DM, ErrorTexts)
{
    EXPECT_EQ(MessageOf([&] { session->GetDMObject(nullptr); }),
              QStringLiteral("TMemSession.GetDMObject: no PDObject assigned!"));
    EXPECT_EQ(MessageOf([&] { session->GetDMObjectForClass(&TPDObject::Class()); }),
              QStringLiteral("TMemSession.GetDMObject: no DMClass assigned for TPDObject!"));
    // The second argument turns the missing registration from an error into a null result, for
    // callers that only want to ask.
    EXPECT_EQ(session->GetDMObjectForClass(&TPDObject::Class(), true), nullptr);
    EXPECT_EQ(MessageOf([&] { TMemObject::Class().Create(nullptr); }),
              QStringLiteral("TMemObject.Create: no Session assigned!"));
    EXPECT_EQ(MessageOf([&] {
                  TMemObjectFactory::Instance()->RegisterClasses(TpdTestItem::Class(), TMemObject::Class());
              }),
              QStringLiteral("TMemObjectFactory.RegisterClasses: TPDObject already registered!"));
    // Created straight from its class without a parent, this session has no factory to find and no
    // owner to free it, hence the explicit Free.
    auto *loose = TMemObjectFactory::Instance()->GetSessionClass().Create(nullptr);
    EXPECT_EQ(MessageOf([&] { loose->GetObjectFactory(); }), QStringLiteral("Object factory not assigned"));
    loose->Free();
    EXPECT_EQ(MessageOf([&] { TPDObject::CreateById<TpdTestItem>(session, TObjectID::fromInt(42)); }),
              QStringLiteral("TpdTestItem.CreateById(42) object not found"));
}

TEST_F(DM, CommitAndRollbackReachEveryMapper)
{
    const TObjectID item = Stored(QStringLiteral("K"))->GetID();
    auto *org = TFWObject::Create<TpdTestOrg>(session);
    org->SetKod(QStringLiteral("1"));
    org->Save();
    // Commits first, so that the records outlive the rollback and both caches start empty; the two
    // loads after it then fill one mapper each.
    session->Commit();
    TPDObject::CreateById<TpdTestItem>(session, item);
    TPDObject::CreateById<TpdTestOrg>(session, org->GetID());
    session->Rollback();
    EXPECT_EQ(ItemMapper()->CachedCount(), 0);
    EXPECT_EQ(session->GetDMObjectForClass(&TpdTestOrg::Class())->CachedCount(), 0);
}

TEST(DMFactory, SingletonAccessAndTexts)
{
    // Other tests may have left an instance behind, so the test starts by releasing it. Request 0
    // only looks and returns null when there is none, whereas Instance creates one on first use;
    // other requests such as 5 are refused.
    TMemObjectFactory::ReleaseInstance();
    EXPECT_EQ(TMemObjectFactory::AccessInstance(0), nullptr);
    TMemObjectFactory *factory = TMemObjectFactory::Instance();
    EXPECT_EQ(TMemObjectFactory::AccessInstance(0), factory);
    EXPECT_EQ(TMemObjectFactory::Instance(), factory);
    EXPECT_NE(static_cast<TDMObjectFactory *>(factory), TDMObjectFactory::AccessInstance(0))
        << "each factory class keeps its own instance";
    EXPECT_EQ(MessageOf([] { TMemObjectFactory::AccessInstance(5); }),
              QStringLiteral("Illegal request 5 in AccessInstance"));
    EXPECT_EQ(MessageOf([] { TFWObject::Create<TMemObjectFactory>(nullptr); }),
              QStringLiteral("Access class TMemObjectFactory through Instance only"));
    EXPECT_EQ(TMemObjectFactory::AccessInstance(0), factory) << "a refused construction leaves the instance";

    TDMSession *session = factory->CreateSession();
    EXPECT_EQ(session->ClassName(), QStringLiteral("TMemSession"));
    EXPECT_EQ(session->Parent(), factory);
    session->Connect();
    MainSession = session;
    EXPECT_EQ(CurrentUserName(), QString());
    session->UserName = QStringLiteral("anna");
    EXPECT_EQ(CurrentUserName(), QStringLiteral("anna"));
    // The session is a child of the factory and is freed with it, so the session pointer must not
    // be used after this line.
    TMemObjectFactory::ReleaseInstance();
    EXPECT_EQ(TMemObjectFactory::AccessInstance(0), nullptr);
    EXPECT_EQ(MainSession, nullptr) << "a freed main session is forgotten";
}

TEST(DMRegistry, FindsClassesIgnoringCaseAndWarnsOnDuplicates)
{
    // Another test of the program may have registered the class for its
    // mappers: it starts from an unregistered class and gets it back.
    const int registeredBefore = GetPDClassList().count(&TpdTestOrg::Class());
    for (int i = 0; i < registeredBefore; ++i)
        UnregisterPDClass(TpdTestOrg::Class());
    QStringList messages;
    // The handler refers to the local list of messages and must be removed before the test ends,
    // which the reset further down does.
    SetShowMsgHandler([&](const QString &text) { messages << text; });
    RegisterPDClass(TpdTestOrg::Class(), QStringLiteral("Организация"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(FindPDClass(QStringLiteral("tpdtestorg")), &TpdTestOrg::Class());
    EXPECT_EQ(FindPDClass(QStringLiteral("TPDTESTORG")), &TpdTestOrg::Class());
    EXPECT_EQ(FindPDClass(QString()), nullptr);
    EXPECT_EQ(FindPDClass(QStringLiteral("TpdTestOr")), nullptr);
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdTestOrg")), QStringLiteral("Организация"));

    RegisterPDClass(TpdTestOrg::Class(), QStringLiteral("Организация"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Класс TpdTestOrg уже зарегистрирован.")});
    EXPECT_EQ(FindPDClass(QStringLiteral("TpdTestOrg")), &TpdTestOrg::Class());
    // A repeated registration warns but still adds an entry. Each unregistering removes one, so
    // the two calls below are both needed before the class can no longer be found.
    EXPECT_EQ(GetPDClassList().count(&TpdTestOrg::Class()), 2);

    UnregisterPDClass(TpdTestOrg::Class());
    UnregisterPDClass(TpdTestOrg::Class());
    EXPECT_EQ(FindPDClass(QStringLiteral("TpdTestOrg")), nullptr);
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdTestOrg")), QStringLiteral("Организация"))
        << "the caption stays";
    SetShowMsgHandler(nullptr);
    // No entry is left at this point, so the class goes back in without the duplicate message.
    if (registeredBefore > 0)
        RegisterPDClass(TpdTestOrg::Class(), QStringLiteral("Организация"));
}
