/*
 * Sets up the account books: their classes, tables and task-tree nodes. One entry point registers
 * the three groups of classes and then hands over two SQL scripts, one creating the tables and one
 * inserting the nodes that open the forms. The scripts are registered under separate names and
 * order constants.
 */
#include "accounts/fin_accounts.h"

#include "accounts/fin_tmc.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"

namespace {

void RegisterAccountSchema()
{
    // Tables stand in the order their foreign keys need: wire_nsi first, then fin_balance_article,
    // whose five analytic columns point at it, then tmc, which points at fin_balance_article. The
    // ediz table is not created in this script, so it has to exist before the script runs. A
    // REFERENCES clause without a column means the primary key of the table named. The parent_id
    // columns allow null, which leaves room for records at the top of each tree.
    RegisterSchemaScript(QStringLiteral("finance.accounts"), FinanceBooksOrder, QStringLiteral(R"sql(
CREATE TABLE wire_nsi (
  wire_nsi_id NUMERIC(18,0) NOT NULL,
  parent_id NUMERIC(18,0),
  Kod VARCHAR(250),
  Name VARCHAR(250),
  Info VARCHAR(250),
  table_name VARCHAR(250),
  id_in NUMERIC(18,0),
  link_id NUMERIC(18,0),
  not_active NUMERIC(9,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (wire_nsi_id));
ALTER TABLE wire_nsi ADD FOREIGN KEY (parent_id) REFERENCES wire_nsi;
CREATE INDEX wire_nsi_parent ON wire_nsi (parent_id);
CREATE TABLE fin_balance_article (
  balance_article_id NUMERIC(18,0) NOT NULL,
  Kod VARCHAR(250),
  Name VARCHAR(250),
  short_name VARCHAR(20),
  ACCOUNTS_OWNER VARCHAR(250),
  type_bal NUMERIC(5,0),
  account_gl_book VARCHAR(6),
  account_kr_credit VARCHAR(6),
  account_kr_debet VARCHAR(6),
  currency VARCHAR(1),
  type_zap NUMERIC(5,0),
  parent_id NUMERIC(18,0),
  an1_id NUMERIC(18,0),
  an2_id NUMERIC(18,0),
  an3_id NUMERIC(18,0),
  an4_id NUMERIC(18,0),
  an5_id NUMERIC(18,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (balance_article_id));
ALTER TABLE fin_balance_article ADD FOREIGN KEY (parent_id) REFERENCES fin_balance_article;
ALTER TABLE fin_balance_article ADD FOREIGN KEY (an1_id) REFERENCES wire_nsi;
ALTER TABLE fin_balance_article ADD FOREIGN KEY (an2_id) REFERENCES wire_nsi;
ALTER TABLE fin_balance_article ADD FOREIGN KEY (an3_id) REFERENCES wire_nsi;
ALTER TABLE fin_balance_article ADD FOREIGN KEY (an4_id) REFERENCES wire_nsi;
ALTER TABLE fin_balance_article ADD FOREIGN KEY (an5_id) REFERENCES wire_nsi;
CREATE INDEX fin_balance_article_kod ON fin_balance_article (Kod);
CREATE INDEX fin_balance_article_gl ON fin_balance_article (account_gl_book);
CREATE TABLE tmc (
  tmc_id NUMERIC(18,0) NOT NULL,
  num VARCHAR(50),
  short_name VARCHAR(50),
  name VARCHAR(250),
  type_zap NUMERIC(5,0),
  ediz_id NUMERIC(18,0),
  parent_id NUMERIC(18,0),
  article_id NUMERIC(18,0),
  average_cost VARCHAR(1),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (tmc_id));
ALTER TABLE tmc ADD FOREIGN KEY (ediz_id) REFERENCES ediz;
ALTER TABLE tmc ADD FOREIGN KEY (parent_id) REFERENCES tmc;
ALTER TABLE tmc ADD FOREIGN KEY (article_id) REFERENCES fin_balance_article;
CREATE INDEX tmc_num ON tmc (num);
)sql"));

    // The books sit below the common reference books; opening one starts the module.
    const QString library = QString::fromLatin1(FinanceLibrary);
    const qint64 folder = ReferenceBooksFolderID;
    // The four inserts are joined into one script. Each node's ID is its form's number negated, as
    // in -1249 for 1249, so a new node needs a number not yet used here. The last argument runs
    // from 70 to 73 in the order of the calls.
    RegisterSchemaScript(
        QStringLiteral("finance.accounts.tree"), FinanceBooksDataOrder,
        TreeNodeInsertSQL(-1249, folder, QStringLiteral("Справочник аналитик бухгалтерского учета"), library,
                          QStringLiteral("TFormWireNSIDict"), 1249, 70) +
            TreeNodeInsertSQL(-12004, folder, QStringLiteral("План счетов"), library,
                              QStringLiteral("TFormBalanceArticle"), 12004, 71) +
            TreeNodeInsertSQL(-12002, folder, QStringLiteral("План счетов для проводок"), library,
                              QStringLiteral("TFormWireBalanceArticle"), 12002, 72) +
            TreeNodeInsertSQL(-6045, folder, QStringLiteral("ТМЦ"), library, QStringLiteral("TFormTmc"), 6045, 73));
}

} // namespace

void RegisterAccountBooks()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a call that comes back here while they run returns at once.
    // The flag is never cleared, which limits the work to one pass per process.
    registered = true;
    RegisterWireNsi();
    RegisterBalanceArticles();
    RegisterTmc();
    RegisterAccountSchema();
}
