// The forms of the accounting operations: the list of a process's
// operations with its dialog and the field pickers of the formula cells,
// and the editor of the process's entry-field settings.

#include "entries_fixture.h"
#include "orgs/org_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "operation_forms/wire_setting_export_form.h"
#include "operation_forms/wire_type_calc_forms.h"
#include "operations/wire_doc_detail.h"
#include "operations/wire_type_calc.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

// Replaces the global picker services with ScriptedPicks, so that a button which would open a
// picker takes the next queued answer and records what was asked. Tests queue answers before the
// click that uses them and compare the record afterwards. Two processes are stored: one whose
// document class has fields for the settings editor, and another to show that lists and picks keep
// processes apart. Tests that touch settings files must first call UseOwnReportsFolder.
class WireOperationForms : public EntriesTest
{
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        // The real services are remembered before the replacement, because the scripted ones wrap
        // them and TearDown has to put them back.
        real = &ReferenceFormServices();
        pickers = std::make_unique<ScriptedPicks>(*real);
        SetReferenceFormServices(pickers.get());
        process = NewProcess(QStringLiteral("BP"), QStringLiteral("TpdFinEntBookPurchasesDoc"));
        other = NewProcess(QStringLiteral("WB"), QStringLiteral("TpdTestFlowDoc"));
        session->Commit();
    }

    void TearDown() override
    {
        // savedFolder stays null in a test that never called UseOwnReportsFolder; the globals were
        // not touched then and need no restoring.
        if (!savedFolder.isNull()) {
            SetReportsFolder(savedFolder);
            PackedMode = savedPacked;
        }
        // The global must stop pointing at the scripted services before they are destroyed, so the
        // reset comes last, after the base class has finished its own clean-up.
        SetReferenceFormServices(real);
        EntriesTest::TearDown();
        pickers.reset();
    }

    // The name is built from the code, as in "Процесс BP", which is the text the tests look for in
    // lists and dialogs. Nothing is committed here; SetUp commits once for both processes.
    TObjectID NewProcess(const QString &kod, const QString &pdsClass)
    {
        auto *p = New<TpdFinProcessIn>();
        p->SetKod(kod);
        p->SetName(QStringLiteral("Процесс ") + kod);
        p->SetPDSClass(pdsClass);
        p->Save();
        return p->GetID();
    }

    // Stores an operation with one setting line per formula, the formula going into PsummCurr. The
    // operation is saved before its lines, which refer to it by ID. A null process gives an
    // operation without one. The commit at the end makes the rows visible to other transactions.
    TObjectID NewOperation(const QString &name, TObjectID of, const QStringList &formulas = {})
    {
        TFWPtr<TpdFinTypeCalcNew> op(TFWObject::Create<TpdFinTypeCalcNew>(session));
        op->SetName(name);
        op->SetFinProcessInId(of);
        op->Save();
        for (const QString &formula : formulas) {
            auto *setting = TFWObject::Create<TpdBalanceSettingNew>(op->BalanceSettingNewList());
            setting->SetPsummCurr(formula);
            setting->Save();
        }
        session->Commit();
        return op->GetID();
    }

    // Runs the command with the operation dialog, acted on once it shows.
    static void WithCard(const std::function<void()> &command, const std::function<void(TFormTypeCalcDlgNew *)> &act)
    {
        // RunWithModal is used here with an int result, so the void command is wrapped to return a
        // dummy 0.
        RunWithModal<TFormTypeCalcDlgNew, int>(act, [&] {
            command();
            return 0;
        });
    }

    static TDataSet *Lines(TFormTypeCalcDlgNew *card) { return card->ListController().Dataset(); }
    // Reads the current record of the line dataset, so the result depends on where the cursor
    // stands.
    static QString Cell(TFormTypeCalcDlgNew *card, const char *field)
    {
        return Lines(card)->FieldByName(QString::fromLatin1(field))->AsString();
    }

    // Commits before counting, so the count covers what the session has stored so far. This also
    // makes pending work permanent, which matters after a cancelled dialog. The default condition
    // holds for every row.
    int Operations(const QString &condition = QStringLiteral("0=0"))
    {
        session->Commit();
        return Rows(QStringLiteral("fin_type_calc"), condition);
    }

    // The settings files go to a reports folder of the test's own.
    void UseOwnReportsFolder()
    {
        // Call this at most once in a test: a second call would save the test's own folder as the
        // one to restore. It has to run before a form or list reads or writes settings.
        savedFolder = GetReportsFolder();
        savedPacked = PackedMode;
        SetReportsFolder(reports.path() + QLatin1Char('/'));
        PackedMode = false;
        QDir(reports.path()).mkpath(QStringLiteral("Wire"));
    }

    QString Path(const QString &name) const { return reports.path() + QStringLiteral("/Wire/") + name; }

    std::unique_ptr<ScriptedPicks> pickers;
    IReferenceFormServices *real = nullptr;
    QTemporaryDir reports;
    QString savedFolder;
    bool savedPacked = true;
    TObjectID process;
    TObjectID other;
};

