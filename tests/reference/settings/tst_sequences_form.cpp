// The administrator's list of numbering sequences over a new database: its
// task-tree node, the rows it shows, editing in its cells, and adding,
// copying and deleting, which only developers may do.
#include "../../forms/forms_fixture.h"
#include "../../forms/list_fakes.h"
#include "../../shell/schema_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "settings/ref_sequences.h"
#include "nsi/ref_nsi_books.h"
#include "settings/ref_sequences_form.h"
#include "ref_test_dates.h"
#include "reference_module.h"
#include "shell_module.h"
#include "session/shell_state.h"
#include "shell_tree.h"

#include <QAction>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

namespace {

// Runs each test over a database holding four sequences inserted here, ids 1 to 4. ANNA owns the
// first three and BORIS owns СЧЁТ, which is what the rights test depends on. The dialogs, the work
// date and the developer flag are shared state that SetUp or a test changes and TearDown puts
// back.
class SequencesFormTest : public SchemaTest, protected ListFormHooks
{
protected:
    SequencesFormTest() : SchemaTest(false) {}
    void RegisterModules() override
    {
        RegisterShellModule();
        RegisterReferenceModule();
    }
    void SetUp() override
    {
        // The base comes first because the update and the inserts below need its database.
        SchemaTest::SetUp();
        // A failed assertion leaves SetUp here, and GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_TRUE(m_files.isValid());
        InstallListHooks(m_files.path(), &dialogs);
        // Fixes the working date at 20 July 2026, so a new row's start date and the period texts
        // don't depend on the day of the run.
        SetSequencesWorkDateSource([] { return Day(2026, 7, 20); });
        // Must run before the inserts: row 3 has the same name, and a later update would turn its
        // 9000 into 100.
        Direct(QStringLiteral("update sequences set fvalue = 100 where name = 'OBJECTID'"));
        // The third argument is the kind of period: 2 is read back below as месяц and 4 as год.
        // The fourth is the current value, which the copy test expects to find again as 14.
        Insert(1, QStringLiteral("ПКО"), 2, 14, QStringLiteral("ANNA"));
        Insert(2, QStringLiteral("OBJECTID_ORG"), 0, 12, QStringLiteral("ANNA"));
        Insert(3, QStringLiteral("OBJECTID"), 0, 9000, QStringLiteral("ANNA"));
        Insert(4, QStringLiteral("СЧЁТ"), 4, 7, QStringLiteral("BORIS"));
    }
    void TearDown() override
    {
        // The flag outlives the fixture, so a test that leaves it on would give the next one
        // developer rights.
        DeveloperMode = false;
        SetSequencesWorkDateSource(nullptr);
        RemoveListHooks();
        SchemaTest::TearDown();
    }

    // Every row gets the same dates, 1 to 31 May 2026, whatever its kind. The year sequence
    // therefore stores one month too, and the tests on period texts and end dates start from these
    // days.
    void Insert(int id, const QString &name, int kind, int value, const QString &owner)
    {
        // The values are pasted into the SQL text by successive arg calls, so a name must hold
        // neither a single quote nor a place marker such as %3.
        Direct(QStringLiteral("insert into sequences (id, name, ftype, fvalue, defvalue, dat_beg, dat_end, owner) "
                              "values (%1, '%2', %3, %4, 1, '2026-05-01', '2026-05-31', '%5')")
                   .arg(id)
                   .arg(name)
                   .arg(kind)
                   .arg(value)
                   .arg(owner));
    }

    // The list as the task tree opens it: with its node, rights checked.
    std::unique_ptr<TFormSequences> Open()
    {
        // The node and the parameters are fixture members, not locals, because the form is handed
        // pointers to them and lives on after this method returns.
        node.form = QStringLiteral("TFormSequences");
        node.dll = QStringLiteral("sprstd_.bpl");
        params.TreeNode = &node;
        TFormBaseDB *form =
            TFormBaseDB::CreateWithParams(TFormSequences::Class(), &params, QStringLiteral("DEF"), session);
        // The returned unique_ptr owns the form. If closing also deleted it, the pointer would
        // delete it a second time.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        return std::unique_ptr<TFormSequences>(static_cast<TFormSequences *>(form));
    }

