/*
 * Runs the generic reference book form, which shows one book out of the many kept together in
 * BASE_NSI, and the editor of the catalogue that describes those books. A fake tree node or a
 * filter value names the book, and a catalogue text file may add its caption, band and picker
 * setting. Rows and catalogue lines are put in place before the form opens. Results are then read
 * from the grid, by SQL from the table, or from the rewritten file.
 */
#include "nsi_form_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "list/list_params.h"

namespace {

using GenericBook = NsiFormTest;

// AddGeneric takes identifier, book, code and name. The expected order follows the identifiers 1
// and 2; sorting by name or by code text (166 before 796) would swap the rows.
TEST_F(GenericBook, NodeShowsItsBookAndNewRowsJoinItWithTheirIdentifierAsCode)
{
    AddGeneric(1, QStringLiteral("UNITS"), QStringLiteral("796"), QStringLiteral("штука"));
    AddGeneric(2, QStringLiteral("UNITS"), QStringLiteral("166"), QStringLiteral("килограмм"));
    AddGeneric(3, QStringLiteral("POSTS"), QStringLiteral("1"), QStringLiteral("Бухгалтер"));
    FakeTreeNode node(10, 1000, nullptr);
    // The filter name selects the book; the node's name serves only as the title here.
    node.filterName = QStringLiteral("UNITS");
    node.name = QStringLiteral("Единицы измерения");

    auto *form = OpenFromNode<TFormBaseNSI2>(node);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Единицы измерения")) << "no catalogue entry: the node's name";
    EXPECT_EQ(Column(form, QStringLiteral("Name")), (QStringList{QStringLiteral("штука"), QStringLiteral("килограмм")}));

    form->InsertExecute();
    TDataSet *data = form->ListController().GridDataSet();
    // Only the name is entered. The book name and the code have to be supplied by the form, the
    // code being the new row's own identifier.
    data->FieldByName(QStringLiteral("Name"))->SetAsVariant(QStringLiteral("метр"));
    data->Post();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QVariant id = form->ListController().CurrentID();
    ASSERT_TRUE(id.isValid());
    // Read from the open dataset after Post, so the row on screen has to carry the code as well as
    // the stored one.
    EXPECT_EQ(data->FieldByName(QStringLiteral("Kod"))->AsString(), id.toString()) << "the grid shows the new code";
    EXPECT_EQ(Scalar(QStringLiteral("select table_name from BASE_NSI where BASE_NSI_ID = %1").arg(id.toString()))
                  .toString(),
              QStringLiteral("UNITS"));
    EXPECT_EQ(Scalar(QStringLiteral("select kod from BASE_NSI where BASE_NSI_ID = %1").arg(id.toString())).toString(),
              id.toString())
        << "committed with its code";
}

// The node says POSTS and the parameters say UNITS. With list number 2 the filter value wins, so
// only the UNITS row may appear.
TEST_F(GenericBook, NumberedListShowsTheBookOfItsFilterValueWhateverTheNode)
{
    AddGeneric(1, QStringLiteral("UNITS"), QStringLiteral("796"), QStringLiteral("штука"));
    AddGeneric(3, QStringLiteral("POSTS"), QStringLiteral("1"), QStringLiteral("Бухгалтер"));
    FakeTreeNode node(10, 1000, nullptr);
    node.filterName = QStringLiteral("POSTS");
    TParamsCxGrid params;
    params.TreeNode = &node;
    params.ListNumber = 2;
    params.FilterValue = QStringLiteral("UNITS");
    TFormBaseDB *created =
        TFormBaseDB::CreateWithParams(TFormBaseNSI2::Class(), &params, QStringLiteral("DEF"), session);
    // The pointer owns the form, so deletion on close is switched off below to avoid a second
    // delete. Declared after node and params, the form is also destroyed before them.
    std::unique_ptr<TFormBaseNSI2> form(static_cast<TFormBaseNSI2 *>(created));
    form->ListController().ListNumber = params.ListNumber;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    EXPECT_EQ(form->TableName(), QStringLiteral("UNITS"));
    EXPECT_EQ(Column(form.get(), QStringLiteral("Name")), QStringList{QStringLiteral("штука")});
}

TEST_F(GenericBook, QuotesInTheBookNameStayInsideItsLiteral)
{
    AddGeneric(1, QStringLiteral("O'K"), QStringLiteral("1"), QStringLiteral("первая"));
    AddGeneric(2, QStringLiteral("O"), QStringLiteral("2"), QStringLiteral("вторая"));
    FakeTreeNode node(10, 1000, nullptr);
    // Pasted unescaped between quotes this would read table_name='O' or 1=1 or table_name='O' and
    // show both rows. Taken as one literal it matches no book, so the list is empty.
    node.filterName = QStringLiteral("O' or 1=1 or table_name='O");
    auto *form = OpenFromNode<TFormBaseNSI2>(node);
    EXPECT_TRUE(Column(form, QStringLiteral("Name")).isEmpty());
    // The same open form has to find the book after a refresh, which shows that the node's filter
    // name is read again each time the list is refreshed and not only on opening.
    node.filterName = QStringLiteral("O'K");
    form->RefreshExecute();
    EXPECT_EQ(Column(form, QStringLiteral("Name")), QStringList{QStringLiteral("первая")});
}

// A catalogue line is tab-separated: number, book, caption, band text, tree number, picker
// setting. The setting has three parts parted by commas, and with it the NsiName column appears.
// Without administrator rights Kod is hidden and read-only.
TEST_F(GenericBook, CatalogueGivesCaptionBandAndThePickerColumnAdministratorsSeeTheCode)
{
    WriteNsiList(QStringLiteral("1\tUNITS\tЕдиницы\tОКЕИ\t1000\t6021,TpdCurrency,Name\r\n"));
    FakeTreeNode node(10, 1000, nullptr);
    node.filterName = QStringLiteral("UNITS");
    auto *form = OpenFromNode<TFormBaseNSI2>(node);
    TGridView *grid = form->Grid();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Единицы"));
    EXPECT_EQ(grid->Band(0).Caption, QStringLiteral("ОКЕИ"));
    ASSERT_NE(form->NsiInfo(), nullptr);
    EXPECT_TRUE(grid->Column(grid->FindColumn(QStringLiteral("NsiName"))).Visible);
    EXPECT_FALSE(grid->Column(grid->FindColumn(QStringLiteral("Kod"))).Visible);
    EXPECT_TRUE(grid->Column(grid->FindColumn(QStringLiteral("Kod"))).ReadOnly);

    // Set before the second form opens. POSTS has no catalogue line, so this form shows the code,
    // editable, but no picker column.
    services.nodeAdmin = true;
    FakeTreeNode other(11, 1000, nullptr);
    other.filterName = QStringLiteral("POSTS");
    auto *admin = OpenFromNode<TFormBaseNSI2>(other);
    TGridView *adminGrid = admin->Grid();
    EXPECT_TRUE(adminGrid->Column(adminGrid->FindColumn(QStringLiteral("Kod"))).Visible);
    EXPECT_FALSE(adminGrid->Column(adminGrid->FindColumn(QStringLiteral("Kod"))).ReadOnly);
    EXPECT_FALSE(adminGrid->Column(adminGrid->FindColumn(QStringLiteral("NsiName"))).Visible) << "no catalogue entry";
}

TEST_F(GenericBook, PickerSettingOfTheWrongShapeIsReported)
{
    // The setting holds 6021 alone instead of three parts, and the error has to quote it as
    // written.
    WriteNsiList(QStringLiteral("1\tUNITS\tЕдиницы\t\t1000\t6021\r\n"));
    AddGeneric(1, QStringLiteral("UNITS"), QStringLiteral("796"), QStringLiteral("штука"));
    FakeTreeNode node(10, 1000, nullptr);
    node.filterName = QStringLiteral("UNITS");
    auto *form = OpenFromNode<TFormBaseNSI2>(node);
    try {
        // Called directly, so the exception reaches the test instead of an event handler.
        form->NsiNameButtonClick();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверная настройка 6021"));
    }
}

TEST_F(GenericBook, PickerColumnTakesARecordOfTheBookTheCatalogueNames)
{
    WriteNsiList(QStringLiteral("1\tUNITS\tЕдиницы\t\t1000\t6021,TpdCurrency,Name\r\n"));
    AddGeneric(1, QStringLiteral("UNITS"), QStringLiteral("796"), QStringLiteral("штука"));
    FakePickers pickers;
    pickers.book.form = QStringLiteral("TFormBaseNSI2");
    // Two values in the order the form asks for them, ID;Name: the first goes to NsiID, the second
    // to NsiName.
    pickers.answer = QVariantList{-933, QStringLiteral("Белорусский рубль")};
    SetReferenceFormServices(&pickers);
    FakeTreeNode node(10, 1000, nullptr);
    node.filterName = QStringLiteral("UNITS");
    auto *form = OpenFromNode<TFormBaseNSI2>(node);
    form->NsiNameButtonClick();
    // The pickers live on the stack, so the global pointer is withdrawn right after the click.
    SetReferenceFormServices(nullptr);
    TDataSet *data = form->ListController().GridDataSet();
    EXPECT_EQ(pickers.books, QList<int>{6021});
    EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("ID;Name list 0 filter  commit no")});
    // Checked before Post: the pick changes only the row being edited, and the table is checked
    // once it is posted.
    EXPECT_EQ(data->FieldByName(QStringLiteral("NsiName"))->AsString(), QStringLiteral("Белорусский рубль"));
    EXPECT_EQ(StrToID(data->FieldByName(QStringLiteral("NsiID"))->AsString()), TObjectID::fromInt(-933));
    data->Post();
    EXPECT_EQ(Scalar(QStringLiteral("select nsi_name from BASE_NSI where BASE_NSI_ID = 1")).toString(),
              QStringLiteral("Белорусский рубль"));
}

