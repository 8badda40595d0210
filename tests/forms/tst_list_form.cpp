// The grid list form over a real embedded database: both data modes, the
// columns and bands of the settings files, the list's condition and
// parameters, refresh, the record card, detail levels, selection and the
// speed of a list of 10^5 rows.
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/grid_record_card.h"
#include "grid/grid_view.h"
#include "list/grid_builders.h"
#include "list/list_select.h"
#include "sql/sql_query.h"
#include "tst_grid_util.h"

#include <QGroupBox>
#include <QTabWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <memory>

// A filter frame as the list sees it.
class FakeFilterFrame : public IListFilterFrame
{
public:
    // Hands out a bare pointer; the frame stays the owner and the widget lives as long as it does.
    QWidget *Widget() override { return widget.get(); }
    QString Condition() override { return condition; }
    QVariantMap Params() override { return params; }
    QString Description() override { return description; }
    void Prepare() override { ++prepared; }

    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QString condition;
    QVariantMap params;
    QString description;
    // Counts the calls of Prepare, so a test can tell one call from none or several.
    int prepared = 0;
};

namespace {

QStringList Captions(TGridView *grid)
{
    QStringList captions;
    // Starts at 1 because column 0 is not one of the columns the settings describe. Hidden columns
    // are included.
    for (int c = 1; c < grid->ColumnCount(); ++c)
        captions << grid->Column(c).Caption;
    return captions;
}

QStringList VisibleCaptions(TGridView *grid)
{
    QStringList captions;
    for (int c = 1; c < grid->ColumnCount(); ++c) {
        // The difference between this list and Captions is the set of columns that exist but are
        // hidden.
        if (grid->IsColumnShown(c))
            captions << grid->Column(c).Caption;
    }
    return captions;
}

} // namespace

// The settings files have to be written before the form opens, as the mode, the columns and the
// bands are taken from them at that moment. With a list script present the grid shows ListQuery;
// in object mode it shows Dataset.
TEST_F(ListFormTest, SqlModeShowsTheRowsWithColumnsAndBandsOfTheSettings)
{
    FillItems(5);
    WriteItemsSQLList();
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    ASSERT_TRUE(form->ListController().SQLMode);
    EXPECT_EQ(form->ListController().GridDataSet(), form->ListController().ListQuery());
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 5);
    EXPECT_EQ(Captions(form->Grid()), (QStringList{"Код", "Наименование", "Сумма"}));
    // "Основное", "Основное", "Суммы": two bands, the first with two columns.
    TGridView *grid = form->Grid();
    ASSERT_EQ(grid->BandCount(), 2);
    EXPECT_EQ(grid->Band(0).Caption, QStringLiteral("Основное"));
    EXPECT_EQ(grid->Band(1).Caption, QStringLiteral("Суммы"));
    EXPECT_EQ(grid->BandOfColumn(grid->FindColumn("KOD")), 0);
    EXPECT_EQ(grid->BandOfColumn(grid->FindColumn("NAME")), 0);
    EXPECT_EQ(grid->BandOfColumn(grid->FindColumn("AMOUNT")), 1);
    EXPECT_TRUE(grid->ShowBands());
    EXPECT_EQ(grid->Column(grid->FindColumn("AMOUNT")).Kind, TGridColumnKind::Currency);
    EXPECT_EQ(grid->Column(grid->FindColumn("AMOUNT")).FooterSummary, TGridSummaryKind::Sum);
    EXPECT_EQ(grid->Model()->rowCount(), 5);
}

