/*
 * Checks the in-memory dataset as a cursor over rows: opening, moving, editing, searching,
 * bookmarks, display text and the events sent to listeners. Most tests start from an open dataset
 * of five people and drive it through its states: browsing, then edit or insert, then post or
 * cancel. Field objects read and write the current record, so their values change with the cursor,
 * and writing needs an edit or insert state. Where the order of notifications matters, a recorder
 * collects them as words in one list that is compared as a whole. Field definitions must be added
 * before the dataset is opened.
 */
#include "dataset/fw_mem_dataset.h"

#include <gtest/gtest.h>

namespace {

// Name, City, Age, Born, Sum: five people.
class DataSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument makes the field required, so posting a record with an empty name
        // fails. The number before it is the length limit.
        ds.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 10, true);
        ds.AddFieldDef(QStringLiteral("Org.City"), TFieldType::String, 20);
        ds.AddFieldDef(QStringLiteral("Age"), TFieldType::Integer);
        ds.AddFieldDef(QStringLiteral("Born"), TFieldType::Date);
        ds.AddFieldDef(QStringLiteral("Sum"), TFieldType::Float);
        // The rows contain deliberate special cases: "Иванов" and "иванова" differ in case and
        // ending, the age 30 occurs twice, Петров has no date and Орлов has no city.
        ds.SetRows({
            {QStringLiteral("Иванов"), QStringLiteral("Минск"), 40, QDate(1984, 1, 2), 10.5},
            {QStringLiteral("Петров"), QStringLiteral("Брест"), 30, QVariant(), 0.0},
            {QStringLiteral("иванова"), QStringLiteral("Гомель"), 25, QDate(1999, 5, 6), 2.25},
            {QStringLiteral("Сидоров"), QStringLiteral("Минск"), 51, QDate(1973, 7, 8), -1.0},
            {QStringLiteral("Орлов"), QVariant(), 30, QDate(1994, 3, 4), 7.0},
        });
        ds.Open();
    }

    // Reads by row index without moving the cursor, so it can be called in the middle of a test
    // without causing scroll events or posting an edit.
    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < ds.RecordCount(); ++row)
            names << ds.ValueAt(row, ds.FieldByName(QStringLiteral("Name"))).toString();
        return names;
    }

    QString Name() { return ds.FieldByName(QStringLiteral("name"))->AsString(); }

    TMemDataset ds;
};

// Remembers the events and link notifications of a dataset as short words.
struct Recorder : TDataLink
{
    // Attaches itself as a link and takes over the dataset's event slots, replacing handlers set
    // earlier. The callbacks keep `this`, so the dataset must not raise these events once the
    // recorder is gone.
    explicit Recorder(TDataSet *dataSet)
    {
        SetDataSet(dataSet);
        // Builds one callback per event. Only the pointer to the name is captured, which works
        // because string literals live as long as the program.
        auto add = [this](const char *name) { return [this, name](TDataSet *) { log << QLatin1String(name); }; };
        dataSet->BeforeInsert = add("BeforeInsert");
        dataSet->AfterInsert = add("AfterInsert");
        dataSet->BeforeEdit = add("BeforeEdit");
        dataSet->AfterEdit = add("AfterEdit");
        dataSet->BeforePost = add("BeforePost");
        dataSet->AfterPost = add("AfterPost");
        dataSet->BeforeCancel = add("BeforeCancel");
        dataSet->AfterCancel = add("AfterCancel");
        dataSet->BeforeDelete = add("BeforeDelete");
        dataSet->AfterDelete = add("AfterDelete");
        dataSet->BeforeScroll = add("BeforeScroll");
        dataSet->AfterScroll = add("AfterScroll");
        dataSet->OnNewRecord = add("NewRecord");
    }
    // General changes are counted apart from the log, so the expected word lists hold just dataset
    // events and row insertions or removals.
    void DataSetChanged() override { ++changed; }
    void RowsInserted(int first, int) override { log << QStringLiteral("+row%1").arg(first); }
    void RowsRemoved(int first, int) override { log << QStringLiteral("-row%1").arg(first); }
    void RecordChanged(int, TField *) override { ++recordChanges; }
    void ActiveChanged() override { ++activeChanges; }

