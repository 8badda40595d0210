// The record dialog: the four modes, change tracking, the close question and
// its answers, failed saves, the read-only switch and decimal separators,
// driven on the offscreen platform over the in-memory storage.
#include "class_view_fakes.h"
#include "edit_fixture.h"
#include "lang_texts.h"
#include "list/form_base_cx_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {
// Reads the row itself and not an object, so it shows what a save really wrote, including changes
// not yet committed.
QString NameInDb(TMemDatabase &db, TObjectID id)
{
    return db.Row(QStringLiteral("testitem"), id).values.value(QStringLiteral("Name")).toString();
}

// Counts the events the dialog is shown of widgets that are not its own: a
// dialog that watched the whole application would see every one of them.
class TWatchingItemDlg : public TTestItemDlg
{
public:
    int foreignEvents = 0;

protected:
    // Objects that are not widgets are not counted. The event is passed on in either case, so
    // counting does not change how the dialog behaves.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget != this && !isAncestorOf(widget))
            ++foreignEvents;
        return TTestItemDlg::eventFilter(watched, event);
    }
};
} // namespace

TEST_F(EditDialogTest, ModesGiveCaptionsEditStateAndReadOnly)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Стол"));
    // View is the one mode that is neither editing nor writable. The caption is built from the
    // suffix and the mode: "7" with emEdit gives "Товар - 7 [изменение]".
    const struct
    {
        int mode;
        const char *caption;
        bool editing;
        bool readOnly;
    } cases[] = {
        {emAdd, "Товар - 7 [добавление]", true, false},
        {emEdit, "Товар - 7 [изменение]", true, false},
        {emView, "Товар - 7 [просмотр]", false, true},
        {emCopy, "Товар - 7 [копирование]", true, false},
    };
    for (const auto &c : cases) {
        TParamsEdit params;
        params.CaptionSuffix = QStringLiteral("7");
        const int result = Run(
            item, c.mode,
            [&](TTestItemDlg *d) {
                EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
                EXPECT_EQ(d->DatasetHead()->IsEditing(), c.editing) << c.mode;
                EXPECT_EQ(d->IsReadOnly(), c.readOnly) << c.mode;
                EXPECT_EQ(d->edName->isReadOnly(), c.readOnly) << c.mode;
                // Comparing two booleans checks both directions: the special colour has to be
                // there when read-only and absent otherwise.
                EXPECT_EQ(d->edName->palette().color(QPalette::Base) == TFormBaseDB::ReadOnlyColor, c.readOnly);
                EXPECT_FALSE(d->IsModified()) << "opening leaves the copy unmodified";
                // The dialog edits a separate object that carries the same ID, which is what lets
                // Cancel drop the edits without touching the item.
                EXPECT_EQ(d->WorkingCopy()->GetID(), item->GetID());
                EXPECT_NE(d->WorkingCopy(), item);
                d->CancelButton()->click();
            },
            &params);
        EXPECT_EQ(result, erCancelled) << c.mode;
    }
    // Cancel on an unmodified copy closes at once in all four modes; a question would have been
    // recorded here.
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(EditDialogTest, OkSavesTheWorkingCopyAndCopiesItBack)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Стол"));
    const int result = Run(item, emEdit, [&](TTestItemDlg *d) {
        Type(d, QStringLiteral("Стул"));
        EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("*Товар")));
        EXPECT_EQ(item->Name(), QStringLiteral("Стол")) << "the edited object waits for OK";
        d->OkButton()->click();
    });
    EXPECT_EQ(result, erSaved);
    EXPECT_EQ(item->Name(), QStringLiteral("Стул"));
    EXPECT_EQ(NameInDb(MemStorage::Db(), item->GetID()), QStringLiteral("Стул"));
    // The dialog leaves committing to its caller. Had it committed, the rollback would have no
    // effect and the row would keep the new name.
    session->Rollback();
    EXPECT_EQ(NameInDb(MemStorage::Db(), item->GetID()), QStringLiteral("Стол")) << "saved in the open transaction";
}

