// The list controller alone, with no window: it loads a real table, refreshes
// on the current record, builds its condition, runs the record operations with
// rights and locks, deletes several rows and keeps the sheets.
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "lang_texts.h"
#include "list/list_controller.h"
#include "sql/sql_query.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

namespace {

// The rows a test "selects", as a view would give them.
class TestSelection : public IListSelection
{
public:
    QList<int> SelectedRows() const override { return rows; }
    void ClearSelection() override { rows.clear(); }
    std::function<void()> KeepSelection() override
    {
        // The rows are copied when the selection is kept, so a later ClearSelection does not touch
        // them. The closure writes back through this object and must not outlive it.
        return [this, kept = rows] { rows = kept; };
    }
    QList<int> rows;
};

} // namespace

// The parameters and the selection are handed to the controller by address. They are fixture
// members because the lists are locals of the test bodies and so are destroyed first.
class ListControllerTest : public ListFormTest
{
protected:
    // A controller over the test items; with a node its rights and locks are checked.
    std::unique_ptr<TListController> MakeList(bool sqlMode = false, TFormTreeNode *treeNode = nullptr)
    {
        auto list = std::make_unique<TListController>();
        list->SetSession(session);
        list->SetClasses(&TpdTestItem::Class());
        // SQL mode runs the list script of TListItemsForm; object mode loads by the condition.
        list->SetSettingsName(sqlMode ? QStringLiteral("TListItemsForm") : QStringLiteral("TListItemsObjForm"));
        // The parameters are shared by the lists of a test, so the node is written on each call,
        // null included. Otherwise a list made without a node would inherit the one from an
        // earlier call.
        params.TreeNode = treeNode;
        list->SetParams(&params);
        list->SetSelection(&selection);
        list->SQLMode = sqlMode;
        // Must be set before the refresh below, because a refresh on a disabled list loads
        // nothing.
        list->ListEnabled = true;
        list->Refresh(true);
        return list;
    }
    QString Names(TListController &list)
    {
        // The names are joined in row order, so one string comparison checks the contents, the
        // number of rows and their order.
        QStringList names;
        TDataSet *data = list.GridDataSet();
        const TField *field = data->FindField(QStringLiteral("Name"));
        for (int row = 0; row < data->RecordCount(); ++row)
            names << data->ValueAt(row, field).toString();
        return names.join(QLatin1Char(','));
    }
    // Locks the row as a second user. The caller receives the session, keeps it open while the
    // lock matters and frees it at the end.
    TSDSession *LockInOtherSession(int id)
    {
        TSDSession *other = OpenSession(QStringLiteral("BORIS"));
        auto *item = TpdTestItem::CreateById<TpdTestItem>(other, TObjectID::fromInt(id));
        EXPECT_EQ(item->Lock(), int(lrLocked));
        return other;
    }
    // Counts in the table itself, so a row that vanished only from the list's data set does not
    // pass for a deleted one.
    int Count() { return Scalar(QStringLiteral("select count(*) from testitem")).toInt(); }

    TParamsCxGrid params;
    TestSelection selection;
};

TEST_F(ListControllerTest, LoadsAndRefreshesOnTheCurrentRecordInBothModes)
{
    FillItems(5);
    WriteItemsSQLList();
    for (const bool sqlMode : {false, true}) {
        // The first pass leaves row 4 named "Changed"; this gives it back "Item 4" before the
        // second list loads.
        Direct(QStringLiteral("update testitem set name = 'Item ' || id"));
        std::unique_ptr<TListController> list = MakeList(sqlMode);
        ASSERT_TRUE(list->GridDataSet()->Active()) << sqlMode;
        // In SQL mode the grid shows the list query itself, in object mode a different data set.
        EXPECT_EQ(list->GridDataSet() == list->ListQuery(), sqlMode);
        EXPECT_EQ(list->GridDataSet()->RecordCount(), 5);
        ASSERT_TRUE(list->LocateID(4));
        // The row is changed past the list, so the new name can appear only if the refresh reads
        // the table again. The cursor must still return to ID 4.
        Direct(QStringLiteral("update testitem set name = 'Changed' where id = 4"));
        list->Refresh(true);
        EXPECT_EQ(list->CurrentID().toInt(), 4) << sqlMode;
        EXPECT_EQ(Names(*list), QStringLiteral("Item 1,Item 2,Item 3,Changed,Item 5")) << sqlMode;

        // Switched off, a refresh does nothing.
        list->ListEnabled = false;
        Direct(QStringLiteral("delete from testitem where id = 5"));
        list->Refresh(true);
        // Row 5 is already gone from the table, so a count of five shows that the old data was
        // kept and not reloaded.
        EXPECT_EQ(list->GridDataSet()->RecordCount(), 5);
        // Puts the deleted row back, since the pass for the other mode expects five rows again.
        Direct(QStringLiteral("insert into testitem (id, kod, name, amount, qty, owner) "
                              "values (5, 'K5', 'Item 5', 5, 0, 'ANNA')"));
    }
}

