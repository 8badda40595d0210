// Reference editors: the pick editor's names and identifiers, the button
// editor's hooks and buttons, the lookup editor's buttons, presets and lazy
// list, and focus moving between real editors.
#include "editors/qrb_reference_edits.h"
#include "tst_editors_fixture.h"

#include <QAction>
#include <QFontMetrics>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Adds a reference list of three rows to the inherited one-row record. The record opens with OrgID
// 20, and the list row for 20 has a null name, so tests start from an identifier that is present
// in the list but cannot be picked by name.
class ReferenceEditorsTest : public EditorsTest
{
protected:
    void SetUp() override
    {
        EditorsTest::SetUp();
        names.AddFieldDef(QStringLiteral("ID"), TFieldType::Float);
        names.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 100);
        // The middle row is null on purpose: it is the one the record points at, and it makes row
        // numbers differ from entry numbers. Identifier 30 is the third row but the second pick
        // entry.
        names.SetRows({{10, QStringLiteral("Альфа")}, {20, QVariant()}, {30, QStringLiteral("Гамма")}});
        names.Open();
    }
    // The hooks are globals, and the tests store lambdas in them that capture local variables by
    // reference. Left set, they would be called in the next test with dangling references.
    void TearDown() override
    {
        DBReferencePickHook = nullptr;
        ReferencePickHook = nullptr;
        LookupEditInitHook = nullptr;
        LookupEditButtonHook = nullptr;
        LookupEditPopupHook = nullptr;
        EditorsTest::TearDown();
    }
    // Goes through a full Edit and Post, so the record is left out of edit mode afterwards. The
    // assignment also fires the field's OnChange, so each call adds one to Writes("OrgID"); tests
    // that count writes have to include it.
    void SetOrg(const QVariant &value)
    {
        record.Edit();
        record.FieldByName(QStringLiteral("OrgID"))->SetAsVariant(value);
        record.Post();
    }
    // Returned as a variant so that a test can tell a null identifier from 0.
    QVariant Org() { return record.FieldByName(QStringLiteral("OrgID"))->AsVariant(); }

    TMemDataset names;
};

TEST_F(ReferenceEditorsTest, PickEditorKeepsNamedRowsAndWritesTheChosenIdentifier)
{
    TqrbDBNsiEdit edit;
    edit.SelectFieldID = QStringLiteral("OrgID");
    // The entries come from the first data set and the selection from the second. The null name
    // drops out, so three rows give two entries, and IDList stays parallel to them: entry 0 is 10,
    // entry 1 is 30.
    edit.FillItems(&names, &record);
    EXPECT_EQ(edit.count(), 2);
    EXPECT_EQ(edit.IDList(), (QStringList{QStringLiteral("10"), QStringLiteral("30")}));
    EXPECT_EQ(edit.currentIndex(), -1) << "identifier 20 has no named entry";

    // Choosing an entry is enough to change the record, with no Edit() by the test: index 1 maps
    // to IDList entry "30", which arrives in OrgID as 30.
    edit.setCurrentIndex(1);
    EXPECT_EQ(Org().toDouble(), 30.0);

    // Filling again leaves one identifier per entry and selects the record's.
    edit.FillItems(&names, &record);
    EXPECT_EQ(edit.count(), 2);
    EXPECT_EQ(edit.IDList().size(), 2);
    EXPECT_EQ(edit.currentIndex(), 1);
}

TEST_F(ReferenceEditorsTest, PickEditorBoundToANullIdentifierChoosesNothing)
{
    SetOrg(QVariant());
    TqrbDBNsiEdit edit;
    edit.SelectFieldID = QStringLiteral("OrgID");
    // Read-only is set before filling, to show that FillItems still loads and selects entries in
    // that state.
    edit.SetReadOnly(true);
    edit.FillItems(&names, &record);
    EXPECT_EQ(edit.currentIndex(), -1);
    // Finding no entry must not write anything back: the field has to stay null and not turn into
    // 0 or the first identifier.
    EXPECT_TRUE(Org().isNull());

    // A read-only editor still shows the record's entry, and stays read-only.
    SetOrg(10);
    // The editor is not filled again here. Reopening the record alone must make it look up the new
    // identifier, and 10 is entry 0.
    record.Close();
    record.Open();
    EXPECT_EQ(edit.currentIndex(), 0);
    EXPECT_TRUE(edit.ReadOnly());
    // The background is checked after the reselection, because showing another entry must not lose
    // the read-only colour.
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 153));
}