    QStringList log;
    int changed = 0;
    int recordChanges = 0;
    int activeChanges = 0;
};

} // namespace

// Without records both ends are reached at once, the record number is 0 and the current row is -1.
// Reading a field gives null and `Next` does nothing, whereas `Delete` has no record to work on
// and throws.
TEST(DataSetEmpty, OpensWithNoRecords)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("A"), TFieldType::Integer);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("A"))->IsNull());
    ds.Next();
    EXPECT_EQ(ds.CurrentRow(), -1);
    EXPECT_THROW(ds.Delete(), Exception);
    // Edit on an empty dataset starts an insert, as grids expect.
    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    EXPECT_EQ(ds.RecordCount(), 1);
    // Cancelling removes the record that `Edit` had inserted, which brings the dataset back to
    // empty.
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.Eof());
}

TEST_F(DataSetTest, CursorWalksEveryRowAndStopsAtTheEnds)
{
    QStringList seen;
    ds.First();
    // Arriving on the last row does not set `Eof`; only a further `Next` does. That is why the
    // loop sees all five rows and ends with the cursor still on record 5.
    while (!ds.Eof()) {
        seen << Name();
        ds.Next();
    }
    EXPECT_EQ(seen, Names());
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(Name(), QStringLiteral("Орлов"));

    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 4);
    // The result is the distance really moved: from record 4 only three steps back are possible,
    // so a request for -10 returns -3 and sets `Bof`.
    EXPECT_EQ(ds.MoveBy(-10), -3);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Last();
    // Unlike stepping onto the last row with `Next`, `Last` sets `Eof` immediately.
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 5);
    ds.SetRecNo(3);
    EXPECT_EQ(Name(), QStringLiteral("иванова"));
    ds.SetRecNo(9); // out of range: stays
    EXPECT_EQ(ds.RecNo(), 3);
}

TEST_F(DataSetTest, TypedAccessAndDottedNames)
{
    TField *city = ds.FieldByName(QStringLiteral("org.city"));
    // The search ignores case, but the field keeps the spelling it was defined with.
    EXPECT_EQ(city->FieldName(), QStringLiteral("Org.City"));
    EXPECT_EQ(city->AsString(), QStringLiteral("Минск"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Age"))->AsInteger(), 40);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Age"))->AsString(), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("Sum"))->AsFloat(), 10.5);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Born"))->AsDateTime(), TDateTime::fromDate(QDate(1984, 1, 2)));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Born"))->DisplayText(), QStringLiteral("02.01.1984"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->Size(), 10);
    // `FindField` reports an unknown name with a null pointer, `FieldByName` with an exception, so
    // the result of the first must be checked before use.
    EXPECT_EQ(ds.FindField(QStringLiteral("Missing")), nullptr);
    EXPECT_THROW(ds.FieldByName(QStringLiteral("Missing")), Exception);

    ds.Next(); // Петров: no date
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Born"))->IsNull());
    // A null date reads as a default `TDateTime` and as empty text, without an exception.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Born"))->AsDateTime(), TDateTime());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Born"))->DisplayText(), QString());
}

