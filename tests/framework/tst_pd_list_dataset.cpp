// The list dataset over domain objects of the in-memory storage: fields from
// published properties and from declared paths, reading, editing through the
// objects' setters and the mapper, and a Qt model on top.
#include "dataset/fw_dataset_model.h"
#include "dataset/pd_list_dataset.h"
#include "dm_contract_tests.h"
#include "mem_storage_traits.h"

#include <QAbstractItemModelTester>

namespace {

// Three saved items stand behind the dataset, in rows 0 to 2. The dataset has its list but is not
// yet open, so that a test can first declare fields or change the string width.
class ListDataset : public StorageTest<MemStorage>
{
protected:
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        for (const auto &[kod, name] : {std::pair{"A1", "Стол"}, std::pair{"B2", "Стул"}, std::pair{"C3", "Шкаф"}}) {
            TpdTestItem *item = NewItem(session, QString::fromUtf8(kod), QString::fromUtf8(name));
            item->Save();
            ids << item->GetID();
            item->Free();
        }
        // Committed before the list is read, so the tests start from a stored state to which a
        // cancelled edit can return.
        session->Commit();
        list = TPDList::CreateAll(session, &TpdTestItem::Class());
        ds.SetPDList(list);
    }
    void TearDown() override
    {
        // The dataset is a member and outlives this method. Detaching the list closes it, so it no
        // longer refers to the list when the base class tears down the storage.
        ds.SetPDList(nullptr);
        StorageTest<MemStorage>::TearDown();
    }
    // Reads the row straight from storage, past the objects in the list. Comparing it with Item()
    // tells a saved change from one that exists only in memory.
    TMemRow Stored(TObjectID id) { return MemStorage::Db().Row(QStringLiteral("testitem"), id); }
    // The cast is valid because the list is created for the TpdTestItem class.
    TpdTestItem *Item(int index) { return static_cast<TpdTestItem *>(list->GetItem(index)); }
    // Reads the record the cursor stands on, so the result changes with every move.
    QString Name() { return ds.FieldByName(QStringLiteral("Name"))->AsString(); }

    TPDList *list = nullptr;
    TPDListDataset ds;
    QList<TObjectID> ids;
};

} // namespace

TEST_F(ListDataset, DefinesOneFieldPerPublishedPropertyOfASupportedKind)
{
    // No field was declared, so Open() derives the fields from the published properties.
    ds.Open();
    QStringList shown;
    for (const TFieldDef &def : ds.FieldDefs())
        shown << def.Name;
    // Org (an object) gets no field; the order is that of the property table.
    EXPECT_EQ(shown, QStringList({"ID", "Owner", "ChangeTime", "Kod", "Name", "Amount", "Qty", "Dat", "Flag", "OrgID"}));
    // Only strings carry a size, 250 by default. Identifiers such as ID and OrgID appear as Float
    // fields, and of the fields checked here only ID is read-only.
    const struct
    {
        const char *name;
        TFieldType type;
        int size;
        bool readOnly;
    } expected[] = {
        {"ID", TFieldType::Float, 0, true},        {"Owner", TFieldType::String, 250, false},
        {"ChangeTime", TFieldType::DateTime, 0, false}, {"Amount", TFieldType::Float, 0, false},
        {"Qty", TFieldType::Integer, 0, false},    {"Dat", TFieldType::DateTime, 0, false},
        {"Flag", TFieldType::Boolean, 0, false},   {"OrgID", TFieldType::Float, 0, false},
    };
    for (const auto &e : expected) {
        TField *field = ds.FieldByName(QString::fromLatin1(e.name));
        EXPECT_EQ(field->DataType(), e.type) << e.name;
        EXPECT_EQ(field->Size(), e.size) << e.name;
        EXPECT_EQ(field->ReadOnly(), e.readOnly) << e.name;
    }
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ID"))->AsFloat(), ids.at(0).toDouble());
}

