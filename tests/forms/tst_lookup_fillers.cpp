// Select texts of the name lists and lookups, run on a real reference table
// in an embedded database: duplicate names fold into the larger identifier,
// nameless rows are skipped, the lookup editor loads its book on first use.
#include "../framework/tst_db_fixture.h"
#include "dataset/fw_mem_dataset.h"
#include "editors/qrb_reference_edits.h"
#include "form_base.h"
#include "form_registry.h"
#include "mem_storage_traits.h"
#include "reference_pickers.h"
#include "select_builders.h"
#include "tst_editors_fixture.h"

#include <QComboBox>

namespace {

// A select run in the embedded database, its rows copied into memory.
std::unique_ptr<TDataSet> RunInto(TDBTransaction &transaction, const QString &sql)
{
    // The rows are copied out because the query is local and ends with this function, while the
    // callers keep the returned dataset and move through it afterwards.
    TDBQuery query(transaction);
    query.SetSQL(sql);
    query.Open();
    auto rows = std::make_unique<TMemDataset>();
    const int count = query.FieldCount();
    for (int i = 0; i < count; ++i) {
        // The field definitions come from the query and not from its rows, so a select that finds
        // nothing still yields a dataset with its columns. The four number types listed become
        // Float, dates and timestamps become Date, and whatever is left becomes String.
        const TDBFieldInfo info = query.FieldInfo(i);
        const bool number = info.type == TDBFieldType::BigInt || info.type == TDBFieldType::Integer
                            || info.type == TDBFieldType::SmallInt || info.type == TDBFieldType::Double;
        const bool date = info.type == TDBFieldType::Date || info.type == TDBFieldType::Timestamp;
        rows->AddFieldDef(info.name, number ? TFieldType::Float : date ? TFieldType::Date : TFieldType::String);
    }
    QList<QVariantList> values;
    for (; !query.Eof(); query.Next()) {
        QVariantList row;
        // A database null is kept as an invalid QVariant and not turned into an empty text or a
        // zero, so the fillers can still tell a nameless row from a named one.
        for (int i = 0; i < count; ++i)
            row.append(query.IsNull(i) ? QVariant() : query.Value(i));
        values.append(row);
    }
    rows->SetRows(values);
    rows->Open();
    return rows;
}

// Record dialogs as a test answers them; the dialog sets the name of a new record.
class FakeDialogs : public IReferenceFormServices
{
public:
    TFormTreeNode *FindTreeNode(int, const QString &) override { return nullptr; }
    bool SelectRecordEx(const TFormClass &, TSelectParams &) override { return false; }
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override
    {
        return nullptr;
    }
    const TPDClass *GetPDObjectClass(const TFormClass &) override { return nullptr; }
    void EditInListForm(const TFormClass &, TFormTreeNode *, TPDObject *) override {}
    // Logs class name, mode and start value as one string, in which 0 stands for an addition and 1
    // for an edit. An edit passes no value, so its entry ends in a blank: "OrgDialog 1 ". The
    // identifier is noted before the answer goes back, so a test can look for the record after a
    // cancelled dialog as well as after an accepted one.
    int ExecuteEditDialog(const TFormClass &dialog, TPDObject *object, int mode, const QVariant &value) override
    {
        calls.append(QStringLiteral("%1 %2 %3").arg(dialog.ClassName()).arg(mode).arg(value.toString()));
        lastID = object->GetID();
        return result;
    }
    void MarkDialogModified(QWidget *) override { ++marked; }
    bool Confirm(const QString &) override { return false; }

    // The answer given to the editor: with 2 an added record is dropped again, with 1 it is kept.
    // Tests that need an accepted dialog set 1 first.
    int result = 2;
    QStringList calls;
    TObjectID lastID;
    int marked = 0;
};

// Lends the registry a dialog class under a known name. FakeDialogs answers for it, so no window
// of this class is opened.
class OrgDialog : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(OrgDialog, TFormBase)

public:
    using TFormBase::TFormBase;
};

