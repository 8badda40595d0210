/*
 * Exercises the ownership tree of TFWObject, the memory pools behind it, the list iterator, the
 * sorted tables and TPickObject. Objects are made with Create, under a parent or with nullptr, and
 * ended with Free, which takes their children along. Probe writes hooks and destructions into one
 * shared log, so a test can compare the exact order of events. Tree frees its root at the end of a
 * test, so a test itself frees just what it detaches or makes without a parent.
 */
#include "fw_pool_spare.h"
#include "fwobject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>
#include <QMetaProperty>

namespace {

// Records the hooks of the ownership tree in the order they run.
class Probe : public TFWObject
{
public:
    // Without a log the probe stays silent; with one, the list must outlive the probe, whose
    // destructor still writes to it.
    explicit Probe(QString name = {}, QStringList *log = nullptr) : name(std::move(name)), log(log) {}
    ~Probe() override
    {
        if (log)
            log->append(QStringLiteral("free ") + name);
    }

    void ChildAdded(TFWObject *child) override
    {
        if (log)
            log->append(name + QStringLiteral(" added ") + static_cast<Probe *>(child)->name);
    }
    void ChildRemoved(TFWObject *child) override
    {
        // The child is still whole here: Free() calls this before destruction.
        if (log)
            log->append(name + QStringLiteral(" removed ") + static_cast<Probe *>(child)->name);
    }

    QString name;
    // Shared by the probes of a test, so the entries stand in the order the calls happened across
    // objects.
    QStringList *log;
};

struct Tree
{
    // Declared before root, whose initializer passes its address on.
    QStringList log;
    Probe *root = TFWObject::Create<Probe>(nullptr, QStringLiteral("root"), &log);
    // Freeing in the destructor body, before the members go, keeps the log alive while the probes
    // write their last entries.
    ~Tree() { root->Free(); }
};

} // namespace

TEST(FWObject, ReparentingCallsHooksAndKeepsOneChildrenList)
{
    Tree t;
    auto *a = TFWObject::Create<Probe>(t.root, QStringLiteral("a"), &t.log);
    auto *b = TFWObject::Create<Probe>(t.root, QStringLiteral("b"), &t.log);
    auto *c = TFWObject::Create<Probe>(a, QStringLiteral("c"), &t.log);
    // Creating the probes has already logged their additions; the comparisons below should see
    // just the move.
    t.log.clear();

    // The old parent loses the child before the new one gains it, so at no moment do both list it.
    c->SetParent(b);
    EXPECT_EQ(t.log, QStringList({"a removed c", "b added c"}));
    EXPECT_EQ(a->GetChildCount(), 0);
    ASSERT_EQ(b->GetChildCount(), 1);
    EXPECT_EQ(b->GetChild(0), c);
    EXPECT_EQ(c->Parent(), b);

    // Setting the same parent again does nothing.
    t.log.clear();
    c->SetParent(b);
    EXPECT_TRUE(t.log.isEmpty());

    // RemoveChild detaches and hands the object back without freeing it. With no parent left, the
    // root's Free no longer reaches it, hence the Free below.
    EXPECT_EQ(t.root->RemoveChild(a), a);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(t.root->GetChildCount(), 1);
    a->Free();
}

TEST(FWObject, FreeLeavesParentThenFreesChildrenFirstToLast)
{
    Tree t;
    auto *a = TFWObject::Create<Probe>(t.root, QStringLiteral("a"), &t.log);
    TFWObject::Create<Probe>(a, QStringLiteral("a1"), &t.log);
    TFWObject::Create<Probe>(a, QStringLiteral("a2"), &t.log);
    t.log.clear();

    // The object leaves its parent first, then each child is detached and destroyed in turn, and
    // its own destructor comes last. The root's list therefore no longer names it once destruction
    // starts.
    a->Free();
    EXPECT_EQ(t.log, QStringList({"root removed a", "a removed a1", "free a1", "a removed a2", "free a2", "free a"}));
    EXPECT_EQ(t.root->GetChildCount(), 0);
}