TEST_F(ReferenceEditorsTest, DeleteClearsTheReferenceOnlyInAnEditableEditor)
{
    SetOrg(30);
    TqrbcxDBNsiEdit edit;
    edit.SelectFieldID = QStringLiteral("OrgID");
    // Naming Kod as the refresh field makes a refresh visible as a write to Kod, which the fixture
    // counts.
    edit.SetSelectFieldRefresh(QStringLiteral("Kod"));
    edit.FillItems(&names, &record);
    ASSERT_EQ(edit.currentIndex(), 1);

    edit.SetReadOnly(true);
    // In an ordinary combo box Up would move from entry 1 to entry 0, and choosing an entry writes
    // the record, so a read-only editor has to swallow the key.
    Press(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.currentIndex(), 1) << "a read-only list keeps its entry";
    Press(&edit, Qt::Key_Delete);
    EXPECT_EQ(Org().toDouble(), 30.0);
    EXPECT_EQ(Writes("Kod"), 0);

    edit.SetReadOnly(false);
    Press(&edit, Qt::Key_Delete);
    // A null variant also converts to 0.0, so this check accepts both forms of an empty reference.
    EXPECT_EQ(Org().toDouble(), 0.0);
    EXPECT_EQ(Writes("Kod"), 1);
    EXPECT_EQ(edit.currentIndex(), -1);

    // The entries and their identifiers must be emptied together, since an index into one is used
    // to look up the other.
    edit.ClearItems();
    EXPECT_EQ(edit.count(), 0);
    EXPECT_TRUE(edit.IDList().isEmpty());
}

