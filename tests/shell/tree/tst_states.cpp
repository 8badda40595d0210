// Record states, icons and the exchange registers on Firebird.
#include "schema_fixture.h"

#include "form_glue/shell_form_states.h"
#include "shell_module.h"
#include "shell_schema.h"
#include "shell_states.h"

namespace {

// Registers the shell module alone, so the states and icons counted below are the ones it brings
// to a new database.
class ShellTest : public SchemaTest
{
protected:
    void RegisterModules() override { RegisterShellModule(); }
};

using StatesTest = ShellTest;

} // namespace

// A node can have one state for each way of creating a record. Each lookup takes the tree number
// and finds the state of its kind: inserted, imported or copied.
TEST_F(StatesTest, NewDatabaseGivesReferenceBooksTheirStatesForInsertImportAndCopy)
{
    TpdCondition *inserted = TpdCondition::GetForNsiInsert(session, 6001);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->TreeNum(), 6001);
    EXPECT_EQ(inserted->TypeCondition()->ValueIndex(), TpdCondition::tcInserted);
    EXPECT_EQ(inserted->TypeCondition()->GetName(), QStringLiteral("Добавление"));
    EXPECT_EQ(inserted->TypeObject()->GetName(), QStringLiteral("Справочник"));
    EXPECT_EQ(inserted->IsAuto(), 1);
    EXPECT_FALSE(inserted->Modified()) << "a loaded state is unchanged";

    TpdCondition *imported = TpdCondition::GetForNsiImport(session, 6001);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->TypeCondition()->ValueIndex(), TpdCondition::tcImported);
    TpdCondition *copied = TpdCondition::GetForNsiCopy(session, 6021);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Code(), QStringLiteral("COPIED"));

    // 12345 has no states, and the lookup answers with null rather than an exception, so callers
    // have to test the pointer.
    EXPECT_EQ(TpdCondition::GetForNsiInsert(session, 12345), nullptr) << "a node without states gives none";
    EXPECT_GT(Rows(QStringLiteral("flow_condition"), QStringLiteral("type_condition = 1 and tree_num = 6001")), 0);
}

TEST_F(StatesTest, StateKeepsItsKindsAndFlagsAndTheFlagsForbidAtOneOnly)
{
    auto *state = TFWObject::Create<TpdCondition>(session);
    state->SetName(QStringLiteral("Проведён"));
    state->SetCode(QStringLiteral("POSTED"));
    state->SetTreeNum(7001);
    state->TypeCondition()->SetName(QStringLiteral("Распечатан"));
    state->TypeObject()->SetValueIndex(TpdCondition::toDocument);
    // The two flags get different values: 1 forbids deletion, while 2 leaves editing allowed.
    state->SetIsCanDel(1);
    state->SetIsCanOpen(2);
    state->Save();
    session->Commit();
    const TObjectID id = state->GetID();
    state->Free();

    auto *loaded = TPDObject::CreateById<TpdCondition>(session, id);
    EXPECT_EQ(loaded->Name(), QStringLiteral("Проведён"));
    EXPECT_EQ(loaded->TypeCondition()->ValueIndex(), TpdCondition::tcPrinted);
    EXPECT_EQ(loaded->TypeObject()->ValueIndex(), TpdCondition::toDocument);
    EXPECT_FALSE(loaded->AllowsDelete());
    EXPECT_TRUE(loaded->AllowsEdit()) << "only the value 1 forbids";
    EXPECT_TRUE(loaded->AllowsCopy());
    // The block overrides the single flags: editing and copying, allowed a moment ago, are refused
    // along with a change of state.
    loaded->SetIsBlocked(1);
    EXPECT_FALSE(loaded->AllowsEdit());
    EXPECT_FALSE(loaded->AllowsCopy());
    EXPECT_FALSE(loaded->AllowsStateChange());
    // A name outside the known kinds is refused with an exception instead of being stored.
    EXPECT_THROW(loaded->TypeObject()->SetName(QStringLiteral("Папка")), Exception);
    loaded->Free();
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdCondition")), QStringLiteral("Состояния"));
}

