// The actions of the grid list form on a real table, with rights and with
// locks held by a second session; export, sheets, the record card timer and
// the bookmark tabs.
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/grid_record_card.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/list_bookmarks.h"
#include "list/list_export.h"
#include "list/list_select.h"
#include "fw_exchange_db.h"
#include "fw_services.h"
#include "sql/sql_object.h"
#include "zip/fw_zip.h"
#include "form_registry.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QPrinter>
#include <QKeyEvent>
#include <QTabBar>
#include <QToolBar>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <memory>

// Counts the loads of its list.
class TCountingItemsForm : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TCountingItemsForm, TFormBaseCxGrid)

public:
    // The class is set in the constructor, so it is known before the list can load.
    explicit TCountingItemsForm(QWidget *owner = nullptr) : TFormBaseCxGrid(owner)
    {
        ListController().SetObjectClass(&TpdTestItem::Class());
    }
    // Compared before and after a tab change to tell a real load from a tab shown out of the
    // cache.
    int loads = 0;

protected:
    // The behaviour is a local struct that reaches the form through Owner(); the unique_ptr hands
    // it over to whoever called.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override
    {
        struct TBehaviour : TFormBehaviour<TCountingItemsForm>
        {
            using TFormBehaviour::TFormBehaviour;
            void BeforeLoadList() override { ++Owner().loads; }
        };
        return std::make_unique<TBehaviour>(this);
    }
};

namespace {

// Gives an empty array when the archive does not open, the entry is missing or the entry cannot be
// read. A caller's contains() check then fails as an ordinary test failure.
QByteArray ZipEntry(const QString &archive, const QString &name)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return QByteArray();
    // QuaZipFile reads the entry made current above, so setCurrentFile() has to come first. The
    // file is declared after the archive and is therefore destroyed before it.
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Shared base of the tests here, and of the exchange tests further down. The node and its
// parameters are members, so they outlive a form held in a local variable of a test body.
class ListActionsTest : public ListFormTest
{
protected:
    // A second user's session holding a lock on item id.
    TSDSession *LockInOtherSession(int id)
    {
        TSDSession *other = OpenSession(QStringLiteral("BORIS"));
        auto *item = TpdTestItem::CreateById<TpdTestItem>(other, TObjectID::fromInt(id));
        // EXPECT and not ASSERT: a gtest ASSERT returns without a value and would not compile in a
        // function that returns a session.
        EXPECT_EQ(item->Lock(), int(lrLocked));
        return other;
    }
    // The SQL list of the items opened from a task-tree node (rights are checked).
    std::unique_ptr<TListItemsForm> OpenSqlListOnNode()
    {
        // The list definition is written first, so it is in place when the form opens.
        WriteItemsSQLList();
        // The parameters keep a pointer to the fixture's node, not to a temporary.
        nodeParams.TreeNode = &node;
        return std::unique_ptr<TListItemsForm>(OpenList<TListItemsForm>(&nodeParams));
    }
    FakeTreeNode node{1, 100, nullptr};
    TParamsCxGrid nodeParams;

    // Asks the table itself and not the form's dataset, through another connection, so a row
    // counts after its commit.
    int Count() { return Scalar(QStringLiteral("select count(*) from testitem")).toInt(); }
    // A missing row gives a null value and so an empty string.
    QString ItemName(int id) { return Scalar(QStringLiteral("select name from testitem where id = %1").arg(id)).toString(); }
};

// The names and captions are compared as data, so an action that is renamed or loses its key fails
// with its name in the message.
TEST_F(ListActionsTest, ActionTableHasItsShortcutsAndEnglishTexts)
{
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    struct Row
    {
        const char *name;
        const char *caption;
        QKeySequence key;
    };
    const Row rows[] = {{"aRefresh", "Обновить", QKeySequence("Ctrl+R")}, {"aEdit", "Редактировать", QKeySequence("F4")},
                        {"aInsert", "Добавить", QKeySequence("Ins")},       {"aCopy", "Копировать", QKeySequence("F5")},
                        {"aDelete", "Удалить", QKeySequence("Del")},        {"aSearch", "Поиск", QKeySequence("F7")},
                        {"aFilter", "Фильтр", QKeySequence("F11")},         {"aPrint", "Печать", QKeySequence("F9")},
                        {"aSelectAll", "Выделить все", QKeySequence("Ctrl+A")},
                        {"aLikeFind", "Поиск", QKeySequence("Ctrl+F")},   {"aListNext", "Следующий", QKeySequence("Ctrl+Right")},
                        {"aShowPD", "aShowPD", QKeySequence("Ctrl+Shift+F1")}};
    for (const Row &row : rows) {
        QAction *action = form->Action(QString::fromLatin1(row.name));
        // ASSERT, because the lines below would dereference a null action.
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(row.caption)) << row.name;
        EXPECT_EQ(action->shortcut(), row.key) << row.name;
    }
    // shortcut() returns just the first key of an action; a second key such as F2 or F8 is found
    // through shortcuts().
    EXPECT_TRUE(form->Action("aInsert")->shortcuts().contains(QKeySequence("F2")));
    EXPECT_TRUE(form->Action("aDelete")->shortcuts().contains(QKeySequence("F8")));
    EXPECT_EQ(form->Action("aEdit")->property("category").toString(), QStringLiteral("База данных"));
    EXPECT_FALSE(form->Action("btAdmin")->isVisible());
    // The button carries a caption of its own, shorter than the action's text, so it is read from
    // the widget and not from the action.
    QWidget *editButton = form->ToolButtonsPanel()->widgetForAction(form->Action("aEdit"));
    EXPECT_EQ(editButton->property("text").toString(), QStringLiteral("Редактир.")) << "the toolbar's short caption";
    // The same button pointer is read again afterwards, so Localize() has to give new texts to the
    // existing toolbar. Rebuilding it would leave editButton dangling.
    form->Localize();
    EXPECT_EQ(editButton->property("text").toString(), QStringLiteral("Edit"));
    EXPECT_EQ(form->Action("aRefresh")->text(), QStringLiteral("Refresh"));
    EXPECT_EQ(form->Action("aRefresh")->toolTip(), QStringLiteral("Load data from database"));
    EXPECT_EQ(form->Action("btColumnSet")->text(), QStringLiteral("Culumns customization"));
}