TEST_F(ListFormTest, AdministratorColumnsBandsAndHiddenColumnsFollowTheSettings)
{
    FillItems(2);
    // Fields are separated by tabs. The ninth field, 1 for NAME, keeps a column for
    // administrators; the fourteenth, 1 for QTY, creates it hidden. So a plain user gets KOD and
    // QTY, and sees KOD alone.
    const QString columns = QStringLiteral("1\tКод\tKOD\t60\t\t0\t1\t0\n"
                                           "2\tНаименование\tNAME\t200\t\t0\t2\t0\t1\n"
                                           "3\tКол\tQTY\t50\tЛево\t0\t3\t0\t0\t0\t\t\t0\t1\n");
    WriteItemsSQLList(columns);
    WriteDefinition("TListItemsForm", "TListItemsForm.band", "1\tЛево\t0\t1\n");
    {
        std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>());
        // An empty first band caption hides the band headers... until a named band comes.
        EXPECT_EQ(Captions(form->Grid()), (QStringList{"Код", "Кол"}));
        EXPECT_EQ(VisibleCaptions(form->Grid()), (QStringList{"Код"}));
        const int left = form->Grid()->FindBand(QStringLiteral("Лево"));
        ASSERT_GE(left, 0);
        EXPECT_EQ(form->Grid()->Band(left).Fixed, TGridFixedKind::Left);
    }
    // Changed after the first form is gone: the right is applied when columns are created, so it
    // takes a new form to show NAME.
    listServices.nodeAdmin = true;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>());
    EXPECT_EQ(Captions(form->Grid()), (QStringList{"Код", "Наименование", "Кол"}));
}

TEST_F(ListFormTest, ColumnFileWithoutScriptCaptionsTheDesignedColumnsInObjectMode)
{
    FillItems(3);
    WriteDefinition("TListItemsObjForm", "TListItemsObjForm.column",
                    "1\tКод товара\tKod\t60\t\t0\t1\t0\n2\tСумма\tAmount\t60\t\t0\t2\t0\t0\t0\t\t\t0\t1\n");
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    EXPECT_FALSE(form->ListController().SQLMode);
    EXPECT_EQ(form->ListController().GridDataSet(), form->ListController().Dataset());
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 3);
    // The file is matched to the designed columns by field name. Kod gets a new caption, Amount is
    // hidden by its last field, and Name, which the file does not mention, keeps its own caption
    // and stays visible.
    EXPECT_EQ(VisibleCaptions(form->Grid()), (QStringList{"Код товара", "Name"}));
}

// The order is fixed: owner filter, the condition from the parameters, the one from
// OnGetCondition, the like filter and the tree script's text. The script's text is appended as it
// is, so it must bring its own "and".
TEST_F(ListFormTest, ConditionIsBuiltFromItsPiecesInOrderAndOneShotPartsAreConsumed)
{
    FakeTreeNode node(1, 100, nullptr);
    node.filterName = QStringLiteral("TREE");
    WriteDefinition("TListItemsObjForm", "TListItemsObjForm.tree_sql",
                    "Result := ' and qty = 3 /*' + FilterName + '*/';");
    listServices.ownerFilter = QStringLiteral("owner in ('ANNA')");
    TParamsCxGrid params;
    params.TreeNode = &node;
    params.Condition = QStringLiteral("amount > 0");
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params, [](TListItemsObjForm *f) {
        f->ListController().OnGetCondition = [](QString &text) { text = QStringLiteral("kod <> ''"); };
    }));
    // In this mode the value is written into the condition as a literal with its quote doubled:
    // It'em% becomes 'It''em%'.
    form->ListController().SetLikeFilter(QStringLiteral("name like :N"),
                                         {{QStringLiteral("N"), QStringLiteral("It'em%")}});
    EXPECT_EQ(form->ListController().WhereCondition(),
              QStringLiteral("owner in ('ANNA') and (amount > 0) and (kod <> '') and ( name like 'It''em%' ) "
                             " and qty = 3 /*TREE*/"));
    // The same call without the like part: reading the condition uses the like filter up, while
    // the other pieces are built anew each time.
    EXPECT_EQ(form->ListController().WhereCondition(),
              QStringLiteral("owner in ('ANNA') and (amount > 0) and (kod <> '') and qty = 3 /*TREE*/"));

    form->ListController().IDsCondition = QStringLiteral("id=1 or id=2");
    QStringList values = form->ListController().BuildSQLParams();
    // BuildSQLParams gives a flat list in which each name is followed by its value, hence the ids
    // + 1 below.
    const int ids = values.indexOf(QStringLiteral("GetFilterStrDocIds"));
    ASSERT_GE(ids, 0);
    EXPECT_EQ(values.at(ids + 1), QStringLiteral(" or ( id=1 or id=2 ) "));
    // Consumed by BuildSQLParams like the like filter, so the extra IDs join one load and not the
    // following ones.
    EXPECT_TRUE(form->ListController().IDsCondition.isEmpty());
    EXPECT_EQ(values.at(values.indexOf(QStringLiteral("FilterName")) + 1), QStringLiteral("TREE"));
    // The unset working period: the date 0 (NULL) among the typed parameters.
    EXPECT_EQ(
        form->ListController().SQLParams().ParamByName(QStringLiteral("DateWork"))->Value.value<TDateTime>().value(),
        0.0);
}

