// Owning lists on the in-memory storage: cursor, editing, notifications,
// saving, searching, sorting and the property-path helpers.
#include "dm_contract_tests.h"
#include "mem_storage_traits.h"

namespace {
class PDList : public StorageTest<MemStorage>
{
protected:
    // Items A(2), b(1), C(3) with organisations Бета, Альфа, Альфа.
    TPDList *ThreeItems()
    {
        // Both organisations are saved before the items are built, because the items refer to them
        // by the identifier read with GetID.
        auto *alpha = TFWObject::Create<TpdTestOrg>(session);
        alpha->SetName(QStringLiteral("Альфа"));
        alpha->Save();
        auto *beta = TFWObject::Create<TpdTestOrg>(session);
        beta->SetName(QStringLiteral("Бета"));
        beta->Save();
        auto *list = TPDList::CreateFromDM(session, nullptr, &TpdTestItem::Class());
        // The rows are chosen to tell results apart: the lower-case "b" separates exact from
        // case-insensitive search, the quantities 2, 1, 3 are out of order so that sorting moves
        // items, and two rows share Альфа to give equal keys.
        const struct
        {
            const char *kod;
            int qty;
            TpdTestOrg *org;
        } rows[] = {{"A", 2, beta}, {"b", 1, alpha}, {"C", 3, alpha}};
        for (const auto &row : rows) {
            auto *item = static_cast<TpdTestItem *>(list->Append());
            item->SetKod(QString::fromLatin1(row.kod));
            item->SetName(QString::fromLatin1(row.kod));
            item->SetQty(row.qty);
            item->SetOrgID(row.org->GetID());
        }
        // Saving leaves the list unmodified with nothing waiting for deletion, so what a test sees
        // afterwards comes from its own steps.
        list->SaveAll();
        return list;
    }
    // Codes in list order, for comparing a whole ordering at once. The cast needs a list whose
    // items are all TpdTestItem.
    static QStringList Kods(TPDList *list)
    {
        QStringList kods;
        for (int i = 0; i < list->GetCount(); ++i)
            kods << static_cast<TpdTestItem *>(list->GetItem(i))->Kod();
        return kods;
    }
};
} // namespace

TEST_F(PDList, CursorOverEmptyAndFilledLists)
{
    auto *list = TPDList::CreateFromDM(session, nullptr, &TpdTestItem::Class());
    EXPECT_EQ(list->GetCurrent(), nullptr);
    EXPECT_EQ(list->First(), nullptr);
    EXPECT_TRUE(list->Eof());

    list = ThreeItems();
    EXPECT_EQ(list->GetCurrent(), list->GetItem(2)) << "Append leaves the cursor on the new item";
    EXPECT_EQ(list->First(), list->GetItem(0));
    EXPECT_EQ(list->Next(), list->GetItem(1));
    // Stepping past the end returns null and sets Eof, but the current item is still the one at
    // index 2.
    list->Last();
    EXPECT_EQ(list->Next(), nullptr);
    EXPECT_TRUE(list->Eof());
    EXPECT_EQ(list->GetCurrent(), list->GetItem(2)) << "past the end the current item is the last";
    // The same rule at the front: Prior from index 0 returns null and the position becomes -1,
    // while GetCurrent still gives item 0.
    list->First();
    EXPECT_EQ(list->Prior(), nullptr);
    EXPECT_EQ(list->GetPosition(), -1);
    EXPECT_EQ(list->GetCurrent(), list->GetItem(0));
    EXPECT_THROW(list->GetItem(3), Exception);
}

TEST_F(PDList, ListNeedsASession)
{
    // The message names the class being created, TpdTestLineList, and not its base TPDList.
    try {
        TPDList::CreateFromDM<TpdTestLineList>(nullptr, nullptr, &TpdTestLine::Class());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TpdTestLineList.Session is nil"));
    }
    // A list can be created without an item class, but it cannot add or load items: both calls
    // throw.
    auto *noClass = TFWObject::Create<TPDList>(session);
    EXPECT_THROW(noClass->Append(), Exception);
    EXPECT_THROW(noClass->LoadAll(nullptr), Exception);
}

