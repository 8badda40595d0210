// The two analytics books on an embedded database: their columns as the
// schema has them, the find by code in any letter case, the article stored
// as NULL when unset, and the books kept apart.

#include "fin_fixture.h"

#include "articles/fin_article.h"
#include "fw_ptr.h"
#include "nsi/ref_nsi_books.h"
#include "orgs/fin_analytics.h"

namespace {

class FinAnalytics : public FinTest
{
protected:
    template<class T>
    T *NewAnalytic(const QString &kod, const QString &name, const QString &type = QString())
    {
        auto *analytic = New<T>();
        analytic->SetKod(kod);
        analytic->SetName(name);
        analytic->SetFtype(type);
        analytic->Save();
        return analytic;
    }
};

} // namespace

TEST_F(FinAnalytics, MappersAgreeWithTheSchemaAndTheNodesExist)
{
    EXPECT_EQ(StructureProposals(TpdFinAnalitica::Class()), QStringList());
    EXPECT_EQ(StructureProposals(TpdFinAnalytics::Class()), QStringList());
    for (const char *form : {"TFormFinAnalitica", "TFormFinAnalytics"})
        EXPECT_EQ(
            Rows(QStringLiteral("tree"),
                 QStringLiteral("form = '%1' and parent_id = %2").arg(QLatin1String(form)).arg(ReferenceBooksFolderID)),
            1)
            << form;
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num in (12037, 12039)")), 2);
}

// The hand-written columns of the accounting analytic come back; the code
// is found whatever its letter case, a quote in it included; an unknown code
// gives an unloaded analytic.
TEST_F(FinAnalytics, AccountingAnalyticIsFoundByCode)
{
    const TObjectID id =
        NewAnalytic<TpdFinAnalitica>(QStringLiteral("Чек'7a"), QStringLiteral("Чек 7"), QStringLiteral("чеки"))
            ->GetID();
    session->Commit();
    EXPECT_EQ(
        Rows(QStringLiteral("fin_analitica"),
             QStringLiteral("name = 'Чек 7' and ftype = 'чеки' and owner is not null and changetime is not null")),
        1);
    struct
    {
        const char *code;
        bool found;
    } cases[] = {{"Чек'7a", true}, {"чек'7A", true}, {"ЧЕК'7А", false}, {"Чек7a", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TFWPtr<TpdFinAnalitica> found(LoadFinAnaliticaByCode(session, QString::fromUtf8(c.code)));
        if (c.found) {
            EXPECT_EQ(found->GetID(), id);
            EXPECT_EQ(found->Name(), QStringLiteral("Чек 7"));
            EXPECT_EQ(found->Ftype(), QStringLiteral("чеки"));
        } else {
            EXPECT_TRUE(found->GetID().isNull());
        }
    }
}

// The document analytic stores its article, and NULL for none; the two
// books never share rows.
TEST_F(FinAnalytics, DocumentAnalyticKeepsItsArticleApart)
{
    auto *analytic = NewAnalytic<TpdFinAnalytics>(QStringLiteral("A1"), QStringLiteral("Проект"));
    EXPECT_EQ(analytic->GetDisplayText(), QStringLiteral("Проект"));
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_analytics"), QStringLiteral("fin_article_id is null")), 1);
    const auto newArticle = [this](const char *kod) {
        auto *article = New<TpdArticle>();
        article->SetKod(QString::fromLatin1(kod));
        article->Save();
        return article;
    };
    TpdArticle *rent = newArticle("05");
    TpdArticle *fuel = newArticle("06");
    analytic->SetFinArticleID(rent->GetID());
    analytic->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_analytics"), QStringLiteral("fin_article_id = %1").arg(IDToStr(rent->GetID()))),
              1);
    TFWPtr<TpdFinAnalytics> read(TPDObject::CreateById<TpdFinAnalytics>(session, analytic->GetID()));
    EXPECT_EQ(read->FinArticleID(), rent->GetID());
    // A loaded article gives way to the one a new identifier names.
    EXPECT_EQ(read->FinArticle()->Kod(), QStringLiteral("05"));
    read->SetFinArticleID(fuel->GetID());
    EXPECT_EQ(read->FinArticle()->Kod(), QStringLiteral("06"));
    read->SetFinArticleID(TObjectID());
    read->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_analytics"), QStringLiteral("fin_article_id is null")), 1);

    EXPECT_EQ(Rows(QStringLiteral("fin_analitica")), 0);
    TFWPtr<TpdFinAnalitica> other(LoadFinAnaliticaByCode(session, QStringLiteral("A1")));
    EXPECT_TRUE(other->GetID().isNull());
    auto *byKod = New<TpdFinAnalytics>();
    MapperInterface<IDMFinAnalitica>(byKod)->SelectByCode(QStringLiteral("a1"));
    ASSERT_TRUE(byKod->GetDMInterface()->FetchObject(byKod));
    EXPECT_EQ(byKod->GetID(), analytic->GetID());
}
