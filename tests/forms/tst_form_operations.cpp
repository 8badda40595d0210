/*
 * Checks adding, editing and copying records from a list: what each operation returns, what
 * reaches the table and what the list shows afterwards. The fixture opens a list of two items and
 * ties it to an operations object and a small name dialog. An operation blocks until its dialog
 * closes, so the dialog is driven from a timer that was started beforehand. The edit modes and the
 * number of dialogs opened are recorded, which tells a refused operation from a cancelled one, as
 * both return false.
 */
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_operations.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The record dialog the operations open: the name of a test item.
class TItemNameDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TItemNameDlg, TFormBaseDB)

public:
    explicit TItemNameDlg(QWidget *owner = nullptr) : TFormBaseDB(owner)
    {
        auto *layout = new QVBoxLayout(ClientArea());
        edName = new QLineEdit(ClientArea());
        layout->addWidget(edName);
    }
    // Writes to the head's field directly, as edName is not connected to the dataset and text put
    // there would not be saved.
    void Type(const QString &name)
    {
        DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsString(name);
    }
    QLineEdit *edName;
};

class OperationsTest : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        FillItems(2);
        // The node is completed and put into params before the list is opened with them.
        // UseTransaction is left for each test to choose.
        node.filterName = QStringLiteral("ITEMS");
        params.TreeNode = &node;
        form.reset(OpenList<TListItemsObjForm>(&params));
        operations.DialogClass = &TItemNameDlg::Class();
        operations.SetGrid(form.get());
        operations.TreeNode = &node;
    }
    void TearDown() override
    {
        // The list is freed first, while everything the base fixture set up for it still stands.
        form.reset();
        ListFormTest::TearDown();
    }

    // Runs an operation with the dialog typing a name and pressing OK, or Cancel.
    bool Run(const std::function<bool()> &operation, const QString &name, bool ok = true)
    {
        bool opened = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // The cast gives null when the active modal window is of another class, so the wrong
            // dialog fails the check instead of being filled in.
            auto *dialog = qobject_cast<TItemNameDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            opened = true;
            modes << dialog->GetEditMode();
            if (ok) {
                dialog->Type(name);
                dialog->OkButton()->click();
            } else {
                dialog->CancelButton()->click();
            }
        });
        // Fires only inside a dialog's own event loop; a refused operation opens none.
        timer.start(0);
        const bool result = operation();
        // After a refused operation the timer is still pending. It is stopped so that it cannot
        // fire in a later event loop, and opened stays false.
        timer.stop();
        dialogs += opened ? 1 : 0;
        return result;
    }

    int Count() { return Scalar(QStringLiteral("select count(*) from testitem")).toInt(); }

    FakeTreeNode node{1, 100, nullptr};
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form;
    TOperationsDlg operations;
    QList<int> modes;
    int dialogs = 0;
};

TEST_F(OperationsTest, AddCommitsOnOkAndLeavesNothingBehindOnCancel)
{
    // Cancel is tried with and without a transaction, and the count must stay at the two items of
    // the fixture both times.
    for (bool transaction : {true, false}) {
        operations.UseTransaction = transaction;
        EXPECT_FALSE(Run([&] { return operations.AddRecord(); }, QString(), false));
        session->Commit(); // what a list without its own transaction would do later
        EXPECT_EQ(Count(), 2) << "transaction " << transaction;
    }
    operations.UseTransaction = true;
    EXPECT_TRUE(Run([&] { return operations.AddRecord(); }, QStringLiteral("Новый")));
    EXPECT_TRUE(operations.Result);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testitem where name = 'Новый'")).toInt(), 1);
    EXPECT_EQ(form->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->AsString(),
              QStringLiteral("Новый"))
        << "the list stands on the new record";
    // Two items from the fixture plus the one confirmed add; the two cancelled adds left no rows
    // in the list either.
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 3);
    // One entry per dialog: two cancelled adds from the loop and the one closed with OK.
    EXPECT_EQ(modes, (QList<int>{emAdd, emAdd, emAdd}));
}

