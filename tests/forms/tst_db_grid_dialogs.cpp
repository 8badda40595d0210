/*
 * Tests two kinds of dialog: a document form with head editors above a grid, and a details dialog
 * with OK, Cancel and Apply. For the first, a test stores an item, RunHead opens the form on it,
 * and a lambda works the open form and ends by pressing Cancel or Ctrl+Enter; the result code or
 * the stored item is then checked. Details dialogs are created directly on the stack and shown
 * without a modal loop, with a test class deciding whether a save succeeds. Both kinds share the
 * fixture's session, and a rollback before reading an item back separates what was committed from
 * what was merely saved.
 */
#include "edit_fixture.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_details.h"
#include "form_head_db_grid.h"
#include "grid/db_grid.h"
#include "record_dataset.h"
#include "script/shared_data.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

// A document of test items: the name in the head (an in-house editor and a
// plain one), no lines loaded.
class TTestDBHeadDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TTestDBHeadDlg, TFormBaseDBGridDlg)

public:
    // Puts one editor of each sort into the head, so that a test can compare how the form treats
    // them. The object names matter: SetControlReadOnly records them and the tests look for them.
    explicit TTestDBHeadDlg(QWidget *owner = nullptr) : TFormBaseDBGridDlg(owner)
    {
        ListController().SetObjectClass(&TpdTestItem::Class());
        auto *layout = new QVBoxLayout(PanelHead());
        edName = new QLineEdit(PanelHead());
        edName->setObjectName(QStringLiteral("edName"));
        edKod = new TqrbDBEdit(PanelHead());
        edKod->setObjectName(QStringLiteral("edKod"));
        layout->addWidget(edName);
        layout->addWidget(edKod);
        // textEdited is emitted for typing but not for setText, so the tests emit it by hand after
        // setText; without that the new text would never reach the head's Name field.
        connect(edName, &QLineEdit::textEdited, this, [this](const QString &text) {
            Guarded([&] { DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsString(text); });
        });
    }
    // The head object is the test's own: nothing is loaded.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override
    {
        struct TBehaviour : TListBehaviour
        {
            using TListBehaviour::TListBehaviour;
            void LoadList() override {}
        };
        return std::make_unique<TBehaviour>(this);
    }
    // Stands in for failed validation: with refuse set, a save has to stop before it stores
    // anything.
    bool ValidateInput() override { return !refuse; }
    // Records the control's name and then lets the base class do the real switch, so a test can
    // check both that the call came and that the editor changed.
    void SetControlReadOnly(bool readOnly, QWidget *control) override
    {
        switched << control->objectName();
        TFormBaseDBGridDlg::SetControlReadOnly(readOnly, control);
    }

    QLineEdit *edName;
    TqrbDBEdit *edKod;
    QStringList switched;
    bool refuse = false;
};

// Adds to the edit-dialog fixture a form folder inside the temporary directory and a list that
// collects form messages instead of showing them.
class DBGridDialogTest : public EditDialogTest
{
protected:
    void SetUp() override
    {
        EditDialogTest::SetUp();
        FormFolder = dir.filePath(QStringLiteral("Forms"));
        QDir().mkpath(FormFolder);
        // The hook captures this fixture and is global, so TearDown has to reset it before the
        // fixture is destroyed.
        SetFormMessageHook([this](const QString &text) { errors << text; });
    }
    void TearDown() override
    {
        SetFormMessageHook(nullptr);
        FormFolder.clear();
        EditDialogTest::TearDown();
    }
    // Opens the form on the object, runs act on it while it is open and returns the dialog's
    // result code. The parameter value is fixed to "v", which the first test reads back.
    int RunHead(TPDObject *object, int mode, const std::function<void(TTestDBHeadDlg *)> &act)
    {
        return RunWithModal<TTestDBHeadDlg, int>(
            act, [&] { return ShowGridDialogEx(TTestDBHeadDlg::Class(), object, QStringLiteral("v"), mode, session); });
    }
    // Triggers the form's actions by their shortcut without sending a key event, so neither focus
    // nor an active window is needed. If no action has the shortcut, nothing happens and the
    // checks after the call must notice it.
    static void Press(QWidget *form, QKeySequence keys)
    {
        for (QAction *action : form->actions())
            if (action->shortcut() == keys)
                action->trigger();
    }
};