// Two separate stores are at work here. Selects go through the runner to the table testorg of the
// embedded database, while records created and saved as objects land in MemStorage. A record added
// through an editor therefore shows in MemStorage::Db() and does not change the four rows that the
// selects return.
class LookupFillers : public DBTest
{
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        MemStorage::SetUpStorage();
        RegisterPDClass(TpdTestOrg::Class(), QStringLiteral("Организация"));
        session = MemStorage::OpenSession(QStringLiteral("anna"));
        MainSession = session;
        connection.Open(params);
        transaction = std::make_unique<TDBTransaction>(connection);
        // The table is committed on its own before the rows are inserted, and the rows are
        // committed in turn, so the selects of a test start from settled data.
        run(*transaction, QStringLiteral("create table testorg (id numeric(18,4) not null primary key, "
                                         "kod varchar(10), name varchar(100))"));
        transaction->Commit();
        // Each row serves a case: identifiers 2 and 3 share the name Альфа and fold into 3, and 4
        // has no name at all. The codes give the order 2, 1, 3, 4, which differs from the order by
        // identifier, so a list sorted by Kod can be told from an unsorted one.
        const struct
        {
            int id;
            const char *kod;
            const char *name;
        } rows[] = {{1, "B", "Бета"}, {2, "A", "Альфа"}, {3, "C", "Альфа"}, {4, "D", nullptr}};
        for (const auto &row : rows) {
            run(*transaction, QStringLiteral("insert into testorg values (:id, :kod, :name)"),
                {{QStringLiteral("id"), row.id},
                 {QStringLiteral("kod"), QString::fromUtf8(row.kod)},
                 {QStringLiteral("name"), row.name ? QVariant(QString::fromUtf8(row.name)) : QVariant()}});
        }
        transaction->Commit();
        // Each select text is logged before it runs, so the size of the log tells whether a call
        // queried at all. The runner also checks that the session handed in is the one the test
        // opened.
        SetSelectRunner([this](TDMSession *s, const QString &sql) {
            EXPECT_EQ(s, session);
            selects.append(sql);
            return RunInto(*transaction, sql);
        });
        SetReferenceFormServices(&dialogs);
        SetExceptionHandler([this](const QString &message) { errors.append(message); });
    }
    // The handlers and the runner capture the fixture, so they are taken out before its parts go.
    // The transaction is released before its connection closes, and the base fixture comes last.
    // Removing the lookup hooks here also serves the derived fixture, which is the one that
    // installs them.
    void TearDown() override
    {
        SetExceptionHandler(nullptr);
        SetReferenceFormServices(nullptr);
        RemoveLookupEditHooks();
        SetSelectRunner(nullptr);
        transaction.reset();
        connection.Close();
        MainSession = nullptr;
        UnregisterPDClass(TpdTestOrg::Class());
        MemStorage::TearDownStorage();
        DBTest::TearDown();
    }

    TDMSession *session = nullptr;
    TDBConnection connection;
    std::unique_ptr<TDBTransaction> transaction;
    QStringList selects;
    QStringList errors;
    FakeDialogs dialogs;
};