TEST(FWObject, ChildErrors)
{
    Tree t;
    auto *stranger = TFWObject::Create<Probe>(nullptr, QStringLiteral("x"));
    try {
        // Removing an object that is not a child raises an exception and is not silently ignored.
        t.root->RemoveChild(stranger);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Child not found"));
    }
    stranger->Free();

    TFWObject::Create<Probe>(t.root, QStringLiteral("a"));
    // With one child, only index 0 is valid; 1 is the first position past the end.
    for (int index : {-1, 1, 5}) {
        try {
            t.root->GetChild(index);
            FAIL() << "no exception for " << index;
        } catch (const Exception &e) {
            // The text has no space before the number, so -1 reads "Invalid position-1".
            EXPECT_EQ(e.message(), QStringLiteral("Invalid position") + QString::number(index));
        }
    }
}

TEST(FWObject, ModifiedPropagatesUpAndFiresEachOnChange)
{
    Tree t;
    auto *parent = TFWObject::Create<Probe>(t.root, QStringLiteral("p"));
    auto *child = TFWObject::Create<Probe>(parent, QStringLiteral("c"));
    QStringList fired;
    for (Probe *p : {t.root, parent, child})
        p->OnChange = [&fired](TFWObject *sender) { fired << static_cast<Probe *>(sender)->name; };

    // Each handler gets its own object as the sender, not the child where the change began, which
    // is why three different names are recorded.
    child->SetModified(true);
    EXPECT_EQ(fired, QStringList({"c", "p", "root"}));
    EXPECT_TRUE(t.root->GetModified());
    EXPECT_TRUE(parent->GetModified());

    // Clearing does not propagate.
    fired.clear();
    child->SetModified(false);
    EXPECT_FALSE(child->GetModified());
    EXPECT_TRUE(parent->GetModified());
    EXPECT_TRUE(fired.isEmpty());
}

// Objects of every size come from the pools aligned, apart and intact while
// others of their size are made and freed around them, beyond one block's
// worth; a freed block's memory is taken again.
TEST(ObjectPool, ObjectsStayApartAndIntactWhileOthersComeAndGo)
{
    // Keeps what a later check and release need: the free functions take the size, and the block
    // must go back through the same kind of call that made it.
    struct Held
    {
        unsigned char *at;
        std::size_t size;
        unsigned char mark;
        bool bytes; // plain bytes (8-aligned) rather than an object (16-aligned)
    };
    const auto allocate = [](std::size_t size, bool bytes) {
        return static_cast<unsigned char *>(bytes ? AllocatePooledBytes(size) : AllocatePooledObject(size));
    };
    const auto release = [](unsigned char *at, std::size_t size, bool bytes) {
        bytes ? FreePooledBytes(at, size) : FreePooledObject(at, size);
    };
    std::vector<Held> held;
    const auto fill = [](const Held &h) { std::memset(h.at, h.mark, h.size); };
    // Compares the whole block with its mark, so a single byte written by a neighbour is found.
    const auto intact = [](const Held &h) {
        for (std::size_t i = 0; i < h.size; ++i) {
            if (h.at[i] != h.mark)
                return false;
        }
        return true;
    };
    // Wraps around after 255, so marks repeat among the 4800 blocks made below. Blocks allocated
    // one after another still differ, and the set of addresses further down catches blocks that
    // share a place.
    unsigned char mark = 0;
    // Objects and byte blocks of the same rounded size share a pool; a byte
    // block of 20 lies between objects of 16 and 32.
    for (const bool bytes : {false, true}) {
        // The last two sizes lie on either side of the pooling limit, so both the largest pooled
        // block and one above the limit are covered.
        for (const std::size_t size : {std::size_t(1), std::size_t(20), std::size_t(24), std::size_t(432),
                                       MaxPooledObjectSize, MaxPooledObjectSize + 1}) {
            for (int i = 0; i < 400; ++i) {
                Held h{allocate(size, bytes), size, ++mark, bytes};
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(h.at) % (bytes ? 8 : 16), 0u);
                fill(h);
                held.push_back(h);
            }
        }
    }
    // Every other object goes, and as many come back in the holes.
    for (std::size_t i = 0; i < held.size(); i += 2) {
        release(held[i].at, held[i].size, held[i].bytes);
        held[i].at = allocate(held[i].size, held[i].bytes);
        held[i].mark = ++mark;
        fill(held[i]);
    }
    // Checked only after the churn, so damage done at any step up to here shows. An insert that
    // reports false means the address is already taken.
    std::set<unsigned char *> places;
    for (const Held &h : held) {
        EXPECT_TRUE(intact(h)) << "an object of " << h.size << " bytes was overwritten";
        EXPECT_TRUE(places.insert(h.at).second) << "two live objects share a place";
    }
    for (const Held &h : held)
        release(h.at, h.size, h.bytes);

    // Blocks a freed size leaves are taken by another size, also after the
    // kept blocks went back to the system.
    for (const bool trim : {false, true}) {
        // 2000 blocks of 432 bytes are 864000 bytes and the 20000 blocks of 40 below are 800000,
        // so the memory left by the first lot could hold the second. The checks see overlap and
        // overwriting, not where the memory came from.
        std::vector<unsigned char *> big;
        for (int i = 0; i < 2000; ++i)
            big.push_back(allocate(432, false));
        for (unsigned char *at : big)
            release(at, 432, false);
        // The first round leaves the freed blocks with the pools; the second hands the spare ones
        // back before the small blocks are made.
        if (trim)
            ReleaseSparePooledMemory();
        std::vector<Held> small;
        for (int i = 0; i < 20000; ++i) {
            small.push_back({allocate(40, true), 40, ++mark, true});
            fill(small.back());
        }
        std::set<unsigned char *> smallPlaces;
        for (const Held &h : small) {
            EXPECT_TRUE(intact(h));
            EXPECT_TRUE(smallPlaces.insert(h.at).second);
        }
        for (const Held &h : small)
            release(h.at, h.size, h.bytes);
    }

    // Made and freed by the framework's own calls, objects keep their values
    // while others of their class go.
    std::vector<Probe *> probes;
    for (int i = 0; i < 1000; ++i)
        probes.push_back(TFWObject::Create<Probe>(nullptr, QString::number(i)));
    // The odd probes go first, leaving holes between the even ones. Each name is then compared
    // with its index, so a probe damaged by a neighbour's release shows up as wrong text.
    for (std::size_t i = 1; i < probes.size(); i += 2)
        probes[i]->Free();
    for (std::size_t i = 0; i < probes.size(); i += 2) {
        EXPECT_EQ(probes[i]->name, QString::number(i));
        probes[i]->Free();
    }
}

