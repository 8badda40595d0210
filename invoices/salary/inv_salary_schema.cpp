/*
 * Holds the DDL for salary rates, accrual documents and accrual lines, and registers it as one
 * script of the invoices module. Rates tie an employee to an organisation, percentage, minimum and
 * currency; lines belong to an accrual through fin_salary_id. The starting rows are registered
 * separately under InvoicesDataOrder.
 */
#include "salary/inv_salary_schema.h"

#include "db/db_schema.h"
#include "invoices_schema.h"

namespace {

// The statements run in order: each table comes before its own ALTER and CREATE INDEX statements,
// and fin_salary before fin_salary_line, which refers to it. The other tables referred to, such as
// employes, org, currency, flow_condition and money_control, are not created here and must already
// exist. No reference cascades, so the lines of an accrual have to go before the accrual itself.
// The column money_doc_id is indexed but has no foreign key, so the database does not check that
// the document it names exists.
const char SalaryTablesScript[] = R"sql(
CREATE TABLE employes_salary (
  employes_salary_id NUMERIC(18,0) NOT NULL,
  employes_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  percent NUMERIC(18,6),
  min_salary NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  owner VARCHAR(32),
  changetime TIMESTAMP,
  PRIMARY KEY (employes_salary_id));
ALTER TABLE employes_salary ADD FOREIGN KEY (employes_id) REFERENCES employes;
ALTER TABLE employes_salary ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE employes_salary ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE employes_salary ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
CREATE INDEX employes_salary_emp ON employes_salary (employes_id);
CREATE TABLE fin_salary (
  fin_salary_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  dat TIMESTAMP,
  num NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  course NUMERIC(18,6),
  dat_end TIMESTAMP,
  org_id NUMERIC(18,0),
  org_sobstv_id NUMERIC(18,0),
  employes_id NUMERIC(18,0),
  psum_calc NUMERIC(18,6),
  psum_min NUMERIC(18,6),
  psum NUMERIC(18,6),
  money_control_id NUMERIC(18,0),
  psum_percent NUMERIC(18,6),
  day_all NUMERIC(18,0),
  day_work NUMERIC(18,0),
  psum_oklad NUMERIC(18,6),
  dat_calc TIMESTAMP,
  psum_fin NUMERIC(18,6),
  PRIMARY KEY (fin_salary_id));
ALTER TABLE fin_salary ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_salary ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_salary ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_salary ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_salary ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_salary ADD FOREIGN KEY (org_sobstv_id) REFERENCES org;
ALTER TABLE fin_salary ADD FOREIGN KEY (employes_id) REFERENCES employes;
ALTER TABLE fin_salary ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
CREATE INDEX fin_salary_period ON fin_salary (employes_id, org_id, dat);
CREATE TABLE fin_salary_line (
  fin_salary_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  fin_salary_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  dat TIMESTAMP,
  flow_process_in_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  course NUMERIC(18,6),
  psum_curr NUMERIC(18,6),
  psum NUMERIC(18,6),
  money_doc_id NUMERIC(18,0),
  info VARCHAR(250),
  PRIMARY KEY (fin_salary_line_id));
ALTER TABLE fin_salary_line ADD FOREIGN KEY (fin_salary_id) REFERENCES fin_salary;
ALTER TABLE fin_salary_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE fin_salary_line ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_salary_line ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE fin_salary_line ADD FOREIGN KEY (currency_id) REFERENCES currency;
CREATE INDEX fin_salary_line_doc ON fin_salary_line (fin_salary_id);
CREATE INDEX fin_salary_line_money ON fin_salary_line (money_doc_id);
)sql";

} // namespace

// Only hands the text over under the key "invoices.salary"; the order constant decides where it
// stands among the other registered scripts.
void RegisterSalarySchema()
{
    RegisterSchemaScript(QStringLiteral("invoices.salary"), InvoicesOrder, QString::fromUtf8(SalaryTablesScript));
}