TEST_F(OperationsTest, EditOpensNoDialogOnARecordLockedByAnotherUser)
{
    operations.UseTransaction = true;
    form->ListController().LocateID(2);
    // A second session stands in for the other user. Its lock on record 2, where the list has just
    // been placed, is what the edit must run into.
    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    auto *locked = TpdTestItem::CreateById<TpdTestItem>(other, TObjectID::fromInt(2));
    ASSERT_EQ(locked->Lock(), int(lrLocked));
    EXPECT_FALSE(Run([&] { return operations.EditRecord(); }, QStringLiteral("x")));
    // Zero dialogs shows that the lock is checked before the dialog opens, so the name "x" was
    // never typed.
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(answers.messages, QStringList{"Предупреждение: Запись заблокирована другим пользователем"});
    // Freeing the other session gives up its lock, so the same edit goes through below.
    other->Free();

    EXPECT_TRUE(Run([&] { return operations.EditRecord(); }, QStringLiteral("Изменено")));
    EXPECT_EQ(Scalar(QStringLiteral("select name from testitem where id = 2")).toString(), QStringLiteral("Изменено"));
    EXPECT_EQ(form->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->AsString(),
              QStringLiteral("Изменено"));
}

TEST_F(OperationsTest, CopyNeedsTheInsertRightAndStoresACopyOnOk)
{
    operations.UseTransaction = true;
    form->ListController().LocateID(1);
    rights.add = false;
    EXPECT_FALSE(Run([&] { return operations.CopyRecord(); }, QStringLiteral("Копия")));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(answers.messages.size(), 1);

    rights.add = true;
    EXPECT_TRUE(Run([&] { return operations.CopyRecord(); }, QStringLiteral("Копия")));
    // A single entry, although CopyRecord was called twice: the call without the right never got
    // as far as a dialog.
    EXPECT_EQ(modes, QList<int>{emCopy});
    // The name was typed in the dialog, but K1 was not, so it must have been carried over from
    // record 1.
    EXPECT_EQ(Scalar(QStringLiteral("select kod from testitem where name = 'Копия'")).toString(), QStringLiteral("K1"));
    EXPECT_EQ(Scalar(QStringLiteral("select name from testitem where id = 1")).toString(), QStringLiteral("Item 1"))
        << "the source stays as it was";
}

TEST_F(OperationsTest, OperationsSaveCommitAndRollBackInTheSessionOfTheirList)
{
    // A picker's list on a session of its own: its records are saved,
    // committed and rolled back there, not in the program's session.
    TSDSession *own = OpenSession(QStringLiteral("ANNA"));
    TParamsCxGrid ownParams;
    ownParams.TreeNode = &node;
    ownParams.Session = own;
    std::unique_ptr<TListItemsObjForm> ownForm(OpenList<TListItemsObjForm>(&ownParams));
    // Replaces the fixture's list as the one the operations work on; the first list stays open
    // until TearDown.
    operations.SetGrid(ownForm.get());
    operations.UseTransaction = true;
    EXPECT_TRUE(Run([&] { return operations.AddRecord(); }, QStringLiteral("Своя")));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testitem where name = 'Своя'")).toInt(), 1);
    ownForm->ListController().LocateID(1);
    EXPECT_TRUE(Run([&] { return operations.EditRecord(); }, QStringLiteral("Правка")));
    EXPECT_EQ(Scalar(QStringLiteral("select name from testitem where id = 1")).toString(), QStringLiteral("Правка"));
    // Cancel rolls the list's session back: its lock on the record is gone.
    EXPECT_FALSE(Run([&] { return operations.EditRecord(); }, QString(), false));
    auto *item = TpdTestItem::CreateById<TpdTestItem>(session, TObjectID::fromInt(1));
    // The lock is asked for from the fixture's session, so it can only be granted if the cancelled
    // edit left none behind in the list's own session.
    EXPECT_EQ(item->Lock(), int(lrLocked));
    item->Free();
    // The list is closed before the session it works in is freed.
    ownForm.reset();
    own->Free();
}

} // namespace

#include "tst_form_operations.moc"
