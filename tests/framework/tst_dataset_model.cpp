/*
 * Checks a table model laid over a dataset, using a few rows held in memory. The shared fixture
 * opens the dataset, watches the model with Qt's model tester, and fails the test in TearDown if
 * the tester complained. The tests work in both directions: they change the dataset and look at
 * what the model shows and signals, or write and select through the model and look at the
 * dataset's state, cursor and values. Record numbers count from 1 and model rows from 0, so row 2
 * is record 3.
 */
#include "dataset/fw_dataset_model.h"
#include "dataset/fw_mem_dataset.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Collects what the model tester complains about.
QStringList g_modelWarnings;
// Takes the place of Qt's message handler while a fixture test runs. It passes nothing on to the
// previous handler, so other messages are dropped until TearDown puts that one back.
void CollectWarnings(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category).startsWith("qt.modeltest"))
        g_modelWarnings << message;
}

// Counts every value the model reads from the rows.
class CountingDataset : public TMemDataset
{
public:
    mutable int reads = 0;

protected:
    QVariant InternalGetValue(int row, const TField *field) const override
    {
        ++reads;
        return TMemDataset::InternalGetValue(row, field);
    }
};

class DataSetModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument makes Name required; the tests that empty it rely on the post being
        // refused.
        ds.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 20, true);
        ds.AddFieldDef(QStringLiteral("Qty"), TFieldType::Integer);
        ds.AddFieldDef(QStringLiteral("Price"), TFieldType::Float);
        ds.SetRows({{QStringLiteral("Стол"), 2, 100.0},
                    {QStringLiteral("Стул"), 8, 25.5},
                    {QStringLiteral("Шкаф"), 1, 340.0}});
        ds.Open();
        g_modelWarnings.clear();
        // The handler has to be in place before the tester exists, because the tester starts
        // checking the model in its constructor.
        previous = qInstallMessageHandler(CollectWarnings);
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        // The tester goes while the collector is still installed, so a late complaint still lands
        // in the list.
        tester.reset();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_modelWarnings.isEmpty()) << g_modelWarnings.join(QLatin1Char('\n')).toStdString();
    }

    QString Cell(int row, int column) { return model.index(row, column).data().toString(); }

    // Declaration order counts here: the model points at the dataset and the tester at the model.
    // Destruction runs in reverse, so the model goes before its dataset.
    CountingDataset ds;
    TDataSetModel model{&ds};
    std::unique_ptr<QAbstractItemModelTester> tester;
    QtMessageHandler previous = nullptr;
    QStringList errors;
};

} // namespace

TEST_F(DataSetModelTest, ShowsVisibleFieldsWithTheirCaptions)
{
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    ds.FieldByName(QStringLiteral("Qty"))->SetDisplayLabel(QStringLiteral("Кол-во"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Кол-во"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Стул"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("25.5"));
    EXPECT_EQ(model.index(1, 1).data(Qt::EditRole), QVariant(8));
    EXPECT_EQ(model.index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);

    // Hiding Qty moves Price from column 2 to column 1, so the cell and flags asked for at column
    // 1 below belong to Price.
    ds.FieldByName(QStringLiteral("Qty"))->SetVisible(false);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("100"));
    ds.FieldByName(QStringLiteral("Price"))->SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

    ds.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(DataSetModelTest, FollowsEveryChangeOfTheDataset)
{
    // The appended record has a row before it is posted, and its unposted text shows there as
    // well.
    ds.Append();
    EXPECT_EQ(model.rowCount(), 4);
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Полка"));
    EXPECT_EQ(Cell(3, 0), QStringLiteral("Полка"));
    ds.Post();
    ds.First();
    ds.Insert();
    ds.Cancel();
    EXPECT_EQ(model.rowCount(), 4);
    // Record 2 of Стол, Стул, Шкаф, Полка is Стул. Once it is gone, Шкаф moves up to row 1 with
    // its quantity of 1, which the cancelled 7 must not change.
    ds.SetRecNo(2);
    ds.Delete();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Шкаф"));
    ds.Edit();
    ds.FieldByName(QStringLiteral("Qty"))->SetAsInteger(7);
    ds.Cancel();
    EXPECT_EQ(Cell(1, 1), QStringLiteral("1"));
    ds.Refresh();
    // The rows are replaced while the dataset is open, and the new one fills just the first of
    // three fields. Closing and opening again keeps it; EmptyDataSet removes it.
    ds.SetRows({{QStringLiteral("Один")}});
    EXPECT_EQ(model.rowCount(), 1);
    ds.Close();
    ds.Open();
    EXPECT_EQ(model.rowCount(), 1);
    ds.EmptyDataSet();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DataSetModelTest, DisabledControlsResetTheViewOnceAtTheEnd)
{
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Changes made until EnableControls are reported as one reset instead of row signals. Three
    // rows plus ten appended less one deleted gives the 12 at the end.
    ds.DisableControls();
    for (int i = 0; i < 10; ++i)
        ds.AppendRecord({QStringLiteral("Товар %1").arg(i), i, 1.0});
    ds.First();
    ds.Delete();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.rowCount(), 3); // the view still sees the old rows
    ds.EnableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model.rowCount(), 12);
}