TEST(DataSetFields, ValuesAreConvertedToTheFieldType)
{
    // There are three outcomes: an invalid `expected` means the write must throw, a valid but null
    // one means the field becomes null, and anything else is the value read back after posting.
    struct Case
    {
        TFieldType type;
        int size;
        QVariant input;
        QVariant expected; // invalid: the write is refused
    };
    // Size 5 cuts "длинная строка" to "длинн" in a string field but not in a memo. An integer
    // field rounds 2.6 to 3 and refuses 2^40, which is beyond 32 bits and fits only the large
    // type. Text numbers may have outer blanks, a space between thousands and a decimal comma. The
    // date 31.02.2023 does not exist and is refused, while a zero `TDateTime` becomes null.
    const QList<Case> cases = {
        {TFieldType::String, 5, QStringLiteral("длинная строка"), QStringLiteral("длинн")},
        {TFieldType::String, 0, QStringLiteral(""), QVariant(QMetaType(QMetaType::QString))},
        {TFieldType::String, 0, QStringLiteral(" "), QStringLiteral(" ")},
        {TFieldType::Memo, 5, QStringLiteral("длинная строка"), QStringLiteral("длинная строка")},
        {TFieldType::Integer, 0, QStringLiteral(" 42 "), 42},
        {TFieldType::Integer, 0, 2.6, 3},
        {TFieldType::Integer, 0, QStringLiteral("4x"), QVariant()},
        {TFieldType::Integer, 0, qlonglong(1) << 40, QVariant()},
        {TFieldType::LargeInt, 0, qlonglong(1) << 40, qlonglong(1) << 40},
        {TFieldType::Integer, 0, QVariant::fromValue(TObjectID::fromInt(17)), 17},
        {TFieldType::Float, 0, QStringLiteral("1 234,5"), 1234.5},
        {TFieldType::Float, 0, QStringLiteral("abc"), QVariant()},
        {TFieldType::Boolean, 0, QStringLiteral("Да"), true},
        {TFieldType::Boolean, 0, QStringLiteral("false"), false},
        {TFieldType::Boolean, 0, QStringLiteral("может"), QVariant()},
        {TFieldType::Date, 0, QStringLiteral("31.12.2023"), QDate(2023, 12, 31)},
        {TFieldType::Date, 0, QStringLiteral("31.02.2023"), QVariant()},
        {TFieldType::Date, 0, QVariant::fromValue(TDateTime(0)), QVariant(QMetaType(QMetaType::QDate))},
        {TFieldType::DateTime, 0, QVariant::fromValue(TDateTime::fromQDateTime(QDateTime(QDate(2020, 2, 3), QTime(4, 5, 6)))),
         QDateTime(QDate(2020, 2, 3), QTime(4, 5, 6))},
        {TFieldType::Time, 0, QStringLiteral("10:20"), QTime(10, 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toString().toStdString());
        TMemDataset ds;
        ds.AddFieldDef(QStringLiteral("F"), c.type, c.size);
        ds.Open();
        ds.Append();
        TField *field = ds.Field(0);
        // An invalid variant is also null, so this check has to come before `isNull`, or refused
        // values would be taken for empty ones.
        if (!c.expected.isValid()) {
            EXPECT_THROW(field->SetAsVariant(c.input), Exception);
            // A refused write must leave the field as it was, here null in the freshly appended
            // record.
            EXPECT_TRUE(field->IsNull());
        } else {
            field->SetAsVariant(c.input);
            ds.Post();
            if (c.expected.isNull())
                EXPECT_TRUE(field->IsNull());
            else
                EXPECT_EQ(field->AsVariant(), c.expected);
        }
    }
}

// `SetRows` accepts the long text as given; the limit of 10 is applied by the field on reading,
// which leaves "Константин".
TEST_F(DataSetTest, StringsLongerThanTheFieldAreCutWhenRead)
{
    ds.SetRows({{QStringLiteral("Константинопольский"), QVariant(), 1, QVariant(), 0.0}});
    EXPECT_EQ(Name(), QStringLiteral("Константин"));
}

TEST_F(DataSetTest, EditPostAndCancel)
{
    // The field is fetched once and used through several edits, because it shows whatever record
    // is current and does not belong to one row.
    TField *name = ds.FieldByName(QStringLiteral("Name"));
    EXPECT_THROW(name->SetAsString(QStringLiteral("X")), Exception); // browsing
    ds.Edit();
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    name->SetAsString(QStringLiteral("Новиков"));
    EXPECT_TRUE(ds.Modified());
    ds.Cancel();
    EXPECT_EQ(Name(), QStringLiteral("Иванов"));
    EXPECT_EQ(ds.State(), TDataSetState::Browse);

    ds.Edit();
    name->SetAsString(QStringLiteral("Новиков"));
    ds.Post();
    EXPECT_EQ(Name(), QStringLiteral("Новиков"));

    // Moving while editing posts the record.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Age"))->SetAsInteger(41);
    ds.Next();
    EXPECT_EQ(ds.State(), TDataSetState::Browse);
    // The cursor is already on the second record, so the posted age is read by row index 0.
    EXPECT_EQ(ds.ValueAt(0, ds.FieldByName(QStringLiteral("Age"))).toInt(), 41);

    ds.FieldByName(QStringLiteral("Age"))->SetReadOnly(true);
    // A read-only field does not prevent editing the record; only the write to that field throws.
    // A read-only dataset, checked below, refuses editing, appending and deleting altogether.
    ds.Edit();
    EXPECT_THROW(ds.FieldByName(QStringLiteral("Age"))->SetAsInteger(1), Exception);
    ds.Cancel();

    ds.SetReadOnly(true);
    EXPECT_THROW(ds.Edit(), Exception);
    EXPECT_THROW(ds.Append(), Exception);
    EXPECT_THROW(ds.Delete(), Exception);
}

TEST_F(DataSetTest, RequiredFieldKeepsTheRecordInEditState)
{
    ds.Append();
    ds.FieldByName(QStringLiteral("Age"))->SetAsInteger(5);
    EXPECT_THROW(ds.Post(), Exception);
    // The required field is checked on posting, and a failed post keeps the insert open. The
    // missing name can be filled in and `Post` called again without losing the age entered before.
    EXPECT_EQ(ds.State(), TDataSetState::Insert);
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Новый"));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(Names().last(), QStringLiteral("Новый"));
}

TEST_F(DataSetTest, PostErrorHandlerDecides)
{
    // An error of BeforePost stops the post and leaves the record in edit.
    ds.BeforePost = [](TDataSet *) { throw Exception(QStringLiteral("занято")); };
    ds.Edit();
    EXPECT_THROW(ds.Post(), Exception);
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
    ds.BeforePost = nullptr;

    // The post step itself goes through the handler, which may mend and retry.
    int attempts = 0;
    // No new `Edit` is needed, because the failed post above left the record in the edit state.
    ds.FieldByName(QStringLiteral("Name"))->Clear();
    ds.OnPostError = [&](TDataSet *dataSet, const Exception &error) {
        ++attempts;
        EXPECT_TRUE(error.message().contains(QStringLiteral("должно иметь значение")));
        // The handler may write to the field since the record is still being edited. Returning
        // `Retry` runs the post again, now with a name, so the handler is called once only;
        // without the mended value the same error would come back.
        dataSet->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Исправлен"));
        return TDataAction::Retry;
    };
    ds.Post();
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(Name(), QStringLiteral("Исправлен"));

    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->Clear();
    ds.OnPostError = [](TDataSet *, const Exception &) { return TDataAction::Abort; };
    // `Abort` turns the original error into `EAbort`, and the record again stays in the edit
    // state.
    EXPECT_THROW(ds.Post(), EAbort);
    EXPECT_EQ(ds.State(), TDataSetState::Edit);
}

TEST_F(DataSetTest, InsertAppendAndTheirEvents)
{
    Recorder rec(&ds);
    // Replaces the recorder's own handler for this event, so it has to log the word itself to keep
    // the sequence complete.
    ds.OnNewRecord = [&](TDataSet *d) {
        rec.log << QStringLiteral("NewRecord");
        d->FieldByName(QStringLiteral("Age"))->SetAsInteger(18);
    };
    ds.Next();
    ds.Insert(); // before the current record
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Age"))->AsInteger(), 18);
    EXPECT_FALSE(ds.Modified()); // defaults are no change
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Вставлен"));
    ds.Post();
    EXPECT_EQ(Names().at(1), QStringLiteral("Вставлен"));
    // The first two words come from `Next`. Row numbers in the log count from 0, so "+row1" is
    // record 2. `NewRecord` follows the insertion of the row, because the default age needs a
    // record to be written to.
    EXPECT_EQ(rec.log, QStringList({"BeforeScroll", "AfterScroll", "BeforeInsert", "BeforeScroll", "+row1",
                                    "NewRecord", "AfterInsert", "AfterScroll", "BeforePost", "AfterPost"}));

    // An untouched appended record vanishes when the cursor leaves it.
    rec.log.clear();
    ds.Append();
    EXPECT_EQ(ds.RecordCount(), 7);
    // The default age does not count as a change, so leaving the record cancels it instead of
    // posting it. The log shows this as `BeforeCancel`, "-row6" and `AfterCancel` ahead of the
    // scroll events.
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(rec.log, QStringList({"BeforeInsert", "BeforeScroll", "+row6", "NewRecord", "AfterInsert",
                                    "AfterScroll", "BeforeCancel", "-row6", "AfterCancel", "BeforeScroll",
                                    "AfterScroll"}));

    // Delete while inserting cancels the insert.
    ds.Append();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Z"));
    // Only the unposted record disappears: the count goes from 7 back to 6, and no stored row is
    // lost.
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(DataSetTest, DeleteMovesToTheNextRecordOrTheNewLast)
{
    Recorder rec(&ds);
    ds.SetRecNo(2);
    // Drops the scroll events caused by `SetRecNo`, so that only those of the deletion are
    // compared.
    rec.log.clear();
    ds.Delete();
    // After a deletion the following record moves up into the freed row, so the record number
    // stays 2. Deleting the last of the remaining four has no follower, and the cursor steps back
    // to record 3.
    EXPECT_EQ(Name(), QStringLiteral("иванова"));
    EXPECT_EQ(rec.log, QStringList({"BeforeDelete", "BeforeScroll", "-row1", "AfterDelete", "AfterScroll"}));
    ds.Last();
    ds.Delete();
    EXPECT_EQ(Name(), QStringLiteral("Сидоров"));
    EXPECT_EQ(ds.RecNo(), 3);
    while (!ds.IsEmpty())
        ds.Delete();
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.Eof() && ds.Bof());
}

TEST_F(DataSetTest, LocateAndLookup)
{
    struct Case
    {
        QString fields;
        QVariant values;
        TLocateOptions options;
        int recNo; // 0: not found
    };
    // The partial search for "иванов" respects case and therefore skips "Иванов" and finds record
    // 3. Age 30 fits two people, so the second value decides: an empty city leads to record 5,
    // "Брест" to record 2. Search values are converted to the field type, and text that is no
    // number simply finds nothing.
    const QList<Case> cases = {
        {QStringLiteral("Name"), QStringLiteral("Петров"), {}, 2},
        {QStringLiteral("Name"), QStringLiteral("петров"), {}, 0},
        {QStringLiteral("name"), QStringLiteral("петров"), TLocateOption::CaseInsensitive, 2},
        {QStringLiteral("Name"), QStringLiteral("Иван"), TLocateOption::PartialKey, 1},
        {QStringLiteral("Name"), QStringLiteral("иванов"), TLocateOption::PartialKey, 3},
        {QStringLiteral("Name"), QStringLiteral("ИВАНОВА"), TLocateOption::CaseInsensitive, 3},
        {QStringLiteral("Age;Org.City"), QVariantList{30, QVariant()}, {}, 5},
        {QStringLiteral("Age;Org.City"), QVariantList{QStringLiteral("30"), QStringLiteral("Брест")}, {}, 2},
        {QStringLiteral("Born"), QStringLiteral("08.07.1973"), {}, 4},
        {QStringLiteral("Age"), QStringLiteral("тридцать"), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields.toStdString() + " " + c.values.toString().toStdString());
        ds.SetRecNo(1);
        ds.Next();
        ds.Prior();
        const bool found = ds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.recNo != 0);
        // Each case starts on record 1, so a failed search must leave the cursor there.
        EXPECT_EQ(ds.RecNo(), c.recNo ? c.recNo : 1);
    }
    // Two field names need a list of two values; a single value is an error and not a search by
    // the first field.
    EXPECT_THROW(ds.Locate(QStringLiteral("Age;Name"), 30), Exception);
    EXPECT_EQ(ds.Lookup(QStringLiteral("Age"), 51, QStringLiteral("Name")).toString(), QStringLiteral("Сидоров"));
    // A failed lookup returns an invalid variant and does not throw.
    EXPECT_EQ(ds.Lookup(QStringLiteral("Age"), 99, QStringLiteral("Name")), QVariant());
    EXPECT_EQ(ds.RecNo(), 1); // Lookup does not move
}

