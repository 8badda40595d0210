// The book of financial articles as its list form shows and edits it: the
// root of an empty book, new rows in a folder, the numbered lists and the
// typed look-up of money documents.

#include "fin_forms_fixture.h"

#include "articles/fin_article.h"
#include "articles/fin_article_forms.h"
#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "reference_pickers.h"

namespace {

// Runs the article list form against a test database and checks both what its grid shows and what
// reaches the table. Articles are saved through the session, or typed into the form's dataset and
// posted. They are then read back with plain SQL or as a column of codes. Saving does not commit,
// so a test commits before a directly run statement has to see its rows.
class ArticleForms : public FinFormsTest
{
protected:
    // Type 1 is used here for the root and folder rows, 0 for the articles inside them. The
    // returned id can be passed as the parent of later rows, so a folder has to be made before its
    // contents.
    TObjectID NewArticle(const QString &kod, const QString &name, int typeZap = 0, TObjectID parent = TObjectID(),
                         int sign = 0)
    {
        auto *article = TFWObject::Create<TpdArticle>(session);
        article->SetKod(kod);
        article->SetName(name);
        article->SetTypeZap(typeZap);
        article->SetParentId(parent);
        article->SetSign(sign);
        article->Save();
        return article->GetID();
    }

    // Commits first so that the query sees the session's last saves, which also ends the current
    // transaction. A null comes back as the text NULL, so a cleared column cannot be mistaken for
    // an empty string.
    QString Stored(const QString &sql)
    {
        session->Commit();
        const QVariant value = Scalar(sql);
        return value.isNull() ? QStringLiteral("NULL") : value.toString();
    }
};

} // namespace