TEST_F(ListDataset, OpensOnlyWithAListAndShowsAnEmptyOne)
{
    // A separate dataset, since the fixture's own already has a list.
    TPDListDataset lonely;
    try {
        lonely.Open();
        FAIL() << "opened without a list";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No PDLIST has been assigned to dataset"));
    }
    // A failed Open() must leave the dataset closed, not half open.
    EXPECT_FALSE(lonely.Active());

    // No item has this Kod, so the list is valid but empty. The dataset then opens at its end with
    // no current object, which callers of GetCurrentObject() have to allow for.
    TPDList *empty = TPDList::CreateByFilterValues(session, {QStringLiteral("none")}, QStringLiteral("Kod"),
                                                   &TpdTestItem::Class());
    lonely.SetPDList(empty);
    lonely.Open();
    EXPECT_EQ(lonely.RecordCount(), 0);
    EXPECT_EQ(lonely.GetCurrentObject(), nullptr);
    EXPECT_TRUE(lonely.Eof());
    lonely.SetPDList(nullptr);
    // Taking the list away closes an open dataset without a separate Close().
    EXPECT_FALSE(lonely.Active());
}

TEST_F(ListDataset, ReadsPropertiesCutToWidthAndDateZeroAsNull)
{
    // The objects are changed directly and not saved, so the values read below can come only from
    // the objects in memory.
    Item(1)->SetName(QStringLiteral("Длинное название"));
    Item(1)->SetDat(TDateTime::fromDate(QDate(2024, 3, 1)));
    Item(1)->SetFlag(true);
    Item(1)->SetQty(7);
    ds.SetStringWidth(7);
    ds.Open();
    ds.Next();
    // The width counts characters, not bytes: the first word has exactly seven letters.
    EXPECT_EQ(Name(), QStringLiteral("Длинное"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Dat"))->AsVariant(), QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0))));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Flag"))->AsBoolean());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Qty"))->AsVariant(), QVariant(7));
    ds.First();
    // The first item was never given a date, and that empty date reads as null.
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Dat"))->IsNull());
    // The object keeps its whole text.
    EXPECT_EQ(Item(1)->Name(), QStringLiteral("Длинное название"));
}

// An empty reference shows empty in a list, as a missing date does; a real
// zero number still shows 0.
TEST_F(ListDataset, AnEmptyReferenceReadsEmptyWhileAZeroNumberStaysZero)
{
    // Only the reference number matters here; no organisation with this ID is created.
    Item(1)->SetOrgID(TObjectID::fromInt(42));
    ds.AddField(QStringLiteral("OrgID"), TFieldType::Float);
    ds.AddField(QStringLiteral("Amount"), TFieldType::Float);
    ds.Open();
    TDataSetModel model(&ds);
    // Makes sure the amount really is zero, so that the "0" shown below is a value and not a
    // missing one.
    ASSERT_EQ(Item(0)->Amount(), 0.0);
    // Columns follow the order of the AddField calls, so 0 is the reference and 1 the amount.
    EXPECT_EQ(model.index(0, 0).data().toString(), QString());
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("0"));
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("OrgID"))->IsNull());
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("42"));

    // Written back, empty stays an empty reference and a number refers.
    ds.Edit();
    // An invalid QVariant stands for null. It has to become an empty reference in the object, not
    // a reference to number 0.
    ds.FieldByName(QStringLiteral("OrgID"))->SetAsVariant(QVariant());
    EXPECT_TRUE(Item(0)->OrgID().isNull());
    ds.FieldByName(QStringLiteral("OrgID"))->SetAsVariant(7);
    EXPECT_EQ(Item(0)->OrgID(), TObjectID::fromInt(7));
    ds.Cancel();
}