TEST_F(ListFormTest, BrokenTreeScriptRaisesItsMessage)
{
    FakeTreeNode node(1, 100, nullptr);
    node.filterName = QStringLiteral("TREE");
    WriteDefinition("TListItemsObjForm", "TListItemsObjForm.tree_sql", "Result := ;");
    TParamsCxGrid params;
    params.TreeNode = &node;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    // The list still opens: the script's error is collected in errors on the way, while a direct
    // call for the condition throws it.
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_THROW(form->ListController().TreeScriptCondition(), Exception);
}

TEST_F(ListFormTest, LikeFindTextNeverBecomesSqlText)
{
    FillItems(5);
    Direct(QStringLiteral("update testitem set name = 'O''Brien' where id = 4"));
    // Pasted into the statement, this text would close the literal and match all five rows. Taken
    // as a value it matches no name, so 0 rows tell the two apart.
    const QString attack = QStringLiteral("x' or 1=1 or name<>'");
    auto rowsFound = [&](TFormBaseCxGrid *form, const QString &text) {
        QVariantMap values;
        form->ListController().SetLikeFilter(TListController::LikeFindCondition({QStringLiteral("name")}, text, values),
                                             values);
        form->RefreshExecute(true);
        return form->ListController().GridDataSet()->RecordCount();
    };
    WriteItemsSQLList();
    TParamsCxGrid sqlParams;
    std::unique_ptr<TListItemsForm> sqlForm(OpenList<TListItemsForm>(&sqlParams));
    ASSERT_TRUE(sqlForm->ListController().SQLMode);
    EXPECT_EQ(rowsFound(sqlForm.get(), attack), 0);
    // The quote inside the text is part of the value, and the match ignores case and position: o'b
    // finds O'Brien.
    EXPECT_EQ(rowsFound(sqlForm.get(), QStringLiteral("o'b")), 1);
    // One-shot: the next refresh loads every row again.
    sqlForm->RefreshExecute(true);
    EXPECT_EQ(sqlForm->ListController().GridDataSet()->RecordCount(), 5);

    // Repeated in object mode, because there the condition takes another route to the database
    // than the list query does.
    TParamsCxGrid objParams;
    std::unique_ptr<TListItemsObjForm> objForm(OpenList<TListItemsObjForm>(&objParams));
    EXPECT_EQ(rowsFound(objForm.get(), attack), 0);
    EXPECT_EQ(rowsFound(objForm.get(), QStringLiteral("o'b")), 1);
    QVariantMap unused;
    // A field name cannot be passed as a value, so one that is not a plain name must be refused
    // outright.
    EXPECT_THROW(TListController::LikeFindCondition({QStringLiteral("name) or (1=1")}, "x", unused), Exception);
    // A statement broken by a stray quote would have been reported here, even where the row count
    // happened to fit.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ListFormTest, RefreshReloadsAndKeepsTheCurrentRecord)
{
    FillItems(5);
    WriteItemsSQLList();
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    ASSERT_TRUE(form->ListController().LocateID(4));
    Direct(QStringLiteral("insert into testitem (id, kod, name, amount, qty, owner) values (0, 'K0', 'Zero', 0, 0, 'ANNA')"));
    form->RefreshExecute(true);
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 6);
    EXPECT_EQ(form->ListController().CurrentID().toLongLong(), 4);
    // The new record 0 comes ahead of the others, so record 4 moves from row 3 to row 4. The
    // cursor follows the ID, not the row number.
    EXPECT_EQ(form->Grid()->CurrentSourceRow(), 4);
}