// The operation types' node opens the operations with their entry settings;
// the settings editor has a node of its own; a process as filter value
// gives that process's operations in either list.
TEST_F(WireOperationForms, TheNodesOpenTheFormsAndAProcessSeesItsOperations)
{
    // Three columns are joined with "|" so that a single scalar query checks form, package and
    // title of the node.
    EXPECT_EQ(Scalar(QStringLiteral("select form || '|' || dll || '|' || name from tree where num = 12019")).toString(),
              QStringLiteral("TFormTypeCalcNew|entries|Настройка проводок"));
    EXPECT_EQ(Scalar(QStringLiteral("select form from tree where num = 1247")).toString(),
              QStringLiteral("TFormWireSettingExport"));
    EXPECT_NE(FindFormClass(QStringLiteral("TFormTypeCalc")), nullptr) << "the finance list stays registered";
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormTypeCalcDlgNew"), true), nullptr);
    EXPECT_EQ(TFormTypeCalcDlgNew::Class().GetPackageName(), QStringLiteral("wire_.bpl"));

    NewOperation(QStringLiteral("Покупка"), process);
    NewOperation(QStringLiteral("Возврат"), process);
    // Belongs to the other process, so it must show in the unfiltered journal and vanish from each
    // filtered list below.
    NewOperation(QStringLiteral("Чужая"), other);
    auto *all = Journal<TFormTypeCalcNew>();
    EXPECT_EQ(all->windowTitle(), QStringLiteral("Настройка проводок"));
    EXPECT_EQ(SortedColumn(all, QStringLiteral("Name")), QStringList({"Возврат", "Покупка", "Чужая"}));
    for (const char *caption : {"Код", "Инфо", "Наименование", "Сокр.", "Процесс"})
        EXPECT_TRUE(VisibleCaptions(all->Grid()).contains(QString::fromUtf8(caption))) << caption;
    // With a process as filter the three list codes have to agree. value(0) yields an empty string
    // for an empty column, so a wrong filter fails the comparison instead of reading out of range.
    for (int list : {0, 1, 2}) {
        auto *form = Open<TFormTypeCalcNew>(list, IDToStr(process));
        EXPECT_EQ(SortedColumn(form, QStringLiteral("Name")), QStringList({"Возврат", "Покупка"})) << list;
        EXPECT_EQ(Column(form, QStringLiteral("FinProcessIn.Name")).value(0), QStringLiteral("Процесс BP")) << list;
    }
}

