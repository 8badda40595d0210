/*
 * Runs one set of typed tests of object storing, loading, locking, identifier allocation and lists
 * against whichever storage type the suite is instantiated with. The fixture puts the global
 * identifier settings into a known state, sets up the storage and opens a first session for the
 * user anna. The tests write through that session, and where committed state matters they commit
 * and look again from a second session of the user boris, so that a copy held by the writer cannot
 * pass for stored data. Identifier settings are process-wide, so the fixture resets them both
 * before and after each test.
 */
#pragma once

// The mapper contract, as tests that every storage must pass. A storage is
// given as a type with three static functions:
//
//   static void SetUpStorage();     // empty tables of test_domain.h, sequences at 0,
//                                   // mappers of the test classes registered
//   static void TearDownStorage();  // frees the factory with its sessions
//   static TDMSession *OpenSession(const QString &userName);  // connected session
//
// and the suite is instantiated in the storage's test program with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, DMContract, ::testing::Types<Storage>);
// Sessions opened by one test share one storage, like two clients of one database.

#include "clock_wait.h"
#include "db/db_datetime.h"
#include "test_domain.h"
#include "test_print.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QThread>

template<class Storage>
class StorageTest : public ::testing::Test
{
protected:
    // The globals are set before the storage and the first session exist, so nothing in a test
    // runs with settings left by an earlier one. IncObjectID = 1000 is the identifier step that
    // the allocation tests count with.
    void SetUp() override
    {
        ResetIDBlock();
        IncObjectID = 1000;
        UseSeparateID = 0;
        TpdTestItem::keepOwner = false;
        TestHookLog().clear();
        Storage::SetUpStorage();
        session = Storage::OpenSession(QStringLiteral("anna"));
    }
    void TearDown() override
    {
        // The storage goes first, while the settings it ran with still hold; only then are the
        // block and the globals put back for tests outside this suite.
        Storage::TearDownStorage();
        ResetIDBlock();
        UseSeparateID = 0;
        IncObjectID = 1000;
    }

    TDMSession *Open(const QString &user) { return Storage::OpenSession(user); }

    // The item is only created and filled; the caller saves it. An empty name is replaced by kod,
    // so NewItem(s, "K1") has the name "K1" as well.
    TpdTestItem *NewItem(TDMSession *s, const QString &kod, const QString &name = QString())
    {
        auto *item = TFWObject::Create<TpdTestItem>(s);
        item->SetKod(kod);
        item->SetName(name.isEmpty() ? kod : name);
        return item;
    }

    // Opened by SetUp and not to be used after TearDownStorage, which frees the sessions.
    TDMSession *session = nullptr;
};

// The base class depends on the template parameter, so the tests have to reach its members through
// this->.
template<class Storage>
class DMContract : public StorageTest<Storage>
{};

TYPED_TEST_SUITE_P(DMContract);

TYPED_TEST_P(DMContract, StoresAndReadsEveryPropertyKind)
{
    auto *item = this->NewItem(this->session, QStringLiteral("K1"), QStringLiteral("Ёлка «тест»"));
    // Seven decimals, to show the rounding to six: the value is expected back as 1234.567892,
    // while cutting it off would give 1234.567891.
    item->SetAmount(1234.5678915);
    item->SetQty(-5);
    const TDateTime dat = TDateTime::fromQDateTime(QDateTime(QDate(2023, 2, 28), QTime(13, 45, 10)));
    item->SetDat(dat);
    item->SetFlag(true);
    item->SetOrgID(TObjectID::fromInt(77));
    item->Save();
    ASSERT_TRUE(item->HasID());
    EXPECT_FALSE(item->GetModified());
    this->session->Commit();

    TDMSession *other = this->Open(QStringLiteral("boris"));
    auto *read = TPDObject::CreateById<TpdTestItem>(other, item->GetID());
    EXPECT_EQ(read->GetID(), item->GetID());
    EXPECT_EQ(read->Kod(), QStringLiteral("K1"));
    EXPECT_EQ(read->Name(), QStringLiteral("Ёлка «тест»"));
    EXPECT_DOUBLE_EQ(read->Amount(), 1234.567892);
    EXPECT_EQ(read->Qty(), -5);
    // A TDateTime counts days, so 1e-8 is just under a millisecond; the change time below is
    // allowed a whole second.
    EXPECT_NEAR(read->Dat().value(), dat.value(), 1e-8);
    EXPECT_TRUE(read->Flag());
    EXPECT_EQ(read->OrgID(), TObjectID::fromInt(77));
    // The owner is the user whose session stored the object, not boris, who reads it.
    EXPECT_EQ(read->GetOwner(), QStringLiteral("anna"));
    EXPECT_NEAR(read->GetChangeTime().value(), item->GetChangeTime().value(), 1.0 / 86400);
    EXPECT_FALSE(read->GetModified());
}

