// Tables of organisations, their groups and parameters in a new database,
// with the root group, the common parameters and the task-tree nodes.

#include "nsi/ref_nsi_books.h"
#include "org/ref_org.h"

#include "db/db_schema.h"
#include "shell_session.h"

namespace {

// The foreign keys here name org, org_params and user_groups, so this text goes at the end of the
// script in RegisterOrgSchema, after the first two are created. org_tree nests groups through
// parent_id, org_tree_ref joins organisations and groups many to many, and org_params_and_tree
// attaches parameters to groups.
const char OrgTables[] = R"sql(
CREATE TABLE org_tree (
  id NUMERIC(18,0) NOT NULL,
  code NUMERIC(9,0),
  name VARCHAR(250),
  params BLOB SUB_TYPE TEXT,
  changetime TIMESTAMP,
  owner VARCHAR(32),
  parent_id NUMERIC(18,0),
  type_object NUMERIC(9,0),
  user_groups_id NUMERIC(18,0),
  sett_account NUMERIC(1,0),
  People NUMERIC(1,0),
  fgroup NUMERIC(1,0),
  kod VARCHAR(250),
  PRIMARY KEY (id));
ALTER TABLE org_tree ADD FOREIGN KEY (parent_id) REFERENCES org_tree;
ALTER TABLE org_tree ADD FOREIGN KEY (user_groups_id) REFERENCES user_groups;

CREATE TABLE org_tree_ref (
  id NUMERIC(18,0) NOT NULL,
  tree_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  owner VARCHAR(250),
  PRIMARY KEY (id));
ALTER TABLE org_tree_ref ADD FOREIGN KEY (tree_id) REFERENCES org_tree;
ALTER TABLE org_tree_ref ADD FOREIGN KEY (org_id) REFERENCES org;
CREATE INDEX org_tree_ref_org ON org_tree_ref (org_id);

CREATE TABLE org_params_values (
  org_params_values_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(32),
  org_params_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  fvalue VARCHAR(500),
  fvalue_id NUMERIC(18,0),
  insert_user VARCHAR(32),
  commit_user VARCHAR(32),
  PRIMARY KEY (org_params_values_id));
ALTER TABLE org_params_values ADD FOREIGN KEY (org_params_id) REFERENCES org_params;
ALTER TABLE org_params_values ADD FOREIGN KEY (org_id) REFERENCES org;
CREATE INDEX org_params_values_org ON org_params_values (org_id);

CREATE TABLE org_params_and_tree (
  org_params_and_tree_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(32),
  org_params_id NUMERIC(18,0),
  org_tree_id NUMERIC(18,0),
  fl_ob NUMERIC(1,0),
  fl_uniq NUMERIC(18,0),
  PRIMARY KEY (org_params_and_tree_id));
ALTER TABLE org_params_and_tree ADD FOREIGN KEY (org_params_id) REFERENCES org_params;
ALTER TABLE org_params_and_tree ADD FOREIGN KEY (org_tree_id) REFERENCES org_tree;
)sql";

// The parameters every installation starts with (code, Russian name, key
// position, order), attached to the root group.
struct InitialParam
{
    // Placed between single quotes in the SQL without escaping, so neither this nor the name may
    // hold an apostrophe.
    const char *kod;
    // A percent sign followed by a digit must not occur here: the later arg() calls would take it
    // for a placeholder.
    const char *name;
    int numForKod;
};
// The position in the array gives a row its identifier and order: UNN, the first, gets id -1 and
// order_num 1; LICENCE, the twelfth, gets -12 and 12. An entry put in the middle shifts the
// identifiers of those after it.
const InitialParam InitialParams[] = {
    {"UNN", "УНП", 1},
    {"ORGNAME", "Полное наименование", 0},
    {"OKPO", "ОКПО", 0},
    {"ZIPCODE", "Почтовый индекс", 0},
    {"MAILADDRESS", "Почтовый адрес", 0},
    {"PHONEFAX", "Телефон, факс", 0},
    {"EMAIL", "Электронная почта", 0},
    {"INFOCONTAKT", "Контактное лицо", 0},
    {"INFOCONTAKT2", "Контакт 2", 0},
    {"INFOCONTAKT3", "Контакт 3", 0},
    {"INFOCONTAKT4", "Контакт 4", 0},
    {"LICENCE", "Лицензия", 0},
};