TEST_F(ListControllerTest, ConditionsJoinTheOwnersTheOneShotFindAndTheProcessedRows)
{
    FillItems(6);
    Direct(QStringLiteral("update testitem set name = 'Alpha' where id = 2"));
    WriteItemsSQLList();
    std::unique_ptr<TListController> list = MakeList(true);
    // The owner's condition is asked for again on each load. It drops the row with amount 1 and
    // leaves five of the six.
    list->OnGetCondition = [](QString &condition) { condition = QStringLiteral("amount > 1"); };
    list->Refresh(true);
    EXPECT_EQ(list->GridDataSet()->RecordCount(), 5);

    QVariantMap values;
    // The call returns the condition text and puts the typed text into the values, which go to the
    // list as query parameters. Row 2 has amount 2, so it meets both the owner's condition and the
    // find; "alp" finding "Alpha" also shows that case is ignored.
    list->SetLikeFilter(TListController::LikeFindCondition({QStringLiteral("name")}, QStringLiteral("alp"), values),
                        values);
    list->Refresh(true);
    EXPECT_EQ(Names(*list), QStringLiteral("Alpha"));
    ASSERT_NE(list->SQLParams().FindParam(QStringLiteral("LIKE_FIND")), nullptr);
    list->Refresh(true); // the find is one-shot
    EXPECT_EQ(list->GridDataSet()->RecordCount(), 5);
    EXPECT_EQ(list->SQLParams().FindParam(QStringLiteral("LIKE_FIND")), nullptr)
        << "the find's value is no parameter of the next load";

    // Rows walked by ForEachSelected come back once through "GetFilterStrDocIds".
    WriteDefinition(QStringLiteral("TListItemsForm"), QStringLiteral("0.sql"),
                    QStringLiteral("Result := 'select id, kod, name, amount, qty, owner from testitem where (' + "
                                   "GetFilterStr + ') ' + GetFilterStrDocIds + ' order by id';"));
    // Leaves rows 5 and 6, so row 5 can be walked now and then shut out by a stricter condition.
    list->OnGetCondition = [](QString &condition) { condition = QStringLiteral("amount > 4"); };
    list->Refresh(true);
    ASSERT_EQ(list->GridDataSet()->RecordCount(), 2);
    list->LocateID(5);
    QStringList visited;
    // Nothing is selected in the test selection, so the walk falls back to the current record, row
    // 5. The walk also leaves that ID in IDsCondition for the next load.
    list->ForEachSelected({}, false, [&](TPDObject *object, const QVariant &) { visited << IDToStr(object->GetID()); },
                          false);
    EXPECT_EQ(visited, QStringList{"5"});
    EXPECT_EQ(list->IDsCondition.toUpper(), QStringLiteral("ID=5"));
    // Row 5 no longer meets this condition. It comes back only because the script appends the kept
    // IDs after the closing bracket of the owner's condition, which lets them widen the result
    // instead of narrowing it.
    list->OnGetCondition = [](QString &condition) { condition = QStringLiteral("amount > 5"); };
    list->Refresh(true);
    EXPECT_EQ(list->GridDataSet()->RecordCount(), 2); // 6, and 5 once more
    // The kept IDs were used up by the previous load, so only row 6 is left.
    list->Refresh(true);
    EXPECT_EQ(list->GridDataSet()->RecordCount(), 1);
}