TEST_F(PDList, ItemChangesAreForwardedAndMarkTheList)
{
    auto *list = ThreeItems();
    QList<int> kinds;
    // The changed item is passed both as sender and as item; the list does not put itself in as
    // the sender.
    list->OnNotify = [&](TFWObject *sender, TPDObject *item, int kind) {
        EXPECT_EQ(sender, item);
        kinds << kind;
    };
    static_cast<TpdTestItem *>(list->GetItem(1))->SetName(QStringLiteral("x"));
    EXPECT_TRUE(list->GetModified());
    // One property change gives exactly one notification.
    EXPECT_EQ(kinds, QList<int>{nkChanged});

    // An item taken out of the list no longer reports to it.
    TPDObject *item = list->GetItem(0);
    item->SetParent(session);
    // Cleared after the move, so that only the rename that follows is measured, not anything
    // SetParent may have reported.
    kinds.clear();
    static_cast<TpdTestItem *>(item)->SetName(QStringLiteral("y"));
    EXPECT_TRUE(kinds.isEmpty());
}

TEST_F(PDList, RemovalMarksTheOwnerAndIsDeletedWhenTheOwnerIsSaved)
{
    auto *doc = TFWObject::Create<TpdTestDoc>(session);
    doc->SetNum(QStringLiteral("1"));
    for (const char *name : {"a", "b"})
        static_cast<TpdTestLine *>(doc->Lines()->Append())->SetName(QString::fromLatin1(name));
    doc->Save();
    session->Commit();
    // Read before the removal, since afterwards index 0 is line "b".
    const TObjectID removed = doc->Lines()->GetItem(0)->GetID();

    doc->Lines()->DeleteAt(0);
    EXPECT_TRUE(doc->GetModified()) << "a removed line is a change of its document";
    // The removed line's row goes when the document is saved; the test never saves the line list
    // itself. The one row left is "b".
    doc->Save();
    EXPECT_FALSE(MemStorage::Db().HasRow(QStringLiteral("testline"), removed));
    EXPECT_EQ(MemStorage::Db().RowCount(QStringLiteral("testline")), 1);
}

TEST_F(PDList, SaveAllSavesChangedItemsBeforeDeletingRemovedOnes)
{
    auto *list = ThreeItems();
    session->Commit();
    // Empties the write log, so that it holds only what SaveAll below sends to the storage.
    MemStorage::Db().writes.clear();
    const TObjectID gone = list->GetItem(0)->GetID();
    list->DeleteAt(0);
    EXPECT_EQ(list->DeletedCount(), 1);
    // With "A" removed, index 1 is now "C". Item "b" is unchanged and must cause no write.
    static_cast<TpdTestItem *>(list->GetItem(1))->SetName(QStringLiteral("x"));
    list->Append();
    // Append has moved the cursor to the new item, so GetCurrent is the one to fill in.
    static_cast<TpdTestItem *>(list->GetCurrent())->SetKod(QStringLiteral("D"));
    list->SaveAll();
    // Three writes in a fixed order: the update of "C", the insert of "D", then the delete of "A".
    // The deletion comes last although the item was removed first.
    ASSERT_EQ(MemStorage::Db().writes.size(), 3);
    EXPECT_TRUE(MemStorage::Db().writes.at(0).startsWith(QStringLiteral("update")));
    EXPECT_TRUE(MemStorage::Db().writes.at(1).startsWith(QStringLiteral("insert")));
    EXPECT_EQ(MemStorage::Db().writes.at(2), QStringLiteral("delete testitem ") + IDToStr(gone));
    EXPECT_EQ(list->DeletedCount(), 0);
    EXPECT_FALSE(list->GetModified());
}

