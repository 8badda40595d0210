// Domain objects on the in-memory storage: class objects, construction,
// setter routines with their change reporting, stamping, references, keys,
// loading, saving and the life-cycle hooks.
#include "clock_wait.h"
#include "dm_contract_tests.h"
#include "mem_storage_traits.h"

namespace {
// Runs domain objects through creation, setters, saving, loading, copying and deletion on
// MemStorage, whose rows and recorded writes the tests read back through MemStorage::Db(). The
// session comes from StorageTest, and StoredOrg supplies organisations that already have a record.
// A typical test saves an object to get a clean starting state, makes one change, then checks the
// modified flag, the owner and time stamp, the notifications or the writes. The session's UserName
// decides which owner a change stamps, so tests switch it between steps and the order of those
// steps matters.
class PDObject : public StorageTest<MemStorage>
{
protected:
    // The result has been saved, so it carries an identifier and a cleared modified flag. SetName
    // runs exactly once here, which the nameSideEffects count in the loading test relies on.
    // Nothing is committed; tests that want that call Commit themselves.
    TpdTestOrg *StoredOrg(const QString &kod, const QString &name)
    {
        auto *org = TFWObject::Create<TpdTestOrg>(session);
        org->SetKod(kod);
        org->SetName(name);
        org->Save();
        return org;
    }
};
} // namespace

TEST(PDClass, ClassLevelOperationsFromClassAndInstance)
{
    // A class's revision text is its ancestor's followed by its own. GetRevisionNumber drops the
    // markers and puts nothing between the numbers, so 1.11 of TPDObject and 1.2 of TpdTestOrg run
    // together as 1.111.2.
    EXPECT_EQ(TpdTestOrg::Class().GetRevision(), QStringLiteral("$Revision:1.11$$Revision:1.2$"));
    EXPECT_EQ(GetRevisionNumber(TpdTestOrg::Class()), QStringLiteral("1.111.2"));
    EXPECT_EQ(GetRevisionNumber(TPDObject::Class()), QStringLiteral("1.11"));
    EXPECT_EQ(TpdTestOrg::Class().GetClassCaption(), QStringLiteral("Организация"));
    // Without a caption of its own a class is named by its class name.
    EXPECT_EQ(TpdTestLine::Class().GetClassCaption(), QStringLiteral("TpdTestLine"));
    EXPECT_EQ(TpdTestOrg::Class().GetTreeNodeID(), 6002);
    EXPECT_EQ(TpdTestLine::Class().GetTreeNodeID(), 0);
    EXPECT_TRUE(TpdTestOrg::Class().InheritsFrom(TPDObject::Class()));
    EXPECT_FALSE(TPDObject::Class().InheritsFrom(TpdTestOrg::Class()));
}

TEST_F(PDObject, VirtualConstructorMakesTheRealClassAndReportsCreation)
{
    QList<int> kinds;
    // The class is passed as a value at run time, so Append can only return the base pointer type;
    // the checks below show that the object behind it is a full TpdTestOrg.
    auto *list = TPDList::CreateFromDM(session, nullptr, &TpdTestOrg::Class());
    list->OnNotify = [&](TFWObject *, TPDObject *, int kind) { kinds << kind; };
    TPDObject *object = list->Append();
    EXPECT_EQ(&object->GetClass(), &TpdTestOrg::Class());
    EXPECT_EQ(object->ClassName(), QStringLiteral("TpdTestOrg"));
    EXPECT_EQ(object->GetSession(), session);
    // The order is part of the contract: a listener hears of the object's creation before it hears
    // that the list has taken it.
    EXPECT_EQ(kinds, QList<int>({nkCreated, nkAppended}));
}