TEST(ListIterator, WalksAndReportsStates)
{
    Tree t;
    auto *a = TFWObject::Create<Probe>(t.root, QStringLiteral("a"));
    auto *b = TFWObject::Create<Probe>(t.root, QStringLiteral("b"));
    // A reference to the root's own iterator, so its position is kept there and lasts between
    // calls.
    TListIterator &it = t.root->ChildIterator();

    EXPECT_EQ(it.First(), a);
    EXPECT_EQ(it.Next(), b);
    EXPECT_FALSE(it.Eof());
    // Stepping past the end returns null and leaves the position at 2, the number of items, while
    // CurrentItem stays on the last one. A further step forward reports AfterLast and moves no
    // further.
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_TRUE(it.Eof());
    EXPECT_EQ(it.Position(), 2);
    EXPECT_EQ(it.CurrentItem(), b);
    EXPECT_EQ(it.Move(TListIterator::Forward), TListIterator::AfterLast);
    EXPECT_EQ(it.Position(), 2);

    EXPECT_EQ(it.First(), a);
    // The same at the front: the position stops at -1 and CurrentItem stays on the first item.
    EXPECT_EQ(it.Prior(), nullptr);
    EXPECT_EQ(it.Position(), -1);
    EXPECT_EQ(it.CurrentItem(), a);
    EXPECT_EQ(it.Move(TListIterator::Back), TListIterator::BeforeFirst);
    EXPECT_EQ(it.Position(), -1);

    TFWObject *item = nullptr;
    // From -1 one step forward lands on index 0, so walking off the front loses nothing.
    EXPECT_EQ(it.MoveAndGet(TListIterator::Forward, item), TListIterator::OnItem);
    EXPECT_EQ(item, a);
    EXPECT_EQ(it.Last(), b);

    QList<TFWObject *> empty;
    // The iterator is given the address of the list, which must outlive it. An empty list has a
    // state of its own, and its position stays 0, not -1.
    TListIterator none(&empty);
    EXPECT_EQ(none.Move(TListIterator::Forward), TListIterator::Empty);
    EXPECT_EQ(none.Position(), 0);
    EXPECT_EQ(none.CurrentItem(), nullptr);
    EXPECT_EQ(none.First(), nullptr);
    EXPECT_EQ(none.Last(), nullptr);
    EXPECT_TRUE(none.Eof());
}

