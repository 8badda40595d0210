/*
 * Maps registers and financial documents to their tables and supplies the SQL that creates those
 * tables and the register's journal in a new database. Column names, text lengths and references
 * appear twice, once in DeclareColumns and once in the script, and the two have to be changed
 * together. RegisterFinDocMappers connects the classes with the mappers, while
 * RegisterFinDocSchema queues the scripts.
 */
#include "findoc/fin_findoc_dm.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "findoc/fin_findoc.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "shell_session.h"

void TdmFinDocReestr::DeclareColumns()
{
    // The base class declares the columns shared by numbered, dated documents, so only the
    // register's own three follow here. Month and Year are absent because they are computed from
    // DatBegin.
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinDocReestr::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("DatBegin"), 0, 0, none, QStringLiteral("dat_begin"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
    // The 250 matches VARCHAR(250) in the table script; a longer text needs both changed.
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("Info"));
}

void TdmFinDoc::DeclareColumns()
{
    TdmFlowDocCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFinDoc::staticMetaObject;
    const QString none;
    // The fifth argument names the referenced table and corresponds to a foreign key in the
    // script; plain columns pass an empty string there.
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("Info"));
    // A document's parent is another financial document. Taking the name from GetTableName keeps
    // the reference on the mapper's own table, as the script's self-reference to dmFinDoc does.
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, GetTableName().toUpper(), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("MoneyControlId"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("money_control_id"));
}

void RegisterFinDocMappers()
{
    // The factory pairs a class with its mapper, so a new class in this group needs a line here as
    // well as its RegisterPDClass call.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinDocReestr::Class(), TdmFinDocReestr::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinDoc::Class(), TdmFinDoc::Class());
}

namespace {

// The tables as the mappers declare them.
const char FinDocTablesScript[] = R"sql(
CREATE TABLE fin_doc_reestr (
  doc_reestr_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  dat_begin TIMESTAMP,
  dat_end TIMESTAMP,
  Info VARCHAR(250),
  PRIMARY KEY (doc_reestr_id));
ALTER TABLE fin_doc_reestr ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_doc_reestr ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_doc_reestr ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
CREATE INDEX fin_doc_reestr_dat ON fin_doc_reestr (Dat);
CREATE TABLE dmFinDoc (
  ID NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  course NUMERIC(18,6),
  org_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  Info VARCHAR(250),
  parent_id NUMERIC(18,0),
  money_control_id NUMERIC(18,0),
  PRIMARY KEY (ID));
ALTER TABLE dmFinDoc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE dmFinDoc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE dmFinDoc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE dmFinDoc ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE dmFinDoc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE dmFinDoc ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE dmFinDoc ADD FOREIGN KEY (parent_id) REFERENCES dmFinDoc;
ALTER TABLE dmFinDoc ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
)sql";

} // namespace

void RegisterFinDocSchema()
{
    // The order comes to 700 + 50 = 750. The script's foreign keys name org, currency,
    // fin_contract and money_control, so those tables must exist by the time it runs.
    RegisterSchemaScript(QStringLiteral("finance.findoc.tables"), FinanceDocumentsOrder + 50,
                         QString::fromUtf8(FinDocTablesScript));
    // The node's id is the negated tree number, -12026, and its parent is the finance folder
    // inserted at order 650. The process statement is appended to the same script because it
    // refers to this journal by its tree number.
    RegisterSchemaScript(QStringLiteral("finance.findoc.tree"), FinanceDocumentsDataOrder,
                         TreeNodeInsertSQL(-FinDocReestrTreeNum, FinanceFolderID, TpdFinDocReestr::GetClassCaption(),
                                           QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormFinDocReestr"),
                                           FinDocReestrTreeNum, 26) +
                             JournalProcessSQL(FinDocReestrProcessID, FinDocReestrTreeNum, FinDocReestrProcessKod,
                                               "Экспорт финансовых документов", "TpdFinDocReestr",
                                               "TFormFinDocReestrDlg"));
}
