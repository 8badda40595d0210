/*
 * Runs the add, copy, edit and view operations of a record dialog against a real list form over
 * the table testitem. The operations object is bound to the list, takes the record class from it
 * and opens the dialog modally, so a timer started beforehand has to fill in the dialog and close
 * it. Each dialog leaves its mode and start value in the fixture, which lets a test tell a refused
 * operation from a cancelled one. Results are then read back both from the table and from the
 * list's own dataset, as an operation must keep the two in step.
 */
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_operations_db.h"
#include "list/form_base_db_grid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A DB-grid list of test items in object mode.
class TDBOperationsList : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TDBOperationsList, TFormBaseDBGrid)

public:
    // The object class set on the controller is what the operations object later takes as its
    // record class, so it is set while the list is being built, before anything is bound to it.
    explicit TDBOperationsList(QWidget *owner = nullptr) : TFormBaseDBGrid(owner)
    {
        ListController().SetObjectClass(&TpdTestItem::Class());
        AddDesignedColumn(QStringLiteral("Kod"), QStringLiteral("Kod"));
        AddDesignedColumn(QStringLiteral("Name"), QStringLiteral("Name"));
    }
};

// The record dialog: the name of a test item.
class TItemNameDBDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TItemNameDBDlg, TFormBaseDB)

public:
    using TFormBaseDB::TFormBaseDB;
    // Writes to the field of the dialog's record and not into an input widget, so the dialog needs
    // no controls of its own.
    void Type(const QString &name) { DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsString(name); }
};

class OperationsDBTest : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        // The two items exist before the list is opened, so they are in it from the start; the
        // counts in the tests build on them.
        FillItems(2);
        node.filterName = QStringLiteral("ITEMS");
        params.TreeNode = &node;
        form.reset(OpenList<TDBOperationsList>(&params));
        operations.DialogClass = &TItemNameDBDlg::Class();
        // Binding comes after the list is opened and hands the list's record class to the
        // operations object. The dialog class is the caller's to set.
        operations.SetGridDB(form.get());
        operations.TreeNode = &node;
        operations.Value = QStringLiteral("значение");
    }
    void TearDown() override
    {
        // The list is closed while the session and the tables of the base fixture still exist.
        form.reset();
        ListFormTest::TearDown();
    }

    // Runs an operation; the dialog types a name and presses OK, or cancels.
    void Run(const std::function<void()> &operation, const QString &name, bool ok = true)
    {
        // The operation blocks in the dialog's own event loop, so the answer has to be scheduled
        // before it is called. With a delay of 0 the timer fires as soon as that loop runs.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TItemNameDBDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            modes << dialog->GetEditMode();
            values << dialog->GetParamValue();
            if (ok) {
                dialog->Type(name);
                dialog->OkButton()->click();
            } else {
                dialog->CancelButton()->click();
            }
        });
        timer.start(0);
        operation();
        // An operation that is refused opens no dialog, and the timer is then still waiting.
        // Stopping it keeps the answer from going to a later dialog; modes stays as it was.
        timer.stop();
    }
    // The default condition is true for every row, so the where can stay in the text and the call
    // without an argument counts the whole table.
    int Count(const QString &where = QStringLiteral("0=0"))
    {
        return Scalar(QStringLiteral("select count(*) from testitem where ") + where).toInt();
    }

    FakeTreeNode node{1, 100, nullptr};
    TParamsDBGrid params;
    std::unique_ptr<TDBOperationsList> form;
    TOperationsDlgDB operations;
    QList<int> modes;
    QVariantList values;
};

// The fixture sets only the dialog class, so a record class found here can only have come from the
// list.
TEST_F(OperationsDBTest, BindingTakesTheListsClass)
{
    EXPECT_EQ(operations.PDClass, &TpdTestItem::Class());
    EXPECT_EQ(operations.Grid(), form.get());
}

TEST_F(OperationsDBTest, AddCommitsOnOkAndLeavesNothingBehindOnCancel)
{
    QList<TPDObject *> created;
    operations.OnNewObject = [&](TPDObject *object) { created << object; };
    // A cancelled addition must vanish in both ways of working, with a transaction of its own to
    // roll back and without one. The commit that follows would turn a forgotten pending row into a
    // third one.
    for (bool transaction : {true, false}) {
        operations.UseTransaction = transaction;
        Run([&] { operations.AddRecordDB(); }, QString(), false);
        EXPECT_FALSE(operations.Confirmed);
        session->Commit(); // what a list without its own transaction would do later
        EXPECT_EQ(Count(), 2) << "transaction " << transaction;
    }
    operations.UseTransaction = true;
    Run([&] { operations.AddRecordDB(); }, QStringLiteral("Новый"));
    EXPECT_TRUE(operations.Confirmed);
    EXPECT_EQ(Count(QStringLiteral("name = 'Новый'")), 1);
    // The list has grown from two to three rows and stands on the new record, without the test
    // refreshing it.
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 3);
    EXPECT_EQ(form->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->AsString(),
              QStringLiteral("Новый"));
    EXPECT_EQ(modes, (QList<int>{emAdd, emAdd, emAdd}));
    EXPECT_EQ(values.value(0).toString(), QStringLiteral("значение"));
    // Two cancelled additions and one accepted make three: the event comes before the dialog is
    // answered, so whoever handles it also sees objects that are not kept.
    EXPECT_EQ(created.size(), 3) << "every new object is announced";

    rights.add = false;
    Run([&] { operations.AddRecordDB(); }, QStringLiteral("Без права"));
    EXPECT_FALSE(operations.Confirmed);
    EXPECT_EQ(modes.size(), 3) << "no dialog without the insert right";
}

