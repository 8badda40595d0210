/*
 * Holds the SQL that creates the shift, receipt and receipt line tables, and registers it with the
 * schema builder under a name and an order number. Inside the script the tables run from parent to
 * child, because a foreign key can name only a table that already exists; a receipt's parent_id
 * points back into its own table, which works since the keys are added after the table is created.
 * The indexes support finding shifts by register number and closing date, receipts by date, and
 * lines by the sale they pay.
 */
#include "db/db_schema.h"
#include "finance_schema.h"
#include "receipts/fin_check_dm.h"

namespace {

// The shifts first: a receipt names its shift. The payment kinds, services
// and people come from the reference books made before.
const char FinCheckTablesScript[] = R"sql(
CREATE TABLE fin_check_report (
  fin_check_report_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  pdr_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  fr_num VARCHAR(20),
  fr_dat TIMESTAMP,
  fr_open_dat TIMESTAMP,
  z_num NUMERIC(18,0),
  PRIMARY KEY (fin_check_report_id));
ALTER TABLE fin_check_report ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_check_report ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_check_report ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_check_report ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
ALTER TABLE fin_check_report ADD FOREIGN KEY (mol_id) REFERENCES employes;
CREATE INDEX fin_check_report_fr ON fin_check_report (fr_num, fr_dat);
CREATE TABLE fin_check (
  fin_check_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  course NUMERIC(18,6),
  fin_check_type_id NUMERIC(18,0),
  type_opl NUMERIC(2,0),
  type_pay_id NUMERIC(18,0),
  check_xml_name VARCHAR(250),
  fin_check_report_id NUMERIC(18,0),
  Accepted NUMERIC(18,6),
  cur_pay_id NUMERIC(18,0),
  CoursePay NUMERIC(18,6),
  CrossCourse NUMERIC(18,6),
  COMISSION_COURSE NUMERIC(18,2),
  org_id NUMERIC(18,0),
  people_client_id NUMERIC(18,0),
  people_client_name VARCHAR(250),
  people_client_pas VARCHAR(250),
  employee_id NUMERIC(18,0),
  parent_id NUMERIC(18,0),
  info VARCHAR(500),
  CreationInfo VARCHAR(100),
  PRIMARY KEY (fin_check_id));
ALTER TABLE fin_check ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_check ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_check ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_check ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_check ADD FOREIGN KEY (fin_check_type_id) REFERENCES base_nsi;
ALTER TABLE fin_check ADD FOREIGN KEY (type_pay_id) REFERENCES scs_type_pay;
ALTER TABLE fin_check ADD FOREIGN KEY (fin_check_report_id) REFERENCES fin_check_report;
ALTER TABLE fin_check ADD FOREIGN KEY (cur_pay_id) REFERENCES currency;
ALTER TABLE fin_check ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_check ADD FOREIGN KEY (people_client_id) REFERENCES people;
ALTER TABLE fin_check ADD FOREIGN KEY (employee_id) REFERENCES employes;
ALTER TABLE fin_check ADD FOREIGN KEY (parent_id) REFERENCES fin_check;
CREATE INDEX fin_check_dat ON fin_check (Dat);
CREATE TABLE fin_check_line (
  fin_check_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  fin_check_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  Psum NUMERIC(18,6),
  PsumPay NUMERIC(18,6),
  PsumPayOrig NUMERIC(18,6),
  PSumCom NUMERIC(18,6),
  PSumComPay NUMERIC(18,6),
  Dat TIMESTAMP,
  name VARCHAR(200),
  num VARCHAR(30),
  info1 VARCHAR(250),
  info2 VARCHAR(250),
  sale_id NUMERIC(18,0),
  sale_table VARCHAR(250),
  PRIMARY KEY (fin_check_line_id));
ALTER TABLE fin_check_line ADD FOREIGN KEY (fin_check_id) REFERENCES fin_check;
ALTER TABLE fin_check_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
CREATE INDEX fin_check_line_sale ON fin_check_line (sale_table, sale_id);
)sql";

} // namespace

// The order number decides whether the tables named in the foreign keys exist by then, so it must
// stay above those of the scripts creating them and below those of scripts that refer to
// fin_check. The keys have no ON DELETE action: lines have to go before their receipt and receipts
// before their shift, or the database refuses the deletion. The pair sale_table and sale_id has no
// foreign key, so the database does not notice a line whose sale is gone; keeping that link true
// is left to the program.
void RegisterFinCheckSchema()
{
    // After the cash-desk books (payment kinds), before the fiscal records
    // that name the receipts.
    RegisterSchemaScript(QStringLiteral("finance.receipts.tables"), FinanceDocumentsOrder + 50,
                         QString::fromUtf8(FinCheckTablesScript));
}