// Insert stores the operation before its dialog; OK keeps it with its
// lines, whose formula cells take the picked fields; a cancelled dialog
// leaves nothing in a transaction of the list's own and lists the stored
// operation in the opener's.
TEST_F(WireOperationForms, InsertPicksTheProcessAndFieldsAndKeepsTheOperationOnOk)
{
    // The list is filtered by the first process, which a new operation therefore starts with; the
    // dialog below moves it to the other one.
    auto *list = Open<TFormTypeCalcNew>(1, IDToStr(process));
    list->GridParams()->AutoCommit = true;
    // The operation is already stored when the dialog shows, so a count of 0 proves that
    // cancelling undid the insert.
    WithCard([&] { list->InsertExecute(); }, [](TFormTypeCalcDlgNew *card) { card->reject(); });
    EXPECT_EQ(Operations(), 0);

    TObjectID picked;
    WithCard([&] { list->InsertExecute(); },
             [&](TFormTypeCalcDlgNew *card) {
                 EXPECT_EQ(card->GetEditMode(), emAdd);
                 EXPECT_EQ(card->edShortName->maxLength(), 20);
                 EXPECT_EQ(card->edName->maxLength(), 250);
                 card->DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Покупка"));
                 // The answer is queued before the click because the button asks for it at once.
                 // The ID travels as a double inside the variant.
                 pickers->answers << QVariant(other.toDouble());
                 card->btFinProcess->click();
                 EXPECT_EQ(card->edFinProcess->text(), QStringLiteral("Процесс WB"));
                 // An invalid variant plays a picker that was closed without a choice.
                 pickers->answers << QVariant();
                 card->btFinProcess->click();
                 EXPECT_EQ(card->TypeCalc()->FinProcessInId(), other) << "a cancelled pick keeps the process";

                 TDataSet *lines = Lines(card);
                 lines->Append();
                 // The appended line already carries the operation's ID before it is posted.
                 EXPECT_EQ(card->CurrentSetting()->TypeCalcNewID(), card->TypeCalc()->GetID());
                 // The answers are used in order: PSumTotal goes to Dat as a document field, and
                 // PSum* to PsummCurr as a line field, which drops the asterisk and adds the dot.
                 pickers->answers << QStringLiteral("PSumTotal") << QStringLiteral("PSum*");
                 card->PickField(QStringLiteral("Dat"), false);
                 card->PickField(QStringLiteral("PsummCurr"), true);
                 EXPECT_EQ(Cell(card, "Dat"), QStringLiteral("[PSumTotal]"));
                 EXPECT_EQ(Cell(card, "PsummCurr"), QStringLiteral("[.PSum]"));
                 lines->FieldByName(QStringLiteral("dt"))->SetAsString(QStringLiteral("60"));
                 // Posts the line, so that it is complete in the dataset before the next button
                 // and OK.
                 lines->Post();
                 // No answer is queued for this click; the test only wants the request on record,
                 // which is the last entry compared below.
                 card->btRunWireSettingExport->click();
                 card->OkButton()->click();
             });
    // Each entry holds the key column, the list code and the filter. The process picks carry no
    // filter. The field picks use list 1 for the document and 2 for the lines, and are filtered by
    // the process just picked, not by the one the list was opened for.
    EXPECT_EQ(pickers->asked,
              QStringList({"ID list 0 filter ", "ID list 0 filter ", "NamePd list 1 filter " + IDToStr(other),
                           "NamePd list 2 filter " + IDToStr(other), "id list 0 filter " + IDToStr(other)}));
    // The two process picks come first, both with 6032. The field picker is asked for under 1245
    // and the settings editor under 1247, the number of its tree node.
    EXPECT_EQ(pickers->books.mid(0, 2), (QList<int>{6032, 6032}));
    EXPECT_TRUE(pickers->books.contains(1245));
    EXPECT_TRUE(pickers->books.contains(1247));
    EXPECT_EQ(Operations(QStringLiteral("name = 'Покупка' and flow_process_in_id = ") + IDToStr(other)), 1);
    // Joined with the operation to prove that the line was stored under it, with both references
    // in their final bracketed form.
    EXPECT_EQ(Rows(QStringLiteral("fin_balance_setting s join fin_type_calc t on t.type_calc_id = s.type_calc_id"),
                   QStringLiteral("t.name = 'Покупка' and s.dat = '[PSumTotal]' and s.psum_curr = '[.PSum]' and "
                                  "s.dt = '60'")),
              1);
    picked = IDFromValue(Scalar(QStringLiteral("select type_calc_id from fin_type_calc")));
    EXPECT_EQ(Column(list, QStringLiteral("Name")), QStringList()) << "the operation left the list's process";

    // In the opener's transaction the cancelled operation stays and shows.
    auto *mine = Open<TFormTypeCalcNew>(0, IDToStr(process));
    // Without AutoCommit the insert belongs to the transaction of whoever opened the list, so
    // rejecting the dialog does not take the row back.
    mine->GridParams()->AutoCommit = false;
    WithCard([&] { mine->InsertExecute(); }, [](TFormTypeCalcDlgNew *card) { card->reject(); });
    // Nobody picked a process in this dialog, so the value shown comes from the list's filter.
    EXPECT_EQ(Column(mine, QStringLiteral("FinProcessIn.Name")), QStringList({"Процесс BP"}));
    // One operation from the accepted dialog and one from the cancelled one; the count itself
    // commits the latter.
    EXPECT_EQ(Operations(), 2);
}

