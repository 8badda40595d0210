// The older list form over a real embedded database: the DB grid as its view,
// single selection by default, its own sort and filter actions, the filter
// frame at start for administrators only, the picker's keys in selection
// order, fixed-size layout files with the design snapshot and the list
// definition's ".ini".
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/db_grid.h"
#include "grid/grid_layout_records.h"
#include "grid/grid_record_card.h"
#include "korvel_bar_factory.h"
#include "list/form_base_db_grid.h"
#include "list/list_bookmarks.h"
#include "list/list_select.h"
#include "tst_grid_util.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

// A DB-grid list of test items (SQL mode when its definition files say so).
class TDBItemsForm : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TDBItemsForm, TFormBaseDBGrid)

public:
    explicit TDBItemsForm(QWidget *owner = nullptr) : TFormBaseDBGrid(owner)
    {
        // The constructor names the persistent class whose objects the list shows, so a form
        // opened by its class alone already knows what to load.
        ListController().SetObjectClass(&TpdTestItem::Class());
    }
};

// Bookmarks whose last tab shows all records.
class TAllLastBookmark : public TFormBaseBookmark
{
    BOOKMARK_CLASS(TAllLastBookmark)

public:
    // The index counts from zero, so 1 is the second tab. It matches a bookmark file of two lines
    // such as the one written in the bookmark tabs test, where the second line is the tab of all
    // records.
    int GetAllTabIndex() override { return 1; }
};

// The same items in object mode; its bookmarks have a tab of all records.
class TDBItemsObjForm : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TDBItemsObjForm, TFormBaseDBGrid)

public:
    explicit TDBItemsObjForm(QWidget *owner = nullptr) : TFormBaseDBGrid(owner)
    {
        ListController().SetObjectClass(&TpdTestItem::Class());
    }
    // The form asks this virtual for the class of its bookmarks object, and the bookmark tabs test
    // checks by a cast that Bookmarks() really is a TAllLastBookmark.
    const TBookmarkClass &GetBookmarkFormClass() const override { return TAllLastBookmark::Class(); }
};

// The items edited as soon as the grid is entered; an empty list's first row gets a name.
class TDBAutoEditForm : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TDBAutoEditForm, TFormBaseDBGrid)

public:
    explicit TDBAutoEditForm(QWidget *owner = nullptr) : TFormBaseDBGrid(owner)
    {
        ListController().SetObjectClass(&TpdTestItem::Class());
    }
    // The local struct inherits the constructors of TListBehaviour and changes a single answer, so
    // the rest of the list's behaviour stays the default one. The caller owns the result, which is
    // built around this form.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override
    {
        struct TBehaviour : TListBehaviour
        {
            using TListBehaviour::TListBehaviour;
            bool IsAutoEdit() const override { return true; }
        };
        return std::make_unique<TBehaviour>(this);
    }
    // Fills the new object through its property path before the user sees it. The second parameter
    // is left unnamed because this form does not use it.
    void InitEmptyListRow(TPDObject *newObject, TPDObject *) override
    {
        SetPropValueByPath(newObject, QStringLiteral("Name"), QStringLiteral("Первая строка"));
    }
};

// Fixed tabs of odd and even items for a form with controls of its own; the
// tabs' lists come from the bookmarks.
class TOddEvenBookmark : public TFormBaseBookmark
{
    BOOKMARK_CLASS(TOddEvenBookmark)

public:
    // The order here fixes the meaning of the tab index: CreateTabList takes index 0 as the odd
    // items and everything else as the even ones. The names carry no numbers; the tabs show them
    // as "1. Нечётные" and "2. Чётные".
    void FillTabNames(QStringList &names) override { names << QStringLiteral("Нечётные") << QStringLiteral("Чётные"); }
    // Builds a new list for CurrentTab and counts the call, which lets a test tell a list that was
    // kept from one that was made again. With ids 1 to 5, tab 0 gives 1, 3, 5 and tab 1 gives 2,
    // 4.
    TPDList *CreateTabList() override
    {
        ++created;
        return TPDList::CreateByFilter(
            session, CurrentTab == 0 ? QStringLiteral("mod(id, 2) = 1") : QStringLiteral("mod(id, 2) = 0"),
            &TpdTestItem::Class());
    }
    // Borrowed from the test and needed before the first CreateTabList. It may stay null where a
    // refresh action does the loading, because CreateTabList is then not called.
    TFWObject *session = nullptr;
    int created = 0;
};

namespace {

// A filter frame that filters nothing: its condition, parameters and description are empty, so a
// test sees just the effect of the frame being shown or hidden on the loading of the list.
class FrameStub : public IListFilterFrame
{
public:
    QWidget *Widget() override { return widget.get(); }
    QString Condition() override { return QString(); }
    QVariantMap Params() override { return {}; }
    QString Description() override { return QString(); }
    void Prepare() override {}
    // The frame owns its widget, and Widget() hands out a plain pointer that is valid only while
    // the frame lives.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
};

class DBGridFormTest : public ListFormTest
{
protected:
    // Writes the script that builds the query and the column file, and must run before the form is
    // opened. The filter text stands straight after "where", so it has to be a complete condition.
    // The order by id makes rows predictable: zero-based row 3 holds id 4 with the code K4.
    void WriteDBItemsList()
    {
        WriteDefinition(QStringLiteral("TDBItemsForm"), QStringLiteral("0.sql"),
                        QStringLiteral("Result := 'select id, kod, name, amount, qty, owner from testitem where ' + "
                                       "GetFilterStr + ' order by id';"));
        WriteDefinition(QStringLiteral("TDBItemsForm"), QStringLiteral("TDBItemsForm.column"),
                        QStringLiteral("1\tКод\tKOD\t60\tОсновное\t0\t1\t0\n"
                                       "2\tНаименование\tNAME\t200\tОсновное\t0\t2\t0\n"
                                       "3\tСумма\tAMOUNT\t80\tСуммы\t1\t3\t1\n"));
    }