// Compares whole texts, doubled and trailing blanks included, so a change in spacing alone fails
// here. The name lists wrap the select in a grouping with MAX(ID), which is what folds equal
// names; the lookup texts have no grouping and keep every row.
TEST(SelectTexts, AreBuiltFromTheMapperTableAndKey)
{
    const TNsiTable org{QStringLiteral("org"), QStringLiteral("ID")};
    // In the second case the order expression Kod also enters the inner select and the group by,
    // because a grouped select can only sort by what it groups or aggregates. Two rows with one
    // name but different codes then stay apart.
    const struct
    {
        QString sql;
        const char *expected;
    } cases[] = {
        {NsiEditListSQL(org, QStringLiteral("a.Name"), QString(), QString()),
         "select MAX(ID) ID, name from ( select ID ID, a.Name Name  from org a  ) group by name order by name"},
        {NsiEditListSQL(org, QStringLiteral("a.Kod||' <'||a.Name||'>'"), QStringLiteral("a.Kod > '1'"),
                        QStringLiteral("Kod")),
         "select MAX(ID) ID, name, Kod from ( select ID ID, a.Kod||' <'||a.Name||'>' Name , Kod from org a  where "
         "a.Kod > '1' ) group by name, Kod order by Kod"},
        {TableListSQL(org, QStringLiteral("Name"), QString()),
         "select MAX(ID) ID, name from ( select ID ID, Name Name  from org a  ) group by name order by name "},
        {TableListSQL(org, QStringLiteral("Name"), QStringLiteral("a.Kod is not null")),
         "select MAX(ID) ID, name from ( select ID ID, Name Name  from org a  where a.Kod is not null ) group by "
         "name order by name "},
        {LookupRowSQL(org, {QStringLiteral("a.Name"), QStringLiteral("a.Kod")},
                      {QStringLiteral("OrgName"), QStringLiteral("OrgKod")}, QString()),
         "select ID , OrgName, OrgKod from ( select ID ID , a.Name OrgName, a.Kod OrgKod from org a  ) order by 2 "},
        {LookupEditListSQL(org, QStringLiteral("Name,Kod"), QString()),
         "select ID ID, Name,Kod from org order by 2 "},
        {LookupEditListSQL(org, QStringLiteral("Name"), QStringLiteral("Kod <> ''")),
         "select ID ID, Name from org where Kod <> '' order by 2 "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.sql, QString::fromUtf8(c.expected));
}

// The position counts decimals whatever its sign: -2 gives two and 3 gives three. Zero leaves the
// bare point, and no position at all falls back to six decimals.
TEST(SelectTexts, CurrencyFormatsTakeTheRoundingPosition)
{
    EXPECT_EQ(CurrencyDisplayFormat(-2), QStringLiteral(",0.00"));
    EXPECT_EQ(CurrencyDisplayFormat(3), QStringLiteral(",0.000"));
    EXPECT_EQ(CurrencyDisplayFormat(0), QStringLiteral(",0."));
    EXPECT_EQ(CurrencyDisplayFormat(std::nullopt), QStringLiteral(",0.000000"));
}

// The record refers to organisation 3. Of the four rows the nameless one is skipped and the two
// named Альфа fold into one entry, which leaves Альфа with 3 and Бета with 1.
TEST_F(LookupFillers, PickEditorListFoldsDuplicateNamesIntoTheLargerIdentifier)
{
    TMemDataset record;
    record.AddFieldDef(QStringLiteral("OrgID"), TFieldType::Float);
    record.SetRows({{3}});
    record.Open();
    TqrbDBNsiEdit edit;
    edit.SelectFieldID = QStringLiteral("OrgID");
    edit.SelectPDClass = QStringLiteral("TpdTestOrg");
    edit.SelectFieldName = QStringLiteral("a.Name");
    FillNsiEditList(session, &edit, &record);
    // An assertion and not an expectation, because the next line takes the first element of the
    // log.
    ASSERT_EQ(selects.size(), 1);
    EXPECT_TRUE(selects.first().contains(QStringLiteral("from testorg a")));
    EXPECT_EQ(edit.count(), 2);
    EXPECT_EQ(edit.itemText(0), QStringLiteral("Альфа"));
    EXPECT_EQ(edit.itemText(1), QStringLiteral("Бета"));
    EXPECT_EQ(edit.IDList(), (QStringList{QStringLiteral("3"), QStringLiteral("1")}));
    // The current value 3 is found at position 0 only because folding keeps the larger identifier.
    // Had 2 been kept, the record's own value would be missing from the list.
    EXPECT_EQ(edit.currentIndex(), 0);

    // Ordered by another expression, filtered.
    edit.SelectFilter = QStringLiteral("a.Kod <> 'C'");
    // The filter drops row 3, so Альфа is now represented by 2. Sorted by code, A (2) comes before
    // B (1). The record still holds 3, which is no longer listed, so nothing is selected and the
    // index is -1.
    edit.SelectFilterOrder = QStringLiteral("Kod");
    FillCxNsiEditList(session, &edit, &record);
    EXPECT_EQ(edit.IDList(), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(edit.currentIndex(), -1);

    // Without a key field only the text is cleared.
    edit.SelectFieldID.clear();
    // The select count stays at 2, the number after the two earlier fills: with no key field the
    // filler returns without a query.
    FillNsiEditList(session, &edit, &record);
    EXPECT_EQ(selects.size(), 2);
    EXPECT_EQ(edit.currentIndex(), -1);
}

// The combo box and the identifier list start with leftovers, so the test also shows that a fill
// replaces old content and does not append to it.
TEST_F(LookupFillers, PlainFillersSkipNamelessRowsAndChooseNothing)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("старое")});
    combo.setCurrentIndex(0);
    QStringList ids{QStringLiteral("99")};
    FillComboFromTable(session, &combo, QStringLiteral("TpdTestOrg"), QStringLiteral("Name"), QString(), ids);
    EXPECT_EQ(combo.count(), 2);
    // Unlike the pick editor's filler, this one has no record to take a value from, so the earlier
    // selection is cleared and none takes its place.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("3"), QStringLiteral("1")}));

    // Here the displayed column is Kod, so row 4 stays in: it has a code, D, and only its name is
    // null. A row counts as nameless by the selected column, not by the column called name.
    QStringList names;
    FillStringsFromTable(session, QStringLiteral("TpdTestOrg"), QStringLiteral("Kod"), QStringLiteral("a.ID > 1"), ids,
                         names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(ids, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));

    // The class name is resolved through the registered classes, and an unknown one raises an
    // exception instead of giving an empty list.
    EXPECT_THROW(
        FillStringsFromTable(session, QStringLiteral("TpdNoSuch"), QStringLiteral("Kod"), QString(), ids, names),
        Exception);
}

