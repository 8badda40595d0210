// The value-choice form, the reference-record filter frame and the in-place
// editors of the filter grid.
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "filter/filter_choice_form.h"
#include "filter/filter_grid.h"
#include "filter/frame_base_filter.h"
#include "tst_filter_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QTreeWidget>

#include "grid/grid_view.h"

using namespace filter_test;

namespace {

// Supplies what the base frame asks of a concrete one. The key field name org_id ends up in the
// exclusion condition, while the tree number 1005 leads the pick to the node held by FakeBooks.
class OrgFilterFrame : public TFrameBaseFilter
{
public:
    using TFrameBaseFilter::TFrameBaseFilter;
    const TPDListClass &GetPDListClass() const override { return TPDList::Class(); }
    const TPDClass &GetPDObjectClass() const override { return TpdTestOrg::Class(); }
    int GetTreeID() const override { return 1005; }
    QString GetKeyFieldName() const override { return QStringLiteral("org_id"); }
};

// Reads column 0 of the top-level items in their display order; nested items are left out.
QStringList TreeTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts.append(tree->topLevelItem(i)->text(0));
    return texts;
}

} // namespace

using FilterForms = FilterTest;

// The second callable opens the form through Execute and the first one works on it while it is
// open, so the filter object can be compared with the form's own list before and after closing.
TEST_F(FilterForms, ValueChoiceFormEditsACopyAndWritesItBackOnClose)
{
    // The setting holds the book number, the record class, the displayed property and the picker
    // variant. The last item, VAL, is what FakeBooks later finds in lastFilterName.
    auto *object = TFilterObject::CreateFor(session, QStringLiteral("1005,TpdTestOrg,Name,VAL"));
    object->AddPicked(QVariant::fromValue(alpha));
    // A list that isn't loaded yet counts as empty, so the comparison fails instead of crashing.
    const auto names = [](TFormBaseCxGrid *form) {
        QStringList texts;
        TPDList *list = form->ListController().LoadedList();
        for (int i = 0; list && i < list->GetCount(); ++i)
            texts.append(static_cast<TpdTestOrg *>(list->GetItem(i))->Name());
        return texts;
    };
    RunWithModal<TFormBaseFilter, int>(
        [&](TFormBaseFilter *form) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Выбор значений"));
            EXPECT_EQ(names(form), QStringList{QStringLiteral("Альфа")});
            const int column = form->Grid()->FindColumn(QStringLiteral("Name"));
            ASSERT_GE(column, 0);
            EXPECT_EQ(form->Grid()->Column(column).Caption, QStringLiteral("Значение"));
            EXPECT_FALSE(form->Action(QStringLiteral("aCopy"))->isVisible());

            // Adding skips what is listed; the picker gets the book, its variant and the condition.
            books.choice = QVariantList{QVariant::fromValue(alpha), QVariant::fromValue(beta)};
            // The answer holds alpha, which is already listed, and beta, so the form must end with
            // two rows and not three.
            form->Action(QStringLiteral("aInsert"))->trigger();
            ASSERT_EQ(books.requests.size(), 1);
            EXPECT_TRUE(books.requests[0].MultiSelect);
            EXPECT_EQ(books.requests[0].Condition, QStringLiteral("kod <> 'Z'"));
            EXPECT_EQ(books.lastFilterName, QStringLiteral("VAL"));
            EXPECT_EQ(names(form), (QStringList{QStringLiteral("Альфа"), QStringLiteral("Бета")}));
            EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 2);
            EXPECT_EQ(object->GetList()->GetCount(), 1) << "the filter keeps its picks until the form closes";

            // Deleting asks first; No keeps the record.
            form->ListController().LocateID(IDToStr(alpha));
            // The refused delete has to leave alpha current as well, because the second
            // DeleteExecute removes it without locating it again.
            answers.answers = {mrNo};
            form->DeleteExecute();
            EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 2);
            answers.answers = {mrYes};
            form->DeleteExecute();
            EXPECT_EQ(answers.questions.last(), QStringLiteral("Вопрос: Удалить запис(и)ь?"));
            // With No as the default button, pressing Enter by reflex deletes nothing.
            EXPECT_EQ(answers.defaults.last(), int(mbNo));
            EXPECT_EQ(names(form), QStringList{QStringLiteral("Бета")});
            // Closes by rejecting on purpose: the picks must be written back even on this path.
            form->reject();
        },
        [&] {
            TFormBaseFilter::Execute(object, session, QStringLiteral("kod <> 'Z'"));
            return 0;
        });
    // With only beta left the text is its id between "( " and " )", inner spaces included.
    EXPECT_EQ(object->GetIDList(), QStringLiteral("( %1 )").arg(IDToStr(beta))) << "any close writes back";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    object->Free();
}

