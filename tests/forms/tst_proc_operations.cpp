// The edit-operation runner: rights, lock, transaction and refresh around a
// record dialog, over the in-memory storage.
#include "edit_fixture.h"
#include "proc_operations_params.h"

#include <QPushButton>

namespace {

// Stands in for the application's rights check: it refuses adding and editing until a test sets
// the matching flag, and it ignores the tree node it is given. A test installs the address of its
// own local object with SetEditRights, and the fixture's TearDown puts null back so the next test
// doesn't inherit it.
class DenyingRights : public IEditRights
{
public:
    bool HasAddRight(TFormTreeNode *) override { return add; }
    bool HasEditRight(TFormTreeNode *, const QString &owner) override
    {
        // The owner is noted before the answer is given, so a refused request is recorded too.
        // HasAddRight records nothing, which leaves this list holding edit requests only.
        owners << owner;
        return edit;
    }
    bool add = false;
    bool edit = false;
    QStringList owners;
};

// A record dialog that fails while it is being made.
class TFailingItemDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFailingItemDlg, TFormBaseDB)

public:
    explicit TFailingItemDlg(QWidget *owner = nullptr) : TFormBaseDB(owner)
    {
        // Thrown from the constructor, so no dialog ever exists and control goes straight back to
        // the runner's own cleanup.
        throw Exception(QStringLiteral("Сбой диалога"));
    }
};

class EditOperations : public EditDialogTest
{
protected:
    // The base set-up comes first because storing the items and creating the list need its
    // session. Each test starts with two stored rows: "Стол" at list index 0 and "Стул" at index
    // 1, which the dataset numbers 1 and 2.
    void SetUp() override
    {
        EditDialogTest::SetUp();
        for (const char *name : {"Стол", "Стул"})
            StoredItem(QString::fromUtf8(name));
        list = TPDList::CreateAll(session, &TpdTestItem::Class());
        dataset.SetList(list);
        dataset.Open();
    }
    // Undoes SetUp in reverse: the dataset is closed while the base fixture's session still
    // exists.
    void TearDown() override
    {
        SetEditRights(nullptr);
        dataset.Close();
        EditDialogTest::TearDown();
    }
    // A runner on the dataset; act runs inside the dialog when one opens.
    bool Execute(int mode, const std::function<void(TTestItemDlg *)> &act, bool useTransaction = true)
    {
        TProcOperationsParams op;
        op.Session = session;
        op.Mode = mode;
        op.Dataset = &dataset;
        op.ObjectClass = &TpdTestItem::Class();
        op.DialogClass = &TTestItemDlg::Class();
        op.UseTransaction = useTransaction;
        opened = false;
        // Queued before Execute because that call blocks while the dialog is open; the zero timer
        // then fires inside the dialog's event loop. The callback has to close the dialog, or
        // Execute would not return. The flag is cleared first, so afterwards it tells whether this
        // particular call showed a TTestItemDlg.
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<TTestItemDlg *>(QApplication::activeModalWidget())) {
                opened = true;
                act(d);
            }
        });
        return op.Execute();
    }
    // The row is the list's index from 0, not the dataset's RecNo from 1: after Last, RecNo is 2
    // and the same record is StoredName(1). Only the identifier comes from the list object; the
    // name is read from the storage.
    QString StoredName(int row)
    {
        return NameInDb(static_cast<TpdTestItem *>(list->GetItem(row))->GetID());
    }
    // Reads the storage row directly, so a value changed only in an object or a dataset field does
    // not show up here.
    QString NameInDb(TObjectID id)
    {
        return MemStorage::Db().Row(QStringLiteral("testitem"), id).values.value(QStringLiteral("Name")).toString();
    }
    static void Rename(TTestItemDlg *d, const QString &name)
    {
        Type(d, name);
        d->OkButton()->click();
    }

    TPDList *list = nullptr;
    TRecordDataset dataset;
    bool opened = false;
};

} // namespace

