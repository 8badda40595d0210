// What a list form lends to what is docked on it: replaceable handlers of the
// record actions, each given the previous one, and the after-scroll event of
// the dataset the rows show from, in both modes.
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "sql/sql_query.h"

#include <QAction>

#include <memory>

class ListHooksTest : public ListFormTest
{
protected:
    int Count() { return Scalar(QStringLiteral("select count(*) from testitem")).toInt(); }
};

TEST_F(ListHooksTest, ActionHandlersAreReplacedAndTheNewOneMayCallThePrevious)
{
    using A = TFormBaseCxGrid::TListAction;
    FillItems(3);
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> form(OpenList<TListItemsObjForm>(&params));
    form->SetMultiSelect(false);
    rights.editOwners = {QStringLiteral("ANNA")};
    answers.answers = {mrCancel, mrYes};
    int views = 0;
    form->OnViewRecord = [&views] { ++views; };

    // Insert and copy are only checked for their previous handler: an
    // appended row that is cancelled is no concern of the hooks.
    struct Case
    {
        A Action;
        const char *Name;
        bool CallPrevious;
    };
    const Case cases[] = {{A::Refresh, "aRefresh", true}, {A::Delete, "aDelete", true}, {A::Insert, "aInsert", false},
                          {A::Edit, "aEdit", true},       {A::Form, "aForm", true},     {A::Copy, "aCopy", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QAction *action = form->Action(QString::fromLatin1(c.Name));
        ASSERT_EQ(form->ListAction(c.Action), action);
        QObject *seen = nullptr;
        auto previous = std::make_shared<TFormBaseCxGrid::TListActionHandler>();
        *previous = form->SetActionHandler(c.Action, [&seen, previous, call = c.CallPrevious](QObject *sender) {
            seen = sender;
            if (call)
                (*previous)(sender);
        });
        ASSERT_TRUE(bool(*previous));
        auto settle = [&form] {
            if (form->ListController().GridDataSet()->IsEditing())
                form->ListController().GridDataSet()->Cancel();
        };
        action->setEnabled(true);
        action->trigger();
        EXPECT_EQ(seen, action);
        settle();
        seen = nullptr;
        form->RunAction(c.Action, form.get());
        EXPECT_EQ(seen, form.get());
        settle();
    }
    // The previous handlers did their work: the view ran twice, and so did
    // the delete's question (answered Cancel, then Yes).
    EXPECT_EQ(views, 2);
    EXPECT_EQ(answers.questions.size(), 2);
    EXPECT_EQ(Count(), 2);

    // An empty handler leaves the action doing nothing.
    form->SetActionHandler(A::Delete, nullptr);
    answers.answers = {mrYes};
    form->Action("aDelete")->trigger();
    EXPECT_EQ(answers.questions.size(), 2);
    EXPECT_EQ(Count(), 2);
}

TEST_F(ListHooksTest, AfterScrollReachesTheHandlerInBothModesAndChains)
{
    FillItems(4);
    TParamsCxGrid params;
    std::unique_ptr<TListItemsObjForm> objects(OpenList<TListItemsObjForm>(&params));
    WriteItemsSQLList();
    TParamsCxGrid sqlParams;
    std::unique_ptr<TListItemsForm> rows(OpenList<TListItemsForm>(&sqlParams));
    ASSERT_TRUE(rows->ListController().SQLMode);

    for (TFormBaseCxGrid *form :
         {static_cast<TFormBaseCxGrid *>(objects.get()), static_cast<TFormBaseCxGrid *>(rows.get())}) {
        SCOPED_TRACE(form->metaObject()->className());
        QStringList calls;
        EXPECT_FALSE(bool(form->SetAfterScroll([&calls](TDataSet *) { calls << "first"; })));
        auto first = form->SetAfterScroll(nullptr);
        form->SetAfterScroll([&calls, first](TDataSet *data) {
            calls << "second";
            first(data);
        });
        ASSERT_TRUE(form->ListController().LocateID(3));
        ASSERT_GE(calls.size(), 2);
        EXPECT_EQ(calls.mid(0, 2), (QStringList{"second", "first"}));
        EXPECT_EQ(form->ListController().CurrentID().toInt(), 3);
        calls.clear();
        form->Grid()->Table()->setCurrentIndex(form->Grid()->Model()->index(0, 1));
        EXPECT_FALSE(calls.isEmpty());
        EXPECT_EQ(form->ListController().CurrentID().toInt(), 1);
        form->SetAfterScroll(nullptr);
    }
}