TEST_F(DBGridDialogTest, ShowsTheHeadWithoutListMenusAndOpensWithItsParameters)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    const int result = RunHead(item, emEdit, [&](TTestDBHeadDlg *dialog) {
        EXPECT_EQ(dialog->GetEditMode(), int(emEdit));
        EXPECT_EQ(dialog->GetParamValue().toString(), QStringLiteral("v"));
        EXPECT_FALSE(dialog->ListSet()->isVisible());
        EXPECT_FALSE(dialog->ToolButtonsPanel()->isVisible());
        for (const char *name : {"pmMultiSelect", "pmProcessExport", "pdProcessImport"}) {
            EXPECT_FALSE(dialog->Action(QString::fromLatin1(name))->isVisible()) << name;
            EXPECT_FALSE(dialog->Action(QString::fromLatin1(name))->isEnabled()) << name;
        }
        EXPECT_EQ(dialog->PanelHead()->palette().color(QPalette::Window), SchemeColor);
        // The form marks in-house editors with a styleController property. A plain QLineEdit never
        // gets one, so reading it gives an invalid QVariant rather than an empty string.
        EXPECT_FALSE(dialog->edKod->property("styleController").toString().isEmpty()) << "an in-house editor";
        EXPECT_FALSE(dialog->edName->property("styleController").isValid()) << "a plain one";
        dialog->CancelButton()->click();
    });
    EXPECT_EQ(result, int(erCancelled));
    // Called without RunHead, so no lambda is there to close a dialog: the call has to return by
    // itself, with the same code as a cancel.
    EXPECT_EQ(ShowGridDialog(TTestDBHeadDlg::Class(), nullptr, emEdit, session), int(erCancelled))
        << "no object, no dialog";
}

TEST_F(DBGridDialogTest, HeadReadOnlySwitchesOnlyOnAChange)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    RunHead(item, emEdit, [&](TTestDBHeadDlg *dialog) {
        // Drops the names recorded while the form was opening, so that only the calls below count.
        dialog->switched.clear();
        dialog->SetHeadReadOnly(false);
        EXPECT_TRUE(dialog->switched.isEmpty()) << "the value it already has";
        dialog->SetHeadReadOnly(true);
        EXPECT_TRUE(dialog->switched.contains(QStringLiteral("edName")));
        EXPECT_TRUE(dialog->edName->isReadOnly());
        EXPECT_TRUE(dialog->HeadReadOnly());
        dialog->CancelButton()->click();
    });
}

TEST_F(DBGridDialogTest, SaveKeepsTheDialogOpenAndRefusedInputSavesNothing)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    RunHead(item, emEdit, [&](TTestDBHeadDlg *dialog) {
        dialog->edName->setText(QStringLiteral("Отказ"));
        emit dialog->edName->textEdited(dialog->edName->text());
        // The edit has already reached the head, but validation refuses it. The missing
        // information message shows that the save never got as far as its end.
        dialog->refuse = true;
        Press(dialog, QKeySequence(Qt::CTRL | Qt::Key_S));
        EXPECT_TRUE(dialogs.messages.isEmpty());

        dialog->refuse = false;
        dialog->edName->setText(QStringLiteral("Счет 2"));
        emit dialog->edName->textEdited(dialog->edName->text());
        Press(dialog, QKeySequence(Qt::CTRL | Qt::Key_S));
        EXPECT_EQ(dialogs.messages, QStringList{"Информация: Документ сохранен."});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->DatasetHead()->IsEditing()) << "the head stays in edit";
        // Cancelling after a successful save must not take the saved name back, which is checked
        // below.
        dialog->CancelButton()->click();
    });
    // A rollback discards uncommitted work, so finding "Счет 2" afterwards proves that Ctrl+S
    // committed and did not just write.
    session->Rollback(); // what the save committed stays
    auto *stored = TPDObject::CreateById<TpdTestItem>(session, item->GetID());
    EXPECT_EQ(stored->Name(), QStringLiteral("Счет 2"));
}