    // Reads the rows of the grid's own dataset, so it reports what the list shows and not what the
    // table holds.
    static QStringList Names(TFormSequences *form)
    {
        QStringList names;
        TDataSet *data = form->ListController().GridDataSet();
        for (int row = 0; row < data->RecordCount(); ++row)
            names << data->ValueAt(row, data->FieldByName(QStringLiteral("Name"))).toString();
        // Sorting makes the result independent of the list's row order. Latin letters sort before
        // Cyrillic ones, so the expected lists begin with OBJECTID.
        names.sort();
        return names;
    }

    // A date column as "yyyy-mm-dd".
    QString StoredDay(const QString &column, const QString &name)
    {
        // The inner cast drops any time of day and the outer one lets the server write the text,
        // so the comparison doesn't depend on how the driver converts dates.
        return Stored(QStringLiteral("cast(cast(") + column + QStringLiteral(" as date) as varchar(10))"), name)
            .toString();
    }

    // The column goes into the statement as raw SQL, which is what lets StoredDay pass a whole
    // cast expression in its place.
    QVariant Stored(const QString &column, const QString &name)
    {
        return Scalar(QStringLiteral("select ") + column + QStringLiteral(" from sequences where name = '") + name
                      + QLatin1Char('\''));
    }

    // Gives the field of the dataset's current record, so a test has to locate or insert the row
    // it means before calling this.
    TField *Field(TFormSequences *form, const char *name)
    {
        return form->ListController().Dataset()->FieldByName(QString::fromLatin1(name));
    }

    FakeTreeNode node{-6040, 6040, nullptr};
    TParamsCxGrid params;

private:
    QTemporaryDir m_files;
};

} // namespace

// Follows the node from the database to the window: first the stored tree row, then the class
// registered under its form name, then a list opened from that class inside an MDI area.
TEST_F(SequencesFormTest, NewDatabaseHasTheNodeThatOpensTheList)
{
    TpdTree *tree = TpdTree::CreateByNum(session, 6040);
    EXPECT_EQ(tree->Name(), QStringLiteral("Нумераторы"));
    EXPECT_EQ(tree->Form(), QStringLiteral("TFormSequences"));
    EXPECT_EQ(tree->Dll(), QStringLiteral("sprstd_.bpl"));
    EXPECT_EQ(tree->ParentID(), TObjectID::fromInt(ReferenceBooksFolderID));
    // Compares addresses: the registry has to return the very class object the form uses, not an
    // equal one.
    EXPECT_EQ(FindFormClass(tree->Form()), &TFormSequences::Class());
    tree->Free();

    const TFormClass &formClass = TFormSequences::Class();
    EXPECT_EQ(formClass.GetTreeID(), 6040);
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormSequences")), QStringLiteral("Нумераторы"));
    // The revision is the parent's text with the form's own part appended, so a change in the
    // parent doesn't break this check but a change of the form's own number does.
    EXPECT_EQ(formClass.GetRevision(), TFormBaseCxGrid::Class().GetRevision() + QStringLiteral("$Revision:1.2$"));

    QMdiArea area;
    area.show();
    node.form = QStringLiteral("TFormSequences");
    // The QPointer watches the form without owning it and turns null if the form is deleted, so
    // nothing here deletes it.
    QPointer<TFormBase> form = formClass.CreateMDI(&area, &node, session);
    form->show();
    auto *list = qobject_cast<TFormSequences *>(form.data());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral("OBJECTID"), QStringLiteral("ПКО"), QStringLiteral("СЧЁТ")}));
    // Closes the window that the MDI area put around the form, while the area and the node still
    // exist.
    form->parentWidget()->close();
}

