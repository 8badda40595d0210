// The messages journal (6126) on Firebird and the offscreen platform: its
// record commands open the message dialog in the mode of the command, never
// a row of the grid.
#include "users_forms_fixture.h"

#include "form_params.h"
#include "grid/grid_view.h"
#include "users/shell_message_forms.h"

#include <functional>

namespace {

class MessageJournalTest : public UsersFormsTest
{
protected:
    FakeTreeNode node{-6126, 6126, nullptr};
};

} // namespace

TEST_F(MessageJournalTest, RecordCommandsOpenTheMessageDialogInTheirMode)
{
    // Gtype 0 is the kind the journal is expected to show as "Info" further down.
    Direct(QStringLiteral("insert into korvel_message (korvel_message_id, content, gtype) values (501, 'Привет', 0)"));
    std::unique_ptr<TFormKorvelMessage> form(Open<TFormKorvelMessage>(node));
    ASSERT_NE(form, nullptr);
    TDataSet *data = form->ListController().GridDataSet();
    // Makes 501 the current row: the record commands act on it, and the cell checked below is
    // taken from the table's current index.
    ASSERT_TRUE(form->ListController().LocateID(501));
    const int rows = data->RecordCount();

    // The row number and the message kind as the journal shows them.
    TGridView *grid = form->Grid();
    EXPECT_EQ(grid->Column(0).Kind, TGridColumnKind::RowNumber);
    EXPECT_EQ(grid->Column(0).Caption, QStringLiteral("п/п"));
    const int kind = grid->FindColumn(QStringLiteral("Gtype"));
    EXPECT_EQ(grid->Column(kind).Kind, TGridColumnKind::Image);
    const QModelIndex cell = grid->Model()->index(grid->Table()->currentIndex().row(), kind);
    EXPECT_EQ(cell.data().toString(), QStringLiteral("Info"));
    EXPECT_FALSE(grid->CellImage(cell).isNull()) << "the kind's picture";

    struct Case
    {
        const char *name;
        bool viewOnly;
        std::function<void(TFormKorvelMessage *)> command;
        int mode;
    };
    // The second case runs the same command as the first; the ViewOnly flag alone turns editing
    // into viewing.
    const Case cases[] = {
        {"edit", false, [](TFormKorvelMessage *f) { f->EditExecute(); }, emEdit},
        {"edit of a view-only journal", true, [](TFormKorvelMessage *f) { f->EditExecute(); }, emView},
        {"insert", false, [](TFormKorvelMessage *f) { f->InsertExecute(); }, emAdd},
        {"copy", false, [](TFormKorvelMessage *f) { f->CopyExecute(); }, emCopy},
    };
    for (const Case &c : cases) {
        form->ListController().ViewOnly = c.viewOnly;
        // Reset for each case, so that a command that opens no dialog cannot pass with the mode of
        // the case before.
        int mode = -1;
        // The second function opens the dialog and blocks in it; the first gets the open dialog,
        // notes its mode and rejects it so that the command can return.
        RunWithModal<TFormKorvelMessageDlg, bool>(
            [&](TFormKorvelMessageDlg *dialog) {
                mode = dialog->GetEditMode();
                dialog->reject();
            },
            [&] {
                c.command(form.get());
                return true;
            });
        EXPECT_EQ(mode, c.mode) << c.name;
        // Insert and copy could also have appended a row to the grid's data set, so both its state
        // and its row count are compared.
        EXPECT_EQ(data->State(), TDataSetState::Browse) << c.name << ": no row of the grid is edited";
        EXPECT_EQ(data->RecordCount(), rows) << c.name;
    }
    EXPECT_EQ(Rows(QStringLiteral("korvel_message")), 1) << "a cancelled dialog stores nothing";
}
