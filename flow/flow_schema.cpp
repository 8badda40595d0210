// Tables of the business processes and their reference books in a new
// database, and the document statuses the journals show.

#include "flow_module.h"

#include "db/db_schema.h"
#include "ref_nsi_books.h"

void RegisterFlowSchema()
{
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

    QString statuses;
    const char *const names[] = {"В работе",      "Обработан",    "В очереди на экспорт",
                                 "Экспортирован", "Импортирован", "Проведен"};
    for (int i = 0; i < 6; ++i)
        statuses += QStringLiteral("INSERT INTO process_status (ID, name) VALUES (%1, '%2');\n")
                        .arg(i + 1)
                        .arg(QString::fromUtf8(names[i]));
    RegisterSchemaScript(QStringLiteral("flow"), 450, statuses);
}