// A pick without a process, or one that is cancelled, keeps the formula the
// accountant typed.
TEST_F(WireOperationForms, ACancelledOrImpossiblePickKeepsTheFormula)
{
    // Both operations start with the same formula, so the counts at the end tell which of them was
    // changed.
    const TObjectID bare = NewOperation(QStringLiteral("Без процесса"), TObjectID(), {QStringLiteral("[Old]")});
    const TObjectID own = NewOperation(QStringLiteral("С процессом"), process, {QStringLiteral("[Old]")});
    auto *list = Journal<TFormTypeCalcNew>();
    // The edit command works on the current row, so the row is located first. A failed ASSERT here
    // leaves only the lambda, not the test.
    const auto editWith = [&](TObjectID id, const std::function<void(TFormTypeCalcDlgNew *)> &act) {
        ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(id.toInt())));
        WithCard([&] { list->EditExecute(); }, act);
    };
    editWith(bare, [&](TFormTypeCalcDlgNew *card) {
        EXPECT_EQ(card->GetEditMode(), emEdit);
        // Field names depend on the process, so the pick is refused with a message when the
        // operation has none, and the typed formula stays.
        EXPECT_EQ(Refusal([&] { card->PickField(QStringLiteral("PsummCurr"), false); }),
                  QStringLiteral("Не выбран бизнес-процесс"));
        EXPECT_EQ(Cell(card, "PsummCurr"), QStringLiteral("[Old]"));
        card->reject();
    });
    editWith(own, [&](TFormTypeCalcDlgNew *card) {
        // Two answers are queued, one for each of the next two calls; neither may change the typed
        // formula.
        pickers->answers << QVariant() << QStringLiteral("");
        card->PickField(QStringLiteral("PsummCurr"), false);
        card->PickField(QStringLiteral("PsummCurr"), true);
        EXPECT_EQ(Cell(card, "PsummCurr"), QStringLiteral("[Old]"));
        pickers->answers << QStringLiteral("*Org*");
        card->PickField(QStringLiteral("PsummCurr"), false);
        // Only the first asterisk is removed: "*Org*" becomes "Org*" inside the brackets.
        EXPECT_EQ(Cell(card, "PsummCurr"), QStringLiteral("[Org*]"));
        card->OkButton()->click();
    });
    // One line of each kind shows that the pick reached the operation with a process and that the
    // one without kept its formula.
    EXPECT_EQ(Rows(QStringLiteral("fin_balance_setting"), QStringLiteral("psum_curr = '[Org*]'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("fin_balance_setting"), QStringLiteral("psum_curr = '[Old]'")), 1);
}

// Copy makes a new operation with fresh copies of every setting and opens
// it for editing.
TEST_F(WireOperationForms, CopyTakesTheSettingsAndOpensTheCopy)
{
    // Two lines with different formulas, so that a copy which took just one of them would show in
    // the counts.
    const TObjectID source =
        NewOperation(QStringLiteral("Оригинал"), process, {QStringLiteral("[A]"), QStringLiteral("[B]")});
    auto *list = Open<TFormTypeCalcNew>(1, IDToStr(process));
    list->GridParams()->AutoCommit = true;
    // Copy acts on the current row, so the source has to be located first.
    ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(source.toInt())));
    EXPECT_EQ(list->ListAction(TFormBaseCxGrid::TListAction::Copy)->shortcut(), QKeySequence(Qt::Key_F5));
    WithCard([&] { list->RunAction(TFormBaseCxGrid::TListAction::Copy, list); },
             [&](TFormTypeCalcDlgNew *card) {
                 // The dialog opens in edit mode, not add mode, unlike after an insert. The ID
                 // check makes sure that the new name goes to the copy and not to the source.
                 EXPECT_EQ(card->GetEditMode(), emEdit);
                 EXPECT_NE(card->TypeCalc()->GetID(), source);
                 EXPECT_EQ(Lines(card)->RecordCount(), 2);
                 card->DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Копия"));
                 card->OkButton()->click();
             });
    EXPECT_EQ(Operations(), 2);
    // The copy has two lines of its own and stays in the source's process.
    EXPECT_EQ(Rows(QStringLiteral("fin_balance_setting s join fin_type_calc t on t.type_calc_id = s.type_calc_id"),
                   QStringLiteral("t.name = 'Копия' and t.flow_process_in_id = ") + IDToStr(process)),
              2);
    // The source still has its two lines, so they were duplicated and not moved.
    EXPECT_EQ(Rows(QStringLiteral("fin_balance_setting"), QStringLiteral("type_calc_id = ") + IDToStr(source)), 2);
    EXPECT_EQ(SortedColumn(list, QStringLiteral("Name")), QStringList({"Копия", "Оригинал"}));
}