TEST_F(EditDialogTest, OkWithoutChangeAndViewModeGiveTwoAndWriteNothing)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Стол"));
    // Taken after the item was stored, so that its own insert does not count.
    const int writes = int(MemStorage::Db().writes.size());
    EXPECT_EQ(Run(item, emEdit, [](TTestItemDlg *d) { d->OkButton()->click(); }), erCancelled);
    EXPECT_EQ(Run(item, emView,
                  [](TTestItemDlg *d) {
                      // The flag is set by hand because the controls are read-only in this mode.
                      // It shows that OK goes by the mode and does not save even a copy marked as
                      // modified.
                      d->WorkingCopy()->SetModified(true);
                      d->OkButton()->click();
                  }),
              erCancelled);
    EXPECT_EQ(Run(item, emView,
                  [](TTestItemDlg *d) {
                      d->WorkingCopy()->SetModified(true);
                      d->close();
                  }),
              erCancelled);
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "a view never asks";
    EXPECT_EQ(MemStorage::Db().writes.size(), writes);
    // A static counter, so it covers the three dialogs above: neither an unchanged OK nor a view
    // gets as far as validation.
    EXPECT_EQ(TTestItemDlg::validations, 0);
}

// A required value left empty keeps the card open with the card's message,
// a new card's OK included: it must not close as if a record was added.
TEST_F(EditDialogTest, OkRefusesARequiredFieldLeftEmpty)
{
    // Blanks count as empty, so "  " is refused like "". An untouched empty name is refused in a
    // new card but accepted in an existing record, where OK with no change is a plain close; the
    // first and last rows differ only in that. Typing just a code does not help a new card that
    // has no name.
    const struct
    {
        int mode;
        const char *name;      // stored name of the edited item
        const char *typedName; // typed into the name (null: untouched)
        const char *typedKod;  // typed into the code (null: untouched)
        bool refused;
        int result;
    } cases[] = {
        {emAdd, "", nullptr, nullptr, true, erCancelled},
        {emAdd, "", nullptr, "K9", true, erCancelled},
        {emAdd, "", "  ", nullptr, true, erCancelled},
        {emAdd, "", "Шкаф", nullptr, false, erSaved},
        {emEdit, "Стол", "", nullptr, true, erCancelled},
        {emEdit, "Стол", nullptr, "K2", false, erSaved},
        // Nothing changed in an existing record: OK stays a plain close.
        {emEdit, "", nullptr, nullptr, false, erCancelled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1, typed %2").arg(c.mode).arg(QString::fromUtf8(c.typedName)).toStdString());
        // Messages pile up across cases, and the check below compares the whole list.
        errors.clear();
        TpdTestItem *item = NewItem(session, QStringLiteral("K1"));
        item->SetName(QString::fromUtf8(c.name));
        // A new card starts from an unsaved object. The other mode needs a stored row, committed
        // here so that the rollback at the end of the case does not remove it.
        if (c.mode != emAdd) {
            item->Save();
            session->Commit();
        }
        const int writes = int(MemStorage::Db().writes.size());
        TParamsEdit params;
        params.EditObject = item;
        params.EditMode = c.mode;
        bool stayedOpen = false;
        const int result = RunWithModal<TRequiredItemDlg, int>(
            [&](TRequiredItemDlg *d) {
                if (c.typedName) {
                    d->edName->setText(QString::fromUtf8(c.typedName));
                    // setText does not emit textEdited, which Qt reserves for user input, so the
                    // signal is sent by hand to make the change look typed.
                    emit d->edName->textEdited(d->edName->text());
                }
                if (c.typedKod) {
                    d->edKod->setText(QString::fromUtf8(c.typedKod));
                    emit d->edKod->textEdited(d->edKod->text());
                }
                d->OkButton()->click();
                // Has to be noted inside the callback: by the time ExecuteEditDialog returns the
                // dialog has ended, whether OK was refused or not.
                stayedOpen = d->isVisible();
                if (stayedOpen) {
                    // A refusal also moves the user to the field that has to be filled in.
                    EXPECT_EQ(d->focusWidget(), d->edName);
                    // A refused dialog is still running modally and must be ended for the test to
                    // go on. The answer is queued before Cancel, since the question, if asked,
                    // comes up during the click.
                    dialogs.answers = {mrNo};
                    d->CancelButton()->click();
                }
            },
            [&] { return ExecuteEditDialog(TRequiredItemDlg::Class(), &params); });
        EXPECT_EQ(stayedOpen, c.refused);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(errors,
                  c.refused ? QStringList{QStringLiteral("Заполните сначала \"Наименование\"")} : QStringList());
        if (c.refused) {
            EXPECT_EQ(MemStorage::Db().writes.size(), writes) << "nothing saved";
        }
        session->Rollback();
        // An answer that no question used up would otherwise be given to a question of the next
        // case.
        dialogs.answers.clear();
    }
}

TEST_F(EditDialogTest, ClosingAModifiedDialogAsks)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Стол"));

    // Cancel keeps it open; No then closes without saving.
    dialogs.answers = {mrCancel, mrNo};
    int result = Run(item, emEdit, [&](TTestItemDlg *d) {
        Type(d, QStringLiteral("Стул"));
        d->CancelButton()->click();
        EXPECT_TRUE(d->isVisible());
        d->close();
    });
    EXPECT_EQ(result, erCancelled);
    EXPECT_EQ(dialogs.questions, QStringList(2, QStringLiteral("Вопрос: Сохранить изменения?")));
    EXPECT_EQ(item->Name(), QStringLiteral("Стол"));
    EXPECT_EQ(NameInDb(MemStorage::Db(), item->GetID()), QStringLiteral("Стол"));

    // Yes saves.
    dialogs.answers = {mrYes};
    result = Run(item, emEdit, [&](TTestItemDlg *d) {
        Type(d, QStringLiteral("Стул"));
        d->close();
    });
    EXPECT_EQ(result, erSaved);
    EXPECT_EQ(item->Name(), QStringLiteral("Стул"));

    // Yes while the input is refused closes without saving.
    TTestItemDlg::refuseInput = true;
    dialogs.answers = {mrYes};
    // The item holds "Стул" from the previous step, so finding that name afterwards shows that
    // "Шкаф" never reached it.
    result = Run(item, emEdit, [&](TTestItemDlg *d) {
        Type(d, QStringLiteral("Шкаф"));
        d->CancelButton()->click();
    });
    EXPECT_EQ(result, erCancelled);
    EXPECT_EQ(item->Name(), QStringLiteral("Стул"));

    // A dialog that refuses to close when modified does not ask.
    TTestItemDlg::refuseClose = true;
    // Earlier steps left their questions in the list, and the last check needs it to hold only
    // what this step adds.
    dialogs.questions.clear();
    result = Run(item, emEdit, [&](TTestItemDlg *d) {
        Type(d, QStringLiteral("Шкаф"));
        d->CancelButton()->click();
        EXPECT_TRUE(d->isVisible());
        // With closing refused while modified, clearing the flag is what lets the second Cancel
        // through. Without it the modal run would not end.
        d->WorkingCopy()->SetModified(false);
        d->CancelButton()->click();
    });
    EXPECT_EQ(result, erCancelled);
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(EditDialogTest, AFailedSaveKeepsTheDialogOpenAndTheDatabaseUnchanged)
{
    auto *fresh = TFWObject::Create<TpdTestItem>(session);
    const int rows = MemStorage::Db().RowCount(QStringLiteral("testitem"));
    // The two failures are used up by the first OK and by Yes to the close question, so the second
    // OK is the attempt that succeeds. One queued answer is enough because OK itself does not ask.
    MemStorage::Db().failInserts = 2;
    dialogs.answers = {mrYes};
    const int result = Run(fresh, emAdd, [&](TTestItemDlg *d) {
        Type(d, QStringLiteral("Новый"));
        d->OkButton()->click();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("Ошибка при сохранении\n"))) << qPrintable(errors.at(0));
        EXPECT_GT(errors.at(0).size(), QStringLiteral("Ошибка при сохранении\n").size()) << "the cause follows";
        EXPECT_TRUE(d->isVisible());
        // The copy must not keep an ID from the failed insert, or it would pass for a record that
        // is already stored.
        EXPECT_FALSE(d->WorkingCopy()->HasID());
        // Yes to the close question fails the same way: still open.
        d->close();
        EXPECT_EQ(errors.size(), 2);
        EXPECT_TRUE(d->isVisible());
        // Checked after both failures, while the dialog is still open: neither attempt left a row
        // behind.
        EXPECT_EQ(MemStorage::Db().RowCount(QStringLiteral("testitem")), rows);
        d->OkButton()->click();
    });
    EXPECT_EQ(result, erSaved) << "the third attempt succeeds";
    EXPECT_TRUE(fresh->HasID());
    EXPECT_EQ(fresh->Name(), QStringLiteral("Новый"));
    // Three attempts add exactly one row.
    EXPECT_EQ(MemStorage::Db().RowCount(QStringLiteral("testitem")), rows + 1);
}