TEST_F(ListActionsTest, EnablingFollowsTheRowTheFormAndTheViewHandler)
{
    FillItems(2);
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    // The enabled states are worked out in UpdateListActions(), so the test calls it again after
    // the handler and after the read-only flag change.
    form->UpdateListActions();
    for (const char *name : {"aEdit", "aInsert", "aDelete", "aCopy"})
        EXPECT_TRUE(form->Action(name)->isEnabled()) << name;
    EXPECT_FALSE(form->Action("aForm")->isEnabled());
    // Without a view handler the action gives up its key as well; F3 appears together with the
    // handler.
    EXPECT_TRUE(form->Action("aForm")->shortcut().isEmpty());
    // An empty handler is enough: what counts is that one is set, not what it does.
    form->OnViewRecord = [] {};
    form->UpdateListActions();
    EXPECT_TRUE(form->Action("aForm")->isEnabled());
    EXPECT_EQ(form->Action("aForm")->shortcut(), QKeySequence("F3"));
    form->SetReadOnly(true);
    form->UpdateListActions();
    for (const char *name : {"aEdit", "aInsert", "aDelete", "aCopy"})
        EXPECT_FALSE(form->Action(name)->isEnabled()) << name;
}

TEST_F(ListActionsTest, EditChecksTheOwnersRightAndTheLockOfAnotherSession)
{
    // Rows 1 and 2 belong to ANNA and row 3 to BORIS, so the lock and the missing right are met on
    // different rows.
    FillItems(3, [](int id) { return id == 3 ? QStringLiteral("BORIS") : QStringLiteral("ANNA"); });
    FakeTreeNode node(1, 100, nullptr);
    TParamsCxGrid params;
    params.TreeNode = &node;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    // The lock is taken after the list was opened, so it has to be discovered when the edit
    // starts, not when the rows were loaded.
    TSDSession *other = LockInOtherSession(2);

    // Row 2 passes the right check, which leaves the lock as the one reason for refusal. A lock is
    // reported as a warning message, while the missing right on row 3 lands in errors.
    form->ListController().LocateID(2);
    form->Action("aEdit")->trigger();
    EXPECT_FALSE(form->ListController().Dataset()->IsEditing());
    EXPECT_EQ(answers.messages, QStringList{"Предупреждение: Запись заблокирована другим пользователем"});

    form->ListController().LocateID(3);
    form->Action("aEdit")->trigger();
    EXPECT_FALSE(form->ListController().Dataset()->IsEditing());
    EXPECT_EQ(errors, QStringList{"Нет прав на редактирование записи"});
    // The right is granted while the form is open, and the next attempt on the same row succeeds.
    // The check therefore belongs to the attempt and its result must not be remembered.
    rights.editOwners << QStringLiteral("BORIS");
    form->Action("aEdit")->trigger();
    ASSERT_TRUE(form->ListController().Dataset()->IsEditing());
    EXPECT_TRUE(form->GridEditing());
    form->ListController().Dataset()->FieldByName("Name")->SetAsString(QStringLiteral("Изменено"));
    // Saving posts the row and also takes the grid out of its editing state.
    form->Action("qrbSave")->trigger();
    EXPECT_FALSE(form->ListController().Dataset()->IsEditing());
    EXPECT_FALSE(form->GridEditing());
    // Automatic commit: another connection sees the change.
    EXPECT_EQ(ItemName(3), QStringLiteral("Изменено"));
    other->Free();
}

