// Grid list forms with a filter frame over a real embedded table: nothing is
// loaded before the frame is applied, the frame's condition and bound values
// filter both data modes, the values come back when the form is opened again,
// and a hostile text filters for itself.
#include "list_fixture.h"

#include "filter/filter_choice_form.h"
#include "filter/filter_frame.h"
#include "filter/filter_list.h"
#include "form_registry.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QPushButton>

namespace {

// PARITY's choices count from 0 in the order listed: "Все" gives 0, "Четные" 1 and "Нечетные" 2.
// ItemsFilterScript compares against these numbers, so reordering the list changes which rows a
// choice selects.
const QString ItemsFilter = QStringLiteral(
    "1\t0\tNAME\tНаименование\t\t\t0\t\t0\t0\t0\t0\t0\t\t-1\t\n"
    "2\t1\tAMOUNT\tСумма от\t\t\t0\t\t0\t0\t0\t0\t0\t\t-1\t\n"
    "3\t6\tPARITY\tЧетность\t\tВсе,Четные,Нечетные\t0\t\t0\t0\t0\t0\t0\t\t-1\t\n");

// Each filled value appends one condition that starts with " and", so the result can follow a
// condition already in place, and it stays empty when nothing is filled. AMOUNT "2" with "Четные"
// gives " and amount >= :AMOUNT and mod(amount, 2) = 0". NAME and AMOUNT appear as parameter
// names, not as spliced text.
const QString ItemsFilterScript = QStringLiteral(
    "Result := '';\n"
    "if NAME <> '' then Result := Result + ' and name = :NAME';\n"
    "if AMOUNT <> 0 then Result := Result + ' and amount >= :AMOUNT';\n"
    "if PARITY = 1 then Result := Result + ' and mod(amount, 2) = 0';\n"
    "if PARITY = 2 then Result := Result + ' and mod(amount, 2) = 1';\n");

} // namespace

class FilterListForms : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        // The frames must be installed before a test opens its form. TearDown removes them again
        // before the base fixture is taken down, so the installation does not carry over into the
        // next test.
        InstallListFilterFrames();
        FillItems(6);
        // The doubled quotes are SQL escaping: row 3 ends up named x' or '1'='1, the same text the
        // tests later type as a filter value.
        Direct(QStringLiteral("update testitem set name = 'x'' or ''1''=''1' where id = 3"));
    }
    void TearDown() override
    {
        RemoveListFilterFrames();
        ListFormTest::TearDown();
    }

    // Must run before OpenList, since the form reads the definition when it opens. The suffix
    // decides the frame: ".filter" is used below with the grid frame, ".filter_control" with
    // TcxFrameFilterControl. The condition script has the same name for both.
    template<class F>
    void WriteFilter(const QString &kind = QStringLiteral(".filter"))
    {
        const QString name = F::Class().ClassName();
        WriteDefinition(name, name + kind, ItemsFilter);
        WriteDefinition(name, name + QStringLiteral(".filter.sql"), ItemsFilterScript);
    }
    static TcxFrameFilter *Frame(TFormBaseCxGrid *form)
    {
        return qobject_cast<TcxFrameFilter *>(form->FilterFrame()->Widget());
    }
    // A closed dataset gives an empty list, just like an open one without rows, so an empty result
    // alone does not tell the two apart. The walk leaves the dataset at its end.
    static QList<int> Ids(TFormBaseCxGrid *form)
    {
        QList<int> ids;
        TDataSet *data = form->ListController().GridDataSet();
        if (!data->Active())
            return ids;
        for (data->First(); !data->Eof(); data->Next())
            ids << data->FieldByName(QStringLiteral("ID"))->AsInteger();
        return ids;
    }
};