    // Opens the list as a modal picker and runs act on the form while the picker is up, since
    // ExecuteSelect does not return until it closes. The test's session is filled in when the
    // caller gave none. The result is what ExecuteSelect returned, and the chosen keys are left in
    // params.
    bool SelectDB(TParamsDBGrid &params, const std::function<void(TFormBaseCxGrid *)> &act)
    {
        if (!params.Session)
            params.Session = session;
        return RunWithModal<TFormBaseCxGrid, bool>(
            act, [&] { return TFormBaseDBGrid::ExecuteSelect(TDBItemsForm::Class(), params); }, 10000);
    }

    // Shows the form's window active with the focus on widget.
    static void FocusIn(QWidget *widget)
    {
        // Activation and focus arrive through the event loop, so both steps are waited for; a
        // widget gets the keyboard focus only in an active window. The assertions leave just this
        // helper, and the calling test goes on after a failure.
        widget->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget->window()));
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }));
    }

    // Selects rows one at a time, in the order given, so that the order can be checked later. The
    // keeping of the selection is switched off first, as ClearSelection would otherwise leave the
    // old rows, and it stays off afterwards. Column 1 is only an anchor: the Rows flag widens the
    // selection to the whole row.
    static void SelectRows(TqrbDBGrid *grid, const QList<int> &rows)
    {
        grid->SetNotDeleteSelection(false);
        grid->ClearSelection();
        for (int row : rows)
            grid->Table()->selectionModel()->select(grid->Model()->index(row, 1),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST_F(DBGridFormTest, TheOneEngineShowsTheRowsInTheDBGridWithThisGenerationsDefaults)
{
    FillItems(4);
    WriteDBItemsList();
    TParamsDBGrid params;
    EXPECT_FALSE(params.MultiSelect) << "one row unless asked";
    EXPECT_TRUE(params.AutoCommit);
    EXPECT_EQ(params.ListNumber, 0);
    EXPECT_EQ(params.DefaultValue, QVariant(QString()));
    // The form keeps the pointer to params and writes back to it, as the check of
    // params.MultiSelect after the menu item shows. The parameters are declared first so that they
    // are destroyed after the form.
    std::unique_ptr<TDBItemsForm> form(OpenList<TDBItemsForm>(&params));
    EXPECT_TRUE(FormClassInherits(TDBItemsForm::Class(), QStringLiteral("TFormBaseCxGrid")));
    auto *grid = qobject_cast<TqrbDBGrid *>(form->Grid());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->objectName(), QStringLiteral("DBGrid"));
    EXPECT_TRUE(form->ListController().SQLMode);
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 4);
    EXPECT_EQ(grid->Column(0).Caption, QStringLiteral("№пп"));
    QToolBar *toolbar = form->ToolButtonsPanel();
    EXPECT_EQ(toolbar->widgetForAction(form->Action(QStringLiteral("aEdit")))->property("text").toString(),
              QStringLiteral("Редактир."));
    EXPECT_EQ(toolbar->widgetForAction(form->Action(QStringLiteral("aInsert")))->toolTip(),
              QStringLiteral("Добавить новую запись"));
    EXPECT_TRUE(form->DetailViews().isEmpty());
    EXPECT_FALSE(grid->MultiSelect());
    QAction *multi = form->Action(QStringLiteral("pmMultiSelect"));
    ASSERT_NE(multi, nullptr);
    EXPECT_FALSE(multi->isChecked());
    // One trigger has to change three places together: the grid's own property, the caller's
    // parameters and the option flag of the grid.
    multi->trigger();
    EXPECT_TRUE(grid->MultiSelect());
    EXPECT_TRUE(params.MultiSelect);
    EXPECT_TRUE(grid->Options() & TDBGridOption::MultiSelect);

    // Sorting by the focused column: unsorted or ascending goes descending.
    const int kod = grid->FindColumn(QStringLiteral("KOD"));
    // The sort action works on the current column, so a cell of KOD is made current before the
    // action is expected to be enabled.
    grid->Table()->setCurrentIndex(grid->Model()->index(0, kod));
    QAction *sort = form->Action(QStringLiteral("aSort"));
    ASSERT_TRUE(sort->isEnabled());
    // Three triggers go from unsorted to descending, then ascending, then descending again, with
    // one sort key in place after the first.
    sort->trigger();
    ASSERT_EQ(grid->Model()->SortKeys().size(), 1);
    EXPECT_EQ(grid->Model()->SortKeys().at(0).Order, Qt::DescendingOrder);
    sort->trigger();
    EXPECT_EQ(grid->Model()->SortKeys().at(0).Order, Qt::AscendingOrder);
    sort->trigger();
    EXPECT_EQ(grid->Model()->SortKeys().at(0).Order, Qt::DescendingOrder);

    // The grid's own filter is switched as a whole with its values kept.
    grid->SetColumnFilterValue(kod, QStringLiteral("K2"));
    // The value is set first and the filter switched off after it, so the action starts from a
    // filter that is filled but idle. Switching on leaves the one row with K2 out of four;
    // switching off brings back four while K2 stays stored.
    grid->SetFilterActive(false);
    form->Action(QStringLiteral("aFilter"))->trigger();
    EXPECT_TRUE(grid->FilterActive());
    EXPECT_TRUE(form->Action(QStringLiteral("aFilter"))->isChecked());
    EXPECT_EQ(grid->Model()->DataRowCount(), 1);
    form->Action(QStringLiteral("aFilter"))->trigger();
    EXPECT_EQ(grid->Model()->DataRowCount(), 4);
    EXPECT_EQ(grid->Model()->ColumnFilter(kod).toString(), QStringLiteral("K2"));

    // "Отменить выделение" clears a kept selection too; Ctrl+Enter is the grid's then.
    SelectRows(grid, {0, 1});
    // This has to follow SelectRows, which turns the flag off. With the flag on, the grid's
    // ClearSelection leaves both rows selected, while the menu action clears them and still leaves
    // the flag on.
    grid->SetNotDeleteSelection(true);
    EXPECT_TRUE(form->DisablesCtrlEnter());
    grid->ClearSelection();
    EXPECT_EQ(grid->SelectedCount(), 2);
    form->Action(QStringLiteral("btCancelSel"))->trigger();
    EXPECT_EQ(grid->SelectedCount(), 0);
    EXPECT_TRUE(grid->NotDeleteSelection());

    // Administrator settings stand in the administrator's menu.
    EXPECT_EQ(form->Action(QStringLiteral("btColumnSet"))->text(), QStringLiteral("Настройка внешних колонок"));
}