TEST_F(StatesTest, IconsKeepTheirPicturesAndComeInIdentifierOrder)
{
    // The description is appended to these bytes, so each icon holds different data and a mix-up
    // would show.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    for (const QString &text : {QStringLiteral("первая"), QStringLiteral("вторая")}) {
        auto *icon = TFWObject::Create<TpdIcon>(session);
        icon->SetIcon(png + text.toUtf8());
        icon->SetDescription(text);
        EXPECT_TRUE(icon->Modified());
        icon->Save();
        icon->Free();
    }
    session->Commit();
    auto *icons = TPDList::CreateAll<TpdIconList>(session, &TpdIcon::Class());
    // The new database's own icons come first.
    ASSERT_EQ(icons->GetCount(), InitialIconCount + 2);
    // Items count from 0, so index InitialIconCount is the first icon added here and the next
    // index the second.
    EXPECT_LT(icons->GetItem(InitialIconCount)->GetID(), icons->GetItem(InitialIconCount + 1)->GetID());
    EXPECT_EQ(icons->GetItem(InitialIconCount)->Description(), QStringLiteral("первая"));
    EXPECT_EQ(icons->GetItem(InitialIconCount + 1)->Icon(), png + QStringLiteral("вторая").toUtf8());
    icons->Free();
}

TEST_F(StatesTest, NewDatabaseHasThePicturesOfTheTreeAndOfEveryKindOfState)
{
    const QList<QIcon> images = LoadIconImages(session);
    ASSERT_EQ(images.size(), int(InitialIconCount));
    for (int i = 0; i < images.size(); ++i)
        EXPECT_FALSE(images.at(i).isNull()) << "picture " << i << " is stored and reads back";
    EXPECT_EQ(Scalar(QStringLiteral("select description from icon where icon_id = %1").arg(InitialIconID(iiFolder)))
                  .toString(),
              QStringLiteral("Папка"));

    // Each state shows the picture of its kind; a kind without one shows none.
    EXPECT_EQ(Rows(QStringLiteral("flow_condition"),
                   QStringLiteral("icon_index <> type_condition + %1").arg(int(iiStateDeleted) - 1)),
              0);
    // Kinds map to consecutive pictures. The query above demands icon_index = type_condition +
    // iiStateDeleted - 1, so kind 1 gets iiStateDeleted and kind 2 the next one, iiStateInserted.
    // Kinds 0 and 7 have no picture and give -1.
    EXPECT_EQ(StateIconIndex(2), int(iiStateInserted));
    EXPECT_EQ(StateIconIndex(0), -1);
    EXPECT_EQ(StateIconIndex(7), -1);

    // A folder node shows the folder, a node that opens a form the form.
    EXPECT_EQ(Scalar(QStringLiteral("select icon_id from tree where tree_id = -1")).toLongLong(),
              InitialIconID(iiFolder));
    // With no icon argument the form name decides, so a node that opens a form gets the form's
    // icon. The next call passes 7 as the icon and keeps it.
    EXPECT_TRUE(TreeNodeInsertSQL(5, -1, QStringLiteral("Список"), QString(), QStringLiteral("TFormList"), 5)
                    .contains(QStringLiteral(", %1, NULL,").arg(InitialIconID(iiForm))));
    EXPECT_TRUE(TreeNodeInsertSQL(5, -1, QStringLiteral("Список"), QString(), QStringLiteral("TFormList"), 5, 0,
                                  QString(), 7)
                    .contains(QStringLiteral(", 7, NULL,")))
        << "an icon named by the caller stays";
}

namespace {

// One import-register row for a record.
void Register(TDMSession *session, double idTo, const QString &table, int recType)
{
    // The source identifier is shifted by 500, for example 541 for record 41, so a lookup by the
    // wrong column finds nothing. The commit ends the write before the caller goes on.
    auto *row = TFWObject::Create<TpdSysExportFrom>(session);
    row->SetIdTo(idTo);
    row->SetIdFrom(idTo + 500);
    row->SetTableName(table);
    row->SetRecType(recType);
    row->SetOrgKod(QStringLiteral("100"));
    row->SetNum(7);
    row->Save();
    row->Free();
    session->Commit();
}

} // namespace