// The line grid: every cell under its band and caption, in its row; the
// formula cells have the picker button, "По линиям" is a check box of "T"
// and "F"; a double click edits the line.
TEST_F(WireOperationForms, TheDialogsLineGridShowsEveryCellUnderItsBand)
{
    // One line is needed so that the grid has a row to double-click later.
    const TObjectID own = NewOperation(QStringLiteral("Покупка"), process, {QStringLiteral("[A]")});
    auto *list = Journal<TFormTypeCalcNew>();
    ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(own.toInt())));
    WithCard([&] { list->EditExecute(); },
             [&](TFormTypeCalcDlgNew *card) {
                 EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Настройка проводки")));
                 EXPECT_EQ(card->edFinProcess->text(), QStringLiteral("Процесс BP"));
                 TGridView *grid = card->Grid();
                 // Columns are looked up by field name because captions repeat: "Вал", "Знак",
                 // "Дт" and "Кт" each occur under more than one band. An empty band text stands
                 // for a band without a caption. Of the analytics bands the first and the fifth
                 // are checked, with "Дт" in row 0 and "Кт" in row 1.
                 const struct
                 {
                     const char *field, *band, *caption;
                     int row;
                     TGridColumnKind kind;
                 } cells[] = {
                     {"Dat", "", "Дата", 0, TGridColumnKind::Button},
                     {"dt", "", "Дт", 0, TGridColumnKind::Button},
                     {"kt", "", "Кт", 0, TGridColumnKind::Button},
                     {"Currency", "", "Вал", 0, TGridColumnKind::Button},
                     {"Kurs", "", "Курс", 0, TGridColumnKind::Button},
                     {"Znak", "", "Знак", 0, TGridColumnKind::Text},
                     {"LinesDoc", "", "По линиям", 0, TGridColumnKind::Check},
                     {"Info", "", "Примечание", 1, TGridColumnKind::Button},
                     {"PsummCurr", "Сумма (формула)", "Вал", 0, TGridColumnKind::Button},
                     {"PSumNde", "Сумма (формула)", "НДЕ", 1, TGridColumnKind::Button},
                     {"FieldsForGroup", "Условие", "Группировка", 0, TGridColumnKind::Text},
                     {"ConditionColumns", "Условие", "Поле", 0, TGridColumnKind::Button},
                     {"ConditionSymbol", "Условие", "Знак", 0, TGridColumnKind::Button},
                     {"ConditionValues", "Условие", "Значение", 0, TGridColumnKind::Button},
                     {"FilterSql", "Условие", "Фильтр SQL", 1, TGridColumnKind::Memo},
                     {"ad1", "Аналит 1", "Дт", 0, TGridColumnKind::Button},
                     {"ak1", "Аналит 1", "Кт", 1, TGridColumnKind::Button},
                     {"ad5", "Аналит 5", "Дт", 0, TGridColumnKind::Button},
                     {"ak5", "Аналит 5", "Кт", 1, TGridColumnKind::Button},
                 };
                 for (const auto &c : cells) {
                     // FindColumn gives a negative index for an unknown field, so the check must
                     // stop before that index is used to fetch the column.
                     const int index = grid->FindColumn(QString::fromLatin1(c.field));
                     ASSERT_GE(index, 0) << c.field;
                     const TGridColumn column = grid->Column(index);
                     EXPECT_EQ(column.Caption, QString::fromUtf8(c.caption)) << c.field;
                     EXPECT_EQ(grid->Band(column.Band).Caption, QString::fromUtf8(c.band)) << c.field;
                     EXPECT_EQ(column.RowIndex, c.row) << c.field;
                     EXPECT_EQ(column.Kind, c.kind) << c.field;
                 }
                 const TGridColumn lines = grid->Column(grid->FindColumn(QStringLiteral("LinesDoc")));
                 EXPECT_EQ(lines.CheckedValue, QVariant(QStringLiteral("T")));
                 EXPECT_EQ(lines.UncheckedValue, QVariant(QStringLiteral("F")));

                 TDataSet *rows = Lines(card);
                 ASSERT_EQ(rows->RecordCount(), 1);
                 // Checked before the signal, so that the editing state afterwards can only come
                 // from the double click.
                 EXPECT_FALSE(rows->IsEditing());
                 // The signal is emitted directly, which tests the dialog's reaction without
                 // depending on pixel positions.
                 emit grid->rowDoubleClicked(0, 1);
                 EXPECT_TRUE(rows->IsEditing()) << "a double click edits the line";
                 // The line is left unposted on purpose of the check: OK alone has to carry the
                 // pending change to the table, which the row count after the dialog confirms.
                 rows->FieldByName(QStringLiteral("LinesDoc"))->SetAsString(QStringLiteral("T"));
                 card->OkButton()->click();
             });
    EXPECT_EQ(Rows(QStringLiteral("fin_balance_setting"), QStringLiteral("line = 'T' and psum_curr = '[A]'")), 1);
}