TEST_F(SequencesFormTest, GridShowsTheSequencesInItsBandsWithTheKindsToChooseFrom)
{
    // The node's owner condition does not narrow the list.
    listServices.ownerFilter = QStringLiteral("owner = 'NOBODY'");
    std::unique_ptr<TFormSequences> form = Open();
    TGridView *grid = form->Grid();
    QStringList bands;
    for (const TGridBand &band : grid->Bands())
        bands << band.Caption;
    EXPECT_EQ(bands, (QStringList{QStringLiteral("Описание"), QStringLiteral("Настройка"), QStringLiteral("Прочее")}));

    // One expected column: its field, caption, band (an index into the three captions above) and
    // whether its cells can be edited.
    struct Column
    {
        const char *field;
        const char *caption;
        int band;
        bool editable;
    };
    const Column columns[] = {
        {"ID", "ID", 2, false},           {"Name", "Название", 0, true},  {"Val", "Значение", 0, true},
        {"TypeObject.Name", "Тип", 0, true}, {"DatBeg", "С", 1, true},    {"DatEnd", "По", 1, true},
        {"Period", "Период", 1, false},   {"DefVal", "Начать с", 1, true}, {"Owner", "Владелец", 2, false},
        {"ChangeTime", "Время изменения", 2, false},
    };
    for (const Column &c : columns) {
        const int index = grid->FindColumn(QString::fromLatin1(c.field));
        // Stops the test if the column is not found, since the checks below would use a bad index.
        // Index 0 is refused as well.
        ASSERT_GT(index, 0) << c.field;
        EXPECT_EQ(grid->Column(index).Caption, QString::fromUtf8(c.caption)) << c.field;
        EXPECT_EQ(grid->BandOfColumn(index), c.band) << c.field;
        EXPECT_EQ(grid->Column(index).ReadOnly, !c.editable) << c.field;
    }
    // ID has a place in the third band but stays hidden until it is asked for.
    EXPECT_FALSE(grid->IsColumnShown(grid->FindColumn(QStringLiteral("ID"))));
    QStringList kinds;
    for (const TGridLookupItem &item : grid->Column(grid->FindColumn(QStringLiteral("TypeObject.Name"))).Items)
        kinds << item.Text;
    // The order counts too: the drop-down has to list the kinds just as PeriodKindNames does.
    EXPECT_EQ(kinds, TpdSequences::PeriodKindNames());

    // Moves the dataset to СЧЁТ, as the Field calls below read the current record.
    ASSERT_TRUE(form->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("СЧЁТ")));
    EXPECT_EQ(Field(form.get(), "TypeObject.Name")->AsString(), QStringLiteral("год"));
    // The text comes from the kind, not from the exact days: the row stores 1 to 31 May, yet a
    // year sequence shows 2026 год.
    EXPECT_EQ(Field(form.get(), "Period")->AsString(), QStringLiteral("2026 год"));
    EXPECT_EQ(Field(form.get(), "Val")->AsFloat(), 7);
    EXPECT_EQ(Field(form.get(), "Owner")->AsString(), QStringLiteral("BORIS"));
}

// Checks the restriction twice: in what the list shows and offers, and in the operations
// themselves when they are called past their hidden actions.
TEST_F(SequencesFormTest, OnlyDevelopersSeeTableRowsAndAddCopyOrDeleteRows)
{
    struct Case
    {
        bool developer;
        QStringList names;
    };
    const Case cases[] = {
        {false, {QStringLiteral("OBJECTID"), QStringLiteral("ПКО"), QStringLiteral("СЧЁТ")}},
        {true, {QStringLiteral("OBJECTID"), QStringLiteral("OBJECTID_ORG"), QStringLiteral("ПКО"), QStringLiteral("СЧЁТ")}},
    };
    for (const Case &c : cases) {
        // Set before the list opens, so both its rows and its actions are built under the mode
        // being tested.
        DeveloperMode = c.developer;
        std::unique_ptr<TFormSequences> form = Open();
        EXPECT_EQ(Names(form.get()), c.names) << c.developer;
        for (const char *name : {"aInsert", "aCopy", "aDelete"})
            EXPECT_EQ(form->Action(QString::fromLatin1(name))->isVisible(), c.developer) << name;
        EXPECT_TRUE(form->Action(QStringLiteral("aEdit"))->isVisible());
    }

    // Outside developer mode the row operations do nothing, whoever calls them.
    DeveloperMode = false;
    std::unique_ptr<TFormSequences> form = Open();
    // Puts a real row under the cursor, so copying and deleting have something to act on and doing
    // nothing is a refusal.
    form->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("ПКО"));
    form->InsertExecute(false);
    form->CopyExecute();
    EXPECT_EQ(form->ListController().Dataset()->State(), TDataSetState::Browse);
    // Yes is prepared in advance: if deletion did get as far as asking, the row would go and the
    // count below would be 3.
    dialogs.answers = {mrYes};
    form->DeleteExecute();
    // The refusal comes before the confirmation, so the user is not asked about something that
    // won't happen.
    EXPECT_TRUE(dialogs.questions.isEmpty());
    // Counts ids above zero, which the four inserted rows have.
    EXPECT_EQ(Rows(QStringLiteral("sequences"), QStringLiteral("id > 0")), 4);
}