TEST_F(PDObject, ObjectWithoutSessionNamesItsClass)
{
    auto *orphan = TFWObject::Create<TpdTestOrg>(nullptr);
    // The test fixes the message, not the call that raises it: any of the three may throw, and
    // FAIL is reached only when none does.
    try {
        orphan->Save();
        orphan->SetName(QStringLiteral("x"));
        orphan->Save();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TpdTestOrg.Session is nil"));
    }
    // Created with a null parent, so the test frees it itself.
    orphan->Free();
}

TEST_F(PDObject, SettersReportChangesAndStampOwnerAndTime)
{
    auto *item = NewItem(session, QStringLiteral("K"));
    item->Save();
    // Switching the user after the first save tells the stamps apart: anna can only come from the
    // first one, boris only from a later change.
    session->UserName = QStringLiteral("boris");
    const TDateTime stamped = item->GetChangeTime();
    const QString owner = item->GetOwner();
    EXPECT_EQ(owner, QStringLiteral("anna"));

    // Same value: nothing changes, no stamp.
    WaitForClockTick();
    // Without the clock tick just waited for, a wrongly renewed time could equal the stored one
    // and the comparison below would pass by accident.
    item->SetKod(QStringLiteral("K"));
    // Rounded to six decimals this is 0, the amount the item already has, so the setter sees no
    // change.
    item->SetAmount(0.0000001); // beyond the sixth decimal
    item->SetQty(0);
    EXPECT_FALSE(item->GetModified());
    EXPECT_EQ(item->GetChangeTime(), stamped);
    EXPECT_EQ(item->GetOwner(), owner);

    // The seventh decimal rounds up, giving 2.000001. That differs from the stored 0, so this time
    // the flag, the time and the owner all move.
    item->SetAmount(2.0000005);
    EXPECT_DOUBLE_EQ(item->Amount(), 2.000001) << "stored to six decimals";
    EXPECT_TRUE(item->GetModified());
    EXPECT_GT(item->GetChangeTime(), stamped);
    EXPECT_EQ(item->GetOwner(), QStringLiteral("boris"));
}

TEST_F(PDObject, KeepOwnerKeepsAnOwnerAlreadySet)
{
    // The switch is static, so it holds for the whole class and not for this item alone.
    TpdTestItem::keepOwner = true;
    auto *item = NewItem(session, QStringLiteral("K"));
    // The item has not been saved yet: the stamp comes with the change, not with the write.
    EXPECT_EQ(item->GetOwner(), QStringLiteral("anna")) << "an empty owner is always stamped";
    session->UserName = QStringLiteral("boris");
    item->SetName(QStringLiteral("other"));
    EXPECT_EQ(item->GetOwner(), QStringLiteral("anna"));
}

TEST_F(PDObject, ChangeIsNotifiedAndReachesTheHolder)
{
    auto *doc = TFWObject::Create<TpdTestDoc>(session);
    doc->SetNum(QStringLiteral("1"));
    doc->Save();
    auto *line = static_cast<TpdTestLine *>(doc->Lines()->Append());
    // Appending a still empty line does not count as a change of the document; only the setter
    // below does.
    EXPECT_FALSE(doc->GetModified());
    line->SetName(QStringLiteral("x"));
    // The change climbs from the line to its list and from there to the document.
    EXPECT_TRUE(doc->Lines()->GetModified());
    EXPECT_TRUE(doc->GetModified()) << "a changed line marks its document modified";
}

TEST_F(PDObject, LoadingSetsPropertiesWithoutSideEffectsOrModifiedFlag)
{
    auto *org = StoredOrg(QStringLiteral("01"), QStringLiteral("Альфа"));
    EXPECT_EQ(org->nameSideEffects, 1);
    session->Commit();
    auto *read = TPDObject::CreateById<TpdTestOrg>(session, org->GetID());
    EXPECT_EQ(read->Name(), QStringLiteral("Альфа"));
    // The counter belongs to each object. The 1 on org came from SetName in StoredOrg; loading
    // fills the name without the setter's side effect, so the new object stays at 0.
    EXPECT_EQ(read->nameSideEffects, 0);
    EXPECT_FALSE(read->GetModified());
    EXPECT_TRUE(read->IsIdle());
}