TEST_F(ListActionsTest, FormsWithOtherParametersCheckRightsOnlyWhenAsked)
{
    FillItems(1, [](int) { return QStringLiteral("BORIS"); });
    FakeTreeNode node(1, 100, nullptr);
    // The form gets its tree node through the setup function and no parameter object. This is the
    // case in which the rights stay unchecked, even though a node is present.
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(nullptr, [&](TListItemsObjForm *f) {
        f->SetTreeNode(&node);
    }));
    auto *item = TpdTestItem::CreateById<TpdTestItem>(session, TObjectID::fromInt(1));
    // BORIS owns the row and is not among the owners that may be edited, yet editing starts. With
    // TParamsCxGrid the same situation is refused in the test above.
    form->EditSingleObject(item);
    item->Free();
    EXPECT_TRUE(form->ListController().Dataset()->IsEditing());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ListActionsTest, InsertAndCopyAddRowsThatAreCommittedOnPost)
{
    FillItems(2);
    TParamsCxGrid params;
    // The default pair prefills a field of the new row: Kod is NEW straight after the insert,
    // before anything is typed.
    params.DefaultField = QStringLiteral("Kod");
    params.DefaultValue = QStringLiteral("NEW");
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    form->Action("aInsert")->trigger();
    ASSERT_EQ(form->ListController().Dataset()->State(), TDataSetState::Insert);
    EXPECT_EQ(form->ListController().Dataset()->FieldByName("Kod")->AsString(), QStringLiteral("NEW"));
    form->ListController().Dataset()->FieldByName("Name")->SetAsString(QStringLiteral("Вставка"));
    // Post() commits by itself; the count of 3 is read through another connection.
    form->ListController().Dataset()->Post();
    EXPECT_EQ(Count(), 3);

    // The insert left the cursor on the new row, so the source of the copy is chosen explicitly.
    form->ListController().LocateID(2);
    form->Action("aCopy")->trigger();
    ASSERT_EQ(form->ListController().Dataset()->State(), TDataSetState::Insert);
    TPDObject *copy = form->ListController().Dataset()->GetCurrentObject();
    // The copy takes over the field values but not the identifier. It receives one on Post(), on
    // the very object fetched here, which is why the pointer is kept across the post.
    EXPECT_FALSE(copy->HasID());
    EXPECT_EQ(form->ListController().Dataset()->FieldByName("Name")->AsString(), QStringLiteral("Item 2"));
    form->ListController().Dataset()->Post();
    EXPECT_TRUE(copy->HasID());
    // Two rows now share the name: the original and its copy.
    EXPECT_EQ(Scalar("select count(*) from testitem where name = 'Item 2'").toInt(), 2);
}

TEST_F(ListActionsTest, CopyNeedsTheInsertRight)
{
    FillItems(2);
    rights.add = false;
    // Even a form that checks no rights otherwise does not copy without the insert right.
    std::unique_ptr<TListItemsObjForm> form(
        OpenList<TListItemsObjForm>(nullptr, [](TListItemsObjForm *f) { f->ListController().ListEnabled = true; }));
    form->ListController().LoadList();
    form->Action("aCopy")->trigger();
    // A refused copy must leave no half-made row behind, so the record count is checked along with
    // the state.
    EXPECT_NE(form->ListController().Dataset()->State(), TDataSetState::Insert);
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 2);
    EXPECT_EQ(answers.messages, QStringList{"Предупреждение: Нет прав на добавление записи"});
    // Plain insert goes through on the same form with the same right missing, which shows that the
    // copy makes a check of its own.
    form->Action("aInsert")->trigger();
    EXPECT_EQ(form->ListController().Dataset()->State(), TDataSetState::Insert);
}

TEST_F(ListActionsTest, DeletingSeveralSqlRowsChecksEveryRowAndKeepsTheOnesThatFail)
{
    // Row 2 fails on its owner and row 4 on the lock, so a single deletion meets both reasons.
    FillItems(6, [](int id) { return id == 2 ? QStringLiteral("BORIS") : QStringLiteral("ANNA"); });
    std::unique_ptr<TListItemsForm> form = OpenSqlListOnNode();
    TSDSession *other = LockInOtherSession(4);
    // Rows 1..4 selected: 2 belongs to another owner, 4 is locked by BORIS.
    SelectRows(form->Grid(), {0, 1, 2, 3});
    // One answer is queued, since the whole selection is confirmed by one question.
    answers.answers = {mrYes};
    form->Action("aDelete")->trigger();
    EXPECT_EQ(answers.questions, QStringList{"Вопрос: Удалить запис(и)ь?"});
    EXPECT_EQ(answers.defaults, QList<int>{mbNo});
    // Rows 1 and 3 are gone, 2 and 4 were refused, 5 and 6 were not selected. The inner query
    // sorts the identifiers so that the joined text can be compared.
    EXPECT_EQ(Scalar("select list(id) from (select id from testitem order by id)").toString(), QStringLiteral("2,4,5,6"));
    // The refusals are gathered into one message, in which the identifier stands before its
    // reason.
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages.first().contains("2: Нет прав на удаление записи"));
    EXPECT_TRUE(answers.messages.first().contains("4: Запись заблокирована другим пользователем"));
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 4);
    // Ending the other session releases row 4, which the next deletion needs.
    other->Free();

    // Three rows of one's own go together, and the list reloads.
    SelectRows(form->Grid(), {1, 2, 3});
    answers.answers = {mrYes};
    form->Action("aDelete")->trigger();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 1);
    // The condition over the selected identifiers must be empty again after the deletion, so it
    // cannot narrow a later load.
    EXPECT_TRUE(form->ListController().IDsCondition.isEmpty());
}

