/*
 * Builds two SQL scripts as text and hands them to RegisterSchemaScript under the names
 * support.tables and support.tree. The first creates crm_issue_type, crm_program and crm_job, with
 * the job's foreign keys and indexes; the second inserts the module's folder into the task tree
 * and three form nodes under it. The orders 1400 and 1450 put the tables before the tree rows.
 * crm_job also refers to tables created elsewhere, such as org and employes, so those must exist
 * when its keys are added.
 */
#include "support_schema.h"

#include "db/db_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"

namespace {

// A job refers to the organisations, people, employees, departments, flow
// patterns, monitor lines and record states of the earlier modules.
const char *const CrmJobTable = R"sql(
CREATE TABLE crm_job (
  crm_job_id NUMERIC(18,0) NOT NULL,
  crm_job_parent_id NUMERIC(18,0),
  Dat TIMESTAMP,
  Changetime TIMESTAMP,
  owner VARCHAR(32),
  process_status_id NUMERIC(18,0),
  Alarm NUMERIC(18,6),
  crm_issue_type_id NUMERIC(18,0),
  Priority NUMERIC(1,0),
  description VARCHAR(2000),
  fcomment VARCHAR(2000),
  Attachment VARCHAR(250),
  attachment_source VARCHAR(250),
  dat_specified TIMESTAMP,
  org_id NUMERIC(18,0),
  employes_reported_id NUMERIC(18,0),
  pdr_assign_id NUMERIC(18,0),
  employes_assign_id NUMERIC(18,0),
  date_end TIMESTAMP,
  employes_completed_id NUMERIC(18,0),
  resolution VARCHAR(2000),
  emploes_verified_id NUMERIC(18,0),
  problem_time TIMESTAMP,
  time_min NUMERIC(9,0),
  crm_approve_temp_lines_id NUMERIC(18,0),
  state NUMERIC(18,6),
  History VARCHAR(2000),
  crm_program_id NUMERIC(18,0),
  status NUMERIC(1,0),
  people_client_id NUMERIC(18,0),
  flow_pattern_id NUMERIC(18,0),
  flow_monitor_line_is NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  PRIMARY KEY (crm_job_id)
);
ALTER TABLE crm_job ADD FOREIGN KEY (crm_job_parent_id) REFERENCES crm_job;
ALTER TABLE crm_job ADD FOREIGN KEY (crm_issue_type_id) REFERENCES crm_issue_type;
ALTER TABLE crm_job ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE crm_job ADD FOREIGN KEY (employes_reported_id) REFERENCES employes;
ALTER TABLE crm_job ADD FOREIGN KEY (pdr_assign_id) REFERENCES pdr;
ALTER TABLE crm_job ADD FOREIGN KEY (employes_assign_id) REFERENCES employes;
ALTER TABLE crm_job ADD FOREIGN KEY (employes_completed_id) REFERENCES employes;
ALTER TABLE crm_job ADD FOREIGN KEY (emploes_verified_id) REFERENCES employes;
ALTER TABLE crm_job ADD FOREIGN KEY (crm_program_id) REFERENCES crm_program;
ALTER TABLE crm_job ADD FOREIGN KEY (people_client_id) REFERENCES people;
ALTER TABLE crm_job ADD FOREIGN KEY (flow_pattern_id) REFERENCES flow_pattern;
ALTER TABLE crm_job ADD FOREIGN KEY (flow_monitor_line_is) REFERENCES flow_monitor_line;
ALTER TABLE crm_job ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
CREATE INDEX crm_job_org ON crm_job (org_id, Dat);
CREATE INDEX crm_job_assign ON crm_job (employes_assign_id, status);
)sql";

} // namespace

void RegisterSupportSchema()
{
    // The parts are joined in dependency order: crm_job comes last because its ALTER TABLE
    // statements refer to crm_issue_type and crm_program, which must exist by then. The fragments
    // passed to NsiTableScript hold just the further columns, with no trailing comma or closing
    // parenthesis; the table name and key column are separate arguments. The foreign keys name no
    // target column, so they point at the primary key of the table they refer to.
    RegisterSchemaScript(
        QStringLiteral("support.tables"), SupportOrder,
        NsiTableScript(QStringLiteral("crm_issue_type"), QStringLiteral("crm_issue_type_id"), QStringLiteral(R"sql(
  Name VARCHAR(250),
  Info VARCHAR(250),
  def NUMERIC(1,0),
  attachment VARCHAR(250))sql")) +
            NsiTableScript(QStringLiteral("crm_program"), QStringLiteral("crm_program_id"), QStringLiteral(R"sql(
  Name VARCHAR(250),
  short_name VARCHAR(20),
  Ver VARCHAR(250),
  description VARCHAR(2000),
  date_to TIMESTAMP)sql"),
                           32) +
            QString::fromUtf8(CrmJobTable));
    // The folder exists from the start so that every node of the module has
    // its place in a new database.
    const QString library = QString::fromLatin1(SupportLibrary);
    // The folder row is written before its children, which name SupportFolderID as their parent.
    // Each child's id is the negative of its form number, as in -20002 for 20002, and a new node
    // needs an id that no other module uses. The new-database test looks up each node that has a
    // form, by number or by form name, so a node added here needs a form the program registers.
    RegisterSchemaScript(QStringLiteral("support.tree"), SupportDataOrder,
                         TreeNodeInsertSQL(SupportFolderID, TreeRootID, QStringLiteral("Поддержка клиентов"), QString(),
                                           QString(), 0, 1400) +
                             TreeNodeInsertSQL(-20002, SupportFolderID, QStringLiteral("CRM задания"), library,
                                               QStringLiteral("TFormCrmJob"), 20002, 10) +
                             TreeNodeInsertSQL(-20001, SupportFolderID, QStringLiteral("Тип работ"), library,
                                               QStringLiteral("TFormCrmIssueType"), 20001, 20) +
                             TreeNodeInsertSQL(-20003, SupportFolderID, QStringLiteral("Программы"), library,
                                               QStringLiteral("TFormCrmProgram"), 20003, 30));
}