namespace {
// Counts destructions so ownership of table values can be checked.
struct Counted : TFWObject
{
    // The counter lives outside the object, so it can still be read after the object is gone.
    explicit Counted(int *freed) : freed(freed) {}
    ~Counted() override { ++*freed; }
    int *freed;
};
} // namespace

TEST(SortedTables, IndexOfAnswersFoundInsertOrAppend)
{
    // IndexOf gives two answers: where says whether the key was found, and the result is its index
    // or the place where it belongs. Append stands for a place after the last entry, which in an
    // empty table is 0.
    TStringHash hash;
    int where = -1;
    EXPECT_EQ(hash.IndexOf(QStringLiteral("a"), where), 0);
    EXPECT_EQ(where, TStringHash::Append);

    // Set out of order on purpose; the table must sort them to c, m, x.
    for (const char *key : {"m", "c", "x"})
        hash.SetValue(QString::fromLatin1(key), QStringLiteral("v"));
    EXPECT_EQ(hash.KeyAt(0), QStringLiteral("c"));
    EXPECT_EQ(hash.KeyAt(2), QStringLiteral("x"));

    // With c, m, x stored, a belongs at 0, d at 1 and z at 3. Looking up x again after z checks
    // that the answer does not depend on the previous lookup.
    struct Case
    {
        const char *key;
        int index;
        int where;
    } cases[] = {{"a", 0, TStringHash::Insert}, {"c", 0, TStringHash::Found}, {"d", 1, TStringHash::Insert},
                 {"x", 2, TStringHash::Found},  {"z", 3, TStringHash::Append}, {"x", 2, TStringHash::Found}};
    for (const auto &c : cases) {
        EXPECT_EQ(hash.IndexOf(QString::fromLatin1(c.key), where), c.index) << c.key;
        EXPECT_EQ(where, c.where) << c.key;
    }
}

TEST(SortedTables, StringHashSetValueRules)
{
    TStringHash hash;
    hash.SetValue(QStringLiteral("Key"), QString());
    // GetValue gives empty text for a missing key too, so only the count shows that an entry was
    // added.
    EXPECT_EQ(hash.GetCount(), 1) << "an empty value on a missing key adds an entry";
    EXPECT_EQ(hash.GetValue(QStringLiteral("Key")), QString());

    hash.SetValue(QStringLiteral("Key"), QStringLiteral("one"));
    hash.SetValue(QStringLiteral("key"), QStringLiteral("two"));
    EXPECT_EQ(hash.GetCount(), 2) << "case makes different keys";
    EXPECT_EQ(hash.GetValue(QStringLiteral("Key")), QStringLiteral("one"));
    EXPECT_EQ(hash.GetValue(QStringLiteral("key")), QStringLiteral("two"));
    EXPECT_EQ(hash.GetValue(QStringLiteral("KEY")), QString());

    hash.SetValue(QStringLiteral("Key"), QString());
    EXPECT_EQ(hash.GetCount(), 1) << "an empty value on an existing key removes it";
    EXPECT_EQ(hash.KeyAt(0), QStringLiteral("key"));
    EXPECT_EQ(hash.ValueAt(0), QStringLiteral("two"));
}

