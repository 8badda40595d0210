// The books of works and services offscreen: the task tree opens them, the
// received services' tree codes its folders and items, and both pick their
// unit from the units book (a cancelled pick changes nothing).

#include "orgs/org_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "form_services.h"
#include "grid/grid_view.h"
#include "list/folder_tree_model.h"
#include "services/fin_raboty.h"
#include "services/fin_services_forms.h"
#include "units/ref_units.h"

namespace {

// Adds one stored unit to the base fixture. The tests hand its id to the pickers as the chosen
// answer and later look for it in the saved rows.
class ServiceFormsTest : public FinPickerFormsTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the unit is saved and committed through its
        // session.
        FinPickerFormsTest::SetUp();
        TFWPtr<TpdEDIZ> unit = MakeOwned(New<TpdEDIZ>());
        unit->SetNameShort(QStringLiteral("шт"));
        unit->Save();
        session->Commit();
        piece = unit->GetID();
    }

    // Emits the grid's button signal directly instead of sending mouse events, so what runs is the
    // handler connected to it. The signal carries a column index, so the column is looked up by
    // its field.
    static void Click(TGridView *grid, const QString &field)
    {
        emit grid->columnButtonClicked(grid->FindColumn(field), 0);
    }

    // Id of the stored unit "шт".
    TObjectID piece;
};

} // namespace

TEST_F(ServiceFormsTest, TreeNodesOpenBothBooks)
{
    const struct
    {
        int num;
        const TFormClass *formClass;
        const char *caption;
        int parent;
    } books[] = {
        {12063, &TFormFinRaboty::Class(), "Полученные услуги", -1000001},
        {12034, &TFormFinUslugi::Class(), "Оказанные услуги", -1000001},
    };
    // Each book is checked in three places: the node found by its number, the registry of form
    // classes and the tree table itself.
    for (const auto &book : books) {
        SCOPED_TRACE(book.num);
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(book.num);
        // The node is passed on in the next check, so a missing one ends the test here.
        ASSERT_NE(node, nullptr);
        // The classes are compared by address, so the node must lead to the very object that
        // Class() returns.
        EXPECT_EQ(FindTreeFormClass(node), book.formClass);
        EXPECT_EQ(FormClassRegistry().Caption(book.formClass->ClassName()), QString::fromUtf8(book.caption));
        // Exactly one row may match: a second node with the number, or the node under another
        // parent, fails.
        EXPECT_EQ(
            Rows(QStringLiteral("tree"), QStringLiteral("num = %1 and parent_id = %2").arg(book.num).arg(book.parent)),
            1);
    }
    EXPECT_TRUE(TFormFinUslugi::GetRevision().endsWith(QStringLiteral("$Revision:1.1$")));
    EXPECT_EQ(TFormFinUslugi::GetPackageName(), QStringLiteral("sprstd_fin_.bpl"));
}

