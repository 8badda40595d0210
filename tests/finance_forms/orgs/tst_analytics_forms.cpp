// The two analytics lists offscreen: their nodes and columns, the code
// warning of the accounting analytics, and the document analytics saved
// without a code check.

#include "fin_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "orgs/fin_analytics.h"
#include "orgs/fin_org_forms.h"
#include "articles/fin_article.h"
#include "grid/grid_view.h"
#include "script/shared_data.h"

#include <QScopeGuard>

namespace {

using AnalyticsForms = FinFormsTest;

// The fields whose every column is read-only and passed by Tab.
QStringList Unfocusable(TGridView *grid, const QStringList &fields)
{
    // A field with no column starts as not passed, so a misspelt name is left out of the result.
    // Since a field may have several columns, one that can be focused or edited is enough to drop
    // it. Names are compared without regard to case, and the result keeps the order of fields.
    QStringList result;
    for (const QString &field : fields) {
        bool passed = grid->FindColumn(field) >= 0;
        for (int column = 0; column < grid->ColumnCount(); ++column) {
            const TGridColumn value = grid->Column(column);
            if (value.FieldName.compare(field, Qt::CaseInsensitive) == 0 && (value.Focusable || !value.ReadOnly))
                passed = false;
        }
        if (passed)
            result << field;
    }
    return result;
}

} // namespace