TEST_F(DBGridDialogTest, CtrlDMovesTheFocusAndCtrlEnterLeavesADialogWhoseGridKeepsItsSelection)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    const int result = RunHead(item, emEdit, [&](TTestDBHeadDlg *dialog) {
        // Qt reports a focus widget only for the active window, so the form has to be active
        // before the focus checks mean anything.
        QApplication::setActiveWindow(dialog);
        dialog->edName->setFocus();
        Press(dialog, QKeySequence(Qt::CTRL | Qt::Key_D));
        // Tested by ancestry because the focus may land on an inner widget of the grid instead of
        // the grid itself.
        EXPECT_TRUE(dialog->Grid()->isAncestorOf(QApplication::focusWidget()));
        // The second press must return to the very editor that the first one left, not just to the
        // head.
        Press(dialog, QKeySequence(Qt::CTRL | Qt::Key_D));
        EXPECT_EQ(QApplication::focusWidget(), dialog->edName);

        TDBGridKind::Of(dialog)->DBGrid()->SetNotDeleteSelection(true);
        QTest::keyClick(dialog->edName, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(dialog->isVisible()) << "the grid keeps its selection";
        EXPECT_TRUE(dialog->DisablesCtrlEnter());
        // DisablesCtrlEnter follows the grid's flag at once: clearing it here changes the answer
        // with no reopening of the form.
        TDBGridKind::Of(dialog)->DBGrid()->SetNotDeleteSelection(false);
        EXPECT_FALSE(dialog->DisablesCtrlEnter());
        dialog->CancelButton()->click();
    });
    EXPECT_EQ(result, int(erCancelled));
}