TEST_F(ListFormTest, InitialRecordIsLocatedByTheKeyValue)
{
    FillItems(5);
    WriteItemsSQLList();
    TParamsCxGrid params;
    params.KeyField = QStringLiteral("KOD");
    // Lower case on purpose: k3 must find K3.
    params.KeyValue = QStringLiteral("k3");
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    EXPECT_EQ(form->ListController().CurrentID().toLongLong(), 3);
    TParamsCxGrid missing;
    missing.KeyField = QStringLiteral("ID");
    missing.KeyValue = 99;
    std::unique_ptr<TListItemsForm> other(OpenList<TListItemsForm>(&missing));
    // No record has the key 99, so the cursor stays on the first row and opening does not fail.
    EXPECT_EQ(other->ListController().CurrentID().toLongLong(), 1);
}

TEST_F(ListFormTest, SelectionReturnsOneKeyOrTheSelectedKeysLastFirst)
{
    FillItems(5);
    WriteItemsSQLList();
    TParamsCxGrid single;
    single.KeyField = QStringLiteral("ID");
    single.KeyValue = 2;
    single.MultiSelect = false;
    single.ReadOnly = true;
    EXPECT_TRUE(Select(TListItemsForm::Class(), single, [](TFormBaseCxGrid *form) { form->OkButton()->click(); }));
    // With MultiSelect off the answer is a single value. KeyValue placed the cursor on 2 and OK
    // returned that row.
    EXPECT_EQ(single.SelectedValue.toLongLong(), 2);

    TParamsCxGrid multi;
    multi.KeyField = QStringLiteral("KOD");
    EXPECT_TRUE(Select(TListItemsForm::Class(), multi, [](TFormBaseCxGrid *form) {
        TGridView *grid = form->Grid();
        for (int row : {0, 2, 3}) {
            // Unsorted and ungrouped: display rows are source rows.
            const QModelIndex index = grid->Model()->index(row, 1);
            // Rows widens the one index to its whole row. Rows 0, 2 and 3 hold K1, K3 and K4,
            // which come back last first.
            grid->Table()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }

        form->OkButton()->click();
    }));
    EXPECT_EQ(multi.SelectedValue.toList(), (QVariantList{"K4", "K3", "K1"}));

    TParamsCxGrid none;
    none.KeyField = QStringLiteral("ID");
    EXPECT_TRUE(Select(TListItemsForm::Class(), none, [](TFormBaseCxGrid *form) {
        form->ListController().LocateID(5);
        form->OkButton()->click();
    }));
    // Nothing was marked, so the current row is returned, still as a list because several could
    // have been chosen.
    EXPECT_EQ(none.SelectedValue.toList(), (QVariantList{5}));

    TParamsCxGrid noKey;
    EXPECT_TRUE(Select(TListItemsForm::Class(), noKey, [](TFormBaseCxGrid *form) { form->OkButton()->click(); }));
    // Without a key field there is nothing to return: OK still counts as a choice, but the value
    // stays null.
    EXPECT_TRUE(noKey.SelectedValue.isNull());

    TParamsCxGrid cancelled;
    cancelled.KeyField = QStringLiteral("ID");
    EXPECT_FALSE(
        Select(TListItemsForm::Class(), cancelled, [](TFormBaseCxGrid *form) { form->CancelButton()->click(); }));
}

