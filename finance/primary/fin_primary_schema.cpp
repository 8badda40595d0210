/*
 * Prepares the database side of the primary documents as two SQL texts and hands each to
 * RegisterSchemaScript with its own name and order number. The table script creates the document
 * heads, then their lines, with foreign keys and indexes. The data script adds the tree node, a
 * number sequence and a process that points at that sequence. No SQL is run here. The foreign keys
 * carry no delete rule, so a document that still has lines cannot be deleted before them, while
 * doc_id is indexed but not checked against another table.
 */
#include "db/db_schema.h"
#include "finance_schema.h"
#include "primary/fin_primary_schema.h"
#include "shell_session.h"

// The primary documents and their lines. The lines' analytics value is a
// declared key, so that deleting a line cannot take a value that other
// records still use.
static const char PrimaryTablesScript[] = R"sql(
CREATE TABLE fin_primary_doc (
  primary_doc_id NUMERIC(18,0) NOT NULL,
  doc_id NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  status NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  num NUMERIC(18,6),
  dat TIMESTAMP,
  num_reg NUMERIC(18,6),
  dat_reg TIMESTAMP,
  org_sup_id NUMERIC(18,0),
  org_rec_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  mol_src_id NUMERIC(18,0),
  mol_tgt_id NUMERIC(18,0),
  rem VARCHAR(2000),
  type_doc NUMERIC(9,0),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (primary_doc_id));
ALTER TABLE fin_primary_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_primary_doc ADD FOREIGN KEY (org_sup_id) REFERENCES org;
ALTER TABLE fin_primary_doc ADD FOREIGN KEY (org_rec_id) REFERENCES org;
ALTER TABLE fin_primary_doc ADD FOREIGN KEY (contract_id) REFERENCES fin_Contract;
ALTER TABLE fin_primary_doc ADD FOREIGN KEY (mol_src_id) REFERENCES employes;
ALTER TABLE fin_primary_doc ADD FOREIGN KEY (mol_tgt_id) REFERENCES employes;
CREATE INDEX fin_primary_doc_doc ON fin_primary_doc (doc_id);
CREATE INDEX fin_primary_doc_dat_reg ON fin_primary_doc (dat_reg);
CREATE TABLE fin_primary_doc_detail (
  primary_doc_detail_id NUMERIC(18,0) NOT NULL,
  primary_doc_id NUMERIC(18,0),
  primary_doc_article_id NUMERIC(18,0),
  balance_article_sr_id NUMERIC(18,0),
  balance_article_ob_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  fin_analitica_id NUMERIC(18,0),
  psum NUMERIC(18,6),
  psum_uch NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  nalog1 NUMERIC(18,6),
  nalog2 NUMERIC(18,6),
  nalog3 NUMERIC(18,6),
  nalog4 NUMERIC(18,6),
  psum_nde NUMERIC(18,6),
  psum_uch_nde NUMERIC(18,6),
  psum_nds_nde NUMERIC(18,6),
  nalog1_nde NUMERIC(18,6),
  nalog2_nde NUMERIC(18,6),
  nalog3_nde NUMERIC(18,6),
  nalog4_nde NUMERIC(18,6),
  psum2 NUMERIC(18,6),
  psum2_nde NUMERIC(18,6),
  psum3 NUMERIC(18,6),
  psum3_nde NUMERIC(18,6),
  type_dk NUMERIC(1,0),
  Info VARCHAR(250),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (primary_doc_detail_id));
ALTER TABLE fin_primary_doc_detail ADD FOREIGN KEY (primary_doc_id) REFERENCES fin_primary_doc;
ALTER TABLE fin_primary_doc_detail ADD FOREIGN KEY (primary_doc_article_id) REFERENCES fin_primary_doc_article;
ALTER TABLE fin_primary_doc_detail ADD FOREIGN KEY (balance_article_sr_id) REFERENCES fin_balance_article;
ALTER TABLE fin_primary_doc_detail ADD FOREIGN KEY (balance_article_ob_id) REFERENCES fin_balance_article;
ALTER TABLE fin_primary_doc_detail ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_primary_doc_detail ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE fin_primary_doc_detail ADD FOREIGN KEY (fin_analitica_id) REFERENCES fin_analitica;
CREATE INDEX fin_primary_doc_detail_doc ON fin_primary_doc_detail (primary_doc_id);
)sql";

// The journal's node, its numbering and one process that makes documents
// by the default create procedure.
static QString PrimaryDataScript()
{
    // The arg calls bind to the last literal only, before the strings are joined, so the node's
    // SQL is not searched for markers. The first arg fills both %1 places, the new sequence's id
    // and the process's sequences_id, and the second fills %2. The two constants are both
    // -1200701, which does not clash because they are keys of different tables. The number 12007
    // is given both to the node and to the process's tree_num, so change the two together.
    return TreeNodeInsertSQL(PrimaryDocNodeID, FinanceFolderID, QStringLiteral("Первичные документы"),
                             QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormPrimaryDoc"), 12007, 7) +
           QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, 'FIN_PRIMARY_DOC', "
                          "0, 0, 0);\n"
                          "INSERT INTO flow_process_in (id, Kod, Name, Form, pd_class, proc_create, tree_num, "
                          "sequences_id) VALUES (%2, '12007-1', 'Первичный документ', 'TFormPrimaryDocGridDlg', "
                          "'TpdPrimaryDoc', 'DefaultProcCreate', 12007, %1);\n")
               .arg(PrimaryDocSequenceID)
               .arg(PrimaryDocProcessID);
}

// Registers the tables and the starting rows as separate scripts, because they need different
// places in the order.
void RegisterPrimarySchema()
{
    // The foreign keys name tables such as org, employes, fin_Contract and fin_balance_article, so
    // this script's order must come after the scripts that create them.
    RegisterSchemaScript(QStringLiteral("finance.primary.tables"), FinanceDocumentsOrder + 30,
                         QString::fromUtf8(PrimaryTablesScript));
    // The process insert names its columns, so the type_calc_id and fin_article_id columns that
    // the finance.processes script adds to the same table do not disturb it and stay null in this
    // row.
    RegisterSchemaScript(QStringLiteral("finance.primary.data"), FinanceDocumentsDataOrder, PrimaryDataScript());
}
