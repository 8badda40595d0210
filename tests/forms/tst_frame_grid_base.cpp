/*
 * Exercises a grid frame over three stored items: which actions and menu items are enabled, when a
 * post reaches the database, and what guards row deletion and the stored-data view. The fixture
 * builds the list and the frame separately, and the frame has no rows until Show joins them, so a
 * test can look at the empty frame first. A small test frame counts handler runs and editing
 * switches, while StoredName reads results back by SQL. The last test builds its own object frame
 * and borrows the fixture's list.
 */
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "frame_object_grid.h"
#include "frames/frame_grid_base.h"
#include "fw_pdlist.h"
#include "grid/grid_view.h"

#include <QAction>
#include <QMenu>

namespace {

// A frame on the plain grid: insert and edit have handlers, delete has none.
class TGridItemsFrame : public TFrameGridBase
{
    Q_OBJECT

public:
    explicit TGridItemsFrame(QWidget *parent = nullptr) : TFrameGridBase(parent)
    {
        InstallGrid(new TGridView(this));
        AddAction(QStringLiteral("aInsert"), QStringLiteral("Добавить"), [this] { ++inserts; });
        AddAction(QStringLiteral("aEdit"), QStringLiteral("Редактировать"), [this] { ++edits; });
        AddAction(QStringLiteral("aDelete"), QStringLiteral("Удалить"));
        AddMenuItem(QStringLiteral("pmInsert"), QStringLiteral("aInsert"));
        AddMenuItem(QStringLiteral("pmEdit"), QStringLiteral("aEdit"));
        AddMenuItem(QStringLiteral("pmDelete"), QStringLiteral("aDelete"));
        HookDatasetEvents();
        Dataset()->AddField(QStringLiteral("Name"), TFieldType::String);
        TGridColumn column;
        column.FieldName = QStringLiteral("Name");
        Grid()->AddColumn(column);
    }
    bool Enabled(const char *item) const { return Action(QString::fromLatin1(item))->isEnabled(); }
    int inserts = 0;
    int edits = 0;

protected:
    // Keeps the calls in order, so a test can check that one Edit and Post gives true, then false.
    void SetEditingOptions(bool editing) override { editingOptions << editing; }

public:
    QList<bool> editingOptions;
};

class FrameGridBaseTest : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        FillItems(3);
        list.reset(TPDList::CreateAll(session, &TpdTestItem::Class()));
        frame = std::make_unique<TGridItemsFrame>();
    }
    void TearDown() override
    {
        // The frame's dataset may still hold the raw list pointer from Show, so the frame goes
        // before the list. Both go before the base teardown, as the list was created on the base
        // fixture's session.
        frame.reset();
        list.reset();
        ListFormTest::TearDown();
    }
    void Show()
    {
        // Passes a plain pointer: the fixture stays the owner and frees the list itself.
        frame->Dataset()->SetPDList(list.get());
        frame->Dataset()->Open();
    }
    QString StoredName(int id)
    {
        return Scalar(QStringLiteral("select name from testitem where id = %1").arg(id)).toString();
    }

    TFWPtr<TPDList> list;
    std::unique_ptr<TGridItemsFrame> frame;
};

TEST_F(FrameGridBaseTest, MenuUpdateAndReadOnlySwitchFollowHandlersAndRows)
{
    // Nothing is open yet: insert needs a handler alone, while edit also needs a row.
    frame->UpdateMenuItems();
    EXPECT_TRUE(frame->Enabled("pmInsert"));
    EXPECT_FALSE(frame->Enabled("pmEdit")) << "no rows to edit";
    Show();
    frame->UpdateMenuItems();
    EXPECT_TRUE(frame->Enabled("pmEdit"));
    EXPECT_FALSE(frame->Enabled("pmDelete")) << "aDelete has no handler";

    // The record dialog's switch reaches the frame through its property.
    frame->setProperty("readOnly", true);
    EXPECT_TRUE(frame->IsReadOnly());
    EXPECT_TRUE(frame->Grid()->IsReadOnly());
    for (const char *name : {"pmInsert", "pmEdit", "aInsert", "aEdit"})
        EXPECT_FALSE(frame->Enabled(name)) << name;
    EXPECT_FALSE(frame->RunHandler(QStringLiteral("aInsert"))) << "keys reach no disabled action";
    // A menu update with a row present must not undo the read-only state.
    frame->UpdateMenuItems();
    EXPECT_FALSE(frame->Enabled("pmEdit"));

    frame->setProperty("readOnly", false);
    EXPECT_TRUE(frame->Enabled("pmInsert"));
    EXPECT_TRUE(frame->Enabled("aEdit"));
    EXPECT_FALSE(frame->Enabled("aDelete"));
    EXPECT_TRUE(frame->RunHandler(QStringLiteral("aInsert")));
    // One run, not two: the call made while read-only returned false without reaching the handler.
    EXPECT_EQ(frame->inserts, 1);
    frame->Action(QStringLiteral("pmEdit"))->trigger();
    EXPECT_EQ(frame->edits, 1) << "a menu item runs its action";
}