TYPED_TEST_P(DMContract, TheChangeTimeIsTakenOnceAndStoredAsKept)
{
    auto *item = this->NewItem(this->session, QStringLiteral("K1"));
    // Rounded in the same way as the stamp. Against an unrounded time the comparison could fail
    // within one millisecond: a stamp rounded down to 10.000 s is less than a clock reading of
    // 10.0004 s.
    const TDateTime before = RoundToMSecs(TDateTime::Now());
    item->SetName(QStringLiteral("changed"));
    item->SetQty(3);
    const TDateTime stamped = item->GetChangeTime();
    EXPECT_GE(stamped, before);
    EXPECT_EQ(stamped, RoundToMSecs(stamped)) << "kept to the millisecond, as stored";
    EXPECT_EQ(item->GetChangeTime(), stamped) << "asked again, the same time";
    item->Save();
    EXPECT_EQ(item->GetChangeTime(), stamped);
    this->session->Commit();

    TDMSession *other = this->Open(QStringLiteral("boris"));
    auto *read = TPDObject::CreateById<TpdTestItem>(other, item->GetID());
    // Compared exactly, because the stamp was already rounded before it was saved and storing it
    // must lose nothing more.
    EXPECT_EQ(read->GetChangeTime(), stamped);
}

TYPED_TEST_P(DMContract, UpdatesAndDeletesAreSeenByOtherSessions)
{
    auto *item = this->NewItem(this->session, QStringLiteral("K1"));
    item->Save();
    this->session->Commit();
    const TObjectID id = item->GetID();

    item->SetName(QStringLiteral("changed"));
    item->Save();
    this->session->Commit();
    TDMSession *other = this->Open(QStringLiteral("boris"));
    auto *read = TPDObject::CreateById<TpdTestItem>(other, id);
    EXPECT_EQ(read->Name(), QStringLiteral("changed"));

    item->Delete();
    this->session->Commit();
    other->Commit(); // a new transaction, no cached copies
    // Caught by hand rather than with EXPECT_ANY_THROW, because the message is part of the
    // contract: it names the class and the identifier.
    try {
        TPDObject::CreateById<TpdTestItem>(other, id);
        FAIL() << "a deleted record was found";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TpdTestItem.CreateById(") + IDToStr(id)
                                   + QStringLiteral(") object not found"));
    }
    // Unlike CreateById, Load does not throw for a missing record. It leaves the object without an
    // identifier, even though this one held the id before.
    read->Load(id);
    EXPECT_FALSE(read->HasID());
}

TYPED_TEST_P(DMContract, InsertOfAStoredIdentifierFailsAndKeepsTheRow)
{
    auto *item = this->NewItem(this->session, QStringLiteral("K1"), QStringLiteral("original"));
    item->Save();
    this->session->Commit();

    auto *intruder = this->NewItem(this->session, QStringLiteral("K2"), QStringLiteral("intruder"));
    intruder->SetID(item->GetID());
    // Calls the mapper directly and asks for an insert with the second argument, though the object
    // already carries an identifier, so that the storage itself has to refuse the duplicate.
    EXPECT_ANY_THROW(intruder->GetDMObject()->WriteObject(intruder, true));
    this->session->Rollback();

    TDMSession *other = this->Open(QStringLiteral("boris"));
    auto *read = TPDObject::CreateById<TpdTestItem>(other, item->GetID());
    EXPECT_EQ(read->Name(), QStringLiteral("original"));
}