TEST_F(DataSetTest, BookmarksFollowTheirRecord)
{
    ds.SetRecNo(4);
    // Taken on record 4. The insertion at the front shifts that record to 5, and the bookmark must
    // still lead to it, so it identifies the record and not its position.
    const TBookmark sidorov = ds.GetBookmark();
    ds.First();
    ds.Insert();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Первый"));
    ds.Post();
    ASSERT_TRUE(ds.BookmarkValid(sidorov));
    const TBookmark first = ds.GetBookmark();
    // Bookmarks are ordered by where their records stand now, here 1 against 5, not by the time
    // they were taken.
    EXPECT_LT(ds.CompareBookmarks(first, sidorov), 0);
    ds.GotoBookmark(sidorov);
    EXPECT_EQ(Name(), QStringLiteral("Сидоров"));
    EXPECT_EQ(ds.RecNo(), 5);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(sidorov));
    EXPECT_THROW(ds.GotoBookmark(sidorov), Exception);
    EXPECT_FALSE(ds.BookmarkValid(TBookmark()));
    // An empty bookmark has no position, so the comparison yields 0 instead of failing.
    EXPECT_EQ(ds.CompareBookmarks(TBookmark(), first), 0);
    ds.Close();
    // Closing ends the life of bookmarks, even of those whose record was never deleted.
    EXPECT_FALSE(ds.BookmarkValid(first));
}