TEST_F(ListFormTest, PickerServicesSelectThroughTheListForm)
{
    FillItems(3);
    WriteItemsSQLList();
    TListReferenceFormServices services;
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.KeyValue = 3;
    params.Session = session;
    // Queued before the call, since SelectRecordEx blocks in the modal loop and the timer fires
    // inside it. Placed after the call, it would never get to press OK.
    QTimer::singleShot(0, [] {
        if (auto *form = qobject_cast<TFormBaseCxGrid *>(QApplication::activeModalWidget()))
            form->OkButton()->click();
    });
    ASSERT_TRUE(services.SelectRecordEx(TListItemsForm::Class(), params));
    // KeyValue works both ways: it puts the cursor on record 3 going in and carries the chosen key
    // coming out.
    EXPECT_EQ(params.KeyValue.toLongLong(), 3);
    EXPECT_EQ(services.GetPDObjectClass(TListItemsForm::Class()), &TpdTestItem::Class());
}

TEST_F(ListFormTest, RecordCardLoadsItsOwnQueryForTheCurrentRow)
{
    FillItems(3);
    WriteItemsSQLList();
    WriteDefinition("TListItemsForm", "TListItemsForm.vcolumn",
                    "1\tОбщее\t\t1\t1\n2\tНаименование\tNAME\t0\t2\n3\tДвойная сумма\tDOUBLED\t0\t3\n");
    // MainID is the key of the current row, joined into the text each time the card loads. DOUBLED
    // is not a column of the list, so its value can come from the card's query alone: 2 * 2 = 4
    // for record 2.
    WriteDefinition("TListItemsForm", "vgrid.sql",
                    "Result := 'select name, amount * 2 as doubled from testitem where id = ' + MainID;");
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    ASSERT_TRUE(form->HasRecordCard);
    ASSERT_NE(form->CardQuery(), nullptr);
    TGridRecordCard *card = form->Grid()->RecordCard();
    ASSERT_EQ(card->Rows().size(), 3);
    EXPECT_TRUE(card->Rows().at(0).Category);
    form->ListController().LocateID(2);
    form->Grid()->SetRecordCardDelay(0);
    form->Grid()->RecordCardTimer()->start();
    // The card loads from a timer, so the event loop has to run before there is a value. The
    // minute is an upper limit; the wait ends as soon as the value appears.
    EXPECT_TRUE(
        QTest::qWaitFor([card] { return card->ValueText(QStringLiteral("DOUBLED")) == QStringLiteral("4"); }, 60000));
    EXPECT_EQ(card->ValueText(QStringLiteral("NAME")), QStringLiteral("Item 2"));
}