TEST_F(FilterListForms, SqlListLoadsOnlyThroughTheFrameAndKeepsItsValues)
{
    WriteItemsSQLList();
    WriteFilter<TListItemsForm>();
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    ASSERT_TRUE(form->FilterFrame());
    TcxFrameFilter *frame = Frame(form.get());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(form->ListController().ListEnabled);
    EXPECT_EQ(Ids(form.get()), QList<int>{}) << "no rows before the frame is applied";

    TFilterRows &rows = frame->Rows();
    rows.SetText(rows.IndexOf(QStringLiteral("AMOUNT")), QStringLiteral("2"));
    rows.SetText(rows.IndexOf(QStringLiteral("PARITY")), QStringLiteral("Четные"));
    frame->OKButton()->click();
    EXPECT_TRUE(form->ListController().ListEnabled);
    // Amounts run with the identifiers here: of 1 to 6, those at least 2 and even are 2, 4 and 6.
    EXPECT_EQ(Ids(form.get()), (QList<int>{2, 4, 6}));
    EXPECT_EQ(form->FilterResultPanel()->title(), QStringLiteral("(Сумма от = 2) (Четность = Четные) "));

    // The hostile text is one name among others.
    rows.SetText(rows.IndexOf(QStringLiteral("AMOUNT")), QString());
    rows.SetText(rows.IndexOf(QStringLiteral("PARITY")), QString());
    rows.SetText(rows.IndexOf(QStringLiteral("NAME")), QStringLiteral("x' or '1'='1"));
    frame->OKButton()->click();
    // The typed text is bound as one value and equals the name of row 3. Were it read as part of
    // the condition, '1'='1' would hold for the whole table and more rows would come back.
    EXPECT_EQ(Ids(form.get()), QList<int>{3});
    rows.SetText(rows.IndexOf(QStringLiteral("NAME")), QStringLiteral("' or 1=1 --"));
    // Closing applies changed values as well as hiding the frame: the list goes from row 3 to no
    // rows, because no name equals the new text yet.
    frame->CloseButton()->click();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(Ids(form.get()), QList<int>{});
    // Hidden by the find action, the list reloads only after a change.
    Direct(QStringLiteral("insert into testitem (id, kod, name, amount, qty, owner) values (7, 'K7', ''' or 1=1 --', 7, 0, 'ANNA')"));
    QAction *find = form->Action(QStringLiteral("aLikeFind"));
    find->trigger();
    EXPECT_TRUE(frame->isVisible());
    find->trigger();
    // Row 7, just inserted, matches the name still in the frame. A reload would therefore show it,
    // and the empty list proves that hiding the frame unchanged did not query again.
    EXPECT_EQ(Ids(form.get()), QList<int>{}) << "nothing changed, nothing reloaded";
    find->trigger();
    QModelIndex name = static_cast<TcxFrameFilterGrid *>(frame)->Grid()->Model()->IndexOfParam(0);
    // Writes through the model's edit role, as a cell editor does, rather than through Rows(), so
    // the change must be noticed on this path too.
    static_cast<TcxFrameFilterGrid *>(frame)->Grid()->Model()->setData(name, QStringLiteral("Item 5"), Qt::EditRole);
    find->trigger();
    EXPECT_EQ(Ids(form.get()), QList<int>{5});
    form.reset();

    // Opened again, the list starts from the values the user left.
    std::unique_ptr<TListItemsForm> again(OpenList<TListItemsForm>(&params));
    TcxFrameFilter *frameAgain = Frame(again.get());
    EXPECT_EQ(frameAgain->Rows().Text(0), QStringLiteral("Item 5"));
    frameAgain->OKButton()->click();
    EXPECT_EQ(Ids(again.get()), QList<int>{5});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// "Фильтр" is the list's filter editor: it shows and hides the filter frame
// and is checked exactly while the frame shows, whoever showed or hid it.
TEST_F(FilterListForms, TheFilterCommandShowsTheListsFilterFrame)
{
    WriteItemsSQLList();
    WriteFilter<TListItemsForm>();
    TParamsCxGrid params;
    std::unique_ptr<TListItemsForm> form(OpenList<TListItemsForm>(&params));
    TcxFrameFilter *frame = Frame(form.get());
    ASSERT_TRUE(frame);
    QAction *filter = form->Action(QStringLiteral("aFilter"));
    ASSERT_TRUE(frame->isVisible()) << "opened with the frame";
    EXPECT_TRUE(filter->isChecked());

    frame->CloseButton()->click();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(filter->isChecked());
    // Closing the frame with no values still loads the list, now without any condition, so all six
    // rows appear.
    EXPECT_EQ(Ids(form.get()), (QList<int>{1, 2, 3, 4, 5, 6}));

    filter->trigger();
    EXPECT_TRUE(frame->isVisible()) << "the filter command opens the filter editor";
    EXPECT_TRUE(filter->isChecked());
    TFilterRows &rows = frame->Rows();
    rows.SetText(rows.IndexOf(QStringLiteral("AMOUNT")), QStringLiteral("5"));
    frame->OKButton()->click();
    EXPECT_EQ(Ids(form.get()), (QList<int>{5, 6}));

    filter->trigger();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(filter->isChecked());
    form->Action(QStringLiteral("aLikeFind"))->trigger();
    EXPECT_TRUE(frame->isVisible());
    // The frame was shown by the other action, so the check mark has to follow the frame's
    // visibility and not the clicks on this command.
    EXPECT_TRUE(filter->isChecked());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(FilterListForms, ObjectListCarriesTheValuesQuoted)
{
    WriteFilter<TListItemsObjForm>(QStringLiteral(".filter_control"));
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    ASSERT_FALSE(form->ListController().SQLMode);
    TcxFrameFilter *frame = Frame(form.get());
    ASSERT_TRUE(dynamic_cast<TcxFrameFilterControl *>(frame));
    TFilterRows &rows = frame->Rows();
    rows.SetText(0, QStringLiteral("x' or '1'='1"));
    frame->OKButton()->click();
    // In object mode the value travels inside the condition text, so its quotes have to be doubled
    // for row 3 to match. The same text as in the SQL list must give the same row.
    EXPECT_EQ(Ids(form.get()), QList<int>{3});
    rows.SetText(0, QString());
    rows.SetText(1, QStringLiteral("4"));
    frame->OKButton()->click();
    EXPECT_EQ(Ids(form.get()), (QList<int>{4, 5, 6}));
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormBaseFilter")), &TFormBaseFilter::Class());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