TEST_F(AnalyticsForms, NodesOpenTheListsWithTheirColumns)
{
    // Pairs each node number with its form class; the classes are compared by address, so the node
    // must lead to the very same class object.
    for (const auto &[num, formClass] :
         {std::pair{12037, &TFormFinAnalitica::Class()}, std::pair{12039, &TFormFinAnalytics::Class()}}) {
        TFormTreeNode *node = tree.FindByNum(num);
        ASSERT_NE(node, nullptr) << num;
        EXPECT_EQ(FindTreeFormClass(node), formClass);
        EXPECT_EQ(FormClassRegistry().Caption(formClass->ClassName()), QStringLiteral("Дополнительные аналитики"));
    }
    auto *accounting = Open<TFormFinAnalitica>();
    EXPECT_EQ(accounting->windowTitle(), QStringLiteral("Дополнительные аналитики"));
    const QStringList captions = VisibleCaptions(accounting->Grid());
    for (const char *caption : {"Наименование", "Тип", "Владелец", "Изменен"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    // "Name" is passed in as the counterexample: it has to drop out, which shows that the helper
    // does tell columns apart. "Kod" plays that part for the second list.
    EXPECT_EQ(Unfocusable(accounting->Grid(), {"Owner", "ChangeTime", "Name"}), (QStringList{"Owner", "ChangeTime"}));

    auto *documents = Open<TFormFinAnalytics>();
    // Compares the first six captions in their order; columns after them are not checked.
    EXPECT_EQ(VisibleCaptions(documents->Grid()).mid(0, 6),
              (QStringList{"Код", "Наименование", "Тип", "Фин. аналитика", "Владелец", "Время изменения"}));
    EXPECT_EQ(Unfocusable(documents->Grid(), {"Owner", "ChangeTime", "Kod"}), (QStringList{"Owner", "ChangeTime"}));
    EXPECT_FALSE(documents->Grid()->ShowGroupPanel());
    EXPECT_EQ(documents->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->Size(), 100);
}

// A repeated code of an accounting analytic is warned about and saved; an
// empty code becomes the record's identifier.
TEST_F(AnalyticsForms, RepeatedCodeIsWarnedAndSaved)
{
    QStringList hints;
    SetTrayHintHandler([&](const QString &title, const QString &text, int) { hints << title + '|' + text; });
    // The handler writes into the local hints by reference, so it must be removed before hints is
    // destroyed. The guard is declared later and thus runs first, even when a test ends early.
    const auto restore = qScopeGuard([] { SetTrayHintHandler(nullptr); });
    auto *form = Open<TFormFinAnalitica>();
    TPDListDataset *data = form->ListController().Dataset();
    data->Insert();
    data->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("K1"));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Первая"));
    data->Post();
    EXPECT_TRUE(hints.isEmpty());
    data->Insert();
    // Differs from "K1" in case alone and still counts as a repeat.
    data->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("k1"));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Вторая"));
    data->Post();
    data->Insert();
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Без кода"));
    data->Post();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_analitica")), 3);
    // The code must equal the identifier written as text: a record with identifier 25 would get
    // the code "25".
    EXPECT_EQ(Rows(QStringLiteral("fin_analitica"),
                   QStringLiteral("name = 'Без кода' and kod = cast(fin_analitica_id as varchar(30))")),
              1);
    // Three posts give a single hint, the one for "k1". The first code is new, and the empty one
    // is filled in without a warning.
    EXPECT_EQ(hints, QStringList{QStringLiteral("Внимание|Код не уникален.")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Document analytics are saved as typed, a repeated code too, without a warning.
TEST_F(AnalyticsForms, DocumentAnalyticsAreNotChecked)
{
    // The handler is set although no hint is expected, so that one raised by mistake would be
    // caught.
    QStringList hints;
    SetTrayHintHandler([&](const QString &title, const QString &text, int) { hints << title + '|' + text; });
    const auto restore = qScopeGuard([] { SetTrayHintHandler(nullptr); });
    auto *form = Open<TFormFinAnalytics>();
    TPDListDataset *data = form->ListController().Dataset();
    // Both rows get the code "P". The apostrophes in the first name also show that quotes in a
    // value do not upset the insert.
    for (const char *name : {"Проект 'А'", "Проект Б"}) {
        data->Insert();
        data->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("P"));
        data->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromUtf8(name));
        data->Post();
    }
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_analytics"), QStringLiteral("kod = 'P' and fin_article_id is null")), 2);
    // The two lists have similar names but separate tables; nothing may land in that of the
    // accounting analytics.
    EXPECT_EQ(Rows(QStringLiteral("fin_analitica")), 0);
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The article column shows the analytic's article; Backspace or Delete on it
// clears the article only while the row is being edited, and the row is
// stored with no article.
TEST_F(AnalyticsForms, ArticleColumnShowsTheArticleAndItsKeyClearsIt)
{
    // The article is saved first because the analytic refers to it by its identifier.
    auto *article = New<TpdArticle>();
    article->SetKod(QStringLiteral("05"));
    article->SetShortName(QStringLiteral("Аренда"));
    article->Save();
    auto *analytic = New<TpdFinAnalytics>();
    analytic->SetName(QStringLiteral("Склад"));
    analytic->SetFinArticleID(article->GetID());
    analytic->Save();
    session->Commit();

    auto *form = Open<TFormFinAnalytics>();
    TGridView *grid = form->Grid();
    const int column = grid->FindColumn(QStringLiteral("FinArticle.ShortName"));
    // Stops the test here if the column is missing, since its index is passed to the key checks
    // below.
    ASSERT_GE(column, 0);
    EXPECT_EQ(Column(form, QStringLiteral("FinArticle.ShortName")), QStringList{QStringLiteral("Аренда")});

    TPDListDataset *data = form->ListController().Dataset();
    // The result tells whether the key was taken. Each refused call breaks one condition: the row
    // is not in editing, the key is another, or the column is another. Backspace then meets all
    // three and clears the article.
    EXPECT_FALSE(form->ClearArticleKey(Qt::Key_Delete, column)) << "not in editing";
    data->Edit();
    EXPECT_FALSE(form->ClearArticleKey(Qt::Key_A, column));
    EXPECT_FALSE(form->ClearArticleKey(Qt::Key_Delete, column - 1)) << "another column";
    EXPECT_TRUE(form->ClearArticleKey(Qt::Key_Backspace, column));
    data->Post();
    session->Commit();
    // Clearing removes the reference, not the row: the analytic is still stored under its name,
    // with a null article.
    EXPECT_EQ(Rows(QStringLiteral("fin_analytics"), QStringLiteral("name = 'Склад' and fin_article_id is null")), 1);
}