TEST_F(DataSetTest, DisabledControlsSendOneChangeAtTheEnd)
{
    Recorder rec(&ds);
    // The calls are counted: after two of them the first `EnableControls` sends nothing, and only
    // the second releases a single `DataSetChanged` for the edit, the append and the move
    // together.
    ds.DisableControls();
    ds.DisableControls();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Age"))->SetAsInteger(1);
    ds.Post();
    ds.Append();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Новый"));
    ds.Post();
    ds.Last();
    ds.EnableControls();
    EXPECT_EQ(rec.changed, 0);
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(rec.changed, 1);
    EXPECT_EQ(rec.recordChanges, 0);
    // Dataset events still run while controls are disabled.
    EXPECT_TRUE(rec.log.contains(QStringLiteral("AfterPost")));
    // The appended record would have been reported as "+row5"; while controls are disabled such
    // row messages are left out, and the final change stands for them.
    EXPECT_FALSE(rec.log.contains(QStringLiteral("+row5")));

    // Nothing happened: no change is sent.
    ds.DisableControls();
    ds.EnableControls();
    ds.EnableControls(); // unbalanced extra call is harmless
    EXPECT_EQ(rec.changed, 1);
}

// Fields made by `Open` vanish on `Close`, while those added with `AddField` stay and then decide
// alone which columns the dataset shows. Here the declared size 3 is smaller than the column's 20,
// so "Минск" reads as "Мин".
TEST_F(DataSetTest, DeclaredFieldsOutliveCloseAndLimitTheColumns)
{
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0); // default fields go with Close
    TField *city = ds.AddField(QStringLiteral("Org.City"), TFieldType::String, 3);
    city->SetDisplayLabel(QStringLiteral("Город"));
    ds.Open();
    EXPECT_EQ(ds.FieldCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("ORG.CITY")), city);
    EXPECT_EQ(city->AsString(), QStringLiteral("Мин"));
    EXPECT_EQ(city->DisplayLabel(), QStringLiteral("Город"));
    // Fields can be declared only while the dataset is closed.
    EXPECT_THROW(ds.AddField(QStringLiteral("Age"), TFieldType::Integer), Exception);
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 1);

    ds.AddField(QStringLiteral("NoSuchColumn"), TFieldType::Integer);
    // A declared field without a matching column makes opening fail, and the dataset must then
    // remain closed rather than half open.
    EXPECT_THROW(ds.Open(), Exception);
    EXPECT_FALSE(ds.Active());
}