TEST_F(PDObject, LoadOfZeroEmptiesTheObject)
{
    auto *item = NewItem(session, QStringLiteral("K"));
    item->SetQty(5);
    item->Save();
    // A default identifier is no error here. It resets every property, the owner and the time
    // stamp included, and leaves the object clean.
    item->Load(TObjectID());
    EXPECT_FALSE(item->HasID());
    EXPECT_EQ(item->Kod(), QString());
    EXPECT_EQ(item->Qty(), 0);
    EXPECT_EQ(item->GetOwner(), QString());
    EXPECT_TRUE(item->GetChangeTime().isEmpty());
    EXPECT_FALSE(item->GetModified());
}

TEST_F(PDObject, AKeyCodeClearedBySetterOrByLoadingARecordWithoutOneReadsBackEmpty)
{
    // This record has a name but no code, so a load from it must bring a value and clear another
    // one at the same time.
    auto *blank = StoredOrg(QString(), QStringLiteral("Без кода"));
    // A code short enough to be kept inline and a longer one.
    for (const QString &kod : {QStringLiteral("01"), QStringLiteral("Организация 01")}) {
        auto *org = StoredOrg(kod, QStringLiteral("Альфа"));
        org->SetKod(QString());
        EXPECT_EQ(org->Kod(), QString()) << kod.toStdString();
        EXPECT_TRUE(org->GetModified());

        // The code is put back first so that the load has an old value to clear; on an already
        // empty code the check would prove nothing.
        org->SetKod(kod);
        org->Load(blank->GetID());
        EXPECT_EQ(org->Kod(), QString()) << kod.toStdString() << ": the loaded record has no code";
        EXPECT_EQ(org->Name(), QStringLiteral("Без кода"));
    }
}

TEST_F(PDObject, SaveWritesOwnedObjectsFirstAndClearsTheFlag)
{
    auto *doc = TFWObject::Create<TpdTestDoc>(session);
    doc->SetNum(QStringLiteral("7"));
    doc->Save();
    MemStorage::Db().writes.clear();
    // No field of the document itself changes. It is written again below only because the changed
    // line marks it modified.
    static_cast<TpdTestLine *>(doc->Lines()->Append())->SetName(QStringLiteral("a"));
    doc->Save();
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(MemStorage::Db().writes.size(), 2);
    // The document has had its record since the first save, so it gets an update, while the new
    // line gets an insert and comes first.
    EXPECT_TRUE(MemStorage::Db().writes.at(0).startsWith(QStringLiteral("insert testline ")));
    EXPECT_EQ(MemStorage::Db().writes.at(1), QStringLiteral("update testdoc ") + IDToStr(doc->GetID()));
    EXPECT_FALSE(doc->GetModified());
    EXPECT_FALSE(doc->Lines()->GetModified());

    MemStorage::Db().writes.clear();
    doc->Save();
    EXPECT_TRUE(MemStorage::Db().writes.isEmpty()) << "a clean object is not written";
}

TEST_F(PDObject, InsertCallsAfterSetIDOnceWithTheNewIdentifier)
{
    auto *item = NewItem(session, QStringLiteral("K"));
    item->Save();
    // The entry carries the identifier the item ends up with, so the hook ran after it was
    // assigned.
    EXPECT_EQ(TestHookLog(), QStringList{QStringLiteral("AfterSetID ") + IDToStr(item->GetID())});
    item->SetID(TObjectID::fromInt(5));
    EXPECT_EQ(TestHookLog().size(), 1) << "SetID calls no hook";
}

TEST_F(PDObject, SaveKeepingModifiedLeavesTheObjectModified)
{
    auto *item = NewItem(session, QStringLiteral("K"));
    item->SaveKeepingModified();
    EXPECT_TRUE(item->HasID());
    // The row and the identifier are there as after Save, yet the object still counts as changed.
    EXPECT_TRUE(item->GetModified());
    EXPECT_TRUE(MemStorage::Db().HasRow(QStringLiteral("testitem"), item->GetID()));
}