TEST_F(DBGridFormTest, TheFilterFrameOpensAtStartForAdministratorsOnly)
{
    FillItems(3);
    WriteDBItemsList();
    WriteDefinition("TDBItemsForm", "TDBItemsForm.filter", "; rows of the filter\n");
    FrameStub *frame = nullptr;
    // The factory notes the address of the frame it hands over, because the form becomes its owner
    // and the test has no other way to reach it.
    SetListFilterFrameFactory([&](TFormBaseCxGrid *, const TListFilterFrameSetup &) {
        auto made = std::make_unique<FrameStub>();
        frame = made.get();
        return made;
    });
    for (const bool admin : {false, true}) {
        listServices.admin = admin;
        TParamsDBGrid params;
        std::unique_ptr<TDBItemsForm> form(OpenList<TDBItemsForm>(&params));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(form->ListController().ListEnabled, !admin) << admin;
        EXPECT_EQ(frame->Widget()->isVisible(), admin) << admin;
        // An administrator's list may not be open yet, so the record count is asked for only on an
        // active dataset and a closed one counts as 0.
        EXPECT_EQ(form->ListController().GridDataSet()->Active() ? form->ListController().GridDataSet()->RecordCount()
                                                                 : 0,
                  admin ? 0 : 3)
            << admin;
        if (admin) {
            // With the frame open, this command closes it, which enables the list and loads the
            // three rows that were held back at the start.
            form->LikeFindExecute();
            EXPECT_TRUE(form->ListController().ListEnabled);
            EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 3) << "closing the frame loads the list";
        }
        // Cleared so that the check at the top of the next pass proves that a new frame was made
        // for the new form.
        frame = nullptr;
    }
    // The factory refers to the local variable frame, so it is taken away before that variable
    // goes out of scope.
    SetListFilterFrameFactory(nullptr);
}

TEST_F(DBGridFormTest, PickersGetTheKeysInTheOrderTheRowsWereSelected)
{
    FillItems(5);
    WriteDBItemsList();
    TParamsDBGrid multi;
    multi.KeyField = QStringLiteral("KOD");
    multi.MultiSelect = true;
    multi.ListNumber = 0;
    bool menuHidden = false;
    EXPECT_TRUE(SelectDB(multi, [&](TFormBaseCxGrid *form) {
        // Visibility has to be read while the picker is open, so it is stored in a local variable
        // and checked after the picker has closed.
        menuHidden = !form->Action(QStringLiteral("pmMultiSelect"))->isVisible() &&
                     !form->Action(QStringLiteral("pmProcessExport"))->isVisible() &&
                     !form->Action(QStringLiteral("pdProcessImport"))->isVisible();
        // Zero-based rows 3, 0 and 2 hold ids 4, 1 and 3, so the expected keys are K4, K1, K3.
        // Keys collected in row order would come out as K1, K3, K4 and fail the check.
        SelectRows(static_cast<TqrbDBGrid *>(form->Grid()), {3, 0, 2});
        form->OkButton()->click();
    }));
    EXPECT_TRUE(menuHidden);
    EXPECT_EQ(multi.SelectedValue.toStringList(), (QStringList{"K4", "K1", "K3"}));

    // A grid that keeps its selection asks the form's own answer.
    TParamsDBGrid kept;
    kept.KeyField = QStringLiteral("ID");
    kept.MultiSelect = true;
    EXPECT_TRUE(SelectDB(kept, [](TFormBaseCxGrid *form) {
        // When the selection is kept, the value the handler writes becomes SelectedValue as it is,
        // even though KeyField names the ID column.
        form->OnGetSelected = [](QVariant &value) { value = QStringLiteral("own"); };
        static_cast<TqrbDBGrid *>(form->Grid())->SetNotDeleteSelection(true);
        form->OkButton()->click();
    }));
    EXPECT_EQ(kept.SelectedValue.toString(), QStringLiteral("own"));

    // The reference pickers reach this generation with one row by default.
    TListReferenceFormServices services;
    TSelectParams select;
    select.KeyField = QStringLiteral("ID");
    select.KeyValue = 4;
    select.Session = session;
    bool single = false;
    // The timer is queued before the blocking call and fires once the picker's own event loop
    // runs, when the picker is the active modal widget. The casts check that both the form and its
    // parameters belong to the DB grid kind.
    QTimer::singleShot(0, [&] {
        if (auto *form = qobject_cast<TFormBaseDBGrid *>(QApplication::activeModalWidget())) {
            single =
                !form->Grid()->MultiSelect() && form->GridParams() && dynamic_cast<TParamsDBGrid *>(form->GridParams());
            form->OkButton()->click();
        }
    });
    ASSERT_TRUE(services.SelectRecordEx(TDBItemsForm::Class(), select));
    EXPECT_TRUE(single);
    // OK is pressed without moving the cursor, so getting 4 back shows that the picker had placed
    // itself on the key it was given.
    EXPECT_EQ(select.KeyValue.toLongLong(), 4);
}