TEST_F(ListFormTest, DetailLevelsShowTheRowsOfTheCurrentMasterRow)
{
    FillItems(3);
    WriteItemsSQLList();
    // The union gives each master record two detail rows. For record 2 they are 2 with the name
    // and 102 with the code, both with parent_id 2, which makes the row count of 2 below.
    WriteDefinition("TListItemsForm", "0_detail.sql1",
                    "Result := 'select id, id as parent_id, name from testitem union all "
                    "select id + 100, id, kod from testitem';");
    WriteDefinition("TListItemsForm", "0_detail.sql3", "Result := 'select 1 from rdb$database';");
    // The extra fields at the end of the second line send that column to the detail level, so it
    // is missing from the main grid's captions.
    WriteDefinition("TListItemsForm", "TListItemsForm.column",
                    "1\tКод\tKOD\t60\t\t0\t1\t0\n2\tДеталь\tNAME\t60\t\t0\t2\t0\t0\t0\t\t\t0\t0\t0\t2\t0\t0\t0\t\t0\t1\n");
    WriteDefinition("TListItemsForm", "Levels.ini",
                    "[AChildLevel1]\nCaption=Строки\n[cxGridLevel1]\nDetailTabsPosition=dtpLeft\n");
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    ASSERT_EQ(form->DetailViews().size(), 1);
    EXPECT_EQ(form->DetailTabs()->tabText(0), QStringLiteral("Строки"));
    EXPECT_EQ(form->DetailTabs()->tabPosition(), QTabWidget::West);
    TGridView *detail = form->DetailViews().first();
    EXPECT_EQ(Captions(detail), (QStringList{"Деталь"}));
    EXPECT_EQ(Captions(form->Grid()), (QStringList{"Код"}));
    form->ListController().LocateID(2);
    EXPECT_EQ(detail->Model()->rowCount(), 2);
    QList<int> clicked;
    form->OnDetailDblClick = [&](TGridView *view, int row, int) {
        EXPECT_EQ(view, detail);
        clicked << row;
    };
    // Emitting the signal stands for the user's double click; the handler must be told which
    // detail view it came from and the row.
    emit detail->rowDoubleClicked(1, 1);
    EXPECT_EQ(clicked, QList<int>{1});

    // The administrator saves a level's caption and a view's layout.
    EXPECT_EQ(form->SettingsObjectNames(), (QStringList{"AChildLevel1", "AView1"}));
    form->DetailTabs()->setTabText(0, QStringLiteral("Позиции"));
    ASSERT_FALSE(form->SaveObjectSettings("AChildLevel1").isEmpty());
    // Read back from the file and not from the form, so that the caption is known to have been
    // written.
    EXPECT_EQ(ReadLevelSettings(LocalFilePath(form->SettingsFiles().LevelsIniFile()), "AChildLevel1").Caption,
              QStringLiteral("Позиции"));
    const QString view = form->SaveObjectSettings("AView1");
    EXPECT_TRUE(QFile::exists(LocalFilePath(view)));
}

TEST_F(ListFormTest, HundredThousandRowsLoadSortAndGroupWithoutStalling)
{
    FillItems(100000);
    WriteItemsSQLList(QStringLiteral("1\tКод\tKOD\t60\t\t0\t1\t0\n2\tНаименование\tNAME\t200\t\t0\t2\t0\n"
                                     "3\tКол\tQTY\t50\t\t1\t3\t0\n"));
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    ASSERT_EQ(form->ListController().GridDataSet()->RecordCount(), 100000);
    TGridView *grid = form->Grid();
    grid->SortBy(grid->FindColumn("NAME"), Qt::DescendingOrder);
    grid->Table()->scrollToBottom();
    // Sorting and scrolling leave layout and paint events pending. They are handled here so that
    // their work on 100000 rows falls within the test.
    QCoreApplication::processEvents();
    grid->GroupBy(grid->FindColumn("QTY"));
    QCoreApplication::processEvents();
    // Only the group rows are counted while the groups are collapsed: QTY takes seven different
    // values over all the records.
    EXPECT_EQ(grid->Model()->rowCount(), 7);
}