TEST_F(PDObject, FailedSaveLeavesTheObjectModifiedWithoutIdentifier)
{
    auto *item = NewItem(session, QStringLiteral("K"));
    // This is a count of inserts to fail. The first Save uses it up, which is why the second one
    // below succeeds without a reset.
    MemStorage::Db().failInserts = 1;
    EXPECT_THROW(item->Save(), Exception);
    EXPECT_FALSE(item->HasID());
    EXPECT_TRUE(item->GetModified());
    // The saving state has to be left on the exception path too, not just after a successful
    // write.
    EXPECT_FALSE(item->Saving());
    // Read between the two saves, after whatever the failed insert did to the counter, so it is
    // exactly the value the second save must take.
    const TObjectID lost = NextID;
    item->Save();
    EXPECT_EQ(item->GetID().raw(), lost.raw()) << "the next insert takes the following identifier";
}

TEST_F(PDObject, CloneAssignAndClear)
{
    auto *holder = TFWObject::Create<TpdTestDoc>(session);
    // The item is created under a document, not the session, so that the parent check on the clone
    // can tell the two apart.
    auto *item = TFWObject::Create<TpdTestItem>(holder);
    item->SetKod(QStringLiteral("K"));
    item->SetAmount(1.5);
    item->Save();

    TPDObject *clone = item->Clone();
    EXPECT_EQ(clone->Parent(), session) << "a clone lives in the session, not under the holder";
    // Clone and original stand for the same record, unlike Assign below, which copies the contents
    // into an object that keeps its own.
    EXPECT_EQ(clone->GetID(), item->GetID());
    EXPECT_EQ(static_cast<TpdTestItem *>(clone)->Amount(), 1.5);
    EXPECT_EQ(clone->GetOwner(), item->GetOwner());
    // Owner and time are carried over as they are; cloning is not a change and does not stamp.
    EXPECT_EQ(clone->GetChangeTime(), item->GetChangeTime());

    auto *other = NewItem(session, QStringLiteral("Z"));
    other->Save();
    const TObjectID ownID = other->GetID();
    other->Assign(item);
    EXPECT_EQ(other->GetID(), ownID) << "Assign keeps the own identifier";
    EXPECT_EQ(other->Kod(), QStringLiteral("K"));
    EXPECT_TRUE(other->GetModified());

    other->Clear();
    EXPECT_FALSE(other->HasID());
    EXPECT_EQ(other->Kod(), QString());
    EXPECT_EQ(other->Amount(), 0.0);
}

// A pick is published read-only, yet it is the object's own value: every copy
// carries the chosen index, while a reference is neither copied nor loaded.
TEST_F(PDObject, CopiesCarryTheChosenIndexOfAPickButLeaveReferencesAlone)
{
    auto *org = StoredOrg(QStringLiteral("01"), QStringLiteral("Альфа"));
    auto *item = NewItem(session, QStringLiteral("K"));
    item->SetOrgID(org->GetID());
    item->State()->SetName(QStringLiteral("Закрыт"));
    item->Save();

    auto *clone = static_cast<TpdTestItem *>(item->Clone());
    EXPECT_EQ(clone->State()->ValueIndex(), 2);

    auto *other = NewItem(session, QStringLiteral("Z"));
    other->Assign(item);
    EXPECT_EQ(other->State()->GetName(), QStringLiteral("Закрыт"));
    EXPECT_EQ(other->OrgID(), org->GetID());
    // Copying the reference copies only the identifier. The referenced object is built when Org()
    // is first called, and nobody has called it on this copy.
    for (TFWObject *child : other->Children())
        EXPECT_EQ(dynamic_cast<TpdTestOrg *>(child), nullptr) << "the copy loads no referenced record";

    other->Clear();
    EXPECT_EQ(other->State()->ValueIndex(), 0) << "a cleared object takes the fresh pick value";

    // A copy refreshed from the mapper's cache is a load: the index arrives,
    // the object is not marked modified.
    TDMObject *mapper = session->GetDMObjectForClass(&TpdTestItem::Class());
    mapper->CacheObject(item);
    auto *cached = TFWObject::Create<TpdTestItem>(session);
    mapper->SetObjectID(cached, item->GetID());
    // Lowered by hand so that a raised flag after the refresh could come only from the refresh
    // itself.
    cached->SetModified(false);
    ASSERT_TRUE(mapper->RefreshFromCache(cached));
    EXPECT_EQ(cached->State()->ValueIndex(), 2);
    EXPECT_FALSE(cached->GetModified());
}