TYPED_TEST_P(DMContract, RollbackUndoesWritesAndDropsCachedCopies)
{
    auto *kept = this->NewItem(this->session, QStringLiteral("K1"), QStringLiteral("kept"));
    kept->Save();
    this->session->Commit();

    auto *added = this->NewItem(this->session, QStringLiteral("K2"));
    added->Save();
    kept->SetName(QStringLiteral("changed"));
    kept->Save();
    auto *reader = TFWObject::Create<TpdTestItem>(this->session);
    reader->Load(kept->GetID());
    // The session sees its own uncommitted change, which also gives the rollback a changed copy to
    // drop.
    EXPECT_EQ(reader->Name(), QStringLiteral("changed"));
    this->session->Rollback();

    // Loading the null identifier in between makes the next Load a change of identifier, so the
    // check does not rest on how a repeated load of the same one behaves.
    reader->Load(TObjectID());
    reader->Load(kept->GetID());
    EXPECT_EQ(reader->Name(), QStringLiteral("kept"));
    reader->Load(added->GetID());
    EXPECT_FALSE(reader->HasID());
}

TYPED_TEST_P(DMContract, LockResults)
{
    auto *item = this->NewItem(this->session, QStringLiteral("K1"));
    EXPECT_EQ(item->Lock(), lrLocked) << "an object without identifier needs no lock";
    item->Save();
    this->session->Commit();
    const TObjectID id = item->GetID();

    TDMSession *other = this->Open(QStringLiteral("boris"));
    auto *theirs = TPDObject::CreateById<TpdTestItem>(other, id);
    auto *mine = TPDObject::CreateById<TpdTestItem>(this->session, id);
    EXPECT_EQ(mine->Lock(), lrLocked);
    // A lock held by another session is reported as a result, not thrown. It lasts until the
    // holder's transaction ends, so the same call succeeds after the commit below.
    EXPECT_EQ(theirs->Lock(), lrFailed);
    this->session->Commit();
    EXPECT_EQ(theirs->Lock(), lrLocked);
    other->Commit();

    // Changed by another session after it was loaded.
    mine->Load(id);
    // Stamps are kept to the millisecond, so without the wait the new stamp could equal the one
    // mine has loaded.
    WaitForClockTick();
    theirs->SetName(QStringLiteral("theirs"));
    theirs->Save();
    other->Commit();
    EXPECT_EQ(mine->Lock(), lrChanged);
    this->session->Rollback();

    theirs->Delete();
    other->Commit();
    // mine was not reloaded and still carries the identifier, so a vanished row must be told apart
    // from a changed one.
    EXPECT_EQ(mine->Lock(), lrNotFound);
}

TYPED_TEST_P(DMContract, IdentifierBlockIsReservedWithOneSequenceCall)
{
    // If the first identifier is F, the ten items get F to F + 9000 in steps of 1000, and the
    // sequence stands at F + 9000 from the first insert on. The eleventh item gets F + 10000 and
    // moves the sequence to F + 19000. Raw values carry the factor TObjectID::Scale, and an
    // increment of 0 reads the sequence without moving it.
    QList<TObjectID> ids;
    for (int i = 0; i < 10; ++i) {
        auto *item = this->NewItem(this->session, QStringLiteral("K%1").arg(i));
        item->Save();
        ids << item->GetID();
        // The whole block was reserved by the first insert.
        EXPECT_EQ(this->session->GetSequenceValue(QStringLiteral("OBJECTID"), 0).raw(),
                  ids.first().raw() + 9000 * TObjectID::Scale);
    }
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(ids[i].raw() - ids[i - 1].raw(), 1000 * TObjectID::Scale);
    auto *eleventh = this->NewItem(this->session, QStringLiteral("K10"));
    eleventh->Save();
    EXPECT_EQ(this->session->GetSequenceValue(QStringLiteral("OBJECTID"), 0).raw(),
              ids.first().raw() + 19000 * TObjectID::Scale);
    EXPECT_EQ(eleventh->GetID().raw(), ids.last().raw() + 1000 * TObjectID::Scale);
}