TEST_F(FrameGridBaseTest, AutoCommitCommitsPostsAndRollsBackCancels)
{
    Show();
    TDataSet *data = frame->Dataset();
    TField *name = data->FieldByName(QStringLiteral("Name"));

    frame->SetAutoCommit(true);
    ASSERT_TRUE(frame->LocateID(TObjectID::fromInt(2)));
    data->Edit();
    name->SetAsString(QStringLiteral("Сразу"));
    data->Post();
    EXPECT_EQ(StoredName(2), QStringLiteral("Сразу"));
    EXPECT_EQ(frame->editingOptions, (QList<bool>{true, false}));

    data->Edit();
    name->SetAsString(QStringLiteral("Отменено"));
    data->Cancel();
    EXPECT_EQ(StoredName(2), QStringLiteral("Сразу"));
    EXPECT_FALSE(session->InTransaction()) << "the cancel rolled the session back";

    frame->ReopenAtCurrent();
    EXPECT_EQ(frame->CurrentID(), TObjectID::fromInt(2)) << "a refresh stands on the same object";

    frame->SetAutoCommit(false);
    // The dataset still stands on item 2 after the reopen, so this edit meets the same stored
    // name.
    data->Edit();
    name->SetAsString(QStringLiteral("Без фиксации"));
    data->Post();
    EXPECT_EQ(StoredName(2), QStringLiteral("Сразу")) << "without AutoCommit the post waits for its dialog";
    // Drops the posted change that was not committed, so it is not left pending for TearDown.
    session->Rollback();
}

TEST_F(FrameGridBaseTest, DeleteQuestionAndStoredDataAreGuarded)
{
    answers.answers = {mrNo};
    EXPECT_FALSE(frame->ConfirmRowDelete());
    EXPECT_EQ(answers.questions, QStringList{"Вопрос: Удалить строку?"});
    frame->SetConfirmDelete(false);
    EXPECT_TRUE(frame->ConfirmRowDelete());
    // Still one question: with confirmation off the frame returns true without asking.
    EXPECT_EQ(answers.questions.size(), 1);

    Show();
    listServices.admin = false;
    try {
        frame->ShowStoredData(QVariantList{});
        ADD_FAILURE() << "a non-administrator sees no stored data";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), TFrameGridBase::AdminOnlyText());
    }
}

// A list handed to a frame of objects through the base frame (as a docking
// adapter hands it) becomes that frame's list: its refresh shows it, the
// owned list it replaced goes, and the frame never frees the new one.
TEST_F(FrameGridBaseTest, AnObjectFrameTakesAListGivenThroughTheBaseFrame)
{
    // A local frame is destroyed at the end of the test body, before TearDown frees the borrowed
    // list.
    TFrameObjectGrid objects;
    objects.AddColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    TPDList *owned = TPDList::CreateAll(session, &TpdTestItem::Class());
    // Emptied so that the counts tell the lists apart: 0 rows come from this one, 3 from the
    // fixture's.
    owned->Clear();
    objects.SetList(owned, true);
    EXPECT_EQ(objects.Dataset()->RecordCount(), 0);

    TFrameGridBase &base = objects;
    base.SetList(list.get());
    EXPECT_EQ(objects.List(), list.get());
    objects.RefreshExecute();
    EXPECT_EQ(objects.Dataset()->RecordCount(), 3) << "the refresh shows the list given last";
    EXPECT_EQ(objects.Dataset()->PDList(), list.get());
}

} // namespace

#include "tst_frame_grid_base.moc"