TEST_F(DataSetModelTest, EditingACellPostsThroughTheDataset)
{
    QStringList log;
    ds.BeforeEdit = [&](TDataSet *) { log << QStringLiteral("BeforeEdit"); };
    ds.AfterPost = [&](TDataSet *) { log << QStringLiteral("AfterPost"); };
    // Writing to a cell of a dataset in browse state puts the cursor on that row, opens an edit
    // and posts it: row 2 becomes record 3, and the text 5 arrives as the integer 5.
    ASSERT_TRUE(model.setData(model.index(2, 1), QStringLiteral("5")));
    EXPECT_EQ(log, QStringList({"BeforeEdit", "AfterPost"}));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Qty"))->AsInteger(), 5);

    // A record its owner is editing stays in edit: the owner posts it.
    ds.Edit();
    ASSERT_TRUE(model.setData(model.index(2, 0), QStringLiteral("Комод")));
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    ds.Post();
    EXPECT_EQ(Cell(2, 0), QStringLiteral("Комод"));
}

TEST_F(DataSetModelTest, FailedEditsReachTheErrorHandlerAndLeaveTheStoredValue)
{
    // Three refusals follow. Each makes setData return false and adds one message, in order, and
    // by the end the dataset is in browse state with the old values.
    model.SetErrorHandler([this](const QString &message) { errors << message; });
    // A value the field cannot take.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("много")));
    // A post the dataset refuses.
    ds.BeforePost = [](TDataSet *) { throw Exception(QStringLiteral("Запись заблокирована другим пользователем")); };
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(model.setData(model.index(1, 0), QStringLiteral("Табурет")));
    // A required field emptied.
    ds.BeforePost = nullptr;
    EXPECT_FALSE(model.setData(model.index(1, 0), QString()));

    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("не является целым числом")));
    EXPECT_EQ(errors.at(1), QStringLiteral("Запись заблокирована другим пользователем"));
    EXPECT_TRUE(errors.at(2).contains(QStringLiteral("должно иметь значение")));
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("2"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Стул"));
    EXPECT_GT(changes.count(), 0); // the view was told to show the old value again

    // Without a handler of its own the model uses the application's one.
    QStringList global;
    SetExceptionHandler([&](const QString &message) { global << message; });
    TDataSetModel plain(&ds);
    EXPECT_FALSE(plain.setData(plain.index(0, 1), QStringLiteral("x")));
    SetExceptionHandler(nullptr);
    EXPECT_EQ(global.size(), 1);
}

TEST_F(DataSetModelTest, ReadsOnlyTheCellsAViewAsksFor)
{
    QList<QVariantList> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.append({QStringLiteral("Строка %1").arg(i), i, i * 0.5});
    ds.SetRows(rows);
    ds.reads = 0;
    tester.reset(); // the tester itself walks rows
    TDataSetModel big(&ds);
    EXPECT_EQ(big.rowCount(), 100000);
    EXPECT_EQ(ds.reads, 0);
    EXPECT_EQ(big.index(99999, 0).data().toString(), QStringLiteral("Строка 99999"));
    EXPECT_EQ(ds.reads, 1);
    ds.Last();
    ds.Delete();
    EXPECT_EQ(big.rowCount(), 99999);
    // One read was spent on the cell above, which leaves room for one more during the move to the
    // end and the delete.
    EXPECT_LE(ds.reads, 2);
}

TEST_F(DataSetModelTest, SelectionAndCursorMoveTogether)
{
    QItemSelectionModel selection(&model);
    model.BindSelectionModel(&selection);
    ds.SetRecNo(3);
    EXPECT_EQ(selection.currentIndex().row(), 2);
    selection.setCurrentIndex(model.index(1, 1), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(ds.RecNo(), 2);

    // A record whose post fails keeps the cursor, and the view goes back to it.
    SetExceptionHandler([this](const QString &message) { errors << message; });
    // Name is required, so clearing it makes the post fail when the selection tries to leave the
    // record. The error goes to the application's handler, record 2 stays current and the
    // selection returns to row 1.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->Clear();
    selection.setCurrentIndex(model.index(0, 1), QItemSelectionModel::ClearAndSelect);
    SetExceptionHandler(nullptr);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(selection.currentIndex().row(), 1);
    ds.Cancel();
}

// Does without the fixture, where the dataset outlives the model. Here the dataset has to go
// first, and the model must then report no dataset and no rows.
TEST(DataSetModelLifetime, DatasetFreedBeforeTheModel)
{
    auto ds = std::make_unique<TMemDataset>();
    ds->AddFieldDef(QStringLiteral("A"), TFieldType::Integer);
    ds->SetRows({{1}, {2}});
    ds->Open();
    TDataSetModel model(ds.get());
    EXPECT_EQ(model.rowCount(), 2);
    ds.reset();
    EXPECT_EQ(model.DataSet(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DataSetModelTest, TextTypedIntoAFieldWithASetTextHookGoesToTheHookEvenWhenTheFieldIsReadOnly)
{
    TField *price = ds.FieldByName(QStringLiteral("Price"));
    price->SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("7")));

    // The hook turns the text into what it names: here the quantity.
    QStringList typed;
    // The word дюжина has six letters, so typing it into Price sets Qty to 6 and leaves Price at
    // 25.5.
    price->OnSetText = [&](TField *field, const QString &text) {
        typed << field->FieldName() + QLatin1Char('=') + text;
        ds.FieldByName(QStringLiteral("Qty"))->SetAsInteger(text.size());
    };
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(model.setData(model.index(1, 2), QStringLiteral("дюжина")));
    EXPECT_EQ(typed, QStringList{"Price=дюжина"});
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("6"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("25.5"));
    // The hook changed a column other than the one typed into, so one signal must span columns 0
    // to 2 of row 1 for a view to repaint Qty as well.
    bool wholeRow = false;
    for (const QList<QVariant> &signal : changes)
        wholeRow = wholeRow || (signal.at(0).toModelIndex().column() == 0 &&
                                signal.at(1).toModelIndex().column() == 2 && signal.at(0).toModelIndex().row() == 1);
    EXPECT_TRUE(wholeRow);
}