TEST_F(ListActionsTest, DeletingInObjectModeAsksAndHonoursTheAnswer)
{
    FillItems(3);
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    // With multiple selection off, the deletion takes the current row, here the one found by
    // LocateID().
    form->SetMultiSelect(false);
    form->ListController().LocateID(2);
    // The same action is run twice, so the first run shows that No leaves the table untouched.
    answers.answers = {mrNo};
    form->Action("aDelete")->trigger();
    EXPECT_EQ(Count(), 3);
    answers.answers = {mrYes};
    form->Action("aDelete")->trigger();
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 2);
    // A null value means that no row with this identifier is left.
    EXPECT_TRUE(Scalar("select id from testitem where id = 2").isNull());

    // Several rows: the one another session holds stays, the others go in one commit.
    Direct(QStringLiteral("insert into testitem (id, kod, name, amount, qty, owner) values (4, 'K4', 'Item 4', 4, 0, 'ANNA')"));
    form->RefreshExecute(true);
    form->SetMultiSelect(true);
    TSDSession *other = LockInOtherSession(3);
    // The grid now shows 1, 3 and 4. The three positions cover them all, and row 3 is the one the
    // other session holds.
    SelectRows(form->Grid(), {0, 1, 2});
    answers.answers = {mrYes};
    form->Action("aDelete")->trigger();
    EXPECT_EQ(Scalar("select list(id) from testitem").toString(), QStringLiteral("3"));
    // Messages pile up over the test, so the latest one is looked at.
    EXPECT_TRUE(answers.messages.last().contains("3: Запись заблокирована другим пользователем"));
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 1);
    other->Free();
}

// Works on an SQL list, yet the callback receives row objects and not bare identifiers.
TEST_F(ListActionsTest, ForEachSelectedGivesRowObjectsAndIdentifierTerms)
{
    FillItems(4);
    WriteItemsSQLList();
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    SelectRows(form->Grid(), {0, 2});
    EXPECT_EQ(form->ListController().GetSelectedIDs("ID"), QStringLiteral("1, 3"));
    QStringList names;
    // The first argument is handed on to the callback as its parameter, so the value 7 turns up in
    // each name: "Item 1/7" and "Item 3/7".
    form->ListController().ForEachSelected(
        7, true,
        [&](TPDObject *object, const QVariant &param) {
            names << static_cast<TpdTestItem *>(object)->Name() + QLatin1Char('/') + param.toString();
        },
        false);
    EXPECT_EQ(names, (QStringList{"Item 1/7", "Item 3/7"}));
    // The walk leaves its identifier terms in IDsCondition, where the caller can still read them;
    // the deletion test above finds them cleared.
    EXPECT_EQ(form->ListController().IDsCondition, QStringLiteral("ID=1 or ID=3"));
    // Walking over the rows must not disturb the user's selection.
    EXPECT_EQ(form->Grid()->SelectedCount(), 2);
}