TEST_F(ArticleForms, AnEmptyBookGetsItsRootCodedOne)
{
    EXPECT_NE(FindFormClass(QStringLiteral("TFormFinArticle")), nullptr);
    EXPECT_EQ(TFormFinArticle::Class().GetPackageName(), QStringLiteral("sprstd_fin_.bpl"));
    auto *form = Open<TFormFinArticle>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Финансовые статьи"));
    // Joining the columns checks code, name and type in one comparison. A null in any of them
    // would make the whole value null and fail the test.
    EXPECT_EQ(Stored(QStringLiteral("select kod || '|' || name || '|' || type_zap from fin_article")),
              QStringLiteral("1|Финансовые статьи|1"));
    const QStringList captions = VisibleCaptions(form->Grid());
    for (const char *caption : {"Код", "Сокращение", "Знак"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
}

TEST_F(ArticleForms, ANewRowTakesItsFoldersSignAndNextCode)
{
    // The children leave a gap between 4:01 and 4:12. The expected 4:13 shows that the next code
    // follows the highest one, not the first free number (4:02) or the count of rows.
    const TObjectID income = NewArticle(QStringLiteral("4"), QStringLiteral("Доходы"), 1, TObjectID(), 1);
    NewArticle(QStringLiteral("4:01"), QStringLiteral("Продажи"), 0, income, 1);
    NewArticle(QStringLiteral("4:12"), QStringLiteral("Аренда"), 0, income, 1);
    auto *form = Open<TFormFinArticle>();
    // The folder has to be located and opened before Insert, because the new row takes its parent,
    // sign and code prefix from the folder the form stands in.
    ASSERT_TRUE(form->LocateTree(income));
    form->OpenCurrentFolder();
    form->RunAction(TFormBaseCxGrid::TListAction::Insert, form);
    TDataSet *data = form->ListController().Dataset();
    ASSERT_TRUE(data->IsEditing());
    EXPECT_EQ(data->FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("4:13"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("SignStr"))->AsString(), QStringLiteral("доход"));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Проценты"));
    data->Post();
    EXPECT_EQ(Stored(QStringLiteral("select kod || '|' || znak || '|' || parent_id from fin_article where name = "
                                    "'Проценты'")),
              QStringLiteral("4:13|1|") + IDToStr(income));

    // Clearing the sign stores NULL.
    data->Edit();
    data->FieldByName(QStringLiteral("SignStr"))->SetAsString(QString());
    data->Post();
    EXPECT_EQ(Stored(QStringLiteral("select znak from fin_article where name = 'Проценты'")), QStringLiteral("NULL"));
}

TEST_F(ArticleForms, NumberedListsFollowTheirNumbers)
{
    const TObjectID root = NewArticle(QStringLiteral("1"), QStringLiteral("Все"), 1);
    const TObjectID sales = NewArticle(QStringLiteral("1:01"), QStringLiteral("Продажи"), 0, root, 1);
    NewArticle(QStringLiteral("1:02"), QStringLiteral("Налоги"), 0, root, -1);
    NewArticle(QStringLiteral("1:03"), QStringLiteral("Аренда"), 0, root, 1);
    session->Commit();
    Direct(QStringLiteral("insert into fin_budget_article_service (fin_budget_article_service_id, fin_article_id) "
                          "values (1, %1)")
               .arg(IDToStr(sales)));

    // One list number with its filter and the codes expected, written in sorted order.
    struct Case
    {
        int list;
        QVariant filter;
        QStringList kods;
    };
    // List 2 leaves out 1:01, the article entered in the service table above. List 3 gives the
    // articles of sign 1. List 4 takes an article id, and an unknown one gives no rows. List 5
    // takes a part of the name and a direction: "а" is also in "Налоги", but direction 1 keeps the
    // sign 1 articles 1:01 and 1:03.
    const Case cases[] = {
        {2, QVariant(), {"1", "1:02", "1:03"}},
        {3, QVariant(), {"1:01", "1:03"}},
        {4, IDToStr(sales), {"1:01"}},
        {4, QStringLiteral("777"), {}},
        {4, QString(), {}},
        {5, QVariantList{QStringLiteral("ало"), 2}, {"1:02"}},
        {5, QVariantList{QStringLiteral("а"), 1}, {"1:01", "1:03"}},
    };
    for (const Case &c : cases) {
        auto *form = Open<TFormFinArticle>(c.list, c.filter);
        // List 3 is first placed on the root in the tree and refreshed, so its rows are those read
        // for that folder.
        if (c.list == 3) {
            ASSERT_TRUE(form->LocateTree(root));
            form->RunAction(TFormBaseCxGrid::TListAction::Refresh, form);
        }
        QStringList kods = Column(form, QStringLiteral("Kod"));
        // Sorting makes the comparison independent of the order in the grid.
        kods.sort();
        EXPECT_EQ(kods, c.kods) << c.list << " " << c.filter.toString().toStdString();
        forms.clear();
    }
}

TEST_F(ArticleForms, ATypedWordIsLookedUpInCapitalsForTheDocumentsDirection)
{
    const TObjectID root = NewArticle(QStringLiteral("1"), QStringLiteral("Все"), 1);
    const TObjectID tax = NewArticle(QStringLiteral("1:02"), QStringLiteral("НАЛОГИ"), 0, root, -1);
    NewArticle(QStringLiteral("1:03"), QStringLiteral("Налоговый возврат"), 0, root, 1);
    NewArticle(QStringLiteral("1:04"), QStringLiteral("O'Neil"), 0, root, -1);
    session->Commit();

    // The lower-case word finds 1:02, whose name is stored in capitals. A single match is returned
    // as an id without any message.
    EXPECT_EQ(
        ResolveReferenceID(session, 12015, 5, QVariantList{QStringLiteral("налоги"), 2}, TObjectID(), QVariant(), true),
        tax);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    auto *form = Open<TFormFinArticle>();
    // The apostrophe has to reach the query as part of the word: "o'n" must still find O'Neil and
    // not break the statement.
    TFWPtr<TPDList> quoted(form->FindByValue(5, QVariantList{QStringLiteral("o'n"), 2}));
    ASSERT_EQ(quoted->GetCount(), 1);
    EXPECT_EQ(quoted->GetItem(0)->GetDisplayText(), QStringLiteral("1:04 O'Neil"));
    forms.clear();

    EXPECT_TRUE(ResolveReferenceID(session, 12015, 5, QVariantList{QStringLiteral("зарплата"), 2}, TObjectID(),
                                   QVariant(), true)
                    .isNull());
    // No match gives a null id and this warning. The whole list is compared, so the earlier
    // look-ups must have added no message.
    EXPECT_EQ(dialogs.messages, QStringList({QStringLiteral("Внимание: Статья с таким словом не найдена")}));
}