// Checks the condition the frame builds from its own choice: ids already in the tree are excluded
// from the next pick, and the owner's condition is joined after them.
TEST_F(FilterForms, ReferenceRecordFrameExcludesWhatIsChosen)
{
    TFormBase card;
    card.SetFormSession(session);
    OrgFilterFrame frame(&card);
    EXPECT_EQ(frame.GetIDList(), QString());
    books.choice = QVariantList{QVariant::fromValue(alpha), QVariant::fromValue(gamma)};
    frame.pmInsertClick();
    ASSERT_EQ(books.requests.size(), 1);
    EXPECT_EQ(books.requests[0].Condition, QString()) << "nothing chosen, no owner condition";
    EXPECT_EQ(books.requests[0].KeyField, QStringLiteral("id"));
    EXPECT_TRUE(frame.Changed);
    EXPECT_EQ(TreeTexts(frame.Tree()), (QStringList{QStringLiteral("Альфа"), QStringLiteral("O'Neil")}));
    EXPECT_EQ(frame.GetIDList(), QStringLiteral("(%1,%2)").arg(IDToStr(alpha), IDToStr(gamma)));

    // The leading space is carried over unchanged, which is why the expected text has two spaces
    // after "and".
    frame.Condition = QStringLiteral(" org_kontr_id = 5");
    // An invalid choice cancels the pick, yet the request is still recorded and can be read at
    // index 1; the tree keeps its two records.
    books.choice = QVariant();
    frame.pmInsertClick();
    EXPECT_EQ(books.requests[1].Condition, QStringLiteral("org_id not in (%1,%2) and  org_kontr_id = 5")
                                               .arg(IDToStr(alpha), IDToStr(gamma)));

    // Reset so that the check after the deletion proves that deleting sets the flag by itself.
    frame.Changed = false;
    frame.Tree()->setCurrentItem(frame.Tree()->topLevelItem(0));
    // Both items are selected although only the first is current, so the empty tree shows that
    // deletion follows the selection.
    frame.Tree()->selectAll();
    frame.pmDelClick();
    EXPECT_TRUE(frame.Changed);
    EXPECT_EQ(frame.Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(frame.GetIDList(), QString());
}

// Walks through the editors by moving the current cell. Parameters are addressed by their
// zero-based place in the definition: S is 0, R 1, D 2, E 3, M 4 and T 5.
TEST_F(FilterForms, GridEditorsFollowTheKindAndWriteTheirValues)
{
    const QString definition = WriteDefinition(
        QStringLiteral("t.filter"),
        {{rpString, QStringLiteral("S"), QStringLiteral("Строка")},
         {rpReference, QStringLiteral("R"), QStringLiteral("Справочник"), QStringLiteral("1005,TpdTestOrg,Name")},
         {rpDate, QStringLiteral("D"), QStringLiteral("Дата")},
         {rpEnum, QStringLiteral("E"), QStringLiteral("Перечисление"), QStringLiteral("Все,Открытые")},
         {rpReferenceMulti, QStringLiteral("M"), QStringLiteral("Много"), QStringLiteral("1005,TpdTestOrg,Name")},
         {rpTime, QStringLiteral("T"), QStringLiteral("Время")}});
    auto *params = TpdReportInfoLineList::CreateFromFile(session, definition);
    TFilterGrid grid;
    grid.Model()->BuildRows(params, session);
    grid.resize(400, 300);
    grid.show();
    QList<std::pair<int, int>> pressed;
    // Only records the parameter and button index, so no picker opens and no value changes in this
    // test.
    grid.OnButton = [&pressed](int param, int button) { pressed.append({param, button}); };
    TFilterGridModel &model = *grid.Model();
    // Moving the current index also ends the edit in the cell being left, so the returned pointer
    // is good only until the next move. Without an editor it is null, which the ASSERT after each
    // cast catches.
    const auto editorOf = [&](int param) {
        const QModelIndex index = model.IndexOfParam(param);
        grid.setCurrentIndex(index); // opens the editor: every trigger edits
        return grid.indexWidget(index);
    };
    // Collects names in the order of the signals, which shows both which values were written and
    // which were left alone.
    QStringList changed;
    QObject::connect(&model, &TFilterGridModel::valueChanged, [&](int param) { changed.append(model.Param(param)->NameEng()); });

    auto *text = qobject_cast<TqrbcxEdit *>(editorOf(0));
    ASSERT_TRUE(text);
    text->setText(QStringLiteral("abc"));
    grid.setCurrentIndex(model.IndexOfParam(2)); // leaving commits
    EXPECT_EQ(model.Text(0), QStringLiteral("abc"));

    auto *button = qobject_cast<TqrbcxButtonEdit *>(editorOf(1));
    ASSERT_TRUE(button);
    // A single reference has one button and a multiple one has two; pressing the second reports
    // button index 1.
    EXPECT_EQ(button->Buttons().size(), 1);
    button->Buttons().first()->trigger();
    auto *multi = qobject_cast<TqrbcxButtonEdit *>(editorOf(4));
    ASSERT_TRUE(multi);
    ASSERT_EQ(multi->Buttons().size(), 2);
    multi->Buttons().at(1)->trigger();
    EXPECT_EQ(pressed, (QList<std::pair<int, int>>{{1, 0}, {4, 1}}));

    auto *date = qobject_cast<TqrbcxDateEdit *>(editorOf(2));
    ASSERT_TRUE(date);
    grid.setCurrentIndex(model.IndexOfParam(3));
    EXPECT_EQ(model.Text(2), QString()) << "an untouched date mask is no value";
    auto *combo = qobject_cast<QComboBox *>(editorOf(3));
    ASSERT_TRUE(combo);
    // The setting "Все,Открытые" is split at the comma into two items, so index 1 selects
    // "Открытые".
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    grid.setCurrentIndex(model.IndexOfParam(0));
    EXPECT_EQ(model.Text(3), QStringLiteral("Открытые"));
    // Visiting the date and pressing the reference buttons must raise no signal; only the typed
    // string and the chosen enum item do.
    EXPECT_EQ(changed, (QStringList{QStringLiteral("S"), QStringLiteral("E")}));
    // The companions are released while the parameter list the rows were built from still exists.
    grid.Model()->FreeCompanions();
    params->Free();
}