TEST_F(PDList, RemoveByObjectAndByList)
{
    auto *list = ThreeItems();
    // A second list over the same stored rows. Its items can be passed to Remove and RemoveList on
    // the first list.
    auto *other = TPDList::CreateAll(session, &TpdTestItem::Class());
    auto *org = TFWObject::Create<TpdTestOrg>(session);
    // The lambda turns the exception into its text. If nothing is thrown it returns an empty
    // string, and the comparison fails.
    EXPECT_EQ([&] {
        try {
            list->Remove(org);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }(), QStringLiteral("Cannot delete TpdTestOrg from TPDList"));

    list->Remove(other->GetItem(1));
    EXPECT_EQ(Kods(list), QStringList({"A", "C"}));
    // Drops "b" here too, so RemoveList receives "A" and "C", just what the first list still has.
    other->DeleteAt(1);
    list->RemoveList(other);
    EXPECT_EQ(list->GetCount(), 0);
    // All three removals are still waiting: "b" from Remove, "A" and "C" from RemoveList. No save
    // has happened in between.
    EXPECT_EQ(list->DeletedCount(), 3);
    auto *lines = TPDList::CreateFromDM<TpdTestLineList>(session, nullptr, &TpdTestLine::Class());
    // The argument is empty, so it is the class of the list that is refused, not an item in it.
    EXPECT_THROW(list->RemoveList(lines), Exception);
}

TEST_F(PDList, DeleteAllAndSaveEmptiesTheTable)
{
    auto *list = ThreeItems();
    // The cursor is put on the last item to show that the whole list goes, not just the part from
    // the cursor on.
    list->Last();
    // Removes the items and their rows in one call; no SaveAll is needed after it.
    list->DeleteAllAndSave();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(MemStorage::Db().RowCount(QStringLiteral("testitem")), 0);
}

TEST_F(PDList, SaveCurrentWithoutItemNamesTheList)
{
    // The list is empty, so there is no current item to save. The error text starts with the
    // actual list class.
    auto *list = TPDList::CreateFromDM<TpdTestLineList>(session, nullptr, &TpdTestLine::Class());
    try {
        list->SaveCurrent();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TpdTestLineListChildIterator.CurrentItem=nil"));
    }
}

TEST_F(PDList, LocateLocateNoCaseAndLookup)
{
    auto *list = ThreeItems();
    struct Case
    {
        const char *fields;
        QVariant keys;
        bool noCase;
        int found; // index, -1 for none
    };
    // Keys are a single value or a list with one value per field. Field names match regardless of
    // case and of spaces around the semicolon. Values compare across types: 3.0 finds quantity 3
    // and the text "1" finds quantity 1. Альфа belongs to items 1 and 2, and the first of them
    // wins.
    const Case cases[] = {
        {"Kod", QStringLiteral("C"), false, 2},
        {"Kod", QVariantList{QStringLiteral("C")}, false, 2},
        {"Kod", QStringLiteral("B"), false, -1},
        {"Kod", QStringLiteral("B"), true, 1},
        {"kod; Qty", QVariantList{QStringLiteral("A"), 2}, false, 0},
        {"Kod;Qty", QVariantList{QStringLiteral("A"), 3}, false, -1},
        {"Qty", 3.0, false, 2},
        {"Qty", QStringLiteral("1"), false, 1},
        {"Org.Name", QStringLiteral("Альфа"), false, 1},
        {"Org.Name", QStringLiteral("альфа"), true, 1},
    };
    for (const Case &c : cases) {
        // Back to the start, so that a hit in one case cannot influence the next.
        list->SetPosition(0);
        const QString fields = QString::fromLatin1(c.fields);
        const bool found = c.noCase ? list->LocateNoCase(fields, c.keys) : list->Locate(fields, c.keys);
        EXPECT_EQ(found, c.found >= 0) << c.fields << " " << qPrintable(Variant::ToString(c.keys));
        if (c.found >= 0) {
            EXPECT_EQ(list->GetPosition(), c.found) << c.fields;
        }
    }

    // From the current item on.
    list->SetPosition(2);
    // The last argument starts the search at the current item, with no wrap to the front: from
    // index 2, "A" at index 0 is not found. The current item itself counts, so Альфа is found at 2
    // and not at 1.
    EXPECT_FALSE(list->Locate(QStringLiteral("Kod"), QStringLiteral("A"), true));
    EXPECT_TRUE(list->Locate(QStringLiteral("Org.Name"), QStringLiteral("Альфа"), true));
    EXPECT_EQ(list->GetPosition(), 2);

    QVariant result;
    list->SetPosition(0);
    // One result field gives a plain value; several, as in the next lookup, give a list in the
    // order they were named.
    EXPECT_TRUE(list->Lookup(QStringLiteral("Kod"), QStringLiteral("C"), result, QStringLiteral("Qty")));
    EXPECT_EQ(result.toInt(), 3);
    EXPECT_EQ(list->GetPosition(), 0) << "Lookup does not move the cursor";
    EXPECT_TRUE(list->Lookup(QStringLiteral("Kod"), QStringLiteral("A"), result, QStringLiteral("Qty;Org.Name")));
    EXPECT_EQ(result.toList(), QVariantList({2, QStringLiteral("Бета")}));
    // A failed lookup overwrites the result with an empty string, so the list from the previous
    // call does not linger.
    EXPECT_FALSE(list->Lookup(QStringLiteral("Kod"), QStringLiteral("Z"), result, QString()));
    EXPECT_EQ(result.metaType().id(), QMetaType::QString);
    EXPECT_EQ(result.toString(), QString());
    // Naming no result field is an error once a record matches. The lookup above names none
    // either, but it finds no record and just returns false.
    EXPECT_THROW(list->Lookup(QStringLiteral("Kod"), QStringLiteral("A"), result, QString()), Exception);
}

TEST_F(PDList, SortsByDottedPathsInPlace)
{
    auto *list = ThreeItems();
    list->SetPosition(1);
    list->Sort(QStringLiteral("Org.Name;Qty"));
    // Альфа comes before Бета, and quantity decides within Альфа: "b" with 1, then "C" with 3.
    EXPECT_EQ(Kods(list), QStringList({"b", "C", "A"}));
    // The cursor keeps its index, not its item: position 1 was "b" before sorting and is "C" now.
    EXPECT_EQ(list->GetPosition(), 1);
    // The descending flag reverses all the keys, not just the first, so the result is the exact
    // opposite order.
    list->Sort(QStringLiteral("Org.Name;Qty"), true);
    EXPECT_EQ(Kods(list), QStringList({"A", "C", "b"}));
    list->Sort(QStringLiteral("Qty"));
    EXPECT_EQ(Kods(list), QStringList({"b", "A", "C"}));
    // Item 0 is "b" of Альфа and item 1 is "A" of Бета, hence -1. Item 2, "C", shares Альфа with
    // item 0, hence 0.
    EXPECT_EQ(CompareObjectsByProps(list->GetItem(0), list->GetItem(1), QStringLiteral("Org.Name")), -1);
    EXPECT_EQ(CompareObjectsByProps(list->GetItem(0), list->GetItem(2), QStringLiteral("Org.Name")), 0);

    int position = 0;
    // Sorting by the same path puts equal organisations side by side, with the two of Альфа at 0
    // and 1. The extraction starts at position 0 and moves it to 2, where the next group begins.
    list->Sort(QStringLiteral("Org.Name"));
    TPDList *group = ExtractEqualGroup(session, list, QStringLiteral("Org.Name"), position, &TpdTestItem::Class());
    EXPECT_EQ(group->GetCount(), 2);
    EXPECT_EQ(position, 2);
}

TEST_F(PDList, CopyFromAppendFromAndClassChecks)
{
    auto *list = ThreeItems();
    auto *copy = TPDList::CreateFromDM(session, nullptr, &TpdTestItem::Class());
    copy->CopyFrom(list, false, false);
    EXPECT_EQ(Kods(copy), Kods(list));
    // The copies keep the identifiers of their sources, which AppendFrom below uses to match them.
    EXPECT_EQ(copy->GetItem(0)->GetID(), list->GetItem(0)->GetID());

    auto *lines = TPDList::CreateFromDM<TpdTestLineList>(session, nullptr, &TpdTestLine::Class());
    // An item is put in first, so that a target emptied before the class check would be noticed.
    static_cast<TpdTestLine *>(lines->Append())->SetName(QStringLiteral("keep"));
    try {
        lines->CopyFrom(list, false, false);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot assign TPDList to TpdTestLineList"));
    }
    EXPECT_EQ(lines->GetCount(), 1) << "the target is left unchanged";
    EXPECT_THROW(lines->AppendFrom(list, false), Exception);

    // AppendFrom takes only items whose identifier is missing, refreshing the rest.
    copy->DeleteAt(0);
    // The copy now holds "b" and "C". AppendFrom adds "A", making three, and overwrites this
    // changed name with "b" from the source.
    static_cast<TpdTestItem *>(copy->GetItem(0))->SetName(QStringLiteral("stale"));
    copy->AppendFrom(list, false);
    EXPECT_EQ(copy->GetCount(), 3);
    EXPECT_EQ(static_cast<TpdTestItem *>(copy->GetItem(0))->Name(), QStringLiteral("b"));
}

// Works on strings and class metadata alone, so it needs neither the fixture nor a session.
TEST(PropertyPaths, SplittingAndClassLookup)
{
    struct Case
    {
        const char *text;
        QStringList items;
    };
    // A trailing semicolon adds no item, but two in a row give an empty one between them. Spaces
    // around an item are trimmed.
    const Case cases[] = {{"", {}}, {"a;b;", {"a", "b"}}, {"a;;b", {"a", "", "b"}}, {" a ; b", {"a", "b"}}};
    for (const Case &c : cases) {
        QStringList items;
        SplitFieldList(QString::fromLatin1(c.text), items);
        EXPECT_EQ(items, c.items) << c.text;
    }
    // Positions count from 1. Starting at 2 in "ab;cd" gives "b", and the position moves past the
    // semicolon at 3 to 4, ready for the next call.
    int position = 2;
    EXPECT_EQ(ExtractListItem(QStringLiteral("ab;cd"), position), QStringLiteral("b"));
    EXPECT_EQ(position, 4);

    EXPECT_EQ(QString::fromLatin1(GetPropInfoByPath(&TpdTestItem::staticMetaObject, QStringLiteral("Org.Name")).name()),
              QStringLiteral("Name"));
    // An unknown last part gives an invalid property, but an unknown part before it throws,
    // because there is no class to continue in. The message shows the full path and the starting
    // class.
    EXPECT_FALSE(GetPropInfoByPath(&TpdTestItem::staticMetaObject, QStringLiteral("Org.Nope")).isValid());
    try {
        GetPropInfoByPath(&TpdTestItem::staticMetaObject, QStringLiteral("Nope.Name"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Свойство Nope.Name для TpdTestItem не найдено."));
    }
}

TEST_F(PDList, PropertyValuesByPath)
{
    auto *item = NewItem(session, QStringLiteral("K"));
    // The text is converted to the property's type, so "12" is stored as the integer 12.
    EXPECT_TRUE(SetPropValueByPath(item, QStringLiteral("Qty"), QStringLiteral("12")));
    EXPECT_EQ(item->Qty(), 12);
    // The value goes into the object that Org returns, not into the item.
    EXPECT_TRUE(SetPropValueByPath(item, QStringLiteral("Org.Name"), QStringLiteral("Гамма")));
    EXPECT_EQ(item->Org()->Name(), QStringLiteral("Гамма"));
    EXPECT_EQ(GetPropValueByPath(item, QStringLiteral("Org.Name")).toString(), QStringLiteral("Гамма"));
    // A null object and an unknown name both read as an invalid QVariant; neither throws.
    EXPECT_FALSE(GetPropValueByPath(nullptr, QStringLiteral("Kod")).isValid());
    EXPECT_FALSE(GetPropValueByPath(item, QStringLiteral("Nope")).isValid());
    EXPECT_FALSE(SetPropValueByPath(item, QStringLiteral("ID"), 5)) << "read-only";
    QString last;
    // Stops one step before the end: the result is the object that has the last property, and the
    // name of that property comes back through the third argument.
    EXPECT_EQ(ResolvePropPath(item, QStringLiteral("Org.Name"), last), item->Org());
    EXPECT_EQ(last, QStringLiteral("Name"));
}