TEST_F(ListControllerTest, TypedPercentAndUnderscoreAreLiteralAndTheStarMatchesAnyText)
{
    FillItems(4);
    // The four names differ just where a wildcard would matter. The doubled backslash is C++
    // escaping; the stored name of row 4 is a, one backslash, b.
    Direct(QStringLiteral("update testitem set name = case id when 1 then '50% off' when 2 then 'a_b' "
                          "when 3 then 'axb' else 'a\\b' end"));
    WriteItemsSQLList();
    // Each typed text is paired with the names it must find, in ID order. Taken as a wildcard, "%"
    // would find all four rows and "a_" would find three; as literals each finds one. "a*b" finds
    // the three names with one character between a and b, and "X" finds "axb", so the match
    // ignores case and may start inside the name.
    const struct
    {
        const char *typed;
        const char *found;
    } cases[] = {{"%", "50% off"}, {"_", "a_b"}, {"a_", "a_b"}, {"a*b", "a_b,axb,a\\b"}, {"\\", "a\\b"}, {"X", "axb"}};
    for (const bool sqlMode : {true, false}) {
        std::unique_ptr<TListController> list = MakeList(sqlMode);
        // One list serves all the cases: a find lasts for one load, so none of them narrows the
        // next.
        for (const auto &c : cases) {
            QVariantMap values;
            list->SetLikeFilter(
                TListController::LikeFindCondition({QStringLiteral("name")}, QString::fromUtf8(c.typed), values),
                values);
            list->Refresh(true);
            EXPECT_EQ(Names(*list), QString::fromUtf8(c.found)) << c.typed << " sql " << sqlMode;
        }
    }
}

TEST_F(ListControllerTest, RecordOperationsCheckRightsAndLocksAndCommit)
{
    // Row 3 belongs to another user, so it tests the rights, while row 2 tests the lock.
    FillItems(3, [](int id) { return id == 3 ? QStringLiteral("BORIS") : QStringLiteral("ANNA"); });
    FakeTreeNode node(1, 100, nullptr);
    std::unique_ptr<TListController> list = MakeList(false, &node);
    ASSERT_TRUE(list->ChecksRights());
    TSDSession *other = LockInOtherSession(2);

    list->LocateID(2);
    // A locked row is refused with a message and a false result. A missing right, tested next on
    // row 3, raises an exception instead.
    EXPECT_FALSE(list->Edit());
    EXPECT_EQ(answers.messages, QStringList{"Предупреждение: Запись заблокирована другим пользователем"});
    list->LocateID(3);
    EXPECT_THROW(list->Edit(), Exception);
    // Granting the right to edit this owner's rows is enough for the same Edit call to succeed,
    // with no reload of the list.
    rights.editOwners << QStringLiteral("BORIS");
    ASSERT_TRUE(list->Edit());
    list->Dataset()->FieldByName("Name")->SetAsString(QStringLiteral("Изменено"));
    list->Post();
    EXPECT_EQ(Scalar("select name from testitem where id = 3").toString(), QStringLiteral("Изменено"));

    // Insert and copy: the insert right first, then a new row committed on post.
    rights.add = false;
    answers.messages.clear();
    // A new row and a copy are each refused with a message of their own, hence two messages.
    EXPECT_FALSE(list->Insert(false));
    EXPECT_FALSE(list->Insert(true));
    EXPECT_EQ(answers.messages.size(), 2);
    rights.add = true;
    list->LocateID(1);
    // The argument asks for a copy of the current record, so the new row starts with the name of
    // row 1. After the post two rows carry that name and the table holds four.
    ASSERT_TRUE(list->Insert(true));
    EXPECT_EQ(list->Dataset()->FieldByName("Name")->AsString(), QStringLiteral("Item 1"));
    list->Post();
    EXPECT_EQ(Scalar("select count(*) from testitem where name = 'Item 1'").toInt(), 2);

    // Read-only and view-only lists change nothing.
    list->ViewOnly = true;
    EXPECT_FALSE(list->Insert(false));
    list->Delete();
    EXPECT_EQ(Count(), 4);
    list->ViewOnly = false;

    // A single delete asks, honours No, and deletes on Yes.
    list->LocateID(1);
    // No rows are selected, so the delete concerns the current record alone. Row 1 is neither
    // locked nor owned by the other user, which leaves the answer to decide.
    answers.answers = {mrNo};
    list->Delete();
    EXPECT_EQ(Count(), 4);
    answers.answers = {mrYes};
    list->Delete();
    EXPECT_EQ(Count(), 3);
    // The row must also leave the list's own data set, with no refresh called here.
    EXPECT_EQ(list->Dataset()->RecordCount(), 3);
    other->Free();
}