// Takes one row through a whole edit: start it with the action, change cells and fields, have a
// bad value refused, save, then compare the database with what was entered.
TEST_F(SequencesFormTest, EditingACellSavesTheSequenceAndMovesItsPeriod)
{
    std::unique_ptr<TFormSequences> form = Open();
    ASSERT_TRUE(form->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("ПКО")));
    form->Action(QStringLiteral("aEdit"))->trigger();
    ASSERT_TRUE(form->ListController().Dataset()->IsEditing());
    // The kind is chosen in its cell, as the drop-down list writes it.
    TGridView *grid = form->Grid();
    // Takes the row from the table's current index, which must have followed LocateRecord to ПКО,
    // and moves along it to the kind's column.
    const QModelIndex kindCell =
        grid->Table()->currentIndex().siblingAtColumn(grid->FindColumn(QStringLiteral("TypeObject.Name")));
    ASSERT_TRUE(grid->Model()->flags(kindCell) & Qt::ItemIsEditable);
    ASSERT_TRUE(grid->Model()->setData(kindCell, QStringLiteral("квартал"), Qt::EditRole));
    for (const char *shown : {"Period", "Owner", "ChangeTime"}) {
        const QModelIndex cell = kindCell.siblingAtColumn(grid->FindColumn(QString::fromLatin1(shown)));
        EXPECT_FALSE(grid->Model()->flags(cell) & Qt::ItemIsEditable) << shown;
    }
    // A quarter covers three months counting the starting one and ends on the last day of the
    // third: from 1 May that is 31 July.
    EXPECT_EQ(Field(form.get(), "DatEnd")->AsDateTime(), Day(2026, 7, 31)) << "the end follows the kind at once";
    // Moving the start moves the end again: from 1 April the quarter ends on 30 June, the date
    // expected in the database below.
    Field(form.get(), "DatBeg")->SetAsDateTime(Day(2026, 4, 1));
    EXPECT_EQ(Field(form.get(), "Period")->AsString(), QStringLiteral("2-й квартал"));
    Field(form.get(), "Val")->SetAsFloat(250);
    // A long name stays whole on its way through the cell.
    const QString longName = QStringLiteral("ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР ").repeated(8).trimmed();
    // The phrase with its space is 25 characters, so eight copies less the last space make 199.
    // Trimming also leaves no trailing space to confuse the lookup by name.
    ASSERT_GT(longName.size(), 150);
    Field(form.get(), "Name")->SetAsString(longName);
    EXPECT_EQ(Field(form.get(), "TypeObject.Name")->AsString(), QStringLiteral("квартал"));
    // The refused kind must leave the edit open and the earlier choice in place, as the save below
    // still stores a quarter.
    try {
        Field(form.get(), "TypeObject.Name")->SetAsString(QStringLiteral("неделя"));
        ADD_FAILURE() << "an unknown kind is refused";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Недопустимое значение"));
    }
    form->Action(QStringLiteral("qrbSave"))->trigger();
    EXPECT_FALSE(form->ListController().Dataset()->IsEditing());

    // Committed: another connection reads the row.
    EXPECT_EQ(Stored(QStringLiteral("ftype"), longName).toInt(), TpdSequences::pkQuarter);
    // Each lookup uses the full long name, so a name cut short on saving would find no row and
    // fail here too.
    EXPECT_EQ(Stored(QStringLiteral("fvalue"), longName).toInt(), 250);
    EXPECT_EQ(StoredDay(QStringLiteral("dat_beg"), longName), QStringLiteral("2026-04-01"));
    EXPECT_EQ(StoredDay(QStringLiteral("dat_end"), longName), QStringLiteral("2026-06-30"));
    EXPECT_EQ(Field(form.get(), "Name")->AsString(), longName);
}

