// The editor family: read-only colour and tab rules, the refresh when an
// editor is left, English input, posting to the field, dates and labels.
#include "editors/qrb_edits.h"
#include "tst_editors_fixture.h"

namespace {

// Written out here instead of being asked from ReadOnlyColor, so a change of the colour there is
// noticed.
const QColor LightYellow(255, 255, 153);

QColor BaseColor(const QWidget *editor)
{
    return editor->palette().color(QPalette::Base);
}

// Shows that becoming editable again always restores the colour, but the tab stop only when it is
// not frozen, and that some editors do not follow the freeze at all.
TEST_F(EditorsTest, ReadOnlyPaintsAndLeavesTheTabOrderWithTheFreezeRule)
{
    TqrbDBEdit edit;
    // Without a tab stop to begin with, the check that read-only removes it would prove nothing.
    ASSERT_TRUE(TabStop(&edit));
    edit.SetReadOnly(true);
    EXPECT_EQ(BaseColor(&edit), LightYellow);
    EXPECT_FALSE(TabStop(&edit));
    EXPECT_TRUE(edit.isReadOnly());

    edit.SetTabStopFreeze(true);
    edit.SetReadOnly(false);
    EXPECT_EQ(BaseColor(&edit), ReadOnlyColor(false));
    EXPECT_FALSE(TabStop(&edit)) << "a frozen tab stop stays out of the order";
    EXPECT_FALSE(edit.isReadOnly());

    // The tab stop is looked at after another full read-only round, with the freeze lifted
    // beforehand.
    edit.SetTabStopFreeze(false);
    edit.SetReadOnly(true);
    edit.SetReadOnly(false);
    EXPECT_TRUE(TabStop(&edit));

    // Members without the freeze rule always come back into the tab order.
    TqrbDBMemo memo;
    memo.SetReadOnly(true);
    EXPECT_FALSE(TabStop(&memo));
    memo.SetReadOnly(false);
    EXPECT_TRUE(TabStop(&memo));
    TqrbDBCurrencyEdit currency;
    // Set, but without effect: this editor returns to the tab order all the same.
    currency.SetTabStopFreeze(true);
    currency.SetReadOnly(true);
    currency.SetReadOnly(false);
    EXPECT_TRUE(TabStop(&currency));
}

TEST_F(EditorsTest, CheckEditKeepsItsColourAndIgnoresClicksWhenReadOnly)
{
    TqrbDBCheckEdit check;
    // Taken before anything is set, since this editor is compared with its own colour and not with
    // the read-only yellow.
    const QColor before = BaseColor(&check);
    check.SetDataSource(&record);
    check.SetDataField(QStringLiteral("Flag"));
    check.SetReadOnly(true);
    EXPECT_EQ(BaseColor(&check), before);
    EXPECT_FALSE(TabStop(&check));
    check.click();
    EXPECT_FALSE(check.isChecked());
    check.SetReadOnly(false);
    // The test never calls Edit() on the record; the click and the leaving together have to bring
    // the value into the field.
    check.click();
    EXPECT_TRUE(check.isChecked());
    Leave(&check);
    EXPECT_TRUE(record.FieldByName(QStringLiteral("Flag"))->AsBoolean());
}

// The refresh text picks what leaving does: "1" closes and reopens the record, a list separated by
// semicolons writes each named field back to itself. Both happen only in edit state.
TEST_F(EditorsTest, LeavingReopensOrReassignsOnlyWhileEditing)
{
    TqrbDBEdit edit;
    edit.SetDataSource(&record);
    edit.SetDataField(QStringLiteral("Name"));

    // Browsing: nothing happens, whatever the refresh text.
    edit.SetSelectFieldRefresh(QStringLiteral("1"));
    Leave(&edit);
    // The one opening counted here is from before the editor was left.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(record.State(), TDataSetState::Browse);

    record.Edit();
    record.FieldByName(QStringLiteral("Name"))->SetAsVariant(QStringLiteral("набрано"));
    Leave(&edit);
    EXPECT_EQ(opens, 2) << "closed and opened again";
    EXPECT_EQ(record.State(), TDataSetState::Edit);
    EXPECT_EQ(record.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("набрано"))
        << "what was typed outlives the reopening";

    edit.SetSelectFieldRefresh(QStringLiteral("OrgID;Kod"));
    Leave(&edit);
    EXPECT_EQ(Writes("OrgID"), 1);
    EXPECT_EQ(Writes("Kod"), 1);
    // The value is the same as before; only the count of writes shows that the field was assigned.
    EXPECT_EQ(record.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("A1"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // A name the record does not have is the dataset's error, shown once.
    edit.SetSelectFieldRefresh(QStringLiteral("Missing"));
    Leave(&edit);
    // Stops the test on an empty list, because first() may not be called on one.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("Missing")));
}

TEST_F(EditorsTest, EmptyRefreshStopsSilentlyAfterTheIDField)
{
    // In edit state an empty refresh text ends in EAbort, after the ID field has been written. A
    // caller must expect the exception, yet find that write done.
    record.Edit();
    // The ID field is written back before the silent stop.
    EXPECT_THROW(RefreshEditFields(nullptr, &record, QString(), false, QStringLiteral("OrgID")), EAbort);
    EXPECT_EQ(Writes("OrgID"), 1);
    // Through an editor the stop is silent.
    TqrbDBEdit edit;
    edit.SetDataSource(&record);
    // The refresh text was never set, so this takes the empty path; the abort is swallowed and
    // nothing is reported.
    Leave(&edit);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(EditorsTest, OwnExitHandlerReplacesTheRefresh)
{
    TqrbDBEdit edit;
    edit.SetDataSource(&record);
    edit.SetSelectFieldRefresh(QStringLiteral("Kod"));
    int calls = 0;
    edit.OnExit() = [&calls](QObject *) { ++calls; };
    // Needed for the test to mean something: while browsing, leaving would not write Kod even
    // without a handler.
    record.Edit();
    Leave(&edit);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Writes("Kod"), 0);
}

// Entering remembers the active layout in SavedKeyboardLayout and switches to 0x409; the refresh
// on leaving switches back to the remembered 0x419. Both need the record in edit state.
TEST_F(EditorsTest, EnglishInputSwitchesWhileEditingAndSwitchesBackOnRefresh)
{
    TqrbDBEdit edit;
    edit.SetDataSource(&record);
    edit.SetIsEnglish(true);
    edit.SetSelectFieldRefresh(QStringLiteral("Kod"));
    EXPECT_TRUE(edit.inputMethodHints() & Qt::ImhLatinOnly);

    // Browsing: neither way.
    Enter(&edit);
    EXPECT_EQ(layouts.active, 0x419u);

    record.Edit();
    Enter(&edit);
    EXPECT_EQ(layouts.active, 0x409u);
    EXPECT_EQ(SavedKeyboardLayout, 0x419u);
    Leave(&edit);
    EXPECT_EQ(layouts.active, 0x419u);

    // An empty refresh stops before switching back.
    edit.SetSelectFieldRefresh(QString());
    Enter(&edit);
    Leave(&edit);
    EXPECT_EQ(layouts.active, 0x409u);

    // Members without the enter routine never switch.
    layouts.active = 0x419;
    TqrbcxDBCurrencyEdit currency;
    currency.SetDataSource(&record);
    currency.SetIsEnglish(true);
    Enter(&currency);
    EXPECT_EQ(layouts.active, 0x419u);
}

TEST_F(EditorsTest, OlderEditorsPostWhenLeftNewerOnesAtOnce)
{
    TqrbDBEdit older;
    older.SetDataSource(&record);
    older.SetDataField(QStringLiteral("Name"));
    EXPECT_EQ(older.text(), QStringLiteral("Первая"));
    older.setText(QStringLiteral("Вторая"));
    // Qt sends textEdited only for the user's typing and not for setText, so the tests send it
    // themselves.
    emit older.textEdited(older.text());
    EXPECT_EQ(record.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Первая"));
    Leave(&older);
    EXPECT_EQ(record.State(), TDataSetState::Edit) << "typing puts the record into edit state";
    EXPECT_EQ(record.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Вторая"));

    TqrbcxDBEdit newer;
    newer.SetDataSource(&record);
    newer.SetDataField(QStringLiteral("Kod"));
    newer.setText(QStringLiteral("B2"));
    emit newer.textEdited(newer.text());
    EXPECT_EQ(record.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("B2"));

    // The editors follow the field.
    record.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Третья"));
    EXPECT_EQ(older.text(), QStringLiteral("Третья"));

    // A text the field refuses is reported and kept in the editor.
    TqrbDBCurrencyEdit amount;
    amount.SetDataSource(&record);
    amount.SetDataField(QStringLiteral("Amount"));
    EXPECT_EQ(amount.text(), QStringLiteral("12.50"));
    // The comma is accepted as a decimal sign, as 13,25 shows below; it is the trailing letter
    // that makes the field refuse the text.
    amount.setText(QStringLiteral("12,5x"));
    emit amount.textEdited(amount.text());
    Leave(&amount);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(amount.text(), QStringLiteral("12,5x"));
    EXPECT_DOUBLE_EQ(record.FieldByName(QStringLiteral("Amount"))->AsFloat(), 12.5);
    amount.setText(QStringLiteral("13,25"));
    emit amount.textEdited(amount.text());
    Leave(&amount);
    EXPECT_DOUBLE_EQ(record.FieldByName(QStringLiteral("Amount"))->AsFloat(), 13.25);
}

// A refused text leaves the field at its last good date, and both clearing and a date below zero
// end as an empty date.
TEST_F(EditorsTest, DateEditChecksTheTextAndTakesNoDateBelowZero)
{
    TqrbDBDateEdit date;
    date.SetDataSource(&record);
    date.SetDataField(QStringLiteral("Dat"));
    record.Edit();

    date.setText(QStringLiteral("05.03.2024"));
    emit date.textEdited(date.text());
    Leave(&date);
    EXPECT_EQ(record.FieldByName(QStringLiteral("Dat"))->AsVariant().toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(date.Date(), TDateTime::fromDate(QDate(2024, 3, 5)));

    const struct
    {
        const char *text;
        bool valid;
    } cases[] = {{"31.02.2024", false}, {"12.13.2024", false}, {"1.1.2024", false}, {"29.02.2024", true}};
    // The valid date has to come last: it changes the field, and the refused cases before it all
    // expect 5 March to be still there.
    for (const auto &c : cases) {
        errors.clear();
        date.setText(QString::fromLatin1(c.text));
        emit date.textEdited(date.text());
        Leave(&date);
        if (c.valid) {
            EXPECT_TRUE(errors.isEmpty()) << c.text;
        } else {
            EXPECT_EQ(errors, QStringList{BadDateFormatText}) << c.text;
            EXPECT_EQ(record.FieldByName(QStringLiteral("Dat"))->AsVariant().toDate(), QDate(2024, 3, 5)) << c.text;
        }
    }

    // Clearing gives date 0 and an empty field.
    date.clear();
    emit date.textEdited(date.text());
    Leave(&date);
    EXPECT_TRUE(date.Date().isEmpty());
    // The field becomes null; it does not store a date of 0.
    EXPECT_TRUE(record.FieldByName(QStringLiteral("Dat"))->IsNull());

    date.SetDate(TDateTime(-700000));
    EXPECT_TRUE(date.Date().isEmpty());
    // An empty date shows as its two separators with nothing between them.
    EXPECT_EQ(date.text(), QStringLiteral(".."));

    // The newer date editor posts a whole date at once, a half-typed one waits.
    TqrbcxDBDateEdit newer;
    newer.SetDataSource(&record);
    newer.SetDataField(QStringLiteral("Dat"));
    newer.setText(QStringLiteral("01.0"));
    emit newer.textEdited(newer.text());
    EXPECT_TRUE(record.FieldByName(QStringLiteral("Dat"))->IsNull());
    newer.setText(QStringLiteral("01.06.2023"));
    emit newer.textEdited(newer.text());
    EXPECT_EQ(record.FieldByName(QStringLiteral("Dat"))->AsVariant().toDate(), QDate(2023, 6, 1));
}

TEST_F(EditorsTest, LabelsStandBesideTheirEditor)
{
    QWidget form;
    form.show();
    const struct
    {
        TLabelPosition position;
        int spacing;
        // With the editor at 100, 50 sized 80 by 21 and a label of 40 by 13, left gives x = 100 -
        // 40 - 3 = 57 and y = 50 + (21 - 13) / 2 = 54. Above gives y = 50 - 13 - 3 = 34, below 50
        // + 21 + 3 = 74, and right x = 100 + 80 + 3 = 183.
        QPoint expected;
    } cases[] = {{lpLeft, 3, {57, 54}},   {lpAbove, 3, {100, 34}}, {lpBelow, 3, {100, 74}},
                 {lpRight, 3, {183, 54}}, {lpLeft, 0, {60, 54}}};
    for (const auto &c : cases) {
        TqrbDBEditLabeled edit(&form);
        edit.show();
        edit.EditLabel()->resize(40, 13);
        edit.SetLabelSpacing(c.spacing);
        edit.SetLabelPosition(c.position);
        // The editor is moved after the label is set up, so the label has to follow the move.
        edit.setGeometry(100, 50, 80, 21);
        EXPECT_EQ(edit.EditLabel()->pos(), c.expected) << int(c.position) << " " << c.spacing;
        EXPECT_EQ(edit.EditLabel()->size(), QSize(40, 13));
        // The label is a sibling of the editor, not its child, which is why the positions above
        // are in the form's coordinates.
        EXPECT_EQ(edit.EditLabel()->parentWidget(), &form);
        EXPECT_EQ(edit.EditLabel()->buddy(), &edit);
    }
}

TEST_F(EditorsTest, LabelFollowsParentVisibilityAndEnabledStateUntilItIsGone)
{
    QWidget first;
    QWidget second;
    auto *edit = new TqrbDBDateEditLabeled(&first);
    EXPECT_EQ(edit->LabelPosition(), lpAbove);
    EXPECT_EQ(edit->LabelSpacing(), 3);
    TBoundLabel2 *label = edit->EditLabel();
    edit->setParent(&second);
    EXPECT_EQ(label->parentWidget(), &second);
    edit->show();
    // A widget counts as visible only when its parents are shown too, so the form is shown before
    // the label is checked.
    second.show();
    EXPECT_TRUE(label->isVisible());
    edit->hide();
    EXPECT_FALSE(label->isVisible());
    edit->setEnabled(false);
    EXPECT_FALSE(label->isEnabled());

    // The label can go first, for example with its parent. The editor must then drop its pointer,
    // or the calls below would reach a deleted object.
    delete label;
    EXPECT_EQ(edit->EditLabel(), nullptr);
    edit->setGeometry(10, 10, 50, 20);
    edit->show();
    edit->SetLabelPosition(lpRight);
    delete edit;
}

} // namespace