// Ctrl+Enter presses OK: the changed head is saved and the dialog closes,
// unless the grid keeps its selection.
TEST_F(DBGridDialogTest, CtrlEnterPressesOkAndSavesTheHeadUnlessTheGridKeepsItsSelection)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    // Filled inside the lambda and checked after the form has closed, because the first Ctrl+Enter
    // must leave it open and the second must end it.
    bool keptOpen = false;
    const int result = RunHead(item, emEdit, [&](TTestDBHeadDlg *dialog) {
        QApplication::setActiveWindow(dialog);
        dialog->edName->setFocus();
        // Activation and focus can arrive through the event loop, so the test waits for them
        // before it sends keys to the editor.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->edName; }));
        dialog->edName->setText(QStringLiteral("Счет 3"));
        emit dialog->edName->textEdited(dialog->edName->text());
        TDBGridKind::Of(dialog)->DBGrid()->SetNotDeleteSelection(true);
        QTest::keyClick(dialog->edName, Qt::Key_Return, Qt::ControlModifier);
        keptOpen = dialog->isVisible();
        // The list's own handling of the key may have moved the focus on.
        TDBGridKind::Of(dialog)->DBGrid()->SetNotDeleteSelection(false);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_TRUE(keptOpen) << "the grid kept its selection";
    EXPECT_EQ(result, int(erSaved));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    TFWPtr<TpdTestItem> stored(TPDObject::CreateById<TpdTestItem>(session, item->GetID()));
    EXPECT_EQ(stored->Name(), QStringLiteral("Счет 3"));
}

// A details dialog whose save succeeds or not as the test says.
class TTestDetails : public TdlgBaseDetails
{
public:
    explicit TTestDetails(QWidget *opener = nullptr) : TdlgBaseDetails(opener)
    {
        // Uses the layout that the base constructor has already given to the main tab.
        edit = new QLineEdit(tabMain());
        tabMain()->layout()->addWidget(edit);
    }
    void LoadDetails() override {}
    // Counts each attempt, failed ones included. With saveSucceeds false it returns false without
    // running onSave; otherwise onSave, if set, decides, and with none the save succeeds.
    bool SaveDetails() override
    {
        ++saves;
        return saveSucceeds && (!onSave || onSave());
    }
    QLineEdit *edit;
    std::function<bool()> onSave;
    int saves = 0;
    bool saveSucceeds = true;
};

TEST_F(DBGridDialogTest, DetailsDialogLayoutAndModifiedState)
{
    TTestDetails dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Base Details"));
    EXPECT_EQ(dialog.pgcMain()->tabText(0), QStringLiteral("Главное"));
    EXPECT_EQ(dialog.lblMain()->text(), QStringLiteral("Главное"));
    EXPECT_TRUE(dialog.btnOK()->isDefault());
    EXPECT_EQ(dialog.btnCancel()->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(dialog.btnApply()->text(), QStringLiteral("&Применить"));

    dialog.SetModified(false);
    EXPECT_EQ(dialog.btnOK()->text(), QStringLiteral("Закрыть"));
    EXPECT_FALSE(dialog.btnApply()->isEnabled());
    dialog.SetModified(true);
    EXPECT_EQ(dialog.btnOK()->text(), QStringLiteral("&OK"));
    EXPECT_TRUE(dialog.btnApply()->isEnabled());
    // The button is disabled by hand as a marker: if a second SetModified(true) did its work
    // again, the button would come back enabled.
    dialog.btnApply()->setEnabled(false);
    dialog.SetModified(true);
    EXPECT_FALSE(dialog.btnApply()->isEnabled()) << "no change, nothing done";

    // click() does nothing on a disabled button, so it is enabled again before Apply is tried.
    dialog.btnApply()->setEnabled(true);
    dialog.saveSucceeds = false;
    dialog.btnApply()->click();
    EXPECT_TRUE(dialog.Modified()) << "a failed save keeps the changes";
    dialog.saveSucceeds = true;
    dialog.btnApply()->click();
    EXPECT_FALSE(dialog.Modified());
    // One failed attempt and one successful one.
    EXPECT_EQ(dialog.saves, 2);

    struct Thin
    {
        std::function<QWidget *()> make;
        const char *caption;
    };
    const Thin thin[] = {
        {[] { return new TdlgBaseDetailsDB; }, "dlgBaseDetailsDB"},
        {[] { return new TFormBaseEQGrid; }, "FormBaseEQGrid"},
        {[] { return new TFormBaseGridDetails; }, "FormBaseGridDetails"},
        {[] { return new TFormBaseGridDetailsDB; }, "FormBaseGridDetailsDB"},
    };
    for (const Thin &row : thin) {
        // Owns the form for one pass, so each is destroyed before the next is made.
        std::unique_ptr<QWidget> form(row.make());
        EXPECT_EQ(form->windowTitle(), QString::fromLatin1(row.caption));
    }
    TFormBaseGridDetails details;
    EXPECT_TRUE(details.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(DBGridDialogTest, DetailsOkConfirmsOnTheSecondPressAndAFailedSaveKeepsItOpen)
{
    TTestDetails dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.SetModified(true);
    dialog.edit->setFocus();
    // Calling the handler directly does not move the focus the way a mouse click could, so the
    // handler still finds it in the editor.
    dialog.btnOKClick();
    EXPECT_TRUE(dialog.isVisible()) << "the first press only moved the focus";
    EXPECT_EQ(dialog.saves, 0);

    // With the focus on OK the next call counts as the confirming press. The failed save must then
    // keep the dialog open and still modified.
    dialog.btnOK()->setFocus();
    dialog.saveSucceeds = false;
    dialog.btnOKClick();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.Modified());

    dialog.saveSucceeds = true;
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // The failed and the successful confirmation; the first press, which only moved the focus,
    // added none.
    EXPECT_EQ(dialog.saves, 2);

    // An unmodified dialog closes as accepted on OK without calling SaveDetails at all.
    TTestDetails unchanged;
    unchanged.show();
    QApplication::setActiveWindow(&unchanged);
    unchanged.SetModified(false);
    unchanged.btnOK()->setFocus();
    unchanged.btnOKClick();
    EXPECT_EQ(unchanged.result(), int(QDialog::Accepted));
    EXPECT_EQ(unchanged.saves, 0) << "nothing to save: the session rolls back";
}

// Apply saves through the descendant and commits the session of the form that
// opened the dialog only with CommitOnSave; the dialog stays open either way.
TEST_F(DBGridDialogTest, DetailsApplyCommitsOnlyWithCommitOnSave)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    TFormBase opener;
    // The details dialog has no session of its own in this test; Apply works on the one carried by
    // its opener.
    opener.SetFormSession(session);
    // The order matters: the pass without a commit expects the original "Счет 1" in storage, which
    // the committing pass then replaces with "Принято".
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "CommitOnSave" : "no commit");
        TTestDetails dialog(&opener);
        dialog.show();
        dialog.CommitOnSave = commit;
        const QString name = commit ? QStringLiteral("Принято") : QStringLiteral("Не принято");
        // Writes the new name through the shared session but leaves the commit to the dialog,
        // which is the part under test.
        dialog.onSave = [&] {
            item->SetName(name);
            item->Save();
            return true;
        };
        dialog.SetModified(true);
        dialog.btnApply()->click();
        EXPECT_EQ(dialog.saves, 1);
        EXPECT_FALSE(dialog.Modified());
        EXPECT_TRUE(dialog.isVisible());
        // Without CommitOnSave this rollback undoes the write and "Счет 1" is read back; with it
        // the name is already committed and survives.
        session->Rollback(); // what Apply committed stays
        TFWPtr<TpdTestItem> stored(TPDObject::CreateById<TpdTestItem>(session, item->GetID()));
        EXPECT_EQ(stored->Name(), commit ? name : QStringLiteral("Счет 1"));
    }
}