TEST_F(StatesTest, DeletingAnImportedRecordAsksAndClearsItsRegisterRowsOnlyOnConsent)
{
    const TObjectID doc = TObjectID::fromInt(41);
    EXPECT_TRUE(CheckDeleteImported(session, QStringLiteral("doc"), ImportedDocument, false, doc));
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "a record no import created is deleted without asking";

    // Two rows share the identifier 41 but differ in table and record type, which shows whether
    // the deletion narrows by those as well.
    Register(session, 41, QStringLiteral("doc"), ImportedDocument);
    Register(session, 41, QStringLiteral("org"), ImportedReference);

    // The scripted answer is No. The question must also offer No as its default button, so a hasty
    // Enter deletes nothing.
    dialogs.answers = {mrNo};
    EXPECT_FALSE(CheckDeleteImported(session, QStringLiteral("doc"), ImportedDocument, false, doc));
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Предупреждение: Документ был загружен. Удалить?")});
    EXPECT_EQ(dialogs.defaults, QList<int>{mbNo});
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("sys_export_from")), 2) << "No keeps the register rows";

    dialogs.answers = {mrYes};
    // The table name comes in capitals and still matches the row stored as doc. The row for org
    // with the same identifier must stay.
    EXPECT_TRUE(CheckDeleteImported(session, QStringLiteral("DOC"), ImportedDocument, false, doc));
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("sys_export_from"), QStringLiteral("table_name = 'doc'")), 0);
    EXPECT_EQ(Rows(QStringLiteral("sys_export_from"), QStringLiteral("table_name = 'org'")), 1);

    dialogs.questions.clear();
    // The fourth argument suppresses the question but not the clearing: the last register row
    // goes.
    EXPECT_TRUE(CheckDeleteImported(session, QStringLiteral("org"), ImportedReference, true, doc));
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "quiet deletes without asking";
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("sys_export_from")), 0);
}

TEST_F(StatesTest, TableNamesReachTheRegisterQueriesAsLiterals)
{
    Register(session, 5, QStringLiteral("org"), ImportedReference);
    // Put between quotes as it stands, this text would close the literal and add a condition true
    // for each row, and the row of record 5 would go. As a proper literal it names a table that
    // has no rows.
    const QString hostile = QStringLiteral("x') or (1=1");
    EXPECT_TRUE(CheckDeleteImported(session, hostile, ImportedReference, true, TObjectID::fromInt(5)));
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("sys_export_from")), 1);
}

TEST_F(StatesTest, ExportRegisterKeepsTheNextFileNumberOfAnOrganisation)
{
    auto *row = TFWObject::Create<TpdSysExportTo>(session);
    row->SetOrgKod(QStringLiteral("190001"));
    row->SetNum(12);
    row->SetDat(TDateTime::fromDate(QDate(2026, 3, 1)));
    row->Save();
    session->Commit();
    const TObjectID id = row->GetID();
    row->Free();
    auto *loaded = TPDObject::CreateById<TpdSysExportTo>(session, id);
    EXPECT_EQ(loaded->Num(), 12);
    EXPECT_EQ(loaded->OrgKod(), QStringLiteral("190001"));
    EXPECT_EQ(loaded->Dat().date(), QDate(2026, 3, 1));
    loaded->Free();
}

TEST_F(StatesTest, SchemaTablesAgreeWithTheMappers)
{
    // An empty list means that comparing the mapper with the real table found nothing to change. A
    // field added to one side only would be named here.
    for (const TPDClass *pdClass : {&TpdCondition::Class(), &TpdSysExportFrom::Class(), &TpdSysExportTo::Class()})
        EXPECT_EQ(StructureProposals(*pdClass), QStringList()) << pdClass->ClassName().toStdString();
}