// A lock that fails ends insert and edit before the dialog, and leaves no
// stored operation behind.
TEST_F(WireOperationForms, AFailedLockOpensNoDialog)
{
    // Stored before the trigger exists, so creating it is not disturbed; it is the one operation
    // that must remain at the end.
    const TObjectID kept = NewOperation(QStringLiteral("Была"), process);
    session->Commit();
    // Every stored operation is dated tomorrow: the lock finds it changed since.
    Direct(QStringLiteral("create trigger fin_type_calc_late for fin_type_calc before insert or update as begin "
                          "new.changetime = dateadd(1 day to current_timestamp); end"));
    // Both transaction modes are tried, since the stored insert has to be undone in the list's own
    // transaction as well as in the opener's.
    for (bool autoCommit : {true, false}) {
        // Cleared on each pass, so that the expected two messages are those of this pass: one for
        // the insert and one for the edit.
        dialogs.messages.clear();
        // The list reads its rows before the update that follows. That update assigns name to
        // itself, which changes no visible value but fires the trigger and moves the change time.
        auto *list = Open<TFormTypeCalcNew>(1, IDToStr(process));
        // Changed behind the list's back since it was read.
        Direct(QStringLiteral("update fin_type_calc set name = name"));
        list->GridParams()->AutoCommit = autoCommit;
        bool cardShown = false;
        // A dialog that did open would block the test in its modal loop. The timer still fires
        // inside that loop, notes the dialog and closes it, so the test fails instead of hanging.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *card = qobject_cast<TFormTypeCalcDlgNew *>(QApplication::activeModalWidget())) {
                cardShown = true;
                card->reject();
            }
        });
        watch.start(10);
        list->InsertExecute();
        // The edit needs the operation stored earlier as its current row, whatever row the failed
        // insert left behind.
        ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(kept.toInt())));
        list->EditExecute();
        EXPECT_FALSE(cardShown) << autoCommit;
        EXPECT_EQ(dialogs.messages.size(), 2) << autoCommit;
        // Only the operation stored at the start is left; a second one would mean that the failed
        // insert was not undone.
        EXPECT_EQ(Operations(), 1) << autoCommit;
    }
}

// --- the entry-field settings editor ---

