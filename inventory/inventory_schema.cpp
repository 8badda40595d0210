/*
 * Declares the inventory's tables as one SQL text and registers it, with the first task-tree
 * nodes, as two schema scripts. The tables fall into three groups: cards with their material
 * lines, documents with their detail lines, and the lots in tmc_oborot, which point back to a
 * document through id_doc. A detail line ties the groups together, as it can refer to a document,
 * a lot, a card and a write-off reason at once. Nothing is executed here: RegisterInventorySchema
 * only hands over the texts with order numbers, 1200 for the tables and 1250 for the nodes that
 * follow them.
 */
#include "inventory_schema.h"

#include "db/db_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"

namespace {

// The inventory tables as their mappers declare them. The works and the
// invoices for work they refer to come from the invoices module, whose
// tables are made before these. The indexes follow the ways the rows are read: documents by
// registration date and source document, lines by document, lot and parent
// line, lots by holder and item.
const char InventoryTablesScript[] = R"sql(
CREATE TABLE tmc_tech_kart_doc (
  tmc_tech_kart_doc_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  tmc_id NUMERIC(18,0),
  Info VARCHAR(250),
  fin_ent_raboty_id NUMERIC(18,0),
  kol NUMERIC(18,6),
  is_disable INTEGER,
  ed_iz_recalc_id NUMERIC(18,0),
  PRIMARY KEY (tmc_tech_kart_doc_id));
ALTER TABLE tmc_tech_kart_doc ADD FOREIGN KEY (tmc_id) REFERENCES tmc;
ALTER TABLE tmc_tech_kart_doc ADD FOREIGN KEY (ed_iz_recalc_id) REFERENCES ediz_recalc;
ALTER TABLE tmc_tech_kart_doc ADD FOREIGN KEY (fin_ent_raboty_id) REFERENCES fin_ent_raboty;
CREATE TABLE tmc_tech_kart_line (
  tmc_tech_kart_line_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  tmc_tech_kart_doc_id NUMERIC(18,0),
  tmc_id NUMERIC(18,0),
  form_spis_mc VARCHAR(500),
  kol NUMERIC(18,6),
  not_write_off INTEGER,
  PRIMARY KEY (tmc_tech_kart_line_id));
ALTER TABLE tmc_tech_kart_line ADD FOREIGN KEY (tmc_tech_kart_doc_id) REFERENCES tmc_tech_kart_doc;
ALTER TABLE tmc_tech_kart_line ADD FOREIGN KEY (tmc_id) REFERENCES tmc;
CREATE TABLE tmc_reason_woff (
  tmc_reason_woff_id NUMERIC(18,0) NOT NULL,
  kod NUMERIC(18,6),
  short_name VARCHAR(250),
  name VARCHAR(250),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (tmc_reason_woff_id));
CREATE TABLE tmc_doc (
  tmc_doc_id NUMERIC(18,0) NOT NULL,
  process_status_id NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  course NUMERIC(18,6),
  num_reg VARCHAR(250),
  dat_reg TIMESTAMP,
  dat_wire TIMESTAMP,
  org_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  mol_src_id NUMERIC(18,0),
  pdr_src_id NUMERIC(18,0),
  pdr_tgt_id NUMERIC(18,0),
  mol_tgt_id NUMERIC(18,0),
  rem VARCHAR(250),
  psum NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  money_control_id NUMERIC(18,0),
  balance_article_id NUMERIC(18,0),
  balance_article_kt_id NUMERIC(18,0),
  subrep_src VARCHAR(1),
  subrep_tgt VARCHAR(1),
  fin_analytics_id NUMERIC(18,0),
  doc_id NUMERIC(18,0),
  type_opl INTEGER,
  Opl TIMESTAMP,
  fin_ent_accounts_doc_id NUMERIC(18,0),
  X INTEGER,
  Xmov INTEGER,
  is_fixed INTEGER,
  fin_ent_order_id NUMERIC(18,0),
  PRIMARY KEY (tmc_doc_id));
ALTER TABLE tmc_doc ADD FOREIGN KEY (process_status_id) REFERENCES process_status;
ALTER TABLE tmc_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE tmc_doc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE tmc_doc ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE tmc_doc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE tmc_doc ADD FOREIGN KEY (mol_src_id) REFERENCES employes;
ALTER TABLE tmc_doc ADD FOREIGN KEY (pdr_src_id) REFERENCES pdr;
ALTER TABLE tmc_doc ADD FOREIGN KEY (pdr_tgt_id) REFERENCES pdr;
ALTER TABLE tmc_doc ADD FOREIGN KEY (mol_tgt_id) REFERENCES employes;
ALTER TABLE tmc_doc ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
ALTER TABLE tmc_doc ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
ALTER TABLE tmc_doc ADD FOREIGN KEY (balance_article_kt_id) REFERENCES fin_balance_article;
ALTER TABLE tmc_doc ADD FOREIGN KEY (fin_analytics_id) REFERENCES fin_analytics;
ALTER TABLE tmc_doc ADD FOREIGN KEY (fin_ent_order_id) REFERENCES fin_order;
ALTER TABLE tmc_doc ADD FOREIGN KEY (fin_ent_accounts_doc_id) REFERENCES fin_ent_accounts_doc;
CREATE INDEX tmc_doc_dat_reg ON tmc_doc (dat_reg);
CREATE INDEX tmc_doc_doc ON tmc_doc (doc_id);
CREATE TABLE tmc_oborot (
  tmc_oborot_id NUMERIC(18,0) NOT NULL,
  pr_oborot INTEGER,
  dat TIMESTAMP,
  Used INTEGER,
  dat_allow TIMESTAMP,
  mol_id NUMERIC(18,0),
  pdr_id NUMERIC(18,0),
  tmc_id NUMERIC(18,0),
  kol NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  psum NUMERIC(18,6),
  course NUMERIC(18,6),
  psum_nde NUMERIC(18,6),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  id_doc NUMERIC(18,0),
  rem VARCHAR(250),
  kol_in NUMERIC(18,6),
  psum_in NUMERIC(18,6),
  kol_out NUMERIC(18,6),
  psum_out NUMERIC(18,6),
  pwear NUMERIC(18,6),
  parent_id NUMERIC(18,0),
  subrep VARCHAR(1),
  pay_dat TIMESTAMP,
  X INTEGER,
  balance_article_id NUMERIC(18,0),
  PRIMARY KEY (tmc_oborot_id));
ALTER TABLE tmc_oborot ADD FOREIGN KEY (mol_id) REFERENCES employes;
ALTER TABLE tmc_oborot ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
ALTER TABLE tmc_oborot ADD FOREIGN KEY (tmc_id) REFERENCES tmc;
ALTER TABLE tmc_oborot ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE tmc_oborot ADD FOREIGN KEY (id_doc) REFERENCES tmc_doc;
ALTER TABLE tmc_oborot ADD FOREIGN KEY (parent_id) REFERENCES tmc_oborot;
ALTER TABLE tmc_oborot ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
CREATE INDEX tmc_oborot_holder ON tmc_oborot (pdr_id, mol_id, tmc_id);
CREATE TABLE tmc_doc_detail (
  tmc_doc_detail_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  tmc_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  tmc_id NUMERIC(18,0),
  tmc_oborot_id NUMERIC(18,0),
  kol NUMERIC(18,6),
  psum NUMERIC(18,6),
  psum_nde NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  rate_nds NUMERIC(18,6),
  tmc_reason_woff_id NUMERIC(18,0),
  tmc_doc_detail_id_id NUMERIC(18,0),
  pwear NUMERIC(18,6),
  balance_article_id NUMERIC(18,0),
  tmc_tech_kart_doc_id NUMERIC(18,0),
  psum_total NUMERIC(18,6),
  redirect INTEGER,
  fin_ent_account_line_id NUMERIC(18,0),
  Opl TIMESTAMP,
  write_off TIMESTAMP,
  is_fixed INTEGER,
  PRIMARY KEY (tmc_doc_detail_id));
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (tmc_doc_id) REFERENCES tmc_doc;
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (tmc_id) REFERENCES tmc;
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (tmc_oborot_id) REFERENCES tmc_oborot;
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (tmc_reason_woff_id) REFERENCES tmc_reason_woff;
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (tmc_doc_detail_id_id) REFERENCES tmc_doc_detail;
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (balance_article_id) REFERENCES fin_balance_article;
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (tmc_tech_kart_doc_id) REFERENCES tmc_tech_kart_doc;
ALTER TABLE tmc_doc_detail ADD FOREIGN KEY (fin_ent_account_line_id) REFERENCES fin_ent_accounts_line;
CREATE INDEX tmc_doc_detail_oborot_kol ON tmc_doc_detail (tmc_oborot_id, kol);
)sql";

} // namespace