TYPED_TEST_P(DMContract, SeparateIdentifiersComeFromTheTableSequence)
{
    UseSeparateID = 1;
    auto *first = this->NewItem(this->session, QStringLiteral("A"));
    first->Save();
    auto *second = this->NewItem(this->session, QStringLiteral("B"));
    second->Save();
    EXPECT_EQ(second->GetID().raw() - first->GetID().raw(), 1000 * TObjectID::Scale);
    // No block is reserved here: the sequence stands at the last identifier handed out, F + 1000
    // after two saves, where a block of ten would have put it at F + 9000.
    EXPECT_EQ(this->session->GetSequenceValue(QStringLiteral("OBJECTID_testitem"), 0), second->GetID());
}

TYPED_TEST_P(DMContract, ListsFillByAllByConditionAndByValues)
{
    for (const char *kod : {"A", "B", "C"})
        this->NewItem(this->session, QString::fromLatin1(kod))->Save();
    this->session->Commit();

    TDMSession *other = this->Open(QStringLiteral("boris"));
    auto *all = TPDList::CreateAll(other, &TpdTestItem::Class());
    EXPECT_EQ(all->GetCount(), 3);
    // Filling a list must not mark its objects as modified, although it sets their properties.
    for (int i = 0; i < all->GetCount(); ++i)
        EXPECT_FALSE(all->GetItem(i)->GetModified());
    auto *byCondition = TPDList::CreateByFilter(other, QStringLiteral("kod = 'B'"), &TpdTestItem::Class());
    ASSERT_EQ(byCondition->GetCount(), 1);
    EXPECT_EQ(static_cast<TpdTestItem *>(byCondition->GetItem(0))->Kod(), QStringLiteral("B"));
    auto *byValues = TPDList::CreateByFilterValues(other, {QStringLiteral("C")}, QStringLiteral("Kod"),
                                                   &TpdTestItem::Class());
    ASSERT_EQ(byValues->GetCount(), 1);
    EXPECT_EQ(static_cast<TpdTestItem *>(byValues->GetItem(0))->Kod(), QStringLiteral("C"));
}

TYPED_TEST_P(DMContract, ListSaveWritesRemovalsOnlyWhenSaved)
{
    for (const char *kod : {"A", "B", "C"})
        this->NewItem(this->session, QString::fromLatin1(kod))->Save();
    this->session->Commit();

    auto *list = TPDList::CreateAll(this->session, &TpdTestItem::Class());
    // Neither the removal nor Clear is followed by SaveAll, so the commit has nothing to delete
    // and all three rows load again.
    list->DeleteAt(0);
    list->Clear();
    this->session->Commit();
    list->LoadAll(&TpdTestItem::Class());
    EXPECT_EQ(list->GetCount(), 3) << "Clear must not delete";

    // Locate also makes the found row current, and DeleteCurrent relies on that; hence an
    // assertion that stops the test if B is missing.
    ASSERT_TRUE(list->Locate(QStringLiteral("Kod"), QStringLiteral("B")));
    list->DeleteCurrent();
    // Whichever of A and C comes first is renamed, so the final check looks for the new name and
    // not for a Kod.
    static_cast<TpdTestItem *>(list->GetItem(0))->SetName(QStringLiteral("renamed"));
    list->SaveAll();
    EXPECT_FALSE(list->GetModified());
    this->session->Commit();

    TDMSession *other = this->Open(QStringLiteral("boris"));
    auto *stored = TPDList::CreateAll(other, &TpdTestItem::Class());
    EXPECT_EQ(stored->GetCount(), 2);
    EXPECT_FALSE(stored->Locate(QStringLiteral("Kod"), QStringLiteral("B")));
    EXPECT_TRUE(stored->Locate(QStringLiteral("Name"), QStringLiteral("renamed")));
}

// A new test must be added to this list as well as defined above, since gtest instantiates only
// the registered names.
REGISTER_TYPED_TEST_SUITE_P(DMContract, StoresAndReadsEveryPropertyKind, TheChangeTimeIsTakenOnceAndStoredAsKept,
                            UpdatesAndDeletesAreSeenByOtherSessions,
                            InsertOfAStoredIdentifierFailsAndKeepsTheRow, RollbackUndoesWritesAndDropsCachedCopies,
                            LockResults, IdentifierBlockIsReservedWithOneSequenceCall,
                            SeparateIdentifiersComeFromTheTableSequence,
                            ListsFillByAllByConditionAndByValues, ListSaveWritesRemovalsOnlyWhenSaved);