TEST_F(LookupFillers, LookupRowsCheckTheirFieldCountsAndWidths)
{
    // Two expressions and two captions meet a single alias. The expressions, aliases and captions
    // are parallel lists, so unequal counts are refused.
    try {
        SetupLookupEditorRow(session, QStringLiteral("TpdTestOrg"), QStringLiteral("a.Name;a.Kod"),
                             QStringLiteral("N"), QStringLiteral("Название;Код"), QString(), QString(), QString());
        FAIL() << "unequal counts";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Количество полей не совпадает"));
    }
    // The counts are compared before any select is run.
    EXPECT_TRUE(selects.isEmpty());

    // Three columns but only two widths: the widths are then ignored as a whole and not applied to
    // the first two. All columns get width 0 with a minimum of 50, and the drop-down sizes itself.
    // The empty key name becomes ID.
    TLookupComboSetup three = SetupLookupEditorRow(
        session, QStringLiteral("TpdTestOrg"), QStringLiteral("a.Name;a.Kod;a.ID"), QStringLiteral("N;K;I"),
        QStringLiteral("Название;Код;Номер"), QStringLiteral("150;80"), QString(), QStringLiteral("a.Name is not null"));
    EXPECT_TRUE(three.DropDownAutoSize);
    EXPECT_EQ(three.KeyFieldNames, QStringLiteral("ID"));
    EXPECT_EQ(three.ListFieldNames, QStringLiteral("N;K;I"));
    ASSERT_EQ(three.Columns.size(), 3);
    for (const TLookupComboColumn &column : three.Columns) {
        EXPECT_EQ(column.Width, 0);
        EXPECT_EQ(column.MinWidth, 50);
    }
    // Ordered by the first alias: Альфа (2, 3), Бета.
    ASSERT_EQ(three.List->RecordCount(), 3);
    three.List->First();
    EXPECT_EQ(three.List->FieldByName(QStringLiteral("N"))->AsString(), QStringLiteral("Альфа"));

    // With as many widths as columns the widths are used and automatic sizing is off. A width that
    // is no number, here x, becomes 50. The key name passed in replaces the default ID.
    TLookupComboSetup two = SetupLookupEditorRow(session, QStringLiteral("TpdTestOrg"), QStringLiteral("a.Name;a.Kod"),
                                                 QStringLiteral("N;K"), QStringLiteral("Название;Код"),
                                                 QStringLiteral("150;x"), QStringLiteral("OrgID"), QString());
    EXPECT_FALSE(two.DropDownAutoSize);
    EXPECT_EQ(two.KeyFieldNames, QStringLiteral("OrgID"));
    EXPECT_EQ(two.Columns.at(0).Width, 150);
    EXPECT_EQ(two.Columns.at(1).Width, 50);

    // A grid column takes a single expression and no widths, so it gets the fixed values 50 and
    // 200. Without a filter all four rows are there, the nameless one included, since each has a
    // code.
    TLookupComboSetup column = SetupLookupGridColumn(session, QStringLiteral("TpdTestOrg"), QStringLiteral("a.Kod"),
                                                     QStringLiteral("K"), QStringLiteral("Код"), QString());
    EXPECT_TRUE(column.DropDownAutoSize);
    EXPECT_EQ(column.DropDownWidth, 200);
    EXPECT_EQ(column.Columns.at(0).Width, 50);
    EXPECT_EQ(column.List->RecordCount(), 4);
}