TEST_F(EditOperations, EditCommitsRefreshesTheRowAndKeepsItCurrent)
{
    // Moves off the first row, so that RecNo 2 after the edit shows the refresh kept the position
    // instead of going back to the start.
    dataset.Last();
    EXPECT_TRUE(Execute(emEdit, [](TTestItemDlg *d) { Rename(d, QStringLiteral("Кресло")); }));
    EXPECT_EQ(dataset.RecNo(), 2);
    EXPECT_EQ(dataset.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Кресло"));
    // Drops whatever is still uncommitted. Had the runner left the change open, the name read next
    // would be the old one again.
    session->Rollback();
    EXPECT_EQ(StoredName(1), QStringLiteral("Кресло")) << "committed before the rollback";
    EXPECT_TRUE(MemStorage::Db().locks.isEmpty()) << "the commit released the lock";
}

TEST_F(EditOperations, AddAppendsTheNewRecordAsTheCurrentRow)
{
    // Starting on row 1 makes the later RecNo of 3 prove that the runner itself moved to the
    // appended record.
    dataset.First();
    EXPECT_TRUE(Execute(emAdd, [](TTestItemDlg *d) { Rename(d, QStringLiteral("Шкаф")); }));
    ASSERT_EQ(dataset.RecordCount(), 3);
    EXPECT_EQ(dataset.RecNo(), 3);
    EXPECT_EQ(dataset.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Шкаф"));
    EXPECT_EQ(MemStorage::Db().RowCount(QStringLiteral("testitem")), 3);
}

TEST_F(EditOperations, CancelRollsBackAndLeavesTheRowAsItWas)
{
    // The prepared answer for a question about the typed change when the dialog is cancelled.
    dialogs.answers = {mrNo};
    dataset.First();
    EXPECT_FALSE(Execute(emEdit, [](TTestItemDlg *d) {
        Type(d, QStringLiteral("Кресло"));
        d->CancelButton()->click();
    }));
    EXPECT_EQ(dataset.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Стол"));
    EXPECT_EQ(StoredName(0), QStringLiteral("Стол"));
    EXPECT_TRUE(MemStorage::Db().locks.isEmpty()) << "rolled back";

    // Counted after the first cancel, so the comparison below covers the cancelled add alone.
    const int rows = MemStorage::Db().RowCount(QStringLiteral("testitem"));
    EXPECT_FALSE(Execute(emAdd, [](TTestItemDlg *d) { d->CancelButton()->click(); }));
    EXPECT_EQ(MemStorage::Db().RowCount(QStringLiteral("testitem")), rows);
    EXPECT_EQ(dataset.RecordCount(), 2);
}

TEST_F(EditOperations, WithoutTransactionTheCallerDecides)
{
    dataset.First();
    // The result is still true, since it reports the OK and not a commit. The caller's rollback
    // further down then takes back both the dialog's save and the lock.
    EXPECT_TRUE(Execute(emEdit, [](TTestItemDlg *d) { Rename(d, QStringLiteral("Кресло")); }, false));
    EXPECT_FALSE(MemStorage::Db().locks.isEmpty()) << "nothing committed: the lock is still held";
    session->Rollback();
    EXPECT_EQ(StoredName(0), QStringLiteral("Стол"));
}

TEST_F(EditOperations, RightsAndLocks)
{
    DenyingRights rights;
    SetEditRights(&rights);
    dataset.First();
    const TObjectID firstID = static_cast<TpdTestItem *>(list->GetItem(0))->GetID();

    // View needs no right and never locks.
    EXPECT_FALSE(Execute(emView, [&](TTestItemDlg *d) {
        EXPECT_TRUE(MemStorage::Db().locks.isEmpty());
        d->CancelButton()->click();
    }));
    // Guards the check inside the callback: without an opened dialog the lock assertion above
    // would never have run. Execute returns false here simply because the view was cancelled.
    EXPECT_TRUE(opened);

    // Copying makes a new record, so it is refused by the same right and with the same text as
    // adding.
    for (int mode : {emAdd, emCopy}) {
        try {
            Execute(mode, [](TTestItemDlg *d) { d->CancelButton()->click(); });
            ADD_FAILURE() << "no add right must raise";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Нет прав на добавление записи"));
        }
    }
    try {
        Execute(emEdit, [](TTestItemDlg *d) { d->CancelButton()->click(); });
        ADD_FAILURE() << "no edit right must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нет прав на редактирование данной записи"));
    }
    // Exactly one entry: viewing, adding and copying before this asked for no edit right, and the
    // refused edit asked once.
    EXPECT_EQ(rights.owners, QStringList{QStringLiteral("anna")}) << "asked for the record's owner";

    // A record locked by another session: the message, false, no dialog.
    rights.edit = true;
    TDMSession *other = Open(QStringLiteral("boris"));
    auto *theirs = TPDObject::CreateById<TpdTestItem>(other, firstID);
    ASSERT_EQ(theirs->Lock(), lrLocked);
    EXPECT_FALSE(Execute(emEdit, [](TTestItemDlg *d) { d->CancelButton()->click(); }));
    EXPECT_FALSE(opened);
    // The whole list is compared, so this also shows that the earlier refusals raised exceptions
    // without putting up a message.
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Предупреждение: Запись заблокирована другим пользователем")});
}

TEST_F(EditOperations, EveryWayOutEndsTheTransaction)
{
    DenyingRights rights;
    // Editing is allowed and adding is not, so the first runner gets as far as its dialog while
    // the second is refused.
    rights.edit = true;
    SetEditRights(&rights);
    dataset.First();
    TProcOperationsParams op;
    op.Session = session;
    op.Dataset = &dataset;
    op.ObjectClass = &TpdTestItem::Class();
    // A dialog that fails after the record was locked: the lock goes with the rollback.
    op.Mode = emEdit;
    op.DialogClass = &TFailingItemDlg::Class();
    EXPECT_THROW(op.Execute(), Exception);
    EXPECT_TRUE(MemStorage::Db().locks.isEmpty());
    // A missing add right raises after the transaction began: it ends as well.
    TProcOperationsParams add;
    add.Session = session;
    add.Dataset = &dataset;
    add.ObjectClass = &TpdTestItem::Class();
    add.DialogClass = &TTestItemDlg::Class();
    add.Mode = emAdd;
    const TObjectID firstID = static_cast<TpdTestItem *>(list->GetItem(0))->GetID();
    // Adding locks no existing record, so the test takes a lock in the same session beforehand.
    // Its disappearance after the exception is the visible sign that the session's transaction was
    // ended.
    auto *held = TFWObject::Create<TpdTestItem>(session);
    held->Load(firstID);
    ASSERT_EQ(held->Lock(), int(lrLocked));
    EXPECT_THROW(add.Execute(), Exception);
    EXPECT_TRUE(MemStorage::Db().locks.isEmpty());
    held->Free();
}

#include "tst_proc_operations.moc"