TEST_F(ListControllerTest, MultiRowDeleteKeepsTheRowsThatFailAndDeletesTheOthersInBothModes)
{
    FakeTreeNode node(1, 100, nullptr);
    WriteItemsSQLList();
    for (const bool sqlMode : {true, false}) {
        Direct(QStringLiteral("delete from testitem"));
        FillItems(5, [](int id) { return id == 2 ? QStringLiteral("BORIS") : QStringLiteral("ANNA"); });
        std::unique_ptr<TListController> list = MakeList(sqlMode, &node);
        TSDSession *other = LockInOtherSession(4);
        // These are row positions, not IDs: positions 0 to 3 hold IDs 1 to 4. Row 2 is refused for
        // its owner and row 4 for its lock, 1 and 3 are deleted, and 5 was never selected, which
        // leaves 2,4,5.
        selection.rows = {0, 1, 2, 3};
        answers.messages.clear();
        // One answer covers the whole selection; the refusals are then gathered into a single
        // message.
        answers.answers = {mrYes};
        list->Delete();
        EXPECT_EQ(Scalar("select list(id) from (select id from testitem order by id)").toString(),
                  QStringLiteral("2,4,5"))
            << sqlMode;
        ASSERT_EQ(answers.messages.size(), 1) << sqlMode;
        EXPECT_TRUE(answers.messages.first().contains("2: Нет прав на удаление записи"));
        EXPECT_TRUE(answers.messages.first().contains("4: Запись заблокирована другим пользователем"));
        EXPECT_EQ(list->GridDataSet()->RecordCount(), 3) << sqlMode;
        other->Free();
    }
}

// A delete of several rows that fails after it deleted some leaves every row,
// and nothing of it waits in the session for a later commit.
TEST_F(ListControllerTest, MultiRowDeleteThatFailsMidwayLeavesEveryRowInBothModes)
{
    FakeTreeNode node(1, 100, nullptr);
    WriteItemsSQLList();
    // The hook is static and would outlive this test. The guard clears it even when a failed
    // ASSERT leaves the body early.
    const auto restore = qScopeGuard([] { TpdTestItem::beforeDelete = nullptr; });
    // Refuses row 3, which stands behind rows 1 and 2 in the selection, so the failure comes in
    // the middle of the work.
    TpdTestItem::beforeDelete = [](TpdTestItem *item) {
        if (item->GetID() == TObjectID::fromInt(3))
            throw Exception(QStringLiteral("refused midway"));
    };
    struct Case
    {
        bool sqlMode;
        // The query rows tell the failure among the refused rows; the list's
        // own rows pass it on.
        bool raises;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.sqlMode);
        Direct(QStringLiteral("delete from testitem"));
        FillItems(5);
        std::unique_ptr<TListController> list = MakeList(c.sqlMode, &node);
        selection.rows = {0, 1, 2, 3};
        answers.messages.clear();
        answers.answers = {mrYes};
        bool raised = false;
        // The exception is caught here so that the state of the table can be checked in both
        // modes, whether or not it was passed on.
        try {
            list->Delete();
        } catch (const Exception &e) {
            raised = true;
            EXPECT_EQ(e.message(), QStringLiteral("refused midway"));
        }
        EXPECT_EQ(raised, c.raises);
        if (!c.raises) {
            ASSERT_EQ(answers.messages.size(), 1);
            EXPECT_TRUE(answers.messages.first().contains(QStringLiteral("refused midway")));
        }
        // Commits whatever the failed delete may have left pending. Had the deletes of rows 1 and
        // 2 stayed in the transaction, they would become final here and the IDs below would be
        // missing.
        session->Commit();
        EXPECT_EQ(Scalar("select list(id) from (select id from testitem order by id)").toString(),
                  QStringLiteral("1,2,3,4,5"));
    }
}