TEST_F(ListDataset, DeclaredFieldsFollowPropertyPathsAndTheReadOnlyRule)
{
    auto *org = TFWObject::Create<TpdTestOrg>(session);
    org->SetKod(QStringLiteral("ORG"));
    org->SetName(QStringLiteral("Тельман"));
    // Saved before its ID is handed to the item, because the paths through Org below lead over
    // that reference.
    org->Save();
    Item(0)->SetOrgID(org->GetID());
    org->Free();

    // Written in lower case on purpose: the property is Kod, and the value read below shows that
    // the lookup ignores case.
    TField *kod = ds.AddField(QStringLiteral("kod"), TFieldType::String);
    TField *orgName = ds.AddField(QStringLiteral("Org.Name"), TFieldType::String);
    TField *orgKod = ds.AddField(QStringLiteral("Org.Kod"), TFieldType::String);
    // A field whose path goes through another object is read-only by default, as orgName shows. A
    // tag of 1 lifts that for this field.
    orgKod->SetTag(1);
    // A name without a matching property does not stop Open(); the field reads null and is
    // read-only.
    TField *missing = ds.AddField(QStringLiteral("Nothing"), TFieldType::Integer);
    TField *id = ds.AddField(QStringLiteral("ID"), TFieldType::Float);
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 5);
    // A string field declared without a size gets the default width of 250.
    EXPECT_EQ(ds.FieldDefs().at(0).Size, 250);
    EXPECT_FALSE(kod->ReadOnly());
    EXPECT_TRUE(orgName->ReadOnly());
    EXPECT_FALSE(orgKod->ReadOnly());
    EXPECT_TRUE(missing->ReadOnly());
    EXPECT_TRUE(id->ReadOnly());
    EXPECT_EQ(kod->AsString(), QStringLiteral("A1"));
    EXPECT_EQ(orgName->AsString(), QStringLiteral("Тельман"));
    EXPECT_TRUE(missing->IsNull());
    ds.Next();
    // No organisation on the way: null, not an error.
    EXPECT_TRUE(orgName->IsNull());
}

TEST_F(ListDataset, ADeclaredFieldOfAnotherTypeThanItsPropertyStopsTheOpen)
{
    // The types need not be identical: Currency fits a floating-point property and Date fits a
    // date with time. Text, whole numbers and plain floats are not exchanged for one another.
    const struct
    {
        const char *name;
        TFieldType type;
        bool agrees;
    } cases[] = {
        {"Qty", TFieldType::String, false},     {"Qty", TFieldType::Integer, true},
        {"Amount", TFieldType::Integer, false}, {"Amount", TFieldType::Currency, true},
        {"Dat", TFieldType::Float, false},      {"Dat", TFieldType::Date, true},
        {"Flag", TFieldType::Integer, false},   {"Name", TFieldType::Float, false},
        {"Org.Name", TFieldType::Integer, false},
    };
    for (const auto &c : cases) {
        // Fields are replaced while the dataset is closed; the Close() at the end of each pass
        // prepares the next one.
        ds.ClearFields();
        ds.AddField(QString::fromLatin1(c.name), c.type);
        if (c.agrees) {
            EXPECT_NO_THROW(ds.Open()) << c.name;
        } else {
            try {
                ds.Open();
                ADD_FAILURE() << c.name << " opened";
            } catch (const Exception &e) {
                // The text uses the declared name as it stands. For Org.Name it therefore still
                // names TpdTestItem, the class of the list, although the property is reached
                // through the organisation.
                EXPECT_EQ(e.message(), QStringLiteral("Типы данных отличаются у Field ") + QString::fromLatin1(c.name)
                                           + QStringLiteral(" и Property TpdTestItem.") + QString::fromLatin1(c.name));
            }
            EXPECT_FALSE(ds.Active());
        }
        ds.Close();
    }
}

