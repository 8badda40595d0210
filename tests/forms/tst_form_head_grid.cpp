/*
 * Runs a document dialog of head and lines modally and checks what it saves, what it lets the user
 * change and what it reports. A small dialog class over test items supplies one head field and a
 * line list that is empty unless a flag is set. The fixture turns form messages and tray hints
 * into string lists, which the tests compare with the expected texts. Each test stores an item,
 * hands it to the dialog with an edit mode and works in a callback while the dialog is open. That
 * callback ends with Cancel, which closes the dialog and lets the run return.
 */
#include "class_view_fakes.h"
#include "edit_fixture.h"

#include "form_head_grid.h"
#include "grid/grid_view.h"
#include "record_dataset.h"
#include "script/shared_data.h"

#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QScopeGuard>

namespace {

// A document of test items: the name in the head, no lines loaded.
class TTestHeadDlg : public TFormBaseCxGridDlg
{
    Q_OBJECT
    FORM_CLASS(TTestHeadDlg, TFormBaseCxGridDlg)

public:
    explicit TTestHeadDlg(QWidget *owner = nullptr) : TFormBaseCxGridDlg(owner)
    {
        // The lines are of the same class as the head, so one stored test item can be both the
        // document and a line of it.
        ListController().SetObjectClass(&TpdTestItem::Class());
        auto *layout = new QVBoxLayout(PanelHead());
        edName = new QLineEdit(PanelHead());
        edName->setObjectName(QStringLiteral("edName"));
        layout->addWidget(edName);
        // textEdited is emitted for typing but not for setText, so filling the field from the
        // dataset does not write back and does not make the head look changed.
        connect(edName, &QLineEdit::textEdited, this, [this](const QString &text) {
            Guarded([&] { DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsString(text); });
        });
    }
    // The head object is the test's own: nothing is loaded, unless the
    // stored items are to be its lines.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override
    {
        struct TBehaviour : TListBehaviour
        {
            using TListBehaviour::TListBehaviour;
            void LoadList() override
            {
                if (withLines)
                    TListBehaviour::LoadList();
            }
        };
        return std::make_unique<TBehaviour>(this);
    }
    // The field gets its text here, once the head's dataset can be read. With withLines set, the
    // lines are loaded explicitly as well.
    void AfterOpenEditing() override
    {
        edName->setText(DatasetHead()->FieldByName(QStringLiteral("Name"))->AsString());
        if (withLines)
            ListController().LoadList();
    }

    QLineEdit *edName;
    // Static because ExecuteEditDialog creates the dialog from its class, so a test has no
    // instance to set up beforehand. The value outlives a test, and those that set it put it back
    // to false with a scope guard.
    static inline bool withLines = false;
};

class HeadGridDialog : public EditDialogTest
{
protected:
    void SetUp() override
    {
        EditDialogTest::SetUp();
        FormFolder = dir.filePath(QStringLiteral("Forms"));
        QDir().mkpath(FormFolder);
        // Both hooks capture this fixture and are global, so TearDown must remove them before the
        // fixture is gone.
        SetFormMessageHook([this](const QString &text) { errors << text; });
        // Title and text are joined with a bar so that one string comparison covers both; the
        // third argument is dropped.
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + "|" + text; });
    }
    void TearDown() override
    {
        SetTrayHintHandler(nullptr);
        SetFormMessageHook(nullptr);
        FormFolder.clear();
        EditDialogTest::TearDown();
    }

    // Opens the dialog on the object and runs act on it while it is modal, then returns the result
    // of ExecuteEditDialog. The readOnly flag is separate from the mode, so a test can combine the
    // two.
    int RunHead(TPDObject *object, int mode, const std::function<void(TTestHeadDlg *)> &act, bool readOnly = false)
    {
        TParamsEdit params;
        params.EditObject = object;
        params.EditMode = mode;
        params.ReadOnly = readOnly;
        return RunWithModal<TTestHeadDlg, int>(act, [&] { return ExecuteEditDialog(TTestHeadDlg::Class(), &params); });
    }

    // Triggers the matching action directly instead of sending a key event, so neither focus nor
    // window activation matters. A shortcut that no action has does nothing, and only the
    // expectations after the call would show it.
    static void Press(QWidget *form, QKeySequence keys)
    {
        for (QAction *action : form->actions())
            if (action->shortcut() == keys)
                action->trigger();
    }

    QStringList hints;
};

TEST_F(HeadGridDialog, SaveStoresAChangedHeadAndStaysOpenAnUnchangedOneIsLeftAlone)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    const int result = RunHead(item, emEdit, [&](TTestHeadDlg *dialog) {
        Press(dialog, QKeySequence(Qt::CTRL | Qt::Key_S));
        EXPECT_TRUE(hints.isEmpty()) << "nothing changed, nothing saved";

        dialog->edName->setText(QStringLiteral("Счет 2"));
        // setText emits no textEdited, so the signal is sent by hand to take the path of real
        // typing into the dataset.
        emit dialog->edName->textEdited(dialog->edName->text());
        Press(dialog, QKeySequence(Qt::CTRL | Qt::Key_S));
        // The list is compared whole: exactly one hint after two presses means the first press, on
        // an unchanged head, added none.
        EXPECT_EQ(hints, QStringList{QStringLiteral("Сохранение документа|Документ сохранен")});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->DatasetHead()->IsEditing()) << "the head stays in edit";
        dialog->CancelButton()->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Cancelled after the dialog saved its head itself: the caller must not
    // take the record for one never stored.
    EXPECT_EQ(result, int(erCancelledAfterSave));
    session->Rollback(); // what the saved head committed stays
    auto *stored = TPDObject::CreateById<TpdTestItem>(session, item->GetID());
    EXPECT_EQ(stored->Name(), QStringLiteral("Счет 2"));
}