TEST_F(DBGridFormTest, SheetsKeepFixedSizeLayoutFilesAfterTheDesignSnapshot)
{
    FillItems(3);
    WriteDBItemsList();
    const QString folder = LayoutFolder(QStringLiteral("TDBItemsForm"));
    int amountWidth = 0;
    {
        TParamsDBGrid params;
        std::unique_ptr<TDBItemsForm> form(OpenList<TDBItemsForm>(&params));
        TqrbDBGrid *grid = form->DBGrid();
        // Taken before the columns of the column file are built: the grid record and the row number.
        EXPECT_EQ(TDBGridKind::Of(form.get())->DesignSnapshot().size(), 2);
        const int amount = grid->FindColumn(QStringLiteral("AMOUNT"));
        grid->SetColumnWidth(amount, 177);
        // The width is read back rather than taken as 177, so the later comparison holds even if
        // the grid adjusts what it is asked for.
        amountWidth = grid->ColumnWidth(amount);
        grid->GroupBy(grid->FindColumn(QStringLiteral("KOD")));
        form->Action(QStringLiteral("pmMultiSelect"))->trigger();
        // The form is closed and then destroyed at the end of this block, so the files are
        // examined and the second form opened when the first is completely gone.
        form->close();
    }
    const QFileInfo layout(folder + QStringLiteral("/Лист 1.grid"));
    ASSERT_TRUE(layout.exists());
    // A whole number of records and more than one of them: the file must hold at least two records
    // and no partial one at its end.
    EXPECT_EQ(layout.size() % LayoutRecordSize, 0);
    EXPECT_GT(layout.size(), LayoutRecordSize);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/tab_captions.grid")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/cxPropStore.grid")));

    // Fresh parameters start with MultiSelect false, so the true value checked at the end can come
    // only from the saved state of the menu item.
    TParamsDBGrid params;
    std::unique_ptr<TDBItemsForm> again(OpenList<TDBItemsForm>(&params));
    TqrbDBGrid *grid = again->DBGrid();
    EXPECT_EQ(grid->ColumnWidth(grid->FindColumn(QStringLiteral("AMOUNT"))), amountWidth);
    EXPECT_EQ(grid->Model()->GroupColumns(), QList<int>{grid->FindColumn(QStringLiteral("KOD"))});
    EXPECT_TRUE(again->Action(QStringLiteral("pmMultiSelect"))->isChecked()) << "the menu item's saved check";
    EXPECT_TRUE(grid->MultiSelect());
    EXPECT_TRUE(params.MultiSelect);
}