TEST(SortedTables, OwningTablesFreeReplacedAndRemovedObjects)
{
    int freed = 0;
    {
        // The inner scope destroys the table before the last count is checked.
        TSparseOIDArray<Counted> cache;
        auto *first = TFWObject::Create<Counted>(nullptr, &freed);
        cache.Put(TObjectID::fromInt(7), first);
        cache.Put(TObjectID::fromInt(3), TFWObject::Create<Counted>(nullptr, &freed));
        EXPECT_EQ(cache.Find(TObjectID::fromInt(7)), first);
        EXPECT_EQ(cache.GetItem(0), cache.Find(TObjectID::fromInt(3))) << "identifiers sort as numbers";

        // Freeing the old value without comparing the pointers would destroy the very object being
        // stored.
        cache.Put(TObjectID::fromInt(7), first);
        EXPECT_EQ(freed, 0) << "putting the same object again keeps it";
        cache.Put(TObjectID::fromInt(7), TFWObject::Create<Counted>(nullptr, &freed));
        EXPECT_EQ(freed, 1);
        // Null on an existing key frees the object and removes the entry, leaving just key 3.
        cache.Put(TObjectID::fromInt(7), nullptr);
        EXPECT_EQ(freed, 2);
        EXPECT_EQ(cache.GetCount(), 1);
        cache.Put(TObjectID::fromInt(9), nullptr);
        EXPECT_EQ(cache.GetCount(), 2) << "a null value on a new key is stored";
        // A stored null and a missing key both read as null; the count above tells them apart.
        EXPECT_EQ(cache.Find(TObjectID::fromInt(9)), nullptr);
        cache.Remove(TObjectID::fromInt(3));
        EXPECT_EQ(freed, 3);
        // The one object still alive when the table goes out of scope, so it brings the count from
        // 3 to 4.
        cache.Put(TObjectID::fromInt(1), TFWObject::Create<Counted>(nullptr, &freed));
    }
    EXPECT_EQ(freed, 4) << "the table frees what it still holds";

    TSparseStringArray<Counted> byName;
    byName.Put(QStringLiteral("Б"), TFWObject::Create<Counted>(nullptr, &freed));
    byName.Put(QStringLiteral("б"), TFWObject::Create<Counted>(nullptr, &freed));
    EXPECT_EQ(byName.GetCount(), 2);
    EXPECT_NE(byName.GetItem(0), byName.GetItem(1));
    // Clear frees both objects, taking the count from 4 to 6.
    byName.Clear();
    EXPECT_EQ(freed, 6);
}

TEST(SortedTables, ClassTableDoesNotOwn)
{
    // Both hold 0, so the checks can succeed only by address. Static objects must not be freed,
    // which suits a table that keeps bare pointers.
    static const int classA = 0;
    static const int classB = 0;
    TSparseStringCArray<int> classes;
    classes.Put(QStringLiteral("TdmA"), &classA);
    classes.Put(QStringLiteral("TdmA"), &classB);
    EXPECT_EQ(classes.Find(QStringLiteral("TdmA")), &classB);
    EXPECT_EQ(classes.Find(QStringLiteral("tdma")), nullptr);
    // Null on an existing key removes the entry, as in the owning tables, but nothing is freed.
    classes.Put(QStringLiteral("TdmA"), nullptr);
    EXPECT_EQ(classes.GetCount(), 0);
}

TEST(PickObject, NamesIndexAndModified)
{
    Tree t;
    auto *pick = TPickObject::CreateWithNames(t.root, {QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(pick->GetName(), QStringLiteral("A"));
    QList<QPair<int, int>> events;
    pick->OnSetName = [&events](int oldIndex, int newIndex) { events.append({oldIndex, newIndex}); };

    // The name is matched without regard to case, and GetName then returns the spelling from the
    // list.
    pick->SetName(QStringLiteral("b"));
    EXPECT_EQ(pick->ValueIndex(), 1);
    EXPECT_EQ(pick->GetName(), QStringLiteral("B"));
    EXPECT_TRUE(t.root->GetModified()) << "the owner is marked modified";
    EXPECT_EQ(events, (QList<QPair<int, int>>{{0, 1}}));

    try {
        pick->SetName(QStringLiteral("C"));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Недопустимое значение"));
    }
    // A name outside the list raises and leaves the earlier choice in place.
    EXPECT_EQ(pick->ValueIndex(), 1);

    // The published properties reach the same state through the meta-object.
    const QMetaObject *meta = pick->metaObject();
    EXPECT_STREQ(meta->className(), "TPickObject");
    const QMetaProperty name = meta->property(meta->indexOfProperty("Name"));
    // The class is a gadget, not a QObject, so the property is written through a plain pointer.
    // Lower-case a selects index 0, so this path ignores case as well.
    name.writeOnGadget(pick, QStringLiteral("a"));
    EXPECT_EQ(pick->ValueIndex(), 0);
    EXPECT_EQ(pick->ClassName(), QStringLiteral("TPickObject"));
    EXPECT_TRUE(pick->InheritsFrom(TFWObject::staticMetaObject));
}