TEST_F(ListDataset, PostSavesThroughTheMapperAndCancelRestoresTheStoredState)
{
    ds.Open();
    ds.Next();
    // Moving the cursor moves the position of the list along with it.
    EXPECT_EQ(list->GetPosition(), 1);
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Кресло"));
    // A plain date is accepted by a field with date and time, and the object receives midnight of
    // that day.
    ds.FieldByName(QStringLiteral("Dat"))->SetAsVariant(QDate(2024, 5, 9));
    // The edit went to the object through its setter.
    EXPECT_EQ(Item(1)->Name(), QStringLiteral("Кресло"));
    EXPECT_TRUE(Item(1)->GetModified());
    // Storage still has the old name: setting a field changes the object, and only Post() writes
    // the row.
    EXPECT_EQ(Stored(ids.at(1)).values.value(QStringLiteral("Name")).toString(), QStringLiteral("Стул"));
    ds.Post();
    EXPECT_EQ(Stored(ids.at(1)).values.value(QStringLiteral("Name")).toString(), QStringLiteral("Кресло"));
    EXPECT_EQ(Item(1)->Dat(), TDateTime::fromDate(QDate(2024, 5, 9)));
    session->Commit();

    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Диван"));
    ds.FieldByName(QStringLiteral("Dat"))->Clear();
    // Clearing the field reaches the object at once, as an empty date.
    EXPECT_TRUE(Item(1)->Dat().isEmpty());
    ds.Cancel();
    // Because the setters have already changed the object, Cancel() has to restore the object
    // itself and not merely drop a buffer. Both values return to those of the last Post(), and the
    // modified mark goes.
    EXPECT_EQ(Name(), QStringLiteral("Кресло"));
    EXPECT_EQ(Item(1)->Dat(), TDateTime::fromDate(QDate(2024, 5, 9)));
    EXPECT_FALSE(Item(1)->GetModified());
}

TEST_F(ListDataset, InsertAppendsAnItemThatPostStoresAndCancelRemoves)
{
    ds.Open();
    ds.Insert();
    EXPECT_EQ(ds.RecordCount(), 4);
    // The new item goes to the end of the list although the cursor stood on the first row, so
    // Insert() gives no chosen position.
    EXPECT_EQ(ds.CurrentRow(), 3);
    TPDObject *fresh = ds.GetCurrentObject();
    EXPECT_EQ(fresh, list->GetItem(3));
    EXPECT_TRUE(fresh->GetModified());
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 3);
    // The cancelled item was never written, so nothing has to be deleted from storage.
    EXPECT_EQ(MemStorage::Db().RowCount(QStringLiteral("testitem")), 3);

    ds.First();
    ds.Insert();
    ds.FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("D4"));
    ds.Post();
    EXPECT_EQ(ds.CurrentRow(), 3);
    // Read only after Post(), when the new record has been stored and the row can be looked up by
    // its identifier.
    const TObjectID id = ds.GetCurrentObject()->GetID();
    ASSERT_TRUE(id);
    EXPECT_EQ(Stored(id).values.value(QStringLiteral("Kod")).toString(), QStringLiteral("D4"));
}

TEST_F(ListDataset, DeleteRemovesTheRecordAtOnce)
{
    ds.Open();
    ds.Last();
    ds.Delete();
    // Stored records go now, not when the list is saved.
    EXPECT_FALSE(MemStorage::Db().HasRow(QStringLiteral("testitem"), ids.at(2)));
    EXPECT_EQ(list->GetCount(), 2);
    // Nothing is left waiting in the list's deleted items, so saving the list later will not try
    // to remove the record again.
    EXPECT_EQ(list->DeletedCount(), 0);
    // The last row is gone, so the cursor falls back from row 2 to row 1, and the list position
    // follows.
    EXPECT_EQ(ds.CurrentRow(), 1);
    EXPECT_EQ(list->GetPosition(), 1);
    EXPECT_EQ(Name(), QStringLiteral("Стул"));
}