TEST_F(PDObject, DeleteNotifiesAndRemovesTheRecordButNotTheObject)
{
    auto *item = NewItem(session, QStringLiteral("K"));
    item->Save();
    QList<int> kinds;
    item->OnNotify = [&](TFWObject *, TPDObject *, int kind) { kinds << kind; };
    item->Delete();
    EXPECT_EQ(kinds, QList<int>{nkDeleted});
    EXPECT_FALSE(MemStorage::Db().HasRow(QStringLiteral("testitem"), item->GetID()));
    // Only the record is gone. The object stays alive with its values, and the caller's pointer
    // remains usable.
    EXPECT_EQ(item->Kod(), QStringLiteral("K"));
}

TEST_F(PDObject, RefObjectIsCreatedOnFirstUseAndFollowsTheReference)
{
    auto *org = StoredOrg(QStringLiteral("01"), QStringLiteral("Альфа"));
    auto *item = NewItem(session, QStringLiteral("K"));

    TpdTestOrg *empty = item->Org();
    ASSERT_NE(empty, nullptr) << "reference 0 gives an empty object, never null";
    EXPECT_FALSE(empty->HasID());
    EXPECT_TRUE(empty->AutoCreated());
    EXPECT_EQ(empty->Parent(), item);

    item->SetOrgID(org->GetID());
    // After the reference changes, Org() has to be asked again. The object behind the earlier
    // pointer is freed in the switch, so such pointers must not be kept.
    TpdTestOrg *loaded = item->Org();
    EXPECT_EQ(loaded->Name(), QStringLiteral("Альфа"));
    EXPECT_EQ(loaded->GetID(), org->GetID());
    EXPECT_EQ(item->GetChildCount(), 1) << "the old referenced object was freed";
}

TEST_F(PDObject, KeySetterOnAReferencedObjectReloadsItByKey)
{
    auto *alpha = StoredOrg(QStringLiteral("01"), QStringLiteral("Альфа"));
    auto *beta = StoredOrg(QStringLiteral("02"), QStringLiteral("Бета"));
    session->Commit();
    auto *item = NewItem(session, QStringLiteral("K"));
    item->SetOrgID(alpha->GetID());
    // Saving clears the flag, so the modified check below can only see the effect of the key
    // setter.
    item->Save();
    int assigned = 0;
    item->Org()->OnKeyValueAssigned = [&] { ++assigned; };

    // Typing another code replaces the referenced organisation, never renames it.
    item->Org()->SetKod(QStringLiteral("02"));
    EXPECT_EQ(item->Org()->GetID(), beta->GetID());
    EXPECT_EQ(item->Org()->Name(), QStringLiteral("Бета"));
    // The item's own reference now points to another organisation, which is a change of the item.
    EXPECT_TRUE(item->GetModified());
    EXPECT_EQ(assigned, 1);
    // Reading the first organisation anew shows that its stored code is untouched.
    EXPECT_EQ(TPDObject::CreateById<TpdTestOrg>(session, alpha->GetID())->Kod(), QStringLiteral("01"));

    // An unknown code ends silently and keeps the referenced object.
    EXPECT_THROW(item->Org()->SetKod(QStringLiteral("99")), EAbort);
    EXPECT_EQ(item->Org()->Kod(), QStringLiteral("02"));

    // An empty code empties it.
    item->Org()->SetKod(QString());
    EXPECT_FALSE(item->Org()->HasID());
    // Emptying the reference is not an edit of the organisation, so the empty object stays clean.
    EXPECT_FALSE(item->Org()->GetModified());

    // On an object that is not an idle referenced one, the key is just stored.
    alpha->SetKod(QStringLiteral("03"));
    EXPECT_EQ(alpha->Kod(), QStringLiteral("03"));
    EXPECT_TRUE(alpha->GetModified());
}