namespace {

// Collects the ticked names in row order; "F" and an empty mark both count as unticked. It walks
// the dataset's own cursor and leaves it at the end, so callers must reposition before acting on a
// current row.
QStringList Marked(TDataSet *rows)
{
    QStringList names;
    for (rows->First(); !rows->Eof(); rows->Next())
        if (rows->FieldByName(QStringLiteral("Choosed"))->AsString() == QLatin1String("T"))
            names << rows->FieldByName(QStringLiteral("NamePd"))->AsString();
    return names;
}

// On success the cursor stays on the row found, which is how tests choose the row to toggle. The
// name must match exactly; on failure the cursor is left at the end.
bool Locate(TDataSet *rows, const QString &name)
{
    for (rows->First(); !rows->Eof(); rows->Next())
        if (rows->FieldByName(QStringLiteral("NamePd"))->AsString() == name)
            return true;
    return false;
}

} // namespace

// The editor shows the document's and the lines' fields with the marks of
// the older text file; double clicks tick and untick; "Сохранить в XML" and
// OK write the ticked ones, which the field picker then lists.
TEST_F(WireOperationForms, TheEditorTicksFieldsAndWritesThemForThePicker)
{
    // Has to precede the opening of the editor, which takes its marks from this folder.
    UseOwnReportsFolder();
    {
        QFile text(Path(QStringLiteral("WireTpdFinEntBookPurchasesDoc")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        // INFO stands on the third line, where document names begin when there is no marker for
        // them. It marks Info, and "docnum*" marks DocNum, case and asterisk being ignored. The
        // enclosing block closes the file before the editor reads it.
        text.write("title\r\n\r\nINFO\r\n_aLinesFields_:\r\ndocnum*\r\n");
    }
    auto *editor = Open<TFormWireSettingExport>(0, IDToStr(process));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Настройка экспорта для проводок"));
    for (const char *caption : {"Поле ПД", "Поле БД", "Тип", "Таблица"})
        EXPECT_TRUE(VisibleCaptions(editor->Grid()).contains(QString::fromUtf8(caption))) << caption;
    // The number is hidden from the user but still present in the dataset, where the check below
    // reads it.
    EXPECT_FALSE(VisibleCaptions(editor->Grid()).contains(QStringLiteral("ID")));
    TDataSet *doc = editor->ListController().Dataset();
    TDataSet *lines = editor->LinesFrame()->Dataset();
    EXPECT_EQ(Marked(doc), QStringList({"Info"}));
    EXPECT_EQ(Marked(lines), QStringList({"DocNum"}));
    // Marked left the cursor at the end, so it is moved back to the first row before the ID is
    // read.
    lines->First();
    EXPECT_EQ(lines->FieldByName(QStringLiteral("ID"))->AsInteger(), doc->RecordCount() + 1)
        << "the line rows go on numbering after the document rows";

    // Locate moves the dataset and the grid reports that row as its current one. ShemaID gets
    // ticked here, and Info, which came ticked from the text file, gets unticked next.
    ASSERT_TRUE(Locate(doc, QStringLiteral("ShemaID")));
    emit editor->Grid()->rowDoubleClicked(editor->Grid()->CurrentSourceRow(), 1);
    ASSERT_TRUE(Locate(doc, QStringLiteral("Info")));
    emit editor->Grid()->rowDoubleClicked(editor->Grid()->CurrentSourceRow(), 1);
    ASSERT_TRUE(Locate(lines, QStringLiteral("BuyDat")));
    // The frame's grid answers a real double click.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the marks can be checked right away.
    QApplication::sendEvent(editor->LinesFrame()->Grid()->Table()->viewport(), &click);
    EXPECT_EQ(Marked(doc), QStringList({"ShemaID"}));
    EXPECT_TRUE(Marked(lines).contains(QStringLiteral("BuyDat")));
    EXPECT_TRUE(Marked(lines).contains(QStringLiteral("DocNum")));
    // The save writes the XML file and renames the text file, so from here on the XML file alone
    // decides the marks.
    editor->bSaveXML->click();
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("WireTpdFinEntBookPurchasesDoc.xml"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("WireTpdFinEntBookPurchasesDoc_del"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("WireTpdFinEntBookPurchasesDoc"))));
    // Reads the file through the same call that supplies fields for a process, which proves that
    // only the ticked row was written.
    TFWPtr<TpdWireDocDetailList> fields(TpdWireDocDetailList::CreateFromSettings(session, wfkDocument, process));
    ASSERT_EQ(fields->GetCount(), 1);
    EXPECT_EQ(fields->Item(0)->NamePd(), QStringLiteral("ShemaID"));
    EXPECT_TRUE(fields->Item(0)->IsObject());

    // Reopened, the editor reads the XML file; OK writes the change.
    auto *again = Open<TFormWireSettingExport>(0, IDToStr(process));
    EXPECT_EQ(Marked(again->ListController().Dataset()), QStringList({"ShemaID"}));
    // Marked has just moved the cursor to the end, so the row must be located again before
    // ToggleCurrent acts on it.
    ASSERT_TRUE(Locate(again->ListController().Dataset(), QStringLiteral("ShemaID")));
    again->ToggleCurrent();
    again->OkButton()->click();
    // Unticking the last document field is a valid state: the list is empty and the load does not
    // fail.
    TFWPtr<TpdWireDocDetailList> none(TpdWireDocDetailList::CreateFromSettings(session, wfkDocument, process));
    EXPECT_EQ(none->GetCount(), 0);
    // DocNum and BuyDat survive although this editor never touched them, since OK writes the
    // document and the line marks together.
    TFWPtr<TpdWireDocDetailList> kept(TpdWireDocDetailList::CreateFromSettings(session, wfkLines, process));
    EXPECT_EQ(kept->GetCount(), 2);
}

// From the operation's dialog "Проводки" opens the editor of the
// operation's process; its OK writes the ticked fields, which the formula
// cells' picker then offers.
TEST_F(WireOperationForms, TheDialogsButtonOpensTheEditorOfTheOperationsProcess)
{
    const TObjectID own = NewOperation(QStringLiteral("Покупка"), process);
    auto *list = Journal<TFormTypeCalcNew>();
    UseOwnReportsFolder();
    // The real services are needed here, because the scripted ones would answer the button without
    // opening the editor.
    SetReferenceFormServices(real);
    ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(own.toInt())));
    WithCard([&] { list->EditExecute(); },
             [&](TFormTypeCalcDlgNew *card) {
                 // A modal dialog inside another: the button click blocks until the editor closes,
                 // and the first function acts on the editor while the operation's dialog stays
                 // open beneath it.
                 RunWithModal<TFormWireSettingExport, int>(
                     [&](TFormWireSettingExport *editor) {
                         // The editor must receive the process of the operation being edited; the
                         // journal itself was opened without a filter.
                         EXPECT_EQ(editor->FilterProcess(), process);
                         TDataSet *doc = editor->ListController().Dataset();
                         ASSERT_TRUE(Locate(doc, QStringLiteral("Info")));
                         editor->ToggleCurrent();
                         editor->OkButton()->click();
                     },
                     [&] {
                         card->btRunWireSettingExport->click();
                         return 0;
                     });
                 // The operation's dialog is cancelled, yet the settings remain, because the
                 // editor's OK has already written them to a file outside the database
                 // transaction.
                 card->reject();
             });
    SetReferenceFormServices(pickers.get());
    // Just the one field ticked in the editor comes back, so nothing else was marked beforehand.
    TFWPtr<TpdWireDocDetailList> fields(TpdWireDocDetailList::CreateFromSettings(session, wfkDocument, process));
    ASSERT_EQ(fields->GetCount(), 1);
    EXPECT_EQ(fields->Item(0)->NamePd(), QStringLiteral("Info"));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("WireTpdFinEntBookPurchasesDoc.xml"))));
}

// Without a process the editor has nothing to show and writes nothing.
TEST_F(WireOperationForms, WithoutAProcessTheEditorIsEmptyAndWritesNothing)
{
    // The test's own empty folder makes any file written by mistake visible in the final check.
    UseOwnReportsFolder();
    auto *editor = Open<TFormWireSettingExport>(0, QVariant());
    // Both datasets exist even without a process; they simply have no rows.
    EXPECT_EQ(editor->ListController().Dataset()->RecordCount(), 0);
    EXPECT_EQ(editor->LinesFrame()->Dataset()->RecordCount(), 0);
    editor->bSaveXML->click();
    // Not even an XML file without fields may appear. The Wire directory itself was made by
    // UseOwnReportsFolder, so only files are listed.
    EXPECT_TRUE(QDir(reports.path() + QStringLiteral("/Wire")).entryList(QDir::Files).isEmpty());
}