TEST_F(EditDialogTest, CancelAfterTheDialogSavedGivesNineAndNoObjectGivesTwo)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Стол"));
    TParamsEdit params;
    // Setting the flag by hand stands for a dialog that saved while it was open. Cancel then
    // reports erCancelledAfterSave instead of erCancelled, so the caller can tell that the record
    // was written.
    EXPECT_EQ(Run(
                  item, emEdit, [](TTestItemDlg *d) { d->EditParams()->DialogSaved = true, d->CancelButton()->click(); },
                  &params),
              erCancelledAfterSave);
    // No callback is waiting to close a dialog here, so both calls have to return without opening
    // one. Missing parameters and parameters without an object are treated alike.
    EXPECT_EQ(ExecuteEditDialog(TTestItemDlg::Class(), nullptr), erCancelled);
    TParamsEdit empty;
    EXPECT_EQ(ExecuteEditDialog(TTestItemDlg::Class(), &empty), erCancelled);
}

TEST_F(EditDialogTest, TaggedControlsStayEditableUnlessTheParametersAskForReadOnly)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Стол"));
    for (bool paramsReadOnly : {false, true}) {
        TParamsEdit params;
        params.ReadOnly = paramsReadOnly;
        Run(
            item, emEdit,
            [&](TTestItemDlg *d) {
                // Switching off first makes the following call a real change in both rounds,
                // whatever state the dialog opened in.
                d->SetReadOnly(false);
                d->SetReadOnly(true);
                EXPECT_TRUE(d->edName->isReadOnly());
                EXPECT_EQ(d->edName->focusPolicy(), Qt::NoFocus);
                // The tagged control ignores the dialog's switch and follows the parameters:
                // editable in the first round, read-only in the second.
                EXPECT_EQ(d->edKod->isReadOnly(), paramsReadOnly);
                EXPECT_FALSE(d->OkButton()->focusPolicy() == Qt::NoFocus) << "buttons are not switched";
                // Switching back has to undo the text lock, the colour and the focus policy
                // together, so each is checked again.
                d->SetReadOnly(false);
                EXPECT_FALSE(d->edName->isReadOnly());
                EXPECT_NE(d->edName->palette().color(QPalette::Base), TFormBaseDB::ReadOnlyColor);
                EXPECT_NE(d->edName->focusPolicy(), Qt::NoFocus);
                EXPECT_EQ(d->edKod->isReadOnly(), paramsReadOnly) << "made read-only, never editable again";
                d->CancelButton()->click();
            },
            &params);
    }
}