// A record dialog with a lookup editor of organisations.
class LookupDialog : public LookupFillers
{
protected:
    // The record is opened and put into editing before the editor is bound, so the editor finds a
    // current value to show. Prepare comes after the properties are set, since the columns, widths
    // and dialog name are given through them.
    void SetUp() override
    {
        LookupFillers::SetUp();
        RegisterDialogForm(OrgDialog::Class(), QStringLiteral("Организация"));
        InstallLookupEditHooks();
        record.AddFieldDef(QStringLiteral("OrgID"), TFieldType::Float);
        record.AddFieldDef(QStringLiteral("OrgName"), TFieldType::String, 100);
        record.SetRows({{1, QStringLiteral("Бета")}});
        record.Open();
        record.Edit();
        form.SetFormSession(session);
        edit = new TqrbDBLookupEdit(&form);
        edit->SetDataSource(&record);
        edit->SetDataFieldID(QStringLiteral("OrgID"));
        edit->DataFieldName = QStringLiteral("OrgName");
        edit->SelectPDClass = QStringLiteral("TpdTestOrg");
        edit->SelectFieldList = QStringLiteral("Name,Kod");
        edit->SelectNameList = QStringLiteral("Название,Код");
        edit->SelectWithList = QStringLiteral("150,80");
        edit->SelectDlgFormName = QStringLiteral("OrgDialog");
        edit->NewRecordValue = QStringLiteral("новая");
        edit->Prepare();
        form.show();
    }
    void TearDown() override
    {
        // The editor is a child of the form but bound to the record. Members are destroyed in
        // reverse order, the record before the form, so without this delete the editor would
        // outlive the dataset it is bound to.
        delete edit;
        UnregisterDialogForm(OrgDialog::Class());
        LookupFillers::TearDown();
    }

    TFormBase form;
    TMemDataset record;
    TqrbDBLookupEdit *edit = nullptr;
};

// Until the list is opened, the editor shows the name stored in the record itself through
// DataFieldName, so opening a dialog costs no select for each lookup in it.
TEST_F(LookupDialog, ShowsItsValueWithoutAQueryAndLoadsTheBookOnFirstDropDown)
{
    EXPECT_TRUE(selects.isEmpty());
    EXPECT_TRUE(edit->ListIsPlaceholder());
    EXPECT_EQ(edit->currentText(), QStringLiteral("Бета"));
    // The two columns take 150 and 80, together 230, and the drop-down is 10 wider than that.
    EXPECT_EQ(edit->DropDownWidth(), 240);
    ASSERT_EQ(edit->ListColumns().size(), 2);
    EXPECT_EQ(edit->ListColumns().at(1).Caption, QStringLiteral("Код"));
    EXPECT_EQ(edit->ListColumns().at(1).Width, 80);

    edit->showPopup();
    edit->hidePopup();
    ASSERT_EQ(selects, QStringList{QStringLiteral("select ID ID, Name,Kod from testorg order by 2 ")});
    EXPECT_FALSE(edit->ListIsPlaceholder());
    EXPECT_EQ(edit->ListSource()->RecordCount(), 4);
    EXPECT_EQ(edit->currentText(), QStringLiteral("Бета"));
    // A second opening uses the list already loaded, so the log still holds one select.
    edit->showPopup();
    edit->hidePopup();
    EXPECT_EQ(selects.size(), 1);

    // Choosing Альфа (2) writes its identifier.
    const int row = edit->ListSource()->FindRow(QStringLiteral("ID"), 2);
    emit edit->activated(row);
    EXPECT_EQ(record.FieldByName(QStringLiteral("OrgID"))->AsInteger(), 2);
}