// A row a second session deleted after the list was read is checked like
// every other selected row: it is named in the one message, the others go.
TEST_F(ListControllerTest, MultiRowDeleteNamesARowAnotherSessionDeletedMeanwhileInBothModes)
{
    FakeTreeNode node(1, 100, nullptr);
    WriteItemsSQLList();
    struct Case
    {
        bool sqlMode;
        bool checks; // rights and locks checked (the list has its parameters)
    };
    // Both modes run with and without the checks, because a vanished row must be noticed even when
    // no lock or right is looked at.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        const std::string trace = "sql " + std::to_string(c.sqlMode) + " checks " + std::to_string(c.checks);
        SCOPED_TRACE(trace);
        Direct(QStringLiteral("delete from testitem"));
        FillItems(5);
        std::unique_ptr<TListController> list = MakeList(c.sqlMode, &node);
        if (!c.checks) {
            // Taking the parameters away turns the checks off. Multiple selection is then switched
            // on explicitly, so that the delete still takes the four rows.
            list->SetParams(nullptr);
            list->SetMultiSelect(true);
            ASSERT_FALSE(list->ChecksRights());
        }
        TSDSession *other = OpenSession(QStringLiteral("BORIS"));
        {
            // The inner block releases the object before its session is freed further down. The
            // commit makes the deletion visible outside that session.
            TFWPtr<TpdTestItem> gone(TpdTestItem::CreateById<TpdTestItem>(other, TObjectID::fromInt(3)));
            gone->Delete();
            other->Commit();
        }
        // The list has not been refreshed and still shows five rows, so position 2 is the vanished
        // row 3.
        selection.rows = {0, 1, 2, 3};
        answers.messages.clear();
        answers.answers = {mrYes};
        list->Delete();
        ASSERT_EQ(answers.messages.size(), 1);
        // The whole text is compared, so a second refused row or a different reason would fail the
        // test.
        EXPECT_EQ(answers.messages.first(),
                  QStringLiteral("Предупреждение: Не удалены записи:\n3: Запись удалена другим пользователем"));
        // Rows 1, 2 and 4 were deleted here and row 3 by the other session, which leaves 5.
        // Without the checks the deletes are still pending and are rolled back, so the next case
        // starts with no open changes.
        if (c.checks) // committed only with the list's automatic commit
            EXPECT_EQ(Scalar("select list(id) from testitem").toString(), QStringLiteral("5"));
        else
            session->Rollback();
        other->Free();
    }
}

TEST_F(ListControllerTest, SheetsAreNamedMovedRemovedAndKeptInTheirFile)
{
    // A new set already holds one sheet, but none counts as shown until the first Select.
    TListSheets sheets;
    EXPECT_EQ(sheets.Captions(), QStringList{"Лист 1"});
    EXPECT_TRUE(sheets.ShownCaption().isNull());
    EXPECT_TRUE(sheets.Select(0).isNull()); // nothing was shown before
    // Only proposes a caption and adds nothing. It takes the lowest free number: with sheets 1 and
    // 3 present it is still 2.
    EXPECT_EQ(sheets.NewCaption(), QStringLiteral("Лист 2"));
    sheets.Add(QStringLiteral("Лист 3"));
    EXPECT_EQ(sheets.NewCaption(), QStringLiteral("Лист 2"));
    // Select returns the caption of the sheet being left, not of the one now shown.
    EXPECT_EQ(sheets.Select(1), QStringLiteral("Лист 1"));
    // Step gives the index of the neighbour, or -1 past the end; it does not change the current
    // sheet.
    EXPECT_EQ(sheets.Step(1), -1);
    EXPECT_EQ(sheets.Step(-1), 0);
    sheets.Rename(1, QStringLiteral("Итоги"));
    EXPECT_EQ(sheets.ShownCaption(), QStringLiteral("Итоги"));
    // The current index follows the shown sheet, from 1 to 0.
    EXPECT_TRUE(sheets.Move(1, 0));
    EXPECT_EQ(sheets.Captions(), (QStringList{"Итоги", "Лист 1"}));
    EXPECT_EQ(sheets.Current(), 0);
    EXPECT_FALSE(sheets.Move(0, 5));

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("tab_captions.grid"));
    // The second sheet is made current before writing, so the index read back cannot be mistaken
    // for the default 0.
    sheets.Select(1);
    sheets.Write(file);
    TListSheets read;
    ASSERT_TRUE(read.Read(file));
    EXPECT_EQ(read.Captions(), (QStringList{"Итоги", "Лист 1"}));
    EXPECT_EQ(read.Current(), 1);
    // A missing file is reported by false and leaves the sheets read before in place; the removals
    // below rely on them.
    EXPECT_FALSE(read.Read(folder.filePath(QStringLiteral("none.grid"))));

    // The removed sheet was the current one and the last in order, so the current index moves back
    // to the sheet before it.
    EXPECT_TRUE(read.Remove(1));
    EXPECT_EQ(read.Current(), 0);
    EXPECT_FALSE(read.Remove(0)); // the last sheet stays
    EXPECT_EQ(read.Count(), 1);
}
