/*
 * Registers the tables behind articles and the expense budget, their nodes in the task tree, and
 * the classes that use them. RegisterArticleBooks is the entry point: it registers the classes
 * first, then hands over two scripts, one creating tables and one inserting tree nodes. The
 * scripts are only registered here, each with its own order value.
 */
#include "articles/fin_articles.h"

#include "articles/fin_article.h"
#include "articles/fin_smeta.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"

namespace {

// Within the script fin_article comes first because the other tables refer to it, and its own
// parent_id key makes the tree. The key column of fin_smeta is spelled smetal_id, and queries must
// use that spelling.
void RegisterArticleSchema()
{
    // balance_article_id is the ledger account the chart's finders join the
    // article to; no-one else maps it yet.
    RegisterSchemaScript(QStringLiteral("finance.articles"), FinanceBooksOrder, QStringLiteral(R"sql(
CREATE TABLE fin_article (
  fin_article_id NUMERIC(18,0) NOT NULL,
  znak NUMERIC(9,0),
  parent_id NUMERIC(18,0),
  type_zap NUMERIC(9,0),
  kod VARCHAR(250),
  name VARCHAR(250),
  short_name VARCHAR(50),
  balance_article_id NUMERIC(18,0),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (fin_article_id));
ALTER TABLE fin_article ADD FOREIGN KEY (parent_id) REFERENCES fin_article;
CREATE INDEX fin_article_kod ON fin_article (kod);
CREATE INDEX fin_article_parent ON fin_article (parent_id);
CREATE TABLE fin_budget_article_service (
  fin_budget_article_service_id NUMERIC(18,0) NOT NULL,
  fin_article_id NUMERIC(18,0),
  PRIMARY KEY (fin_budget_article_service_id));
ALTER TABLE fin_budget_article_service ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
CREATE TABLE fin_smeta (
  smetal_id NUMERIC(18,0) NOT NULL,
  fin_article_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  years NUMERIC(9,0),
  p_sum1 DOUBLE PRECISION,
  p_sum2 DOUBLE PRECISION,
  p_sum3 DOUBLE PRECISION,
  p_sum4 DOUBLE PRECISION,
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (smetal_id));
ALTER TABLE fin_smeta ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE fin_smeta ADD FOREIGN KEY (currency_id) REFERENCES currency;
CREATE INDEX fin_smeta_years ON fin_smeta (years);
)sql"));

    const QString library = QString::fromLatin1(FinanceLibrary);
    // Both inserts are joined into one script. The article node carries 12015, the number
    // TpdArticle::GetTreeNodeID returns, so the two must change together.
    RegisterSchemaScript(QStringLiteral("finance.articles.tree"), FinanceBooksDataOrder,
                         TreeNodeInsertSQL(-12015, ReferenceBooksFolderID, QStringLiteral("Финансовые статьи"), library,
                                           QStringLiteral("TFormFinArticle"), 12015, 74) +
                             TreeNodeInsertSQL(-12082, FinanceFolderID, QStringLiteral("Смета расходов"), library,
                                               QStringLiteral("TFormSmeta"), 12082, 82));
}

} // namespace

void RegisterArticleBooks()
{
    // Keeps a repeated call from registering the same classes and scripts twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterArticles();
    RegisterFinSmeta();
    RegisterArticleSchema();
}