TEST_F(ListFormTest, FilterFrameHoldsTheListBackAndAddsItsBoundConditionLast)
{
    FillItems(4);
    WriteItemsSQLList();
    WriteDefinition("TListItemsForm", "TListItemsForm.filter", "; rows of the filter\n");
    FakeFilterFrame *frame = nullptr;
    TListFilterFrameSetup seen;
    // The factory is global and this one refers to locals of the test, so it is taken away again
    // right after the form has opened. frame stays usable because the form owns the object.
    SetListFilterFrameFactory([&](TFormBaseCxGrid *, const TListFilterFrameSetup &setup) {
        seen = setup;
        auto made = std::make_unique<FakeFilterFrame>();
        frame = made.get();
        frame->condition = QStringLiteral(" and name = :FRAME_NAME");
        // The quotes would change the condition if the value were written into the text. Bound to
        // :FRAME_NAME it is compared as a whole and no name equals it, hence 0 records after the
        // first load.
        frame->params = {{QStringLiteral("FRAME_NAME"), QStringLiteral("Item 3' or ''='")}};
        return made;
    });
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    SetListFilterFrameFactory(nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(seen.ControlKind);
    EXPECT_TRUE(seen.DefinitionFile.endsWith("TListItemsForm.filter"));
    EXPECT_TRUE(seen.ValuesFile.endsWith("/Settings.list"));
    EXPECT_EQ(frame->prepared, 1);
    EXPECT_FALSE(form->ListController().ListEnabled);
    // The data set may be closed, or open without rows; both mean that nothing was loaded while
    // the frame is up.
    EXPECT_FALSE(form->ListController().GridDataSet()->Active() && !form->ListController().GridDataSet()->IsEmpty());

    // Closing the frame loads the list with the frame's value bound.
    form->LikeFindExecute();
    EXPECT_TRUE(frame->Widget()->isHidden());
    ASSERT_TRUE(form->ListController().GridDataSet()->Active());
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 0);
    // The frame is asked for its values again at each refresh, so changing them here is enough and
    // the form need not be opened anew.
    frame->params = {{QStringLiteral("FRAME_NAME"), QStringLiteral("Item 3")}};
    frame->description = QStringLiteral("Наименование = Item 3");
    form->RefreshExecute(true);
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 1);
    EXPECT_EQ(form->FilterResultPanel()->title(), QStringLiteral("Наименование = Item 3"));
    form->ListController().SetLikeFilter(QStringLiteral("kod = 'K3'"));
    // The frame's part comes after the like filter and keeps its placeholder; the value travels
    // separately.
    EXPECT_TRUE(
        form->ListController().WhereCondition().endsWith(QStringLiteral(" ( kod = 'K3' )  and name = :FRAME_NAME")));
}

TEST_F(ListFormTest, ListOpensFromATaskTreeNodeAsAChildWindow)
{
    FillItems(3);
    WriteItemsSQLList();
    FakeTreeNode node(1, 100, nullptr);
    QMdiArea area;
    area.show();
    // A QPointer, because a child window can be deleted by its parent and must not leave a stale
    // pointer here.
    QPointer<TFormBase> form = TListItemsForm::Class().CreateMDI(&area, &node, session);
    form->show();
    auto *list = qobject_cast<TListItemsForm *>(form.data());
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GridParams(), nullptr);
    // No parameters were passed in, so the form had to make its own and put the node into them.
    EXPECT_EQ(list->GridParams()->TreeNode, &node);
    EXPECT_EQ(list->ListController().GridDataSet()->RecordCount(), 3);
    // The panel with OK and Cancel belongs to picking a record and has no use in a child window.
    EXPECT_TRUE(list->BottomPanel()->isHidden());
    form->parentWidget()->close();
}

TEST_F(ListFormTest, DoubleClickOnAPickerRowChoosesIt)
{
    FillItems(3);
    WriteItemsSQLList();
    TParamsCxGrid params;
    params.KeyField = QStringLiteral("ID");
    params.MultiSelect = false;
    params.ReadOnly = true;
    EXPECT_TRUE(Select(TListItemsForm::Class(), params, [](TFormBaseCxGrid *form) {
        form->ListController().LocateID(2);
        // Row 1 is record 2, counting from zero. OK is not pressed, so the double click alone has
        // to close the modal form with a choice.
        emit form->Grid()->rowDoubleClicked(1, 1);
    }));
    EXPECT_EQ(params.SelectedValue.toLongLong(), 2);
}

TEST_F(ListFormTest, LayoutFolderThatCannotBeMadeIsReportedAndTheListStillOpens)
{
    FillItems(2);
    // A plain file occupies the path where a folder is expected, which makes creating the folder
    // fail whatever rights the user has.
    const QString notADir = ProgramFile(QStringLiteral("plain-file"));
    QFile file(notADir);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FormFolder = notADir;
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    EXPECT_EQ(formMessages.value(0), QStringLiteral("Не задана директория ") + notADir);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Невозможно создать директорию ")));
    // The layout folder is not needed to read data: both messages are given and the two records
    // are loaded all the same.
    EXPECT_EQ(form->ListController().Dataset()->RecordCount(), 2);
    errors.clear();
}