TEST_F(DBGridFormTest, TheListIniRefusesUsersTheListIsNotFor)
{
    FillItems(2);
    WriteDBItemsList();
    // The session's user is ANNA. ANNABEL in the list must not let her in, so names are compared
    // whole and not as substrings. The lower-case "anna" after a space does let her in, so case
    // and blanks around a name do not count. The last row shows that an administrator passes
    // without being listed.
    const struct
    {
        const char *ini;
        bool admin;
        const char *error;
    } cases[] = {
        {"[Init]\nIsAdmin=1\n", false, "Отчет доступен только администратору"},
        {"[Init]\nIsAdmin=1\n", true, ""},
        {"[Init]\nAllowUsers=BORIS, ANNABEL\n", false, "Отчет для пользователя ANNA не доступен"},
        {"[Init]\nAllowUsers=BORIS, anna\n", false, ""},
        {"[Init]\nAllowUsers=BORIS\n", true, ""},
    };
    for (const auto &c : cases) {
        WriteDefinition(QStringLiteral("TDBItemsForm"), QStringLiteral("TDBItemsForm.ini"), QString::fromUtf8(c.ini));
        listServices.admin = c.admin;
        TParamsDBGrid params;
        QString error;
        try {
            // A refusal comes as an exception while the list is being opened. When the form opens
            // normally, error stays empty, which is what the permitted cases expect.
            std::unique_ptr<TDBItemsForm> form(OpenList<TDBItemsForm>(&params));
        } catch (const Exception &e) {
            error = e.message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.ini << c.admin;
    }

    WriteDefinition(QStringLiteral("TDBItemsForm"), QStringLiteral("TDBItemsForm.ini"),
                    QStringLiteral("[Grid]\nFullCollapse=1\n"));
    TParamsDBGrid params;
    std::unique_ptr<TDBItemsForm> form(OpenList<TDBItemsForm>(&params));
    EXPECT_TRUE(TDBGridKind::Of(form.get())->FullCollapse());
    TqrbDBGrid *grid = form->DBGrid();
    grid->GroupBy(grid->FindColumn(QStringLiteral("KOD")));
    // The groups are opened first, so finding them closed after the refresh proves that
    // FullCollapse was applied to the reloaded rows and that they had not simply been closed all
    // along.
    grid->Model()->ExpandAll();
    form->Action(QStringLiteral("aRefresh"))->trigger();
    for (int row = 0; row < grid->Model()->rowCount(); ++row)
        EXPECT_FALSE(grid->Model()->IsGroupRow(row) && grid->Model()->IsExpanded(row)) << row;
}

TEST_F(DBGridFormTest, DeletingSeveralRowsChecksEveryRowBeforeAny)
{
    // Gives item 2 to another owner, so that one of the selected rows is refused for lack of
    // rights and not because of a lock.
    FillItems(5, [](int id) { return id == 2 ? QStringLiteral("BORIS") : QStringLiteral("ANNA"); });
    WriteDBItemsList();
    FakeTreeNode node(1, 100, nullptr);
    TParamsDBGrid params;
    params.TreeNode = &node;
    params.MultiSelect = true;
    std::unique_ptr<TDBItemsForm> form(OpenList<TDBItemsForm>(&params));
    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    // The lock is taken through a second session, because it has to be held by another user when
    // the delete reaches item 4. That session is freed only after the checks.
    auto *held = TpdTestItem::CreateById<TpdTestItem>(other, TObjectID::fromInt(4));
    ASSERT_EQ(held->Lock(), int(lrLocked));
    // Rows 1..4: 2 belongs to another owner, 4 is locked by the other session.
    SelectRows(form->DBGrid(), {0, 1, 2, 3});
    // The answer must be ready before the action runs, as the question is asked during the
    // trigger. Rows 0 to 3 are ids 1 to 4; 1 and 3 are deleted, 2 and 4 are refused, and 5 was not
    // selected, which leaves 2, 4, 5.
    answers.answers = {mrYes};
    form->Action(QStringLiteral("aDelete"))->trigger();
    EXPECT_EQ(answers.questions, QStringList{"Вопрос: Удалить запис(и)ь?"});
    EXPECT_EQ(answers.defaults, QList<int>{mbNo});
    EXPECT_EQ(Scalar("select list(id) from (select id from testitem order by id)").toString(), QStringLiteral("2,4,5"));
    ASSERT_EQ(answers.messages.size(), 1) << "the rows that stayed, in one message";
    EXPECT_TRUE(answers.messages.first().contains("2: Нет прав на удаление записи"));
    EXPECT_TRUE(answers.messages.first().contains("4: Запись заблокирована другим пользователем"));
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 3);
    other->Free();
}

TEST_F(DBGridFormTest, BookmarkTabsKeepTheirListsTheirLayoutsAndForgetAChangedRecord)
{
    FillItems(6);
    WriteDefinition("TDBItemsObjForm", "TDBItemsObjForm.bookmark", "Чётные\nВсе\n");
    // The script's text begins with "and" because it extends a condition. Of six items, tab 0
    // keeps ids 2, 4 and 6, and tab 1 adds nothing and shows all six.
    WriteDefinition("TDBItemsObjForm", "TDBItemsObjForm.bookmark_sql",
                    "if TabIndex = 0 then Result := ' and mod(id, 2) = 0' else Result := '';");
    TParamsDBGrid params;
    std::unique_ptr<TDBItemsObjForm> form(OpenList<TDBItemsObjForm>(&params));
    ASSERT_NE(dynamic_cast<TAllLastBookmark *>(form->Bookmarks()), nullptr) << "the form's bookmark class";
    QTabBar *tabs = form->ListSet();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("2. Все"));
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 3);

    QKeyEvent alt2(QEvent::KeyPress, Qt::Key_2, Qt::AltModifier);
    // Sent straight to the table, so the key is handled before the call returns and the window
    // needs no focus. Alt with a digit counts tabs from one: Alt+2 goes to index 1.
    QApplication::sendEvent(form->Grid()->Table(), &alt2);
    ASSERT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 6);
    EXPECT_TRUE(QFileInfo::exists(LayoutFolder(QStringLiteral("TDBItemsObjForm")) + QStringLiteral("/1. Чётные.grid")))
        << "each bookmark tab keeps its layout under its numbered caption";

    // A record changed on the all-records tab leaves the other tab's cached list.
    ASSERT_TRUE(form->ListController().LocateID(2));
    // Acts on the current record, which is why id 2 is located first. Id 2 is even and so was in
    // the list kept for tab 0; that list drops from three records to two without being loaded
    // again.
    form->Bookmarks()->ForgetCurrentObject();
    tabs->setCurrentIndex(0);
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 2);
    EXPECT_EQ(Scalar("select count(*) from testitem").toInt(), 6) << "the record itself stays";
}

