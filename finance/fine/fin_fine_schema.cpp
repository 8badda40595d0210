#include "db/db_schema.h"
#include "fine/fin_fine_doc.h"
#include "finance_schema.h"
#include "shell_session.h"

namespace {

// The tables as the mappers declare them; doc_id points at documents of
// any kind (an invoice or an earlier penalty), so it has no key.
const char FineTablesScript[] = R"sql(
CREATE TABLE fin_money_fine_doc (
  fin_money_fine_doc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  course NUMERIC(18,6),
  contract_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  Info VARCHAR(250),
  psum_fine NUMERIC(18,6),
  psum_invoice NUMERIC(18,6),
  dat_invoice TIMESTAMP,
  Fine NUMERIC(18,6),
  fine_dat TIMESTAMP,
  fine_max NUMERIC(18,6),
  psum_opl NUMERIC(18,6),
  num_invoice VARCHAR(50),
  doc_id NUMERIC(18,0),
  pr_doc NUMERIC(1,0),
  money_control_id NUMERIC(18,0),
  PRIMARY KEY (fin_money_fine_doc_id));
ALTER TABLE fin_money_fine_doc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_money_fine_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_money_fine_doc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_money_fine_doc ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_money_fine_doc ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE fin_money_fine_doc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_money_fine_doc ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
CREATE INDEX fin_money_fine_doc_dat ON fin_money_fine_doc (Dat);
CREATE INDEX fin_money_fine_doc_doc ON fin_money_fine_doc (doc_id);
CREATE TABLE fin_money_fine_line (
  fin_money_fine_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(32),
  fin_money_fine_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  money_doc_contract_id NUMERIC(18,0),
  money_control_id NUMERIC(18,0),
  dat_fine_beg TIMESTAMP,
  fine_day NUMERIC(18,6),
  Fine NUMERIC(18,6),
  psum_fine NUMERIC(18,6),
  dat_opl TIMESTAMP,
  psum_opl NUMERIC(18,6),
  psum_fine_max NUMERIC(18,6),
  psum_rest NUMERIC(18,6),
  PRIMARY KEY (fin_money_fine_line_id));
ALTER TABLE fin_money_fine_line ADD FOREIGN KEY (fin_money_fine_doc_id) REFERENCES fin_money_fine_doc;
ALTER TABLE fin_money_fine_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE fin_money_fine_line ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE fin_money_fine_line ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_money_fine_line ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_money_fine_line ADD FOREIGN KEY (money_doc_contract_id) REFERENCES fin_money_doc_contract;
ALTER TABLE fin_money_fine_line ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
)sql";

} // namespace

// The tables, and the penalty journal with the process its documents are
// made by in the finance folder of a new database. The process names a
// task of its own: a presented penalty becomes a debt, and debts are only
// written for processes that belong to a task. The rows take negative
// identifiers derived from the node number.
void RegisterFineTree()
{
    RegisterSchemaScript(QStringLiteral("finance.fine.tables"), FinanceDocumentsOrder + 40,
                         QString::fromUtf8(FineTablesScript));
    RegisterSchemaScript(
        QStringLiteral("finance.fine.tree"), FinanceDocumentsDataOrder,
        TreeNodeInsertSQL(-12061, FinanceFolderID, QStringLiteral("Начисления пени"),
                          QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormFinMoneyFine"), 12061, 61) +
            QStringLiteral("INSERT INTO task (task_id, kod, name) VALUES (-1206101, '12061', 'Пени');\n"
                           "INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES "
                           "(-1206101, 'FIN_MONEY_FINE_DOC', 0, 0, 0);\n"
                           "INSERT INTO flow_process_in (id, kod, name, pd_class, form, sequences_id, task_id, "
                           "tree_id, tree_num) VALUES (-1206101, '12061-1', 'Начисление пени', "
                           "'TpdFinMoneyFineDoc', 'TFormFinMoneyFineDlg', -1206101, -1206101, -12061, 12061);\n"));
}
