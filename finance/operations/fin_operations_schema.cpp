#include "operations/fin_operations.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "operations/fin_connected_filter.h"

namespace {

void RegisterOperationSchema()
{
    RegisterSchemaScript(QStringLiteral("finance.operations"), FinanceBooksOrder + 10, QStringLiteral(R"sql(
CREATE TABLE fin_connected_filter (
  fin_connected_filter_id NUMERIC(18,0) NOT NULL,
  balance_article_id NUMERIC(18,0),
  num_tree INTEGER,
  fin_article_id NUMERIC(18,0),
  filter_fin_article_id NUMERIC(18,0),
  PRIMARY KEY (fin_connected_filter_id));
CREATE INDEX fin_connected_filter_tree ON fin_connected_filter (num_tree);
)sql"));
}

} // namespace

void RegisterOperationBooks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterConnectedFilters();
    RegisterOperationSchema();
}