// The click key (Alt+Down) of a focused button edit presses its button once;
// other keys, other controls and a read-only edit are left alone.
TEST_F(DBGridDialogTest, DetailsClickKeyPressesTheFocusedButtonEditsButton)
{
    QList<TReferencePickArgs> picks;
    // Catches the pick request in place of a real selection, so the number of entries in picks is
    // the number of button presses.
    DBReferencePickHook = [&picks](const TReferencePickArgs &args) { picks.append(args); };
    // Runs on an early exit from a failed ASSERT too; otherwise the global hook would keep a
    // reference to the destroyed picks list.
    auto restore = qScopeGuard([] { DBReferencePickHook = nullptr; });
    TTestDetails dialog;
    auto *reference = new TqrbDBButtonEdit(dialog.tabMain());
    reference->SelectTitle = QStringLiteral("Организации");
    dialog.tabMain()->layout()->addWidget(reference);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    reference->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == reference; }));

    // Both the dialog and the editor could react to this key, so the exact count of one matters,
    // not just that a pick took place.
    QTest::keyClick(reference, Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(picks.size(), 1) << "pressed once, not by the dialog and the editor both";
    EXPECT_EQ(picks.first().SelectTitle, QStringLiteral("Организации"));
    // Neither Down without Alt nor Alt with another arrow may count as the click key, so the total
    // stays at one.
    QTest::keyClick(reference, Qt::Key_Down);
    QTest::keyClick(reference, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(picks.size(), 1) << "other keys";
    // A read-only edit shows no button, so its click key presses none.
    reference->SetReadOnly(true);
    QTest::keyClick(reference, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(picks.size(), 1) << "a read-only edit";
    // Lifting the read-only state must bring the key back, which shows that the state is looked at
    // on each press.
    reference->SetReadOnly(false);
    QTest::keyClick(reference, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(picks.size(), 2) << "editable again";
    // Now the focus is in an editor without a button; the dialog must ignore the key, not press
    // the button of the other edit on the same tab.
    dialog.edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog.edit; }));
    QTest::keyClick(dialog.edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(picks.size(), 2) << "a plain editor has no button";
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace

#include "tst_db_grid_dialogs.moc"