TEST_F(OperationsDBTest, CopyNeedsTheInsertRightAndOpensAsAnAddition)
{
    operations.UseTransaction = true;
    // The copy is taken from the current row, so the list is placed on item 1 first. The code K1
    // then shows up in the copy, while the name is the one typed in the dialog.
    form->ListController().LocateID(1);
    rights.add = false;
    Run([&] { operations.CopyRecordDB(); }, QStringLiteral("Копия"));
    EXPECT_FALSE(operations.Confirmed);
    EXPECT_TRUE(modes.isEmpty()) << "a user without the add right copies nothing";
    EXPECT_EQ(Count(), 2);

    rights.add = true;
    Run([&] { operations.CopyRecordDB(); }, QStringLiteral("Копия"));
    EXPECT_TRUE(operations.Confirmed);
    EXPECT_EQ(modes, QList<int>{emAdd});
    EXPECT_EQ(Scalar(QStringLiteral("select kod from testitem where name = 'Копия'")).toString(), QStringLiteral("K1"));

    // Without a transaction of its own the cancelled copy cannot simply be rolled back. After the
    // commit only the source row may carry K2.
    operations.UseTransaction = false;
    form->ListController().LocateID(2);
    Run([&] { operations.CopyRecordDB(); }, QString(), false);
    session->Commit();
    EXPECT_EQ(Count(QStringLiteral("kod = 'K2'")), 1) << "a cancelled copy is deleted again";
}

TEST_F(OperationsDBTest, EditChecksTheRightAndTheLockAndCommitsOnOk)
{
    operations.UseTransaction = true;
    form->ListController().LocateID(2);
    // A second user holds the lock on item 2. The edit is refused with a warning before a dialog
    // opens, and once the other object is freed the same edit goes through.
    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    auto *locked = TpdTestItem::CreateById<TpdTestItem>(other, TObjectID::fromInt(2));
    ASSERT_EQ(locked->Lock(), int(lrLocked));
    Run([&] { operations.EditRecordDB(); }, QStringLiteral("x"));
    EXPECT_FALSE(operations.Confirmed);
    EXPECT_TRUE(modes.isEmpty());
    EXPECT_EQ(answers.messages, QStringList{"Предупреждение: Запись заблокирована другим пользователем"});
    other->Free();

    Run([&] { operations.EditRecordDB(); }, QStringLiteral("Изменено"));
    EXPECT_TRUE(operations.Confirmed);
    EXPECT_EQ(Scalar(QStringLiteral("select name from testitem where id = 2")).toString(), QStringLiteral("Изменено"));
    EXPECT_EQ(form->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->AsString(),
              QStringLiteral("Изменено"));

    Run([&] { operations.EditRecordDB(); }, QString(), false);
    EXPECT_FALSE(operations.Confirmed);
    // Two entries for three attempts, as the one on the locked record never reached the dialog.
    EXPECT_EQ(modes, (QList<int>{emEdit, emEdit}));
}

TEST_F(OperationsDBTest, EditOfAnotherOwnersRecordNeedsItsRight)
{
    Direct(QStringLiteral("insert into testitem (id, kod, name, amount, qty, owner) "
                          "values (3, 'K3', 'Item 3', 3, 0, 'BORIS')"));
    // The row was inserted past the list, so the list has to be refreshed before it can be placed
    // on it.
    form->RefreshExecute(true);
    ASSERT_TRUE(form->ListController().LocateID(3));
    Run([&] { operations.EditRecordDB(); }, QStringLiteral("Чужое"));
    EXPECT_FALSE(operations.Confirmed);
    EXPECT_TRUE(modes.isEmpty());
    // The right is checked before the dialog opens, so the user is told at once and not after
    // typing.
    EXPECT_EQ(answers.messages, QStringList{"Предупреждение: Нет прав на редактирование данной записи"});
}

TEST_F(OperationsDBTest, ViewOpensWithValueZeroAndConfirmsNothing)
{
    form->ListController().LocateID(1);
    Run([&] { operations.ViewRecordDB(); }, QString(), false);
    EXPECT_EQ(modes, QList<int>{emView});
    EXPECT_EQ(values.value(0).toInt(), 0);
    EXPECT_FALSE(operations.Confirmed);
}

} // namespace

#include "tst_operations_db.moc"