TEST_F(ListActionsTest, ExportWritesAWorkbookThatReadsBackAndTheOtherFormats)
{
    FillItems(3);
    WriteItemsSQLList();
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    // With nothing selected the whole list is exported, and the one queued answer is the Yes to
    // opening the written file.
    form->Grid()->ClearSelection();
    // The name ends in .xls while the first filter is for .xlsx; the extension follows the filter,
    // so the file becomes list.xlsx.
    const QString base = ProgramFile(QStringLiteral("list.xls"));
    fileDialogs.saveName = base;
    fileDialogs.saveFilter = 1;
    answers.answers = {mrYes};
    form->Action("aExport")->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QString workbook = ProgramFile(QStringLiteral("list.xlsx"));
    EXPECT_EQ(fileDialogs.opened, QStringList{workbook});
    EXPECT_TRUE(fileDialogs.filters.first().contains("*.xlsx"));
    // A workbook keeps cell texts in the shared strings part and numbers in the sheet part, so
    // both entries are read.
    const QString strings = QString::fromUtf8(ZipEntry(workbook, "xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(ZipEntry(workbook, "xl/worksheets/sheet1.xml"));
    for (const char *text : {"Код", "Наименование", "Сумма", "K1", "Item 3"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(sheet.contains("<v>3</v>")); // the amount of row 3 as a number

    // Only the selected rows, when the user says so; text with "|" at both ends.
    SelectRows(form->Grid(), {1});
    // The name has no extension; the third filter adds .txt.
    fileDialogs.saveName = ProgramFile(QStringLiteral("rows"));
    fileDialogs.saveFilter = 3;
    // A selection brings one more question: Yes takes the selected rows alone, and No then leaves
    // the file unopened.
    answers.answers = {mrYes, mrNo};
    form->Action("aExport")->trigger();
    QFile text(ProgramFile(QStringLiteral("rows.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The captions come first, tabs separate the cells, and each line ends in CRLF, the last one
    // too. Position 1 of the grid is the row K2.
    EXPECT_EQ(QString::fromUtf8(text.readAll()), QStringLiteral("|Код\tНаименование\tСумма|\r\n|K2\tItem 2\t2|\r\n"));

    // The extension is compared without regard to case, so .HTML is kept, while .htm differs from
    // .html and is replaced.
    EXPECT_EQ(ExportFileName("report.HTML", TListExportKind::Html), QStringLiteral("report.HTML"));
    EXPECT_EQ(ExportFileName("report.htm", TListExportKind::Html), QStringLiteral("report.html"));
    // An empty row list does not fall back on the selection: position 1 is still selected, yet
    // Item 3 and Item 1 are looked for in the files.
    ExportGridRows(form->Grid(), {}, TListExportKind::Html, ProgramFile("list.html"));
    ExportGridRows(form->Grid(), {}, TListExportKind::Xml, ProgramFile("list.xml"));
    QFile html(ProgramFile("list.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(html.readAll()).contains("<td>Item 3</td>"));
    // The print lays out the same table.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ProgramFile("list.pdf"));
    form->PrintGrid(&printer);
    // The size shows that a page was drawn; the layout itself is not compared.
    EXPECT_GT(QFileInfo(ProgramFile("list.pdf")).size(), 500);
    QFile xml(ProgramFile("list.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(xml.readAll()).contains("field=\"NAME\">Item 1</cell>"));
}

TEST_F(ListActionsTest, SheetsAreNamedRenamedDeletedMovedAndRemembered)
{
    FillItems(2);
    const QString folder = LayoutFolder("TListItemsObjForm");
    QDir().mkpath(folder);
    // The sheet list is written before the first opening. The flag marks the active sheet, so the
    // form has to come up on the second tab.
    WriteListSheets(folder + "/tab_captions.grid", {{"Лист 1", false}, {"Лист 3", true}});
    {
        TParamsCxGrid params;
        std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
        QTabBar *tabs = form->ListSet();
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->currentIndex(), 1);
        // The width is set on the sheet Лист 3 and looked for again after the form has been closed
        // and reopened.
        form->Grid()->SetColumnWidth(form->Grid()->FindColumn("Name"), 333);
        // A null answer accepts the proposed name. The proposal is the free number, Лист 2,
        // between the existing 1 and 3, and the new tab goes to the end.
        fileDialogs.inputAnswers = {QString()};
        form->NewSheet();
        EXPECT_EQ(fileDialogs.inputs, QStringList{"Добавить лист: Введите название листа: Лист 2"});
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->currentIndex(), 2);
        // Leaving a sheet saves its layout under its caption.
        EXPECT_TRUE(QFile::exists(folder + "/Лист 3.grid"));
        form->StepSheet(-1);
        EXPECT_TRUE(QFile::exists(folder + "/Лист 2.grid"));
        EXPECT_EQ(tabs->currentIndex(), 1);
        // One step back reaches the first tab and the second has nowhere to go: stepping stops at
        // the edge and does not wrap round.
        form->StepSheet(-1);
        form->StepSheet(-1);
        EXPECT_EQ(tabs->currentIndex(), 0);
        fileDialogs.inputAnswers = {QStringLiteral("Итоги")};
        form->RenameSheet();
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Итоги"));
        // The order becomes Лист 3, Лист 2, Итоги. The moved sheet stays current, so the current
        // index moves with it from 0 to 2.
        form->MoveSheet(0, 2);
        EXPECT_EQ(tabs->tabText(2), QStringLiteral("Итоги"));
        EXPECT_EQ(tabs->currentIndex(), 2);
        // Leaving the renamed sheet saves its layout under the new caption, and makes Лист 2
        // current for the deletion.
        form->StepSheet(-1);
        EXPECT_TRUE(QFile::exists(folder + "/Итоги.grid"));
        answers.answers = {mrYes};
        form->DeleteSheet();
        EXPECT_EQ(tabs->count(), 2);
        EXPECT_TRUE(QFile::exists(folder + "/Лист 2.grid")); // the layout file stays
        // Puts the form on the second of the two remaining tabs, so the reopened form must come up
        // on index 1 again.
        form->StepSheet(1);
        form->close();
    }
    // Read after the form is gone, so the list comes from what closing wrote to disk.
    EXPECT_EQ(ReadListSheets(folder + "/tab_captions.grid").size(), 2);
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    EXPECT_EQ(form->ListSet()->currentIndex(), 1);
    EXPECT_EQ(form->ListSet()->tabText(1), QStringLiteral("Итоги"));
    EXPECT_EQ(form->ListSet()->tabText(0), QStringLiteral("Лист 3"));
    // Going back to Лист 3 loads its saved layout, with the width of 333 set in the first form.
    form->StepSheet(-1);
    EXPECT_EQ(form->Grid()->ColumnWidth(form->Grid()->FindColumn("Name")), 333);
    answers.answers = {mrYes};
    // The earlier deletion has already recorded a default button; it is cleared so that the
    // comparison sees this question alone.
    answers.defaults.clear();
    form->DeleteSheet();
    EXPECT_EQ(form->ListSet()->count(), 1);
    EXPECT_EQ(answers.defaults, QList<int>{mbNo});
    answers.answers = {mrYes};
    form->DeleteSheet(); // the last sheet stays
    EXPECT_EQ(form->ListSet()->count(), 1);
}

TEST_F(ListActionsTest, DamagedLayoutFileGivesWayToTheDesignLayout)
{
    FillItems(2);
    const QString folder = LayoutFolder("TListItemsObjForm");
    {
        // The first opening stores the form's revision (and reads no layout).
        TParamsCxGrid params;
        std::unique_ptr<TListItemsObjForm> first(OpenList<TListItemsObjForm>(&params));
        first->close();
    }
    // Without a stored sheet list the form has the sheet Лист 1, so this is the layout file the
    // second opening will read.
    QFile broken(folder + "/Лист 1.grid");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x01\x02 not a layout [[[");
    broken.close();
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 2);
    // The unreadable file is removed during the opening already, and the rows are loaded
    // regardless.
    EXPECT_FALSE(QFile::exists(folder + "/Лист 1.grid"));
    form->close();
    // Written anew, whole, on close.
    ASSERT_TRUE(QFile::exists(folder + "/Лист 1.grid"));
    EXPECT_NO_THROW(TGridLayout::LoadFromFile(folder + "/Лист 1.grid"));
    // Hidden files are listed too, so a leftover of the writing cannot escape the check.
    EXPECT_TRUE(QDir(folder).entryList({"*.tmp", "*~"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ListActionsTest, RecordCardLoadsOnceAfterTheLastRowChange)
{
    FillItems(60);
    WriteItemsSQLList();
    // The card's row and its query are written before the form opens. The script builds the query
    // from MainID, the identifier of the current row.
    WriteDefinition("TListItemsForm", "TListItemsForm.vcolumn", "1\tНаименование\tNAME\t0\t1\n");
    WriteDefinition("TListItemsForm", "vgrid.sql", "Result := 'select name from testitem where id = ' + MainID;");
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    int loads = 0;
    QObject::connect(form->Grid(), &TGridView::recordCardRequested, [&] { ++loads; });
    // The test plays the clock: the delay never runs out by itself, the
    // timer is fired when it would have.
    QTimer *delay = form->Grid()->RecordCardTimer();
    delay->setInterval(24 * 60 * 60 * 1000);
    // Positions 0 to 49 are walked, so the last row is the identifier 50 and the card must end up
    // showing Item 50.
    for (int row = 0; row < 50; ++row) {
        form->Grid()->SetCurrentSourceRow(row);
        // Events are processed between the moves, so a load that did not wait for the delay would
        // show up in the count.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(loads, 0);
    ASSERT_TRUE(delay->isActive());
    // QTimer's timeout is a private signal that outside code cannot emit, so it is invoked by
    // name. This does not stop the timer by itself: the code that answers the signal has to do it,
    // as checked below.
    QMetaObject::invokeMethod(delay, "timeout");
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(delay->isActive()) << "one load for the last row, none after";
    EXPECT_EQ(form->Grid()->RecordCard()->ValueText("NAME"), QStringLiteral("Item 50"));
}

TEST_F(ListActionsTest, BookmarkTabsAddTheirConditionAndKeepTheirListsInObjectMode)
{
    FillItems(6);
    // Each line of the file names one tab. The script returns a condition that starts with "and",
    // because it is appended to the list's own one: identifiers 2, 4, 6 for tab 0 and 1, 3, 5 for
    // tab 1.
    WriteDefinition("TCountingItemsForm", "TCountingItemsForm.bookmark", "Чётные\nНечётные\n");
    WriteDefinition("TCountingItemsForm", "TCountingItemsForm.bookmark_sql",
                    "if TabIndex = 0 then Result := ' and mod(id, 2) = 0' else Result := ' and mod(id, 2) = 1';");
    TParamsCxGrid params;
    std::unique_ptr<TCountingItemsForm> form(OpenList<TCountingItemsForm>(&params));
    ASSERT_NE(form->Bookmarks(), nullptr);
    QTabBar *tabs = form->ListSet();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("1. Чётные"));
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 3);
    // Opening loads the first tab alone; the other one waits until it is chosen.
    EXPECT_EQ(form->loads, 1);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(form->loads, 2);
    EXPECT_EQ(form->ListController().Dataset()->FieldByName("Kod")->AsString(), QStringLiteral("K1"));
    tabs->setCurrentIndex(0);
    EXPECT_EQ(form->loads, 2); // shown from the cache
    EXPECT_EQ(form->ListController().Dataset()->FieldByName("Kod")->AsString(), QStringLiteral("K2"));
    // A forced refresh bypasses the cache, but it loads the current tab and not both, so the count
    // rises by one.
    form->RefreshExecute(true);
    EXPECT_EQ(form->loads, 3);
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 3);

    // The event goes to the inner table, which has the keyboard focus in use. Alt with a digit
    // counts from 1, so Alt+2 is tab index 1.
    QKeyEvent alt2(QEvent::KeyPress, Qt::Key_2, Qt::AltModifier);
    QApplication::sendEvent(form->Grid()->Table(), &alt2);
    EXPECT_EQ(tabs->currentIndex(), 1);
    QKeyEvent alt3(QEvent::KeyPress, Qt::Key_3, Qt::AltModifier);
    // Called directly to see the return value: a digit without a tab is left unhandled and the
    // current tab does not change.
    EXPECT_FALSE(form->Bookmarks()->GridKeyDown(&alt3));
    EXPECT_EQ(tabs->currentIndex(), 1);
}

// The bookmark object exists, but without a condition script it puts up no tabs and adds no
// condition, so both rows are loaded.
TEST_F(ListActionsTest, BookmarkFileWithoutScriptShowsNoTabs)
{
    FillItems(2);
    WriteDefinition("TCountingItemsForm", "TCountingItemsForm.bookmark", "Все\n");
    TParamsCxGrid params;
    std::unique_ptr<TCountingItemsForm> form(OpenList<TCountingItemsForm>(&params));
    ASSERT_NE(form->Bookmarks(), nullptr);
    EXPECT_EQ(form->ListSet()->count(), 0);
    EXPECT_EQ(form->Bookmarks()->GetCurrentTabCondition(), QString());
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 2);
}

TEST_F(ListActionsTest, NextColumnWalksTheEditableColumnsThenTakesUpTheNextRow)
{
    FillItems(2);
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    TGridView *grid = form->Grid();
    grid->SetColumnVisible(grid->FindColumn("Name"), false);
    form->ListController().LocateID(1);
    form->Action("aEdit")->trigger();
    ASSERT_TRUE(form->ListController().Dataset()->IsEditing());
    // The sibling keeps the row that LocateID() made current and changes the column alone.
    grid->Table()->setCurrentIndex(grid->Table()->currentIndex().siblingAtColumn(grid->FindColumn("Kod")));
    // Gives the row a change, so that moving on from it has something to save.
    form->ListController().Dataset()->FieldByName("Kod")->SetAsString(QStringLiteral("K1*"));
    form->FocusNextColumn(false);
    EXPECT_EQ(grid->Table()->currentIndex().column(), grid->FindColumn("Amount")); // the hidden Name skipped
    // With true the step remains in the row: Amount is the last editable column, so the cursor
    // stays there.
    form->FocusNextColumn(true);
    EXPECT_EQ(grid->Table()->currentIndex().column(), grid->FindColumn("Amount"));
    // With false the last column leads on to the next row: row 1 is posted, the cursor goes to
    // identifier 2 and editing starts again there.
    form->FocusNextColumn(false);
    EXPECT_EQ(Scalar("select kod from testitem where id = 1").toString(), QStringLiteral("K1*"));
    EXPECT_EQ(form->ListController().CurrentID().toLongLong(), 2);
    EXPECT_TRUE(form->ListController().Dataset()->IsEditing());
}

TEST_F(ListActionsTest, ViewOnlyDisablesTheRecordActionsAndMakesTheGridReadOnly)
{
    FillItems(1);
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    // The actions change at once here, without the call to UpdateListActions() that the read-only
    // flag needed above.
    form->SetViewOnly(true);
    for (const char *name : {"aInsert", "aEdit", "aDelete"})
        EXPECT_FALSE(form->Action(name)->isEnabled()) << name;
    EXPECT_TRUE(form->Grid()->Column(form->Grid()->FindColumn("Kod")).ReadOnly);
    // Triggering a disabled QAction does nothing, so the dataset stays in browse state.
    form->Action("aInsert")->trigger();
    EXPECT_EQ(form->ListController().Dataset()->State(), TDataSetState::Browse);
    form->SetViewOnly(false);
    EXPECT_TRUE(form->Action("aInsert")->isEnabled());
    EXPECT_FALSE(form->Grid()->Column(form->Grid()->FindColumn("Kod")).ReadOnly);
}

// The reference books of the task tree, answered without a window.
class FakeBooks : public TListReferenceFormServices
{
public:
    // Records the number asked for and answers with the same node whatever it is. The node names
    // TListItemsForm, so that form has to be registered while the fake is in use.
    TFormTreeNode *FindTreeNode(int num, const QString &) override
    {
        asked << num;
        node.form = QStringLiteral("TListItemsForm");
        return &node;
    }
    bool SelectRecordEx(const TFormClass &, TSelectParams &params) override
    {
        // Noted before the answer is looked at, so a cancelled choice leaves its filter value
        // behind as well.
        filterValues << params.FilterValue;
        // A null answer plays the user who closes the book without choosing: KeyValue is left as
        // it was.
        if (answer.isNull())
            return false;
        params.KeyValue = answer;
        return true;
    }
    FakeTreeNode node{9, 6060, nullptr};
    QList<int> asked;
    QVariantList filterValues;
    QVariant answer;
};

TEST_F(ListActionsTest, ChangeOfOwnerSavesEverySelectedRowAndCommits)
{
    // The fake node names its form by text, so the class is registered for the time of the test.
    RegisterFormClass(TListItemsForm::Class(), QStringLiteral("Товары"));
    FakeBooks books;
    // The services are a pointer to a local object, which is why they are reset to null before the
    // test ends.
    SetReferenceFormServices(&books);
    FillItems(3);
    WriteItemsSQLList();
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    SelectRows(form->Grid(), {0, 2});
    books.answer = QStringLiteral("BORIS");
    form->Action("btChangeOwner")->trigger();
    EXPECT_EQ(books.asked, QList<int>{6060});
    // Rows 1 and 3 were selected and change hands; row 2 keeps its owner. The values are read
    // after the commit, through another connection.
    EXPECT_EQ(Scalar("select list(owner) from (select owner from testitem order by id)").toString(),
              QStringLiteral("BORIS,ANNA,BORIS"));

    form->Action("btColumnSet")->trigger();
    EXPECT_EQ(books.asked.last(), 6115);
    // The column settings are opened from another book, filtered by the class name of the form
    // they belong to.
    EXPECT_EQ(books.filterValues.last(), QVariant(QStringLiteral("TListItemsForm")));
    SetReferenceFormServices(nullptr);
    UnRegisterFormClass(TListItemsForm::Class());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ListActionsTest, SingleSqlRowLockedByAnotherSessionIsNotDeleted)
{
    FillItems(2);
    std::unique_ptr<TListItemsForm> form = OpenSqlListOnNode();
    TSDSession *other = LockInOtherSession(2);
    form->ListController().LocateID(2);
    // Without a selection the deletion falls to the current row, found by the line above.
    form->Grid()->ClearSelection();
    answers.answers = {mrYes};
    form->Action("aDelete")->trigger();
    EXPECT_EQ(answers.messages, QStringList{"Предупреждение: Запись заблокирована другим пользователем"});
    // For a single row the lock is checked before the question, so the queued Yes is not used up.
    // With several rows the question comes first and the refusals follow.
    EXPECT_TRUE(answers.questions.isEmpty());
    EXPECT_EQ(Count(), 2);
    other->Free();
}

// The exchange database of the test: a template holding the items' table.
class ListExchangeTest : public ListActionsTest
{
protected:
    // Builds the template archive in the program folder, so that an export has an empty database
    // to start from.
    void SetUp() override
    {
        // The base comes first: its session supplies the mapper used for the table script below.
        ListActionsTest::SetUp();
        const QString program = ProgramFile(QStringLiteral("bin"));
        QDir().mkpath(program);
        SetProgramFolder(program);
        SetExchangeProgramFolder(program);
        const QString folder = ProgramFile(QStringLiteral("DB"));
        QDir().mkpath(folder);
        exchange = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        // The folder is made known before ExchangeDatabaseFile() is asked for the path below.
        SetExchangeDatabase(exchange, folder + QLatin1Char('/'));
        const TDBConnectParams account = ExchangeConnectParams();
        exchange->Params = {QStringLiteral("USER NAME=") + account.userName,
                            QStringLiteral("PASSWORD=") + account.password,
                            QStringLiteral("REMOTE DATABASE=") + ExchangeDatabaseFile()};
        // The template is created in a temporary folder that vanishes at the end of SetUp(); what
        // remains is the archive made from it.
        QTemporaryDir temp;
        TDBConnectParams templ = account;
        templ.database = temp.filePath(ExchangeDatabaseName);
        {
            // The inner block ends the transaction and then the connection before the database
            // file is packed.
            TDBConnection creator;
            creator.CreateDatabase(templ);
            TDBTransaction transaction(creator);
            run(transaction, QStringLiteral("create table sequences (id numeric(18,0), name varchar(100), "
                                            "fvalue numeric(18,0))"));
            // The table is committed before rows go into it, so the inserts can rely on it.
            transaction.Commit();
            for (const char *name : {"OBJECTID", "OBJECTID_TESTITEM"})
                run(transaction, QStringLiteral("insert into sequences (id, name, fvalue) values (-1, '%1', 0)")
                                     .arg(QLatin1String(name)));
            transaction.Commit();
            auto *mapper = static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(&TpdTestItem::Class()));
            // The statements come from the mapper of the real session, so the template's table
            // matches TpdTestItem without being described a second time.
            QString script = session->CreateTableScript(mapper);
            while (!script.trimmed().isEmpty()) {
                QString statement;
                // Takes the first statement off the script, which it shortens in place; the loop
                // ends when nothing but white space is left. Blank pieces are skipped, since they
                // cannot be run.
                ExtractNextStatement(script, statement);
                if (!statement.trimmed().isEmpty())
                    run(transaction, statement.trimmed());
                transaction.Commit();
            }
        }
        // The archive lies in the program folder next to the later exports, so a search for zip
        // files there finds it as well.
        ZipFiles(QDir(program).filePath(ExchangeTemplateName), temp.path(), ExchangeDatabaseName, QString(), false);
    }
    void TearDown() override
    {
        exchange->Free();
        SetExchangeDatabase(nullptr, QString());
        SetExchangeProgramFolder(QString());
        // The base is taken down last, in the reverse order of SetUp().
        ListActionsTest::TearDown();
    }
    TSDSession *exchange = nullptr;
};

TEST_F(ListExchangeTest, SelectedRowsGoToAnArchiveAndComeBackByImport)
{
    FillItems(3);
    WriteItemsSQLList();
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    SelectRows(form->Grid(), {0, 2});
    form->Action("pmProcessExport")->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QStringList archives = QDir(ProgramFolder()).entryList({QStringLiteral("*.zip")}, QDir::Files);
    ASSERT_EQ(archives.size(), 2) << archives.join(',').toStdString(); // the template and the export
    QString archive;
    for (const QString &name : archives) {
        // The export's name is not known beforehand; it is whichever archive is not the template.
        if (name != ExchangeTemplateName)
            archive = QDir(ProgramFolder()).filePath(name);
    }

    // The table is emptied, so the rows found afterwards can have come from the archive alone.
    Direct(QStringLiteral("delete from testitem"));
    fileDialogs.zipName = archive;
    form->Action("pdProcessImport")->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Item 2 was not selected for the export and must not return.
    EXPECT_EQ(Scalar("select list(name) from (select name from testitem order by id)").toString(),
              QStringLiteral("Item 1,Item 3"));
    // The open list shows the imported rows without a refresh by the test.
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 2);
}

#include "tst_list_actions.moc"
