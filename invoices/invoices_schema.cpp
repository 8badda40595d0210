/*
 * Holds the SQL that creates the proforma tables and hands it to the schema registry under a name
 * and an order number. The script covers the document head, its lines, their indexes and foreign
 * keys, and the key from invoices back to proformas. Registration only passes the text on.
 */
#include "invoices_schema.h"

#include "db/db_schema.h"

namespace {

// Statement order matters: fin_proforma is created before the lines and invoices that refer to it.
// The other referenced tables, such as org, currency, fin_contract and fin_account, must exist
// before this script runs. The keys name no target column, so they point at the primary key of the
// referenced table. Apart from the two primary keys the columns accept null, so required fields
// such as the currency are enforced by the card and not by the database. NUMERIC(18,6) leaves
// twelve digits before the decimal point.
const char ProformaTablesScript[] = R"sql(
CREATE TABLE fin_proforma (
  fin_proforma_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  dat TIMESTAMP,
  num NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  course NUMERIC(18,6),
  psum_curr NUMERIC(18,6),
  psum_nds_curr NUMERIC(18,6),
  psum_s_nds_curr NUMERIC(18,6),
  dat_end TIMESTAMP,
  info VARCHAR(250),
  contract_id NUMERIC(18,0),
  org_plat_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  money_control_id NUMERIC(18,0),
  bank_acc_in_id NUMERIC(18,0),
  bank_acc_out_id NUMERIC(18,0),
  fin_type_cost_id NUMERIC(18,0),
  people_client_id NUMERIC(18,0),
  employee_id NUMERIC(18,0),
  PRIMARY KEY (fin_proforma_id));
ALTER TABLE fin_proforma ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_proforma ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_proforma ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_proforma ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_proforma ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE fin_proforma ADD FOREIGN KEY (org_plat_id) REFERENCES org;
ALTER TABLE fin_proforma ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_proforma ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
ALTER TABLE fin_proforma ADD FOREIGN KEY (bank_acc_in_id) REFERENCES org_bank_acc;
ALTER TABLE fin_proforma ADD FOREIGN KEY (bank_acc_out_id) REFERENCES org_bank_acc;
ALTER TABLE fin_proforma ADD FOREIGN KEY (fin_type_cost_id) REFERENCES fin_type_cost;
ALTER TABLE fin_proforma ADD FOREIGN KEY (people_client_id) REFERENCES people;
ALTER TABLE fin_proforma ADD FOREIGN KEY (employee_id) REFERENCES employes;
CREATE INDEX fin_proforma_dat ON fin_proforma (dat);
CREATE TABLE fin_proforma_line (
  fin_proforma_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  fin_proforma_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  kol NUMERIC(18,6),
  cost_curr NUMERIC(18,6),
  psum_curr NUMERIC(18,6),
  percent_nds NUMERIC(18,6),
  psum_nds_curr NUMERIC(18,6),
  psum_s_nds_curr NUMERIC(18,6),
  psum_nde NUMERIC(18,6),
  psum_nds_nde NUMERIC(18,6),
  psum_s_nds_nde NUMERIC(18,6),
  usluga_info VARCHAR(500),
  fin_uslugi_id NUMERIC(18,0),
  ediz_id NUMERIC(18,0),
  PRIMARY KEY (fin_proforma_line_id));
ALTER TABLE fin_proforma_line ADD FOREIGN KEY (fin_proforma_id) REFERENCES fin_proforma;
ALTER TABLE fin_proforma_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE fin_proforma_line ADD FOREIGN KEY (fin_uslugi_id) REFERENCES fin_uslugi;
ALTER TABLE fin_proforma_line ADD FOREIGN KEY (ediz_id) REFERENCES ediz;
CREATE INDEX fin_proforma_line_doc ON fin_proforma_line (fin_proforma_id);
ALTER TABLE fin_account ADD FOREIGN KEY (fin_proforma_id) REFERENCES fin_proforma;
)sql";

} // namespace

void RegisterInvoicesSchema()
{
    // The order constant must keep this script after those that create the referenced tables and
    // before the one that adds the initial rows.
    RegisterSchemaScript(QStringLiteral("invoices.tables"), InvoicesOrder, QString::fromUtf8(ProformaTablesScript));
}