TEST_F(ListDataset, LocateByIdInAnyCaseSearchesIdentifiers)
{
    ds.AddField(QStringLiteral("Name"), TFieldType::String);
    ds.Open();
    // No ID field is shown, yet "id" finds by identifier.
    EXPECT_TRUE(ds.Locate(QStringLiteral("id"), QVariant::fromValue(ids.at(2))));
    EXPECT_EQ(Name(), QStringLiteral("Шкаф"));
    EXPECT_EQ(ds.GetListPosition(), 2);
    // The identifier may also be given in its text form.
    EXPECT_TRUE(ds.Locate(QStringLiteral("ID"), IDToStr(ids.at(0))));
    EXPECT_EQ(ds.CurrentRow(), 0);
    // A search without a match returns false and leaves the cursor where it was.
    EXPECT_FALSE(ds.Locate(QStringLiteral("Id"), QVariant::fromValue(TObjectID::fromInt(999))));
    EXPECT_EQ(ds.CurrentRow(), 0);
    // Any other name searches the values of that field.
    EXPECT_TRUE(ds.Locate(QStringLiteral("Name"), QStringLiteral("Стул")));
    EXPECT_EQ(ds.CurrentRow(), 1);
}

TEST_F(ListDataset, AppendObjectStoresACopyAndMovesToIt)
{
    ds.Open();
    // Created outside the list and not saved. AppendObject() stores a copy, so the caller still
    // owns this object and frees it.
    TpdTestItem *source = NewItem(session, QStringLiteral("E5"), QStringLiteral("Полка"));
    int scrolls = 0;
    ds.AfterScroll = [&](TDataSet *) { ++scrolls; };
    ds.AppendObject(source);
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.CurrentRow(), 3);
    EXPECT_EQ(Name(), QStringLiteral("Полка"));
    // At least one notification is required; the exact number is deliberately left open.
    EXPECT_GE(scrolls, 1);
    source->Free();

    ds.Edit();
    // Refused while a record is being edited; post or cancel the edit first.
    EXPECT_THROW(ds.AppendObject(Item(0)), Exception);
}

TEST_F(ListDataset, RewriteFieldsMarksTheRecordChangedWithoutCuttingLongTexts)
{
    // 300 characters exceed the default field width of 250, so the field shows a shortened text.
    // If RewriteFields() wrote that text back, the object would lose 50 characters.
    Item(0)->SetName(QString(300, QLatin1Char('x')));
    Item(0)->Save();
    ds.Open();
    ds.Edit();
    // Edit() alone does not mark the record as changed.
    EXPECT_FALSE(ds.Modified());
    ds.RewriteFields();
    EXPECT_TRUE(ds.Modified());
    ds.Post();
    EXPECT_EQ(Item(0)->Name().size(), 300);
}

TEST_F(ListDataset, ModelShowsAndEditsTheObjects)
{
    ds.AddField(QStringLiteral("Kod"), TFieldType::String);
    ds.AddField(QStringLiteral("Name"), TFieldType::String);
    ds.AddField(QStringLiteral("Qty"), TFieldType::Integer);
    ds.Open();
    TDataSetModel model(&ds);
    QStringList errors;
    // The handler collects the messages, so a rejected edit can be checked through its count.
    model.SetErrorHandler([&](const QString &message) { errors << message; });
    // The tester follows the model's signals through all steps below and aborts on any
    // inconsistency. It is declared after the model, so it is destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 1).data().toString(), QStringLiteral("Шкаф"));

    EXPECT_TRUE(model.setData(model.index(2, 1), QStringLiteral("Буфет")));
    // One setData() call edits and posts, so the new name is already in storage without a separate
    // Post().
    EXPECT_EQ(Stored(ids.at(2)).values.value(QStringLiteral("Name")).toString(), QStringLiteral("Буфет"));
    // The text is not a number, so the edit is rejected with one message and the quantity stays 0.
    EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("много")));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(Item(0)->Qty(), 0);

    ds.Append();
    // Changes made directly on the dataset have to reach the model too: the appended record counts
    // as a row even before it is posted.
    EXPECT_EQ(model.rowCount(), 4);
    ds.Cancel();
    ds.First();
    ds.Delete();
    // The cancel brings the count back to 3 and the delete takes it to 2, with the former second
    // item now in row 0.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("B2"));
}