TEST_F(DBGridFormTest, BookmarksBindToAnyFormWithExplicitControls)
{
    FillItems(5);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new TGridView(&window);
    auto *tabs = new QTabBar(&window);
    layout->addWidget(grid);
    layout->addWidget(tabs);
    TPDListDataset dataset;
    TPDList *first = TPDList::CreateByFilter(session, QStringLiteral("mod(id, 2) = 1"), &TpdTestItem::Class());
    dataset.SetPDList(first);
    dataset.Open();
    grid->SetDataSet(&dataset);
    grid->CreateDefaultColumns();
    window.show();

    auto bookmarks = std::make_unique<TOddEvenBookmark>();
    bookmarks->session = session;
    bookmarks->FileBase = ReportsFolder + QStringLiteral("/Explicit");
    // The null last argument means there is no refresh action, so the bookmarks have to make the
    // list of a new tab themselves through CreateTabList.
    bookmarks->AttachToControls(&window, grid, tabs, &dataset, nullptr);
    bookmarks->LoadTabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("1. Нечётные"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("2. Чётные"));
    EXPECT_EQ(tabs->contextMenuPolicy(), Qt::NoContextMenu) << "no sheet menu on bookmark tabs";
    EXPECT_EQ(bookmarks->CurrentTab, 0);

    // Alt+2 on the grid; without a refresh action the bookmarks give the list.
    FocusIn(grid->Table());
    QTest::keyClick(grid->Table(), Qt::Key_2, Qt::AltModifier);
    ASSERT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(dataset.RecordCount(), 2);
    // Only the even tab needed a new list. The odd tab was showing first when the bookmarks were
    // attached, and they kept that list, so going back gives the same pointer.
    EXPECT_EQ(bookmarks->created, 1);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(dataset.PDList(), first) << "the first tab's list was kept";
    tabs->setCurrentIndex(1);
    EXPECT_EQ(bookmarks->created, 1) << "shown again without loading";
    // The list shown is the form's; the bookmarks free the one they keep.
    TPDList *shown = dataset.PDList();
    // The order matters for ownership. The dataset lets go of its list before anything is freed,
    // then the bookmarks free the list of the tab that is not shown, which is first, and the shown
    // one is freed here. The variable first gets a new list before it is used again.
    dataset.SetPDList(nullptr);
    bookmarks.reset();
    shown->Free();

    // With a refresh action the form loads a tab seen for the first time.
    dataset.SetPDList(first =
                          TPDList::CreateByFilter(session, QStringLiteral("mod(id, 2) = 1"), &TpdTestItem::Class()));
    dataset.Open();
    QAction refresh;
    int refreshed = 0;
    TPDList *loaded = nullptr;
    // Plays the part of the form's own refresh. It loads all five items on purpose: a count of
    // five cannot come from the bookmarks' filters, which would give three or two.
    QObject::connect(&refresh, &QAction::triggered, [&] {
        ++refreshed;
        loaded = TPDList::CreateAll(session, &TpdTestItem::Class());
        dataset.SetPDList(loaded);
        dataset.Open();
    });
    bookmarks = std::make_unique<TOddEvenBookmark>();
    bookmarks->FileBase = ReportsFolder + QStringLiteral("/Explicit");
    bookmarks->AttachToControls(&window, grid, tabs, &dataset, &refresh);
    bookmarks->LoadTabs();
    tabs->setCurrentIndex(1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(bookmarks->created, 0);
    EXPECT_EQ(dataset.RecordCount(), 5);
    // The list loaded by the refresh is on show, so it is detached and freed here, while the
    // bookmarks free the odd list they kept for the first tab.
    dataset.SetPDList(nullptr);
    bookmarks.reset();
    loaded->Free();
}

TEST_F(DBGridFormTest, EnteringTheGridSilversItsHeadersAndGivesAnEmptyAutoEditListItsFirstRow)
{
    listServices.fontSize = 11;
    TParamsDBGrid params;
    std::unique_ptr<TDBAutoEditForm> form(OpenList<TDBAutoEditForm>(&params));
    TGridView *grid = form->Grid();
    EXPECT_EQ(grid->Table()->font().pointSize(), 11) << "the user's default font size";
    EXPECT_EQ(grid->Table()->BandedHeader()->font().pointSize(), 11);
    // A second control in the same window, so that the focus can leave the grid and come back
    // without the window losing activation.
    auto *outside = new QLineEdit(form->ClientArea());
    outside->show();
    const QColor normal = QApplication::palette(grid->Table()->BandedHeader()).color(QPalette::Button);
    FocusIn(outside);
    EXPECT_EQ(grid->HeaderColor(), normal);
    ASSERT_EQ(form->ListController().Dataset()->RecordCount(), 0);

    FocusIn(grid->Table());
    EXPECT_EQ(grid->HeaderColor(), QColor(0xC0, 0xC0, 0xC0));
    // Moving the focus into the grid is enough to start an insert, because the behaviour asks for
    // automatic editing and the list is empty. The name then comes from InitEmptyListRow.
    ASSERT_EQ(form->ListController().Dataset()->State(), TDataSetState::Insert) << "the empty list's first row";
    EXPECT_EQ(form->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->AsString(),
              QStringLiteral("Первая строка"));

    FocusIn(outside);
    EXPECT_EQ(grid->HeaderColor(), normal);
    EXPECT_FALSE(form->ListController().Dataset()->IsEditing()) << "leaving the grid posts";
    EXPECT_EQ(Scalar(QStringLiteral("select name from testitem")).toString(), QStringLiteral("Первая строка"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A read-only list gets no row.
    Direct(QStringLiteral("delete from testitem"));
    // The row was deleted directly in the database, so the list has to be reloaded before it
    // counts as empty. Without that the last check would not be about an empty list.
    form->RefreshExecute();
    form->SetViewOnly(true);
    FocusIn(grid->Table());
    EXPECT_FALSE(form->ListController().Dataset()->IsEditing());
}

TEST_F(DBGridFormTest, GridKeysCopyTheRowsAndOpenAButtonColumnAndThePrintHasItsMargins)
{
    FillItems(3);
    TParamsDBGrid params;
    params.MultiSelect = true;
    std::unique_ptr<TDBItemsObjForm> form(OpenList<TDBItemsObjForm>(&params));
    auto *grid = qobject_cast<TqrbDBGrid *>(form->Grid());
    ASSERT_NE(grid, nullptr);
    const int kod = grid->FindColumn(QStringLiteral("Kod"));
    const int name = grid->FindColumn(QStringLiteral("Name"));
    // FindColumn must give a real data column; index 0 would not do, as the checks below look for
    // the item's own values.
    ASSERT_GT(kod, 0);
    ASSERT_GT(name, 0);
    FocusIn(grid->Table());
    SelectRows(grid, {0, 2});
    // Rows 0 and 2 are selected, so the clipboard must hold exactly two lines, with no heading and
    // no trailing line break. Fields are separated by tabs: K1 is in the first line and Item 3 in
    // the second.
    QTest::keyClick(grid->Table(), Qt::Key_Insert, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(lines.at(0).split(QLatin1Char('\t')).contains(QStringLiteral("K1")));
    EXPECT_TRUE(lines.at(1).split(QLatin1Char('\t')).contains(QStringLiteral("Item 3")));

    // Alt+Down while editing opens the focused button column.
    TGridColumn button = grid->Column(name);
    button.Kind = TGridColumnKind::Button;
    grid->UpdateColumn(name, button);
    QSignalSpy pressed(grid, &TGridView::columnButtonClicked);
    grid->Table()->setCurrentIndex(grid->Model()->index(0, name));
    QTest::keyClick(grid->Table(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(pressed.count(), 0) << "only while editing";
    form->EditExecute();
    ASSERT_TRUE(form->ListController().Dataset()->IsEditing());
    // The key acts on the focused column, so the name column is made current again in whichever
    // row is now being edited.
    grid->Table()->setCurrentIndex(grid->Model()->index(grid->Table()->currentIndex().row(), name));
    QTest::keyClick(grid->Table(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), name);

    // A change of column the grid makes opens only a required pick, and the
    // focus stays where it was.
    grid->Table()->setCurrentIndex(grid->Model()->index(grid->Table()->currentIndex().row(), kod));
    EXPECT_EQ(pressed.count(), 1) << "not a button column";
    grid->Table()->setCurrentIndex(grid->Model()->index(grid->Table()->currentIndex().row(), name));
    EXPECT_EQ(pressed.count(), 1) << "a name that may be typed";
    grid->Table()->setCurrentIndex(grid->Model()->index(grid->Table()->currentIndex().row(), kod));
    // The field is emptied while it can still be written, and made read-only after that. Both
    // conditions are needed for the grid to demand a pick: the earlier move onto a writable name
    // gave no signal. The current cell then stays on the code column.
    form->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->SetAsString(QString());
    form->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->SetReadOnly(true);
    grid->Table()->setCurrentIndex(grid->Model()->index(grid->Table()->currentIndex().row(), name));
    EXPECT_EQ(pressed.count(), 2) << "an empty read-only field is a required pick";
    EXPECT_EQ(grid->Table()->currentIndex().column(), kod);
    form->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->SetReadOnly(false);
    // Drops the emptied name, so the edit is over and nothing of it is stored before the list is
    // printed.
    form->ListController().Dataset()->Cancel();

    // The printed list: A4 with 20 mm at the left and 10 mm elsewhere.
    QMarginsF margins;
    // Starts as a different size from the expected one, so A4 can come only from the preview's
    // printer. Both values are copied inside the callback, while the preview still exists.
    QPageSize::PageSizeId page = QPageSize::Letter;
    RunWithModal<QPrintPreviewDialog, bool>(
        [&](QPrintPreviewDialog *preview) {
            margins = preview->printer()->pageLayout().margins(QPageLayout::Millimeter);
            page = preview->printer()->pageLayout().pageSize().id();
            preview->reject();
        },
        [&] {
            form->Action(QStringLiteral("aPrint"))->trigger();
            return true;
        },
        10000);
    EXPECT_EQ(page, QPageSize::A4);
    // The tolerance allows for margins converted between units: one point is about 0.35 mm, so
    // rounding to whole points stays within 0.5 mm.
    EXPECT_NEAR(margins.left(), 20, 0.5);
    EXPECT_NEAR(margins.top(), 10, 0.5);
    EXPECT_NEAR(margins.right(), 10, 0.5);
    EXPECT_NEAR(margins.bottom(), 10, 0.5);
}

TEST_F(DBGridFormTest, TheRecordCardsWidthsAreKeptWithTheFormsProperties)
{
    FillItems(2);
    WriteDefinition("TDBItemsObjForm", "TDBItemsObjForm.vcolumn", "1\tКод\tKod\t0\t1\n2\tНаименование\tName\t0\t1\n");
    TParamsDBGrid params;
    std::unique_ptr<TDBItemsObjForm> form(OpenList<TDBItemsObjForm>(&params));
    ASSERT_TRUE(form->HasRecordCard);
    form->resize(900, 500);
    // The splitter's sizes mean something only after the card has been laid out, so the test waits
    // for a real width before it reads them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Grid()->RecordCard()->width() > 0; }));
    QSplitter *splitter = form->Grid()->Splitter();
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    // The sum of both parts is kept and 260 pixels go to the card. Its resulting width is read
    // back below, since the splitter may not give exactly that.
    splitter->setSizes({total - 260, 260});
    form->Grid()->RecordCard()->setColumnWidth(0, 140);
    const int cardWidth = form->Grid()->RecordCard()->width();
    form->close();
    // The form is destroyed before the file is read, so its properties have been written by then.
    form.reset();
    const QString store = LayoutFolder(QStringLiteral("TDBItemsObjForm")) + QStringLiteral("/cxPropStore.grid");
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_TRUE(saved.contains("cxDBVerticalGrid.OptionsView.RowHeaderWidth=140")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("cxDBVerticalGrid.Width=" + QByteArray::number(cardWidth))) << saved.toStdString();

    TParamsDBGrid again;
    // The second form gets the same size as the first; with another width the splitter could share
    // out the space differently and the stored card width could not be compared.
    form.reset(OpenList<TDBItemsObjForm>(&again, [](TDBItemsObjForm *f) { f->resize(900, 500); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Grid()->RecordCard()->width() > 0; }));
    EXPECT_EQ(form->Grid()->RecordCard()->columnWidth(0), 140);
    EXPECT_NEAR(form->Grid()->RecordCard()->width(), cardWidth, 2);
}

TEST_F(DBGridFormTest, LockResultsAndTheChildWindowsParameters)
{
    for (int lock : {1, 2, 3, 7})
        EXPECT_FALSE(CheckListLockResult(lock));
    EXPECT_TRUE(CheckListLockResult(0));
    // Four results were refused but only three messages appeared, so one refusal was silent.
    // Messages may arrive through either of two channels, hence the sum.
    EXPECT_EQ(formMessages.size() + answers.messages.size(), 3) << "other results stop without a message";

    FillItems(2);
    WriteDBItemsList();
    FakeTreeNode node(1, 100, nullptr);
    QMdiArea area;
    area.show();
    // The pointer is a guarded one because the window, and not the test, decides how long the form
    // lives; it turns null if the form is deleted.
    QPointer<TFormBase> form = TDBItemsForm::Class().CreateMDI(&area, &node, session);
    form->show();
    auto *list = qobject_cast<TDBItemsForm *>(form.data());
    ASSERT_NE(list, nullptr);
    // No parameters are passed in here, so the form has to bring its own, of the child window kind
    // and with the same default of one selected row.
    EXPECT_NE(dynamic_cast<TParamsDBGridMDI *>(list->GridParams()), nullptr);
    EXPECT_FALSE(list->GridParams()->MultiSelect);
    EXPECT_EQ(list->ListController().GridDataSet()->RecordCount(), 2);
    form->parentWidget()->close();
}

TEST_F(DBGridFormTest, TheBarFactoryRefreshReloadsEveryOpenDBGridListOfTheWindowsBar)
{
    FillItems(2);
    WriteDBItemsList();
    TParamsDBGrid params;
    std::unique_ptr<TDBItemsForm> list(OpenList<TDBItemsForm>(&params));
    ASSERT_EQ(list->ListController().GridDataSet()->RecordCount(), 2);

    // The main window as the shell builds it: the windows bar's buttons carry
    // their windows; one button has none, one stands for another kind of window.
    QMainWindow window;
    auto *windowsBar = window.addToolBar(QStringLiteral("Окна"));
    windowsBar->setObjectName(QStringLiteral("WindowsBar"));
    windowsBar->addAction(QStringLiteral("без окна"));
    QDialog other;
    // The type is given as QObject pointer explicitly, because a variant remembers the static type
    // it was made with. This button leads to a dialog that is not a DB grid list, and the refresh
    // must pass over it as it does over the button without data.
    windowsBar->addAction(QStringLiteral("другое"))->setData(QVariant::fromValue<QObject *>(&other));
    windowsBar->addAction(QStringLiteral("список"))->setData(QVariant::fromValue<QObject *>(list.get()));
    auto *moduleBar = window.addToolBar(QStringLiteral("Модуль"));
    QAction *refresh = moduleBar->addAction(QStringLiteral("Обновить"));
    TKorvelBarFactory *factory = TKorvelBarFactory::Instance();
    // The action passes itself as the sender, from which the factory has to find its way to the
    // main window and that window's bar.
    QObject::connect(refresh, &QAction::triggered, refresh,
                     [factory, refresh] { factory->RefreshOpenListWindows(refresh); });

    // Written past the open list, which still counts two rows; only a real reload can show the
    // third.
    Direct(QStringLiteral("insert into testitem (id, kod, name, amount, qty, owner) values "
                          "(3, 'K3', 'Item 3', 3, 0, 'ANNA')"));
    refresh->trigger();
    EXPECT_EQ(list->ListController().GridDataSet()->RecordCount(), 3);
    // The sender may be the button's widget as well.
    Direct(QStringLiteral("insert into testitem (id, kod, name, amount, qty, owner) values "
                          "(4, 'K4', 'Item 4', 4, 0, 'ANNA')"));
    factory->RefreshOpenListWindows(moduleBar->widgetForAction(refresh));
    EXPECT_EQ(list->ListController().GridDataSet()->RecordCount(), 4);
    // The factory is a shared instance, so it is released here and does not carry over into the
    // tests that follow.
    TKorvelBarFactory::ReleaseInstance();
}

#include "tst_db_grid_form.moc"