TEST_F(PDObject, LoadByKeyValueAndCreateByKeyValue)
{
    auto *org = StoredOrg(QStringLiteral("01"), QStringLiteral("Альфа"));
    auto *found = TPDObject::CreateByKeyValue<TpdTestOrg>(session, QStringLiteral("01"));
    EXPECT_EQ(found->GetID(), org->GetID());
    auto *missing = TFWObject::Create<TpdTestOrg>(session);
    // A key that is not found is reported by the result here, while the setter on a referenced
    // object raises EAbort.
    EXPECT_FALSE(missing->LoadByKeyValue(QStringLiteral("zz")));

    // The base key is the identifier's text.
    auto *item = NewItem(session, QStringLiteral("K"));
    item->Save();
    auto *byID = TFWObject::Create<TpdTestItem>(session);
    EXPECT_TRUE(byID->LoadByKeyValue(IDToStr(item->GetID())));
    EXPECT_EQ(byID->Kod(), QStringLiteral("K"));
    EXPECT_FALSE(byID->LoadByKeyValue(QStringLiteral("123456")));
}

TEST_F(PDObject, PropertyCaptionsOfTheBase)
{
    auto *item = NewItem(session, QStringLiteral("K"));
    QString caption;
    // Property names match without regard to case, as the lower-case name here and the upper-case
    // one below show.
    EXPECT_TRUE(item->GetPropertyCaption(QStringLiteral("owner"), caption));
    EXPECT_EQ(caption, QStringLiteral("Владелец"));
    EXPECT_TRUE(item->GetPropertyCaption(QStringLiteral("CHANGETIME"), caption));
    EXPECT_EQ(caption, QStringLiteral("Время изменения"));
    // The base answers for its own properties only; Kod belongs to the item class.
    EXPECT_FALSE(item->GetPropertyCaption(QStringLiteral("Kod"), caption));
}

TEST_F(PDObject, LiveObjectCounting)
{
    auto *before = NewItem(session, QStringLiteral("old"));
    SetInstanceCounting(true);
    auto *a = NewItem(session, QStringLiteral("A"));
    auto *b = NewItem(session, QStringLiteral("B"));
    auto *org = TFWObject::Create<TpdTestOrg>(session);
    EXPECT_EQ(InstanceCountTotal(), 3);
    EXPECT_EQ(InstanceCountList(), QStringList({"TpdTestItem=2", "TpdTestOrg=1"}));
    a->Free();
    org->Free();
    before->Free(); // born before counting started: not counted
    // Three were counted and two of those freed, leaving b. Had freeing the older object been
    // counted as well, this would be 0.
    EXPECT_EQ(InstanceCountTotal(), 1);
    EXPECT_EQ(InstanceCountList(), QStringList{"TpdTestItem=1"});
    SetInstanceCounting(false);
    EXPECT_EQ(InstanceCountTotal(), 0);
    EXPECT_TRUE(InstanceCountList().isEmpty());
    // This object was counted, but switching off has already reset the total, so freeing it must
    // not push the total below zero.
    b->Free();
    EXPECT_EQ(InstanceCountTotal(), 0);
}
