// Tables of the business processes and their reference books in a new
// database, and the document statuses the journals show.

#include "flow_module.h"

#include "db/db_schema.h"
#include "nsi/ref_nsi_books.h"

// Registers three scripts: the process tables with their reference books, the pattern and monitor
// tables, and the status rows. The pattern script depends on the first one, because flow_object
// refers to flow_process_in. Inside it, flow_link joins two rows of flow_pattern_object, not of
// flow_object, so one object can stand in many patterns with separate links in each. Some
// references are held without a foreign key, such as flow_pattern_object.flow_pattern_id and
// flow_monitor_line.parent_id, so the database does not stop them from pointing at missing rows.
void RegisterFlowSchema()
{
    // The pieces are joined into one script, and their order matters: flow_address, task and
    // flow_type must exist before the process tables declare foreign keys to them, and
    // flow_process_in before flow_process_out. The tables flow_condition, tree and user_groups are
    // referred to but not created here, so they must already exist. An out entry can point to
    // another out entry through check_proc_id. Column widths limit what a process can name:
    // proc_create holds 32 characters, enough for the 17 of "DefaultProcCreate", while proc_export
    // holds 100.
    RegisterSchemaScript(
        QStringLiteral("flow"), 400,
        NsiTableScript(QStringLiteral("flow_address"), QStringLiteral("flow_address_id"), QStringLiteral(R"sql(
  Adres VARCHAR(250),
  Fio VARCHAR(250),
  Info VARCHAR(250))sql"),
                       32) +
            NsiTableScript(QStringLiteral("flow_program"), QStringLiteral("flow_program_id"), QStringLiteral(R"sql(
  Name VARCHAR(250),
  short_name VARCHAR(20),
  Ver VARCHAR(250))sql"))
            // The program column points into the sibling product's table, which
            // this schema has not: no foreign key.
            + NsiTableScript(QStringLiteral("task"), QStringLiteral("task_id"), QStringLiteral(R"sql(
  pelmar_program_id NUMERIC(18,0),
  Name VARCHAR(250),
  Info VARCHAR(250),
  short_name VARCHAR(250))sql")) +
            QStringLiteral(R"sql(
CREATE TABLE flow_type (
  flow_type_id NUMERIC(18,0) NOT NULL,
  Name VARCHAR(250),
  Kod NUMERIC(18,6),
  Short_name VARCHAR(20),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (flow_type_id));

)sql") +
            NsiTableScript(QStringLiteral("flow_process_in"), QStringLiteral("id"), QStringLiteral(R"sql(
  sequences_id NUMERIC(18,0),
  Form VARCHAR(250),
  Name VARCHAR(250),
  FormSettings VARCHAR(250),
  proc_create VARCHAR(32),
  proc_import VARCHAR(32),
  tree_num NUMERIC(9,0),
  task_id NUMERIC(18,0),
  pd_class VARCHAR(250),
  flow_type_id NUMERIC(18,0),
  tree_id NUMERIC(18,0),
  is_loged NUMERIC(1,0),
  not_close NUMERIC(1,0),
  is_mark_delete NUMERIC(1,0),
  is_auto NUMERIC(1,0))sql"),
                           250, 20)
            // The sequences table has no primary key to refer to.
            + QStringLiteral(R"sql(
ALTER TABLE flow_process_in ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE flow_process_in ADD FOREIGN KEY (task_id) REFERENCES task;
ALTER TABLE flow_process_in ADD FOREIGN KEY (flow_type_id) REFERENCES flow_type;
ALTER TABLE flow_process_in ADD FOREIGN KEY (tree_id) REFERENCES tree;
CREATE INDEX flow_process_in_tree ON flow_process_in (tree_num);
-- A process is found by its code whatever its case (the next process of an
-- export at every close): the index is of the very expression looked up.
CREATE INDEX flow_process_in_kod ON flow_process_in COMPUTED BY (UPPER(kod));

CREATE TABLE flow_process_out (
  id NUMERIC(18,0) NOT NULL,
  process_in_id NUMERIC(18,0),
  Name VARCHAR(250),
  proc_export VARCHAR(100),
  kod_next_process VARCHAR(20),
  flow_adres_id NUMERIC(18,0),
  in_ext NUMERIC(1,0),
  type_object NUMERIC(2,0),
  type_check NUMERIC(1,0),
  file_path VARCHAR(250),
  not_start_antiexport NUMERIC(1,0),
  file_name VARCHAR(250),
  Info VARCHAR(250),
  Disable NUMERIC(1,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  close_doc NUMERIC(1,0),
  ORG_KOD VARCHAR(250),
  check_proc_id NUMERIC(18,0),
  user_group_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  PRIMARY KEY (id));
ALTER TABLE flow_process_out ADD FOREIGN KEY (process_in_id) REFERENCES flow_process_in;
ALTER TABLE flow_process_out ADD FOREIGN KEY (flow_adres_id) REFERENCES flow_address;
ALTER TABLE flow_process_out ADD FOREIGN KEY (check_proc_id) REFERENCES flow_process_out;
ALTER TABLE flow_process_out ADD FOREIGN KEY (user_group_id) REFERENCES user_groups;
ALTER TABLE flow_process_out ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;

CREATE TABLE process_status (
  ID NUMERIC(18,0) NOT NULL,
  OWNER VARCHAR(250),
  CHANGETIME TIMESTAMP,
  name VARCHAR(250),
  PRIMARY KEY (ID));
)sql"));

    // Process objects, patterns with their objects and links, monitors and
    // their lines. A line's flow_object_id is a pattern object; the
    // monitor's pattern and status are not stored.
    RegisterSchemaScript(QStringLiteral("flow.patterns"), 400, QStringLiteral(R"sql(
CREATE TABLE flow_object (
  flow_object_id NUMERIC(18,0) NOT NULL,
  Name VARCHAR(250),
  Info VARCHAR(250),
  flow_pd_class_in VARCHAR(250),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  flow_pd_class_out VARCHAR(250),
  object_type NUMERIC(18,6),
  proc VARCHAR(250),
  proc_back VARCHAR(250),
  is_multi NUMERIC(18,6),
  process_in_id NUMERIC(18,0),
  PRIMARY KEY (flow_object_id));
ALTER TABLE flow_object ADD FOREIGN KEY (process_in_id) REFERENCES flow_process_in;
CREATE INDEX flow_object_class_in ON flow_object (flow_pd_class_in);

CREATE TABLE flow_pattern (
  flow_pattern_id NUMERIC(18,0) NOT NULL,
  Name VARCHAR(250),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  Info VARCHAR(250),
  Images BLOB SUB_TYPE 0 SEGMENT SIZE 80,
  user_group VARCHAR(250),
  PRIMARY KEY (flow_pattern_id));

CREATE TABLE flow_pattern_object (
  flow_pattern_object_id NUMERIC(18,0) NOT NULL,
  flow_object_id NUMERIC(18,0),
  Changetime TIMESTAMP,
  Owner VARCHAR(32),
  flow_pattern_id NUMERIC(18,0),
  TREE_NUM NUMERIC(18,0),
  PRIMARY KEY (flow_pattern_object_id));
ALTER TABLE flow_pattern_object ADD FOREIGN KEY (flow_object_id) REFERENCES flow_object;
CREATE INDEX flow_pattern_object_pattern ON flow_pattern_object (flow_pattern_id);

CREATE TABLE flow_link (
  flow_link_id NUMERIC(18,0) NOT NULL,
  flow_object_in_id NUMERIC(18,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  flow_object_out_id NUMERIC(18,0),
  flow_pattern_id NUMERIC(18,0),
  PRIMARY KEY (flow_link_id));
ALTER TABLE flow_link ADD FOREIGN KEY (flow_object_in_id) REFERENCES flow_pattern_object;
ALTER TABLE flow_link ADD FOREIGN KEY (flow_object_out_id) REFERENCES flow_pattern_object;
ALTER TABLE flow_link ADD FOREIGN KEY (flow_pattern_id) REFERENCES flow_pattern;

CREATE TABLE flow_monitor (
  flow_monitor_id NUMERIC(18,0) NOT NULL,
  Name VARCHAR(250),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  Info VARCHAR(250),
  PRIMARY KEY (flow_monitor_id));

CREATE TABLE flow_monitor_line (
  flow_monitor_line_id NUMERIC(18,0) NOT NULL,
  Name VARCHAR(250),
  Info VARCHAR(250),
  count_max NUMERIC(3,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  count_in NUMERIC(3,0),
  id_doc NUMERIC(18,0),
  flow_object_id NUMERIC(18,0),
  flow_pattern_id NUMERIC(18,0),
  line_status NUMERIC(18,6),
  parent_id NUMERIC(18,0),
  flow_monitor_line_child_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  flow_monitor_id NUMERIC(18,0),
  PRIMARY KEY (flow_monitor_line_id));
ALTER TABLE flow_monitor_line ADD FOREIGN KEY (flow_object_id) REFERENCES flow_pattern_object;
ALTER TABLE flow_monitor_line ADD FOREIGN KEY (flow_pattern_id) REFERENCES flow_pattern;
ALTER TABLE flow_monitor_line ADD FOREIGN KEY (flow_monitor_id) REFERENCES flow_monitor;
)sql"));

    // Only SQL text is built here, one INSERT for each status; nothing reaches the database until
    // the registered script is run.
    QString statuses;
    // A name's position fixes its id. Documents store the status id, as DefaultProcCreate does, so
    // moving a name or putting one in the middle would change the meaning of documents already
    // saved. New names belong at the end, and the loop's limit of 6 must grow with them.
    const char *const names[] = {"В работе",      "Обработан",    "В очереди на экспорт",
                                 "Экспортирован", "Импортирован", "Проведен"};
    // For i = 0 the line reads VALUES (1, 'В работе'), and for i = 5 it reads VALUES (6,
    // 'Проведен'). The names go between single quotes without escaping, so a name must not contain
    // an apostrophe. OWNER and CHANGETIME are not given and stay null.
    for (int i = 0; i < 6; ++i)
        statuses += QStringLiteral("INSERT INTO process_status (ID, name) VALUES (%1, '%2');\n")
                        .arg(i + 1)
                        .arg(QString::fromUtf8(names[i]));
    // Registered under the same name as the table script but with the number 450 instead of 400.
    // It needs process_status to exist, and it can fill a database only once, because the primary
    // key refuses a second row with the same id.
    RegisterSchemaScript(QStringLiteral("flow"), 450, statuses);
}