TEST_F(HeadGridDialog, CtrlDSwitchesBetweenHeadAndLinesAndBack)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    RunHead(item, emEdit, [&](TTestHeadDlg *dialog) {
        // QApplication::focusWidget() only reports a widget of the active window, so the dialog is
        // made active before focus is checked.
        QApplication::setActiveWindow(dialog);
        dialog->edName->setFocus();
        Press(dialog, QKeySequence(Qt::CTRL | Qt::Key_D));
        // Focus may land on a child of the grid, so ancestry is tested rather than equality. With
        // no focus widget at all isAncestorOf gives false and the check fails.
        EXPECT_TRUE(dialog->Grid()->isAncestorOf(QApplication::focusWidget()));
        Press(dialog, QKeySequence(Qt::CTRL | Qt::Key_D));
        EXPECT_EQ(QApplication::focusWidget(), dialog->edName);
        EXPECT_FALSE(dialog->ToolButtonsPanel()->isVisible()) << "no toolbar until opened";
        dialog->CancelButton()->click();
    });
}

TEST_F(HeadGridDialog, CopyKeepsTheHeadEditableInAReadOnlyDialog)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    // This run passes true for readOnly at the end of the call, yet a copy's head must stay open
    // for typing.
    RunHead(item, emCopy, [&](TTestHeadDlg *dialog) {
        EXPECT_FALSE(dialog->HeadReadOnly());
        EXPECT_FALSE(dialog->edName->isReadOnly());
        EXPECT_TRUE(dialog->GetMultiSelect());
        dialog->CancelButton()->click();
    }, true);
    // No readOnly flag here: the field is read-only because of emView alone.
    RunHead(item, emView, [&](TTestHeadDlg *dialog) {
        EXPECT_TRUE(dialog->edName->isReadOnly()) << "a viewed head is read-only";
        dialog->CancelButton()->click();
    });
}

TEST_F(HeadGridDialog, DoubleClickOnALineOnlyViewsIt)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    auto noLines = qScopeGuard([] { TTestHeadDlg::withLines = false; });
    // All four combinations are run. Only a line together with a handler gives viewed == 1; a line
    // without a handler, or a handler without a line, gives 0.
    for (const bool lines : {true, false}) {
        for (const bool view : {true, false}) {
            SCOPED_TRACE(std::string(lines ? "a line" : "no line") + (view ? ", a view" : ", no view"));
            TTestHeadDlg::withLines = lines;
            int viewed = 0;
            bool stillOpen = false;
            RunHead(item, emEdit, [&](TTestHeadDlg *dialog) {
                if (view)
                    dialog->OnViewRecord = [&viewed] { ++viewed; };
                // The signal is sent for row 0 even when the list is empty, so the dialog itself
                // has to cope with a double click that has no line behind it.
                emit dialog->Grid()->rowDoubleClicked(0, 0);
                // Taken before Cancel, since the dialog is no longer visible once the run has
                // returned.
                stillOpen = dialog->isVisible();
                dialog->CancelButton()->click();
            });
            EXPECT_TRUE(stillOpen) << "a line is never chosen with OK here";
            EXPECT_EQ(viewed, lines && view ? 1 : 0);
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(HeadGridDialog, StoredDataOfALineIsShownToAdministratorsOnly)
{
    TpdTestItem *item = StoredItem(QStringLiteral("Счет 1"));
    TTestHeadDlg::withLines = true;
    auto noLines = qScopeGuard([] { TTestHeadDlg::withLines = false; });
    for (const ClassViewUser &user : ClassViewUsers) {
        SCOPED_TRACE(user.name);
        // Messages gather across the loop, so they are cleared to compare each user's alone.
        errors.clear();
        ClassViewServices services(user);
        SetListServices(&services);
        ClassViewBooks books(TFormBaseCxGrid::Class());
        bool hasLine = false;
        RunHead(item, emEdit, [&](TTestHeadDlg *dialog) {
            // Noted while the dialog is open, to prove that the command had a current line.
            // Otherwise "0 selections" could come from an empty list instead of a refusal.
            hasLine = dialog->ListController().CurrentObject() != nullptr;
            QAction *showPD = dialog->Action(QStringLiteral("aShowPD"));
            // The menu offers the command to administrators; the command asks again.
            showPD->setEnabled(true);
            showPD->trigger();
            dialog->CancelButton()->click();
        });
        // services lives for one pass of the loop, so the global pointer to it is cleared before
        // the pass ends.
        SetListServices(nullptr);
        EXPECT_TRUE(hasLine);
        if (user.admin) {
            EXPECT_EQ(books.Request(), QStringLiteral("6113 read-only single list 1 filter TpdTestItem,TTestHeadDlg"));
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        } else {
            EXPECT_EQ(books.Request(), QStringLiteral("0 selections"));
            EXPECT_EQ(errors, QStringList{QStringLiteral("Данная функция доступно только для администратора.")});
        }
    }
}

} // namespace

#include "tst_form_head_grid.moc"