TEST_F(GenericBook, CatalogueEditorWritesItsLinesBackToTheFile)
{
    // The first line starts with a semicolon. It must not show up as a row, yet has to survive at
    // the top of the file when the lines are written back.
    WriteNsiList(QStringLiteral("; справочники\r\n1\tUNITS\tЕдиницы\t\t1000\t\r\n"));
    FakeTreeNode node(20, 6999, nullptr);
    auto *form = OpenFromNode<TFormBaseNsiInfo>(node);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ListController().ListNumber, 1);
    EXPECT_EQ(Column(form, QStringLiteral("Name")), QStringList{QStringLiteral("Единицы")});
    TDataSet *data = form->ListController().GridDataSet();
    form->EditExecute();
    data->FieldByName(QStringLiteral("Info"))->SetAsVariant(QStringLiteral("ОКЕИ"));
    data->Post();
    // No number is entered for the new line; it is expected to get 2, the next after 1.
    form->InsertExecute();
    data->FieldByName(QStringLiteral("FilterName"))->SetAsVariant(QStringLiteral("POSTS"));
    data->FieldByName(QStringLiteral("Name"))->SetAsVariant(QStringLiteral("Должности"));
    data->FieldByName(QStringLiteral("TreeNum"))->SetAsVariant(1000);
    data->Post();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QString text = ReadNsiList();
    EXPECT_TRUE(text.startsWith(QStringLiteral("; справочники\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1\tUNITS\tЕдиницы\tОКЕИ\t1000\t"))) << text.toStdString();
    // Info was left empty, so two tabs stand side by side and the tree number keeps its place as
    // the fifth field.
    EXPECT_TRUE(text.contains(QStringLiteral("2\tPOSTS\tДолжности\t\t1000\t"))) << text.toStdString();
}

} // namespace