TEST_F(EditDialogTest, TypedAndPastedDecimalSeparatorsAndCtrlEnter)
{
    // The expected texts below assume a point. Under another separator they would fail for no
    // fault of the dialog, so the test stops here.
    ASSERT_EQ(DecimalSeparator(), QLatin1Char('.'));
    // The function swaps every separator and does not check that the result is a number.
    EXPECT_EQ(WithDecimalSeparator(QStringLiteral("1,5.2")), QStringLiteral("1.5.2"));
    TpdTestItem *item = StoredItem(QStringLiteral("Стол"));
    const int result = Run(item, emEdit, [&](TTestItemDlg *d) {
        QApplication::setActiveWindow(d);
        d->edAmount->setFocus();
        QTest::keyClicks(d->edAmount, QStringLiteral("1,5"));
        EXPECT_EQ(d->edAmount->text(), QStringLiteral("1.5"));
        d->edName->setFocus();
        QTest::keyClicks(d->edName, QStringLiteral("a,b"));
        // The field already holds the stored name, so only the end of the text is compared.
        EXPECT_TRUE(d->edName->text().endsWith(QStringLiteral("a,b"))) << "only float controls";
        QApplication::clipboard()->setText(QStringLiteral("2,25"));
        d->edAmount->setFocus();
        // Without clearing, the pasted text would join the "1.5" typed before.
        d->edAmount->clear();
        QTest::keySequence(d->edAmount, QKeySequence::Paste);
        EXPECT_EQ(d->edAmount->text(), QStringLiteral("2.25"));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2,25")) << "the clipboard stays the user's";
        // Gives the dialog a change to save: OK on an unchanged record returns erCancelled, which
        // would hide whether Ctrl+Enter worked.
        Type(d, QStringLiteral("Стул"));
        d->edName->setFocus();
        QTest::keyClick(d->edName, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(result, erSaved) << "Ctrl+Enter presses OK";
}

TEST_F(EditDialogTest, ADialogTakesTheKeysOfItsOwnWidgetsOnly)
{
    TWatchingItemDlg dialog;
    dialog.show();
    QLineEdit other;
    // Marks the field as a number field like those of the dialog, so a filter reaching beyond the
    // dialog would turn its comma into a point.
    other.setProperty("floatField", true);
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QTest::keyClicks(&other, QStringLiteral("1,5"));
    EXPECT_EQ(other.text(), QStringLiteral("1,5")) << "a number field outside every form keeps what is typed";
    // The text check alone would miss a filter that sees foreign events and ignores them; this
    // count does not.
    EXPECT_EQ(dialog.foreignEvents, 0);
}

TEST_F(EditDialogTest, DoubleClickOnTheBottomPanelShowsTheClassOfTheRecordToDevelopersAndAdministrators)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Стол"));
    for (const ClassViewUser &user : ClassViewUsers) {
        SCOPED_TRACE(user.name);
        // Lives only for one pass of the loop, so the global pointer to it is reset below before
        // it goes out of scope.
        ClassViewServices services(user);
        SetListServices(&services);
        ClassViewBooks books(TFormBaseCxGrid::Class());
        Run(item, emEdit, [&](TTestItemDlg *d) {
            QTest::mouseDClick(d->BottomPanel(), Qt::LeftButton);
            d->CancelButton()->click();
        });
        SetListServices(nullptr);
        // Either right is enough. The filter names the record's class and the dialog's class, and
        // a user with neither right causes no request at all.
        EXPECT_EQ(books.Request(), user.developer || user.admin
                                       ? QStringLiteral("6113 read-only single list 1 filter TpdTestItem,TTestItemDlg")
                                       : QStringLiteral("0 selections"));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // Without a record there is nothing to describe.
    ClassViewServices developer(ClassViewUsers[0]);
    SetListServices(&developer);
    ClassViewBooks books(TFormBaseCxGrid::Class());
    TTestItemDlg empty;
    // The handler is called directly because this dialog is neither shown nor given a record. It
    // has to cope with that and open no book, even for a user who has the right.
    empty.BottomPanelDblClick();
    SetListServices(nullptr);
    EXPECT_TRUE(books.requests.isEmpty());
}
