/*
 * Sets up the operations part of the finance module in one call: first the classes and their
 * mappers, then the scripts that create the tables and the tree node. The table and column names
 * in the script must match those the mappers use, since nothing here checks one against the other.
 */
#include "operations/fin_operations.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"
#include "operations/fin_balance_rule.h"
#include "operations/fin_connected_filter.h"
#include "operations/fin_type_calc.h"

namespace {

void RegisterOperationSchema()
{
    // fin_type_calc is created before fin_balance_setting, whose foreign key refers to it. That
    // key also means a type's settings have to be deleted before the type. The other identifiers
    // have no foreign key in this script, so a referenced row may disappear; the name getters
    // return an empty text then.
    RegisterSchemaScript(QStringLiteral("finance.operations"), FinanceBooksOrder + 10, QStringLiteral(R"sql(
CREATE TABLE fin_connected_filter (
  fin_connected_filter_id NUMERIC(18,0) NOT NULL,
  balance_article_id NUMERIC(18,0),
  num_tree INTEGER,
  fin_article_id NUMERIC(18,0),
  filter_fin_article_id NUMERIC(18,0),
  PRIMARY KEY (fin_connected_filter_id));
CREATE INDEX fin_connected_filter_tree ON fin_connected_filter (num_tree);
CREATE TABLE fin_type_calc (
  type_calc_id NUMERIC(18,0) NOT NULL,
  Name VARCHAR(250),
  short_name VARCHAR(20),
  Kod NUMERIC(18,6),
  Info VARCHAR(250),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (type_calc_id));
CREATE INDEX fin_type_calc_kod ON fin_type_calc (Kod);
CREATE TABLE fin_balance_setting (
  balance_setting_id NUMERIC(18,0) NOT NULL,
  type_calc_id NUMERIC(18,0),
  kod INTEGER,
  name VARCHAR(250),
  short_name VARCHAR(20),
  znak VARCHAR(1),
  primary_doc_article_id NUMERIC(18,0),
  balance_article_sr_id NUMERIC(18,0),
  formula_sr VARCHAR(1000),
  balance_article_ob_id NUMERIC(18,0),
  formula_ob VARCHAR(1000),
  type_dk INTEGER,
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (balance_setting_id));
ALTER TABLE fin_balance_setting ADD FOREIGN KEY (type_calc_id) REFERENCES fin_type_calc;
CREATE INDEX fin_balance_setting_type ON fin_balance_setting (type_calc_id);
CREATE TABLE fin_balance_rule (
  balance_rule_id NUMERIC(18,0) NOT NULL,
  flow_process_in_id NUMERIC(18,0),
  balance_setting_id NUMERIC(18,0),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (balance_rule_id));
CREATE INDEX fin_balance_rule_process ON fin_balance_rule (flow_process_in_id);
)sql"));

    // The types' list under "Справочники"; opening it starts the module.
    RegisterSchemaScript(
        QStringLiteral("finance.operations.tree"), FinanceBooksDataOrder,
        TreeNodeInsertSQL(-12019, ReferenceBooksFolderID, QStringLiteral("Типы финансовых расчётов (учетные операции)"),
                          QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormTypeCalc"), 12019, 123));
}

} // namespace

// The single entry point for this group of classes; the separate Register functions rely on its
// guard to run once.
void RegisterOperationBooks()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a call made from within them returns at once instead of
    // registering twice.
    registered = true;
    RegisterConnectedFilters();
    RegisterTypeCalcs();
    RegisterBalanceRules();
    RegisterOperationSchema();
}