TEST_F(ServiceFormsTest, ReceivedServicesAreAFolderTreeCodedByTheirFolders)
{
    // An empty book gets its root folder, coded 1.
    TFormFinRaboty *list = Open<TFormFinRaboty>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Полученные услуги"));
    // The next query reads the fields of a single row, so the count is settled first.
    ASSERT_EQ(Scalar(QStringLiteral("select count(*) from fin_Raboty")).toInt(), 1);
    // In SQL one null operand makes the whole concatenation null, so coalesce turns the root's
    // missing parent into 0. Here type_zap is 1 for the folder; the item saved below has 0.
    EXPECT_EQ(Scalar(QStringLiteral("select kod || '|' || name || '|' || type_zap || '|' || coalesce(parent_id, 0) "
                                    "from fin_Raboty"))
                  .toString(),
              QStringLiteral("1|Полученные услуги|1|0"));
    EXPECT_EQ(list->TreeModel()->NodeCount(), 1);
    // The folder the tree stands on after opening. It must become the parent of the inserted item.
    const TObjectID root = list->TreeFolderID();
    ASSERT_FALSE(root.isNull());

    // The first item inside it takes the folder's code and 02.
    list->RunAction(TFormBaseCxGrid::TListAction::Insert, list);
    TDataSet *data = list->ListController().Dataset();
    ASSERT_TRUE(data->IsEditing());
    EXPECT_EQ(data->FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("1:02"));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Ремонт"));
    // The unit comes from the units book; a cancelled pick changes nothing.
    pickers->answers = {IDToStr(piece)};
    Click(list->Grid(), QStringLiteral("EDIZ.NameShort"));
    // An invalid QVariant plays the cancelled pick. It comes second, when the unit is already
    // filled in, so a cancel that emptied the field would show.
    pickers->answers = {QVariant()};
    Click(list->Grid(), QStringLiteral("EDIZ.NameShort"));
    // Both clicks did open book 7011, so the unchanged unit is not owed to a button that did
    // nothing.
    EXPECT_EQ(pickers->books, (QList<int>{7011, 7011}));
    EXPECT_EQ(data->FieldByName(QStringLiteral("EDIZ.NameShort"))->AsString(), QStringLiteral("шт"));
    // The record is posted and committed before plain SQL looks for it.
    data->Post();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select kod || '|' || type_zap || '|' || parent_id || '|' || ediz_id "
                                    "from fin_Raboty where name = 'Ремонт'"))
                  .toString(),
              QStringLiteral("1:02|0|") + IDToStr(root) + QLatin1Char('|') + IDToStr(piece));

    // An item is found by its code in any letter case, a folder never.
    Direct(QStringLiteral("update fin_Raboty set kod = '1:0a' where name = 'Ремонт'"));
    // The letter put into the code gives the search something to differ in: stored as 1:0a, asked
    // for as 1:0A.
    TFWPtr<TpdRaboty> found = MakeOwned(New<TpdRaboty>());
    EXPECT_TRUE(found->LoadByKod(QStringLiteral("1:0A")));
    EXPECT_EQ(found->Name(), QStringLiteral("Ремонт"));
    // Code 1 does exist, as that of the root folder, so the refusal comes from the kind of the
    // record and not from a missing code.
    EXPECT_FALSE(MakeOwned(New<TpdRaboty>())->LoadByKod(QStringLiteral("1")));
}

TEST_F(ServiceFormsTest, RenderedServicesPickTheirUnitAndTakeTheVatByCalculator)
{
    TFormFinUslugi *list = Open<TFormFinUslugi>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Оказанные услуги"));
    TGridView *grid = list->Grid();
    const int nds = grid->FindColumn(QStringLiteral("PercentNDS"));
    // The index is used to read the column's properties, so it must be valid before going on.
    ASSERT_GE(nds, 0);
    EXPECT_EQ(grid->Column(nds).Kind, TGridColumnKind::Currency);
    EXPECT_EQ(grid->Column(nds).Caption, QStringLiteral("% НДС"));
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("EdIz.NameShort"))).Kind, TGridColumnKind::Button);

    list->RunAction(TFormBaseCxGrid::TListAction::Insert, list);
    TDataSet *data = list->ListController().Dataset();
    ASSERT_TRUE(data->IsEditing());
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Монтаж"));
    data->FieldByName(QStringLiteral("PercentNDS"))->SetAsFloat(20);
    // Here the cancel comes before the choice, so the unit must stay empty; the received services
    // are tested the other way round.
    pickers->answers = {QVariant()};
    Click(grid, QStringLiteral("EdIz.NameShort"));
    EXPECT_TRUE(data->FieldByName(QStringLiteral("EdIz.NameShort"))->AsString().isEmpty());
    pickers->answers = {IDToStr(piece)};
    Click(grid, QStringLiteral("EdIz.NameShort"));
    EXPECT_EQ(pickers->books, (QList<int>{7011, 7011})) << "the units book";
    EXPECT_EQ(data->FieldByName(QStringLiteral("EdIz.NameShort"))->AsString(), QStringLiteral("шт"));
    data->Post();
    session->Commit();
    // The cast turns the stored rate into a whole number, so that it joins the text as 20 without
    // decimals.
    EXPECT_EQ(Scalar(QStringLiteral("select name || '|' || cast(percent_nds as integer) || '|' || ediz_id "
                                    "from fin_uslugi"))
                  .toString(),
              QStringLiteral("Монтаж|20|") + IDToStr(piece));
}