// The order of statements in the table text matters, since a foreign key needs its target table to
// exist: tmc_doc comes before tmc_oborot, and both come before tmc_doc_detail, as do the cards and
// the write-off reasons. The keys that point into their own table, parent_id and
// tmc_doc_detail_id_id, are added after that table is made. Only the primary keys are NOT NULL, so
// readers must expect null in the other columns; the journal, for one, treats a null X like 0.
// Columns without a foreign key, such as contract_id and doc_id in tmc_doc, are not checked by the
// database.
void RegisterInventorySchema()
{
    // Both pieces form one script under one name and order number. The coefficient table is built
    // by NsiTableScript from its name, its key and two columns of its own, and it can stand last
    // because none of the tables above refers to it. The columns are passed without a trailing
    // comma or a closing bracket. Quantities and sums in this script are NUMERIC(18,6), which
    // leaves 12 digits before the point and 6 after it, while the keys are NUMERIC(18,0), whole
    // numbers of up to 18 digits. The text is read as UTF-8, so other letters may be added to it.
    RegisterSchemaScript(QStringLiteral("inventory.tables"), InventoryOrder,
                         QString::fromUtf8(InventoryTablesScript) +
                             NsiTableScript(QStringLiteral("tmc_koef_dop_params"),
                                            QStringLiteral("tmc_koef_dop_params_id"), QStringLiteral(R"sql(
  Name VARCHAR(250),
  Fvalues NUMERIC(18,6))sql")));
    // The folder and the books' nodes; opening one starts this module.
    const QString library = QString::fromLatin1(InventoryLibrary);
    // The folder's row goes first because the three nodes after it name InventoryFolderID as their
    // parent. It has an empty library and class name, as it opens no form. A node's key is the
    // negative of its form's number: 13017, which TFormTmcTechKartDoc::GetTreeID returns, gives
    // -13017, and the stock sheet and the journal follow the same pattern with -13007 and -13010,
    // so a new node must not reuse one of these. The form classes are named by text, which the
    // compiler does not check, so renaming a class means changing its name here as well.
    RegisterSchemaScript(
        QStringLiteral("inventory.tree"), InventoryDataOrder,
        TreeNodeInsertSQL(InventoryFolderID, TreeRootID, QStringLiteral("ТМЦ"), QString(), QString(), 0, 1300) +
            TreeNodeInsertSQL(-13008, InventoryFolderID, QStringLiteral("Причины списания ТМЦ"), library,
                              QStringLiteral("TFormTmcReasonWoff"), 13008, 8) +
            TreeNodeInsertSQL(-13016, InventoryFolderID, QStringLiteral("Доп. потери"), library,
                              QStringLiteral("TFormTmcKoefDopParams"), 13016, 16) +
            TreeNodeInsertSQL(-13017, InventoryFolderID, QStringLiteral("Технологическая карта"), library,
                              QStringLiteral("TFormTmcTechKartDoc"), 13017, 17));
}