// Two separate refusals with two outlets: a missing right is reported through errors, a lock held
// by someone else through the dialogs.
TEST_F(SequencesFormTest, EditingNeedsTheOwnersRightAndAFreeRow)
{
    std::unique_ptr<TFormSequences> form = Open();
    ASSERT_TRUE(form->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("СЧЁТ")));
    form->Action(QStringLiteral("aEdit"))->trigger();
    EXPECT_FALSE(form->ListController().Dataset()->IsEditing());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Нет прав на редактирование записи")});
    errors.clear();

    // BORIS holds the lock on a row that ANNA owns, so her owner's right is met and the lock alone
    // can stop the edit.
    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    auto *held = TPDObject::CreateByKeyValue<TpdSequences>(other, QStringLiteral("ПКО"));
    ASSERT_EQ(held->Lock(), int(lrLocked));
    ASSERT_TRUE(form->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("ПКО")));
    form->Action(QStringLiteral("aEdit"))->trigger();
    EXPECT_FALSE(form->ListController().Dataset()->IsEditing());
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Предупреждение: Запись заблокирована другим пользователем")});
    // The locked object is released before the session it was created in.
    held->Free();
    other->Free();
}

TEST_F(SequencesFormTest, DevelopersAddCopyAndDeleteSequences)
{
    DeveloperMode = true;
    std::unique_ptr<TFormSequences> form = Open();

    form->Action(QStringLiteral("aInsert"))->trigger();
    ASSERT_EQ(form->ListController().Dataset()->State(), TDataSetState::Insert);
    Field(form.get(), "Name")->SetAsString(QStringLiteral("РКО"));
    // A new sequence's period starts at the working date.
    Field(form.get(), "TypeObject.Name")->SetAsString(QStringLiteral("месяц"));
    // The start is the working date itself, 20 July, not the first of the month, while the end
    // saved below is still the month's last day, 31 July.
    EXPECT_EQ(Field(form.get(), "DatBeg")->AsDateTime(), Day(2026, 7, 20));
    EXPECT_EQ(Field(form.get(), "Period")->AsString(), QStringLiteral("Июль"));
    Field(form.get(), "DefVal")->SetAsFloat(1);
    form->ListController().Dataset()->Post();
    EXPECT_GT(Stored(QStringLiteral("id"), QStringLiteral("РКО")).toLongLong(), 0);
    EXPECT_EQ(StoredDay(QStringLiteral("dat_end"), QStringLiteral("РКО")), QStringLiteral("2026-07-31"));
    // The form never sets an owner here; the row gets the user of the session.
    EXPECT_EQ(Stored(QStringLiteral("owner"), QStringLiteral("РКО")).toString(), QStringLiteral("ANNA"));

    ASSERT_TRUE(form->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("ПКО")));
    form->Action(QStringLiteral("aCopy"))->trigger();
    ASSERT_EQ(form->ListController().Dataset()->State(), TDataSetState::Insert);
    EXPECT_EQ(Field(form.get(), "TypeObject.Name")->AsString(), QStringLiteral("месяц"));
    // The copy needs a name of its own, as the lookups that follow find rows by name. Its kind and
    // value 14 are left as taken from ПКО.
    Field(form.get(), "Name")->SetAsString(QStringLiteral("ПКО-2"));
    form->ListController().Dataset()->Post();
    EXPECT_EQ(Stored(QStringLiteral("ftype"), QStringLiteral("ПКО-2")).toInt(), TpdSequences::pkMonth);
    EXPECT_EQ(Stored(QStringLiteral("fvalue"), QStringLiteral("ПКО-2")).toInt(), 14);

    ASSERT_TRUE(form->ListController().LocateRecord(QStringLiteral("Name"), QStringLiteral("ПКО")));
    // The answer has to be in place before the action is triggered, because the question is asked
    // and answered inside that call.
    dialogs.answers = {mrNo};
    form->Action(QStringLiteral("aDelete"))->trigger();
    // The name is matched exactly, so the copy ПКО-2 is not counted.
    EXPECT_EQ(Rows(QStringLiteral("sequences"), QStringLiteral("name = 'ПКО'")), 1);
    dialogs.answers = {mrYes};
    form->Action(QStringLiteral("aDelete"))->trigger();
    EXPECT_EQ(Rows(QStringLiteral("sequences"), QStringLiteral("name = 'ПКО'")), 0);
    // The questions add up over both attempts: one answered No and one answered Yes.
    EXPECT_EQ(dialogs.questions.size(), 2);

    // Adding needs the node's insert right, even for a developer.
    rights.add = false;
    form->Action(QStringLiteral("aInsert"))->trigger();
    EXPECT_NE(form->ListController().Dataset()->State(), TDataSetState::Insert);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Предупреждение: Нет прав на добавление записи")});
}
