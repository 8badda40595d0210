// The record data behind every card: values reached through a reference
// ("Org.Name") as read-only fields that follow the identifier, and a record
// reopened after a choice keeping it as an unsaved change.

#include "dm_contract_tests.h"
#include "editors/qrb_base.h"
#include "mem_storage_traits.h"
#include "record_dataset.h"

// Each test stores its rows through the session, loads one into the list and reads or edits it
// through the dataset. Field values are therefore checked against the very object the list holds,
// while a second object created by identifier shows what the storage has.
class RecordDatasetTest : public StorageTest<MemStorage>
{
protected:
    // Needs the base fixture's session before anything is stored. The list is attached empty and
    // the dataset stays closed, so a test adds its row first and opens afterwards.
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        first = StoredOrg(QStringLiteral("O1"), QStringLiteral("Первая"));
        second = StoredOrg(QStringLiteral("O2"), QStringLiteral("Вторая"));
        list = MakeOwned(TPDList::CreateFromDM<TPDList>(session, nullptr, &TpdTestItem::Class()));
        data.SetList(list.get());
    }
    // The dataset was given only a raw pointer to the list, so it is closed before the list is
    // released, and the list goes before the base fixture ends the session.
    void TearDown() override
    {
        data.Close();
        list.reset();
        StorageTest<MemStorage>::TearDown();
    }

    // Commits at once, so a later rollback in a test cannot remove the organisation. The object is
    // released on return; only its identifier is kept.
    TObjectID StoredOrg(const QString &kod, const QString &name)
    {
        auto org = MakeOwned(TFWObject::Create<TpdTestOrg>(session));
        org->SetKod(kod);
        org->SetName(name);
        org->Save();
        session->Commit();
        return org->GetID();
    }

    // A stored item of the first organisation, loaded as the only row.
    TpdTestItem *StoredRow()
    {
        auto stored = MakeOwned(NewItem(session, QStringLiteral("K1"), QStringLiteral("Стол")));
        stored->SetOrgID(first);
        stored->Save();
        session->Commit();
        auto *row = static_cast<TpdTestItem *>(list->Append());
        row->Load(stored->GetID());
        return row;
    }

    QString Text(const char *name) { return data.FieldByName(QString::fromLatin1(name))->AsString(); }

    TFWPtr<TPDList> list;
    TRecordDataset data;
    TObjectID first;
    TObjectID second;
};

TEST_F(RecordDatasetTest, ReferencedValuesAreReadOnlyFieldsThatFollowTheIdentifier)
{
    TpdTestItem *row = StoredRow();
    data.Open();
    EXPECT_EQ(Text("Org.Name"), QStringLiteral("Первая"));
    EXPECT_EQ(Text("org.kod"), QStringLiteral("O1")) << "names are found without regard to case";
    EXPECT_TRUE(data.FieldByName(QStringLiteral("Org.Name"))->ReadOnly());
    EXPECT_LT(data.FieldByName(QStringLiteral("OrgID"))->Index(), data.FieldByName(QStringLiteral("Org.Name"))->Index())
        << "the object's own fields come first";
    EXPECT_NE(data.FindField(QStringLiteral("State.Name")), nullptr) << "a pick value is shown by its name too";
    EXPECT_FALSE(row->GetModified()) << "reading through a reference is no change";

    data.Edit();
    // Only the identifier is set, with no post or save, yet the name read next is already the
    // second organisation's.
    data.FieldByName(QStringLiteral("OrgID"))->SetAsLargeInt(second.toInt());
    EXPECT_EQ(Text("Org.Name"), QStringLiteral("Вторая"));
    // The dataset is in edit state here, so the exception comes from the field being read-only and
    // not from a missing Edit.
    EXPECT_THROW(data.FieldByName(QStringLiteral("Org.Name"))->SetAsString(QStringLiteral("x")), Exception);
    data.Cancel();
    EXPECT_EQ(Text("Org.Name"), QStringLiteral("Первая")) << "the cancelled edit puts the identifier back";

    data.Edit();
    // An empty reference must give a null name; keeping "Первая" would show a value that no longer
    // belongs to the record.
    data.FieldByName(QStringLiteral("OrgID"))->Clear();
    EXPECT_TRUE(data.FieldByName(QStringLiteral("Org.Name"))->IsNull());
    data.Cancel();
}

TEST_F(RecordDatasetTest, ListsGiveNoFields)
{
    auto docs = MakeOwned(TPDList::CreateFromDM<TPDList>(session, nullptr, &TpdTestDoc::Class()));
    docs->Append();
    TRecordDataset docData;
    docData.SetList(docs.get());
    docData.Open();
    for (const QString &name : docData.FieldNames())
        EXPECT_FALSE(name.startsWith(QStringLiteral("Lines."), Qt::CaseInsensitive)) << name.toStdString();
    // Keeps the loop above from passing on nothing: with no fields at all it would find no
    // "Lines." name either.
    EXPECT_NE(docData.FindField(QStringLiteral("Num")), nullptr);
    docData.Close();
}

// A choice followed by a reopening refresh stays an unsaved change of the
// record: the dialog around it saves it on OK, and nothing is stored before.
TEST_F(RecordDatasetTest, AReopenedRecordKeepsTheChoiceUnsaved)
{
    TpdTestItem *row = StoredRow();
    data.Open();
    data.Edit();
    // Two kinds of change are entered, a reference and a plain text, and neither is posted before
    // the reopening.
    data.FieldByName(QStringLiteral("OrgID"))->SetAsLargeInt(second.toInt());
    data.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Стул"));
    ReopenKeepingEntered(&data, true);
    // Still in edit state, so the reopening has not ended the user's editing.
    EXPECT_EQ(data.State(), TDataSetState::Edit);
    EXPECT_EQ(Text("Name"), QStringLiteral("Стул"));
    EXPECT_EQ(Text("Org.Name"), QStringLiteral("Вторая"));
    EXPECT_TRUE(row->GetModified());
    // A separate object created by identifier shows the stored organisation, while the row in the
    // list already carries the second one.
    auto stored = MakeOwned(TPDObject::CreateById<TpdTestItem>(session, row->GetID()));
    EXPECT_EQ(stored->OrgID(), first) << "nothing was saved";
}