TEST_F(DataSetTest, RefreshKeepsTheCurrentRecord)
{
    ds.SetRecNo(3);
    const TBookmark mark = ds.GetBookmark();
    Recorder rec(&ds);
    ds.Refresh();
    // Equal keys show that the same record is current after the refresh, and listeners receive
    // exactly one change for it.
    EXPECT_EQ(ds.GetBookmark().Key, mark.Key);
    EXPECT_EQ(rec.changed, 1);
    // Replacing the rows of an open dataset puts the cursor on the first new record. The row gives
    // a value for the first of the five fields only.
    ds.SetRows({{QStringLiteral("Один")}});
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(Name(), QStringLiteral("Один"));
}

TEST_F(DataSetTest, DisplayFormats)
{
    TField *sum = ds.FieldByName(QStringLiteral("Sum"));
    EXPECT_EQ(sum->DisplayText(), QStringLiteral("10.5"));
    // Changing the format needs no edit state, as it affects the display text and not the value.
    // "0.00" pads 10.5 to "10.50", while "0.##" drops the unneeded zero.
    sum->SetDisplayFormat(QStringLiteral("0.00"));
    EXPECT_EQ(sum->DisplayText(), QStringLiteral("10.50"));
    sum->SetDisplayFormat(QStringLiteral("0.##"));
    EXPECT_EQ(sum->DisplayText(), QStringLiteral("10.5"));
    ds.Edit();
    sum->SetAsFloat(1234567.0);
    sum->SetDisplayFormat(QStringLiteral("0.##"));
    // A large whole number must appear without an exponent and without a trailing decimal point.
    EXPECT_EQ(sum->DisplayText(), QStringLiteral("1234567"));
    TField *born = ds.FieldByName(QStringLiteral("Born"));
    born->SetDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(born->DisplayText(), QStringLiteral("1984-01-02"));
}