TEST_F(LookupDialog, CancelledAdditionLeavesNoRecordAndOKKeepsIt)
{
    // Empties the in-memory tables, so the row counts below are exactly the records this test
    // adds.
    MemStorage::Db().tables.clear();
    edit->Button(2)->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(dialogs.calls, QStringList{QStringLiteral("OrgDialog 0 новая")});
    EXPECT_EQ(MemStorage::Db().RowCount(QStringLiteral("testorg")), 0);
    // The dialog is marked as modified even though the addition was cancelled, while the list is
    // not loaded for it.
    EXPECT_EQ(dialogs.marked, 1);
    EXPECT_TRUE(selects.isEmpty());

    dialogs.result = 1;
    edit->Button(2)->trigger();
    EXPECT_EQ(MemStorage::Db().RowCount(QStringLiteral("testorg")), 1);
    EXPECT_TRUE(MemStorage::Db().HasRow(QStringLiteral("testorg"), dialogs.lastID));
    EXPECT_EQ(selects.size(), 1) << "the list is loaded again";
    EXPECT_EQ(record.State(), TDataSetState::Edit);
}

// A record added through the editor becomes its value, and what the form
// holds unsaved (a typed name) stays: the bound record is reopened, not reset.
TEST_F(LookupDialog, AddingKeepsTheUnsavedInputAndTakesTheNewRecord)
{
    record.FieldByName(QStringLiteral("OrgName"))->SetAsVariant(QStringLiteral("набрано"));
    dialogs.result = 1;
    edit->Button(2)->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(record.State(), TDataSetState::Edit);
    ASSERT_FALSE(dialogs.lastID.isNull());
    // The new identifier is written into the record although the reopened list cannot contain it:
    // the addition went to MemStorage and the list is read from the database.
    EXPECT_EQ(IDFromValue(record.FieldByName(QStringLiteral("OrgID"))->AsVariant()), dialogs.lastID);
    EXPECT_EQ(record.FieldByName(QStringLiteral("OrgName"))->AsString(), QStringLiteral("набрано"));

    // Editing the record keeps the input just as well.
    record.FieldByName(QStringLiteral("OrgName"))->SetAsVariant(QStringLiteral("снова"));
    edit->Button(1)->trigger();
    EXPECT_EQ(IDFromValue(record.FieldByName(QStringLiteral("OrgID"))->AsVariant()), dialogs.lastID);
    EXPECT_EQ(record.FieldByName(QStringLiteral("OrgName"))->AsString(), QStringLiteral("снова"));
}

TEST_F(LookupDialog, EditButtonEditsTheReferencedRecordOrAddsOnNone)
{
    // The organisation is saved through the session, so the editor can load it by identifier when
    // its button is pressed.
    auto *org = TFWObject::Create<TpdTestOrg>(session);
    org->SetName(QStringLiteral("Бета"));
    org->Save();
    record.FieldByName(QStringLiteral("OrgID"))->SetAsVariant(QVariant::fromValue(org->GetID()));
    edit->Button(1)->trigger();
    EXPECT_EQ(dialogs.calls, QStringList{QStringLiteral("OrgDialog 1 ")});
    EXPECT_EQ(dialogs.lastID, org->GetID());

    // Identifier 0 counts as no reference. The edit button then acts as the add button: the mode
    // is 0 and the start value is NewRecordValue.
    record.FieldByName(QStringLiteral("OrgID"))->SetAsVariant(0);
    edit->Button(1)->trigger();
    EXPECT_EQ(dialogs.calls.last(), QStringLiteral("OrgDialog 0 новая"));

    // A dialog name nobody registered is the registry's error.
    edit->SelectDlgFormName = QStringLiteral("NoSuchDlg");
    // The failure reaches the exception handler as a message and does not leave the button's
    // trigger, so the test reads it from errors.
    edit->Button(2)->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("NoSuchDlg")));
}

} // namespace

#include "tst_lookup_fillers.moc"