TEST_F(ReferenceEditorsTest, ButtonEditorCallsTheHookOfItsGeneration)
{
    QList<TReferencePickArgs> older;
    QList<TReferencePickArgs> newer;
    TqrbDBButtonEdit edit;
    // Each property gets its own recognisable value, so that two arguments swapped on the way to
    // the hook would show up below.
    edit.SetDataSource(&record);
    edit.SetDataField(QStringLiteral("Name"));
    edit.SetSelectFieldID(QStringLiteral("OrgID"));
    edit.SetSelectFieldRefresh(QStringLiteral("1"));
    edit.SelectTreeNum = 1005;
    edit.SelectPDListNum = 2;
    edit.SelectPDListValue = QStringLiteral("Kod");
    edit.SelectTitle = QStringLiteral("Организации");
    edit.SelectReadOnly = true;

    // No hook: the button does nothing.
    edit.ButtonClick();

    // Both hooks are installed at once, so a call that reaches the wrong generation is seen in the
    // other list instead of vanishing.
    DBReferencePickHook = [&older](const TReferencePickArgs &args) { older.append(args); };
    ReferencePickHook = [&newer](const TReferencePickArgs &args) { newer.append(args); };
    // Two ways to the same hook, the button's action and Alt+Down, account for the two calls
    // expected. The earlier ButtonClick() ran with no hook and left nothing behind.
    edit.Buttons().first()->trigger();
    Press(&edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(older.size(), 2);
    EXPECT_TRUE(newer.isEmpty());
    // The reference points into the older list, so nothing may be appended to that list while it
    // is in use.
    const TReferencePickArgs &args = older.first();
    EXPECT_EQ(args.DataSet, &record);
    EXPECT_EQ(args.SelectTreeNum, 1005);
    EXPECT_EQ(args.SelectFieldID, QStringLiteral("OrgID"));
    EXPECT_EQ(args.SelectFieldRefresh, QStringLiteral("1"));
    EXPECT_EQ(args.SelectPDListNum, 2);
    EXPECT_EQ(args.SelectPDListValue, QStringLiteral("Kod"));
    EXPECT_EQ(args.SelectTitle, QStringLiteral("Организации"));
    EXPECT_TRUE(args.SelectReadOnly);

    // This editor has no data source or field, and its hook is still called. The older list keeps
    // its two entries, which shows that the generations do not share a hook.
    TqrbcxDBButtonEdit cx;
    cx.ButtonClick();
    EXPECT_EQ(newer.size(), 1);
    EXPECT_EQ(older.size(), 2);
}

TEST_F(ReferenceEditorsTest, ButtonEditorShowsItsButtonsExactlyWhenEditable)
{
    TqrbDBButtonEditLabeled edit;
    // Added before the switch to read-only, so the test covers buttons added later as well as the
    // built-in first one.
    QAction *second = edit.AddButton(QStringLiteral("Очистить"));
    edit.SetReadOnly(true);
    EXPECT_FALSE(edit.Buttons().first()->isVisible());
    EXPECT_FALSE(second->isVisible());
    // Read-only also takes the editor out of the Tab order.
    EXPECT_FALSE(TabStop(&edit));
    edit.SetReadOnly(false);
    EXPECT_TRUE(edit.Buttons().first()->isVisible());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(ReferenceEditorsTest, ButtonEditorClearsTheReferenceAndRefreshesOnExit)
{
    SetOrg(30);
    // SetOrg has posted the record, so it is put back into edit mode for the writes that leaving
    // and Delete make.
    record.Edit();
    TqrbDBButtonEdit edit;
    edit.SetDataSource(&record);
    edit.SetDataField(QStringLiteral("Name"));
    edit.SetSelectFieldID(QStringLiteral("OrgID"));
    edit.SetSelectFieldRefresh(QStringLiteral("Kod"));

    Leave(&edit);
    // One write comes from SetOrg and one from leaving the editor.
    EXPECT_EQ(Writes("OrgID"), 2) << "the ID field is written back when leaving";
    EXPECT_EQ(Writes("Kod"), 1);

    // The whole text is selected first, so Delete here stands for emptying the field and not for
    // removing one character.
    edit.selectAll();
    Press(&edit, Qt::Key_Delete);
    EXPECT_EQ(Org().toDouble(), 0.0);
    // Leaving gave the first refresh and clearing the reference gives the second.
    EXPECT_EQ(Writes("Kod"), 2);
}

TEST_F(ReferenceEditorsTest, LookupEditorLoadsItsListOnFirstDropDownOnly)
{
    int inits = 0;
    int loads = 0;
    QList<int> buttons;
    LookupEditInitHook = [&inits](TqrbDBLookupEdit *edit) {
        ++inits;
        auto list = std::make_unique<TMemDataset>();
        list->AddFieldDef(QStringLiteral("ID"), TFieldType::Float);
        list->AddFieldDef(QStringLiteral("Name"), TFieldType::String, 250);
        list->SetRows({{20, QStringLiteral("Текущая")}});
        list->Open();
        edit->SetListSource(std::move(list), true);
    };
    // Replaces the placeholder with the full list. Passing false is what makes the next drop-down
    // skip this hook, so loads counts real loads.
    LookupEditPopupHook = [this, &loads](TqrbDBLookupEdit *edit) {
        ++loads;
        auto list = std::make_unique<TMemDataset>();
        list->AddFieldDef(QStringLiteral("ID"), TFieldType::Float);
        list->AddFieldDef(QStringLiteral("Name"), TFieldType::String, 250);
        list->SetRows({{10, QStringLiteral("Альфа")}, {20, QStringLiteral("Текущая")}});
        list->Open();
        edit->SetListSource(std::move(list), false);
        Q_UNUSED(this);
    };
    LookupEditButtonHook = [&buttons](TqrbDBLookupEdit *, int button) { buttons.append(button); };

    QWidget form;
    auto *edit = new TqrbDBLookupEdit(&form);
    edit->SetDataSource(&record);
    edit->SetDataFieldID(QStringLiteral("OrgID"));
    // The record and the field are bound before the preset runs, so identifier 20 is known when
    // the one-row list arrives and its name can be shown at once.
    SetupCountryLookup(edit);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(edit->SelectPDClass, QStringLiteral("TpdCountry"));
    EXPECT_EQ(edit->SelectFieldRefresh(), QStringLiteral("1"));
    EXPECT_TRUE(edit->ButtonVisible(0));
    EXPECT_FALSE(edit->ButtonVisible(1));
    EXPECT_FALSE(edit->ButtonVisible(2));
    EXPECT_TRUE(edit->HideEditButton());
    EXPECT_TRUE(edit->ListIsPlaceholder());
    EXPECT_EQ(edit->currentText(), QStringLiteral("Текущая"));

    form.show();
    edit->showPopup();
    edit->hidePopup();
    edit->showPopup();
    edit->hidePopup();
    // The list was opened twice but loaded once, because after the first load it is no longer a
    // placeholder.
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(edit->ListIsPlaceholder());
    // Identifier 20 was row 0 of the placeholder and is row 1 of the full list, so the selection
    // has to be found again by identifier after the swap.
    EXPECT_EQ(edit->currentIndex(), 1);

    // Choosing a row writes its identifier.
    emit edit->activated(0);
    // Row 0 of the full list is identifier 10; in the placeholder the same row was 20.
    EXPECT_EQ(Org().toDouble(), 10.0);

    // Button 0 is the drop-down and is not reported to the button hook. Buttons 1 and 2 are, even
    // though the country preset hides them, because here they are triggered from code.
    edit->ButtonClick(0);
    edit->Button(1)->trigger();
    edit->ButtonClick(2);
    EXPECT_EQ(buttons, (QList<int>{1, 2}));
}

// The drop-down list shows every column whole: none is cut at the list's
// right edge and none is narrower than its rows in view.
TEST_F(ReferenceEditorsTest, LookupDropDownShowsItsLastColumnWhole)
{
    // With no popup hook, opening the drop-down keeps the list that is set below.
    LookupEditPopupHook = nullptr;
    QWidget form;
    auto *edit = new TqrbDBLookupEdit(&form);
    auto list = std::make_unique<TMemDataset>();
    list->AddFieldDef(QStringLiteral("ID"), TFieldType::Float);
    list->AddFieldDef(QStringLiteral("Name"), TFieldType::String, 250);
    list->AddFieldDef(QStringLiteral("Name_lat"), TFieldType::String, 250);
    list->AddFieldDef(QStringLiteral("Kod"), TFieldType::String, 20);
    list->SetRows({{1, QStringLiteral("Соединённое Королевство"), QStringLiteral("United Kingdom of Great Britain"),
                    QStringLiteral("GBR-LONG-CODE")},
                   {2, QStringLiteral("Беларусь"), QStringLiteral("Belarus"), QStringLiteral("BY")}});
    list->Open();
    // ID is left out of the columns, so it must stay hidden. The widths asked for add up to 330
    // and the editor is 200 wide, so the drop-down cannot simply take the editor's width;
    // "GBR-LONG-CODE" also needs more than its 30.
    edit->SetListColumns({{QStringLiteral("Name"), QStringLiteral("Название"), 150},
                          {QStringLiteral("Name_lat"), QStringLiteral("Межд. название"), 150},
                          {QStringLiteral("Kod"), QStringLiteral("Код симв."), 30}});
    edit->SetListSource(std::move(list), false);
    edit->setFixedWidth(200);
    form.resize(260, 60);
    form.show();
    edit->showPopup();
    auto *table = qobject_cast<QTableView *>(edit->view());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    const QFontMetrics metrics(table->font());
    int shownColumns = 0;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        ++shownColumns;
        // A column's left position plus its width is its right edge inside the viewport; beyond
        // the viewport's width it would be cut.
        EXPECT_LE(table->columnViewportPosition(column) + table->columnWidth(column), table->viewport()->width())
            << "column " << column << " is cut";
        for (int row = 0; row < table->model()->rowCount(); ++row)
            EXPECT_GE(table->columnWidth(column),
                      metrics.horizontalAdvance(table->model()->index(row, column).data().toString()))
                << "row " << row << " column " << column;
    }
    // Without this count the loop would pass even if all the columns were hidden.
    EXPECT_EQ(shownColumns, 3);
    edit->hidePopup();
}

TEST_F(ReferenceEditorsTest, ReadOnlyHidesEveryButtonAndClearingShowsThemAgain)
{
    TqrbDBLookupEdit edit;
    // The currency preset offers editing but not adding, so button 2 starts hidden while button 1
    // is shown.
    SetupCurrencyLookup(&edit);
    EXPECT_TRUE(edit.ButtonVisible(1));
    EXPECT_FALSE(edit.ButtonVisible(2));
    EXPECT_TRUE(edit.HideInsButton());

    int loads = 0;
    LookupEditPopupHook = [&loads](TqrbDBLookupEdit *) { ++loads; };
    edit.SetReadOnly(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(edit.ButtonVisible(i)) << i;
    // A read-only editor must not load its list, so the hook stays uncalled.
    edit.showPopup();
    EXPECT_EQ(loads, 0);

    // Clearing read-only does not restore the preset's choice: button 2, hidden by the preset,
    // becomes visible too.
    edit.SetReadOnly(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(edit.ButtonVisible(i)) << i;
}

TEST_F(ReferenceEditorsTest, PresetsSetTheBookColumnsAndDialog)
{
    const struct
    {
        // A plain function pointer, so presets that take a second argument are wrapped in lambdas
        // without captures.
        void (*setup)(TqrbDBLookupEdit *);
        const char *pdClass;
        // Fields, captions and widths are parallel comma lists: for "Name,Kod" the widths "150,80"
        // give Name 150 and Kod 80.
        const char *fields;
        const char *names;
        const char *widths;
        const char *dialog;
        bool edit;
        bool add;
        // Tells whether the preset fills NewRecordValue, as those called with an extra argument
        // do.
        bool takesValue;
    } cases[] = {
        {[](TqrbDBLookupEdit *e) { SetupOrgLookup(e, QString()); }, "TpdOrg", "Name,Kod", "Название,Код", "150,80",
         "TFormOrgDlg", true, true, true},
        {SetupCurrencyLookup, "TpdCurrency", "Kod,Name", "Код,Название", "45,150", "TFormCurrencyDlg", true, false,
         false},
        {[](TqrbDBLookupEdit *e) { SetupContractLookup(e, 7); }, "TpdContract", "Num_Contract,Dat,Rem,Name",
         "№,Дата,Тип,Название", "30,65,50,150", "TFormFinContractParentedDlg", true, true, true},
        {SetupCountryLookup, "TpdCountry", "Name,Kod", "Название,Код", "150,30", "", false, false, false},
        {SetupMailAddressLookup, "TpdFlowMailExport", "Address", "Адрес", "150", "TFlowMailExportDlg", true, true,
         false},
        {[](TqrbDBLookupEdit *e) { SetupCityLookup(e, 3); }, "TpdCity", "Name,Name_lat,Kod",
         "Название,Межд. название,Код симв.", "150,150,30", "TFormCityDlg", true, true, true},
    };
    for (const auto &c : cases) {
        TqrbDBLookupEdit edit;
        // A marker value: a preset that leaves NewRecordValue alone is recognised by finding it
        // intact.
        edit.NewRecordValue = QStringLiteral("untouched");
        c.setup(&edit);
        EXPECT_EQ(edit.SelectPDClass, QString::fromUtf8(c.pdClass));
        EXPECT_EQ(edit.SelectFieldList, QString::fromUtf8(c.fields)) << c.pdClass;
        EXPECT_EQ(edit.SelectNameList, QString::fromUtf8(c.names)) << c.pdClass;
        EXPECT_EQ(edit.SelectWithList, QString::fromUtf8(c.widths)) << c.pdClass;
        EXPECT_EQ(edit.SelectDlgFormName, QString::fromUtf8(c.dialog)) << c.pdClass;
        EXPECT_EQ(edit.SelectFieldRefresh(), QStringLiteral("1"));
        EXPECT_EQ(edit.ButtonVisible(1), c.edit) << c.pdClass;
        EXPECT_EQ(edit.ButtonVisible(2), c.add) << c.pdClass;
        EXPECT_EQ(edit.NewRecordValue == QStringLiteral("untouched"), !c.takesValue) << c.pdClass;
    }
}

TEST_F(ReferenceEditorsTest, MovingTheFocusLeavesEachKindOfEditor)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new TqrbDBEdit;
    auto *pick = new TqrbDBPickEdit;
    auto *time = new TqrbDBTimeEdit;
    auto *nsi = new TqrbDBNsiEdit;
    auto *lookup = new TqrbDBLookupEdit;
    auto *last = new TqrbDBEdit;
    const QList<QWidget *> editors{first, pick, time, nsi, lookup, last};
    QStringList left;
    // The editor pointer is captured by value because the parameter is gone when OnExit runs; the
    // list is shared by reference to record the order of exits.
    auto watch = [&left](QWidget *editor, TqrbEditCore &core) {
        core.OnExit = [&left, editor](QObject *) { left.append(QString::fromLatin1(editor->metaObject()->className())); };
    };
    watch(first, first->Core());
    watch(pick, pick->Core());
    watch(time, time->Core());
    watch(nsi, nsi->Core());
    watch(lookup, lookup->Core());
    // Adding to the layout makes the form the parent of each editor, and so the one that deletes
    // it.
    for (QWidget *editor : editors)
        layout->addWidget(editor);
    form.show();
    // Qt sends focus events only within an active window; without this setFocus would just be
    // remembered and no editor would be left.
    QApplication::setActiveWindow(&form);
    for (QWidget *editor : editors) {
        editor->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Six editors take the focus in turn, but the last one keeps it, so five exits are expected.
    EXPECT_EQ(left, (QStringList{QStringLiteral("TqrbDBEdit"), QStringLiteral("TqrbDBPickEdit"),
                                 QStringLiteral("TqrbDBTimeEdit"), QStringLiteral("TqrbDBNsiEdit"),
                                 QStringLiteral("TqrbDBLookupEdit")}));
}

} // namespace