// Only builds SQL text. The root group has to come first because the parameter links refer to its
// id -1 through a foreign key.
QString InitialRows()
{
    // The root group is open to everyone (user group EVERYONE, -1).
    QString script = QStringLiteral("INSERT INTO org_tree (id, code, name, owner, changetime, parent_id, type_object, "
                                    "user_groups_id, sett_account, People, fgroup) VALUES (-1, 0, 'Организации', "
                                    "'ADMINISTRATOR', CURRENT_TIMESTAMP, NULL, 0, -1, 1, 1, 0);\n");
    int n = 0;
    for (const InitialParam &param : InitialParams) {
        // Incremented before use, so numbering starts at 1 and no row gets identifier 0.
        ++n;
        script += QStringLiteral("INSERT INTO org_params (org_params_id, owner, changetime, kod, name_rus, fl_close, "
                                 "num_for_kod, order_num, type_edit, fl_readonly, fl_composite) VALUES (%1, "
                                 "'ADMINISTRATOR', CURRENT_TIMESTAMP, '%2', '%3', 0, %4, %5, 11, 0, 0);\n")
                      .arg(-n)
                      .arg(QString::fromUtf8(param.kod), QString::fromUtf8(param.name))
                      .arg(param.numForKod)
                      .arg(n);
        // One arg() call fills both places of %1, so link -3 attaches parameter -3 (OKPO) to the
        // root group -1. The parameter's own INSERT must precede it for the foreign key to hold.
        script += QStringLiteral("INSERT INTO org_params_and_tree (org_params_and_tree_id, owner, changetime, "
                                 "org_params_id, org_tree_id, fl_ob, fl_uniq) VALUES (%1, 'ADMINISTRATOR', "
                                 "CURRENT_TIMESTAMP, %1, -1, 0, 0);\n")
                      .arg(-n);
    }
    const QString package = QStringLiteral("sprstd_.bpl");
    // Node identifiers are the negated book numbers: -6001 for book 6001, the number
    // TFormOrg::GetTreeID() returns. The package and class name match that form too.
    script += TreeNodeInsertSQL(-6001, ReferenceBooksFolderID, QStringLiteral("Контрагенты"), package, QStringLiteral("TFormOrg"),
                                6001, 6001);
    script += TreeNodeInsertSQL(-6004, ReferenceBooksFolderID, QStringLiteral("Типы организаций"), package,
                                QStringLiteral("TFormOrgTree"), 6004, 6004);
    script += TreeNodeInsertSQL(-6056, ReferenceBooksFolderID, QStringLiteral("Параметры организаций"), package,
                                QStringLiteral("TFormOrgParams"), 6056, 6056);
    script += TreeNodeInsertSQL(-6117, ReferenceBooksFolderID, QStringLiteral("Настройка параметров организации"), package,
                                QStringLiteral("TFormOrgParamsAndTree"), 6117, 6117);
    return script;
}

} // namespace

// Registers the tables (300) apart from their rows (360), which need both the tables and the
// task-tree folder. The row text is built at registration, but its CURRENT_TIMESTAMP is evaluated
// by the database when the script runs.
void RegisterOrgSchema()
{
    // country and city must exist before this script, as org refers to them. The org_params
    // columns listed here lack kod, owner and changetime, which InitialRows fills; NsiTableScript
    // supplies those.
    RegisterSchemaScript(QStringLiteral("reference.org"), 300,
                         NsiTableScript(QStringLiteral("org_params"), QStringLiteral("org_params_id"),
                                        QStringLiteral(R"sql(
  name_rus VARCHAR(250),
  fl_close NUMERIC(1,0),
  num_for_kod NUMERIC(9,0),
  param VARCHAR(250),
  order_num NUMERIC(18,6),
  type_edit NUMERIC(2,0),
  edit_params VARCHAR(500),
  fl_readonly NUMERIC(1,0),
  fl_composite NUMERIC(1,0),
  comp_params VARCHAR(250))sql"))
                             + NsiTableScript(QStringLiteral("org"), QStringLiteral("org_id"), QStringLiteral(R"sql(
  name VARCHAR(250),
  country_id NUMERIC(18,0),
  city_id NUMERIC(18,0))sql"),
                                              32, 500)
                             + QStringLiteral("ALTER TABLE org ADD FOREIGN KEY (country_id) REFERENCES country;\n"
                                              "ALTER TABLE org ADD FOREIGN KEY (city_id) REFERENCES city;\n")
                             + QString::fromUtf8(OrgTables));
    // After the reference books' folder of the task tree.
    RegisterSchemaScript(QStringLiteral("reference.org"), 360, InitialRows());
}