TEST(DataSetOpen, EventsAndReopen)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("A"), TFieldType::Integer);
    ds.SetRows({{1}, {2}});
    QStringList log;
    ds.BeforeOpen = [&](TDataSet *) { log << QStringLiteral("BeforeOpen"); };
    ds.AfterOpen = [&](TDataSet *) { log << QStringLiteral("AfterOpen"); };
    ds.AfterScroll = [&](TDataSet *) { log << QStringLiteral("AfterScroll"); };
    ds.BeforeClose = [&](TDataSet *) { log << QStringLiteral("BeforeClose"); };
    ds.AfterClose = [&](TDataSet *) { log << QStringLiteral("AfterClose"); };
    ds.Open();
    ds.Edit();
    ds.Field(0)->SetAsInteger(10);
    // Closing drops the unposted change; the rows stay for the next open.
    ReopenDataSet(&ds);
    // The 10 was never posted, so the reopened dataset shows the stored 1 again.
    EXPECT_EQ(ds.Field(0)->AsInteger(), 1);
    EXPECT_EQ(ds.RecordCount(), 2);
    // Each opening is followed by `AfterScroll`, because the cursor is placed on the first record.
    // Handlers survive closing, so the second opening is logged as well.
    EXPECT_EQ(log, QStringList({"BeforeOpen", "AfterOpen", "AfterScroll", "BeforeClose", "AfterClose",
                                "BeforeOpen", "AfterOpen", "AfterScroll"}));
    EXPECT_THROW(ds.AddFieldDef(QStringLiteral("B"), TFieldType::Integer), Exception);
    ds.Close();
    // A closed dataset reports no records although its rows are kept, and moving the cursor
    // throws.
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_THROW(ds.First(), Exception);
}
