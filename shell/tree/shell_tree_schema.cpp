// Tables of the task tree and its rights, the root node every new database
// starts with, and the registration of the tree classes.

#include "shell_register.h"
#include "shell_schema.h"
#include "../public/shell_tree.h"
#include "tree/shell_tree_rights.h"

#include "db/db_schema.h"

namespace {

// The order of the tables matters: tree_rights refers to tree, and tree_rights_add refers to
// tree_rights, so each table comes after the one it names. Both rights tables also refer to
// user_groups, which this script does not create, so that table has to exist before it runs. The
// parent_id of tree has an index but no foreign key, so the database itself accepts a node whose
// parent row is absent.
const char *const TreeTables = R"(
CREATE TABLE tree (
  tree_id NUMERIC(18,0) NOT NULL,
  icon_id NUMERIC(18,0),
  name VARCHAR(250),
  dll VARCHAR(250),
  form VARCHAR(250),
  formsettings VARCHAR(250),
  dat TIMESTAMP,
  parent_id NUMERIC(18,0),
  num NUMERIC(18,0),
  owner VARCHAR(250),
  filter_name VARCHAR(2000),
  filter_sql VARCHAR(2000),
  condition_id NUMERIC(18,0),
  forder NUMERIC(18,6),
  description VARCHAR(250),
  show_toolbar NUMERIC(9,0),
  is_clone NUMERIC(1,0),
  sync_url VARCHAR(250),
  help_url VARCHAR(250),
  changetime TIMESTAMP,
  CONSTRAINT pk_tree PRIMARY KEY (tree_id)
);
CREATE INDEX tree_parent ON tree (parent_id);
CREATE INDEX tree_num ON tree (num);

CREATE TABLE tree_rights (
  id NUMERIC(18,0) NOT NULL,
  group_id NUMERIC(18,0),
  tree_id NUMERIC(18,0),
  enabled VARCHAR(1),
  fadmin VARCHAR(1),
  only_own VARCHAR(1),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  CONSTRAINT pk_tree_rights PRIMARY KEY (id),
  CONSTRAINT fk_tree_rights_group FOREIGN KEY (group_id) REFERENCES user_groups (group_id),
  CONSTRAINT fk_tree_rights_tree FOREIGN KEY (tree_id) REFERENCES tree (tree_id)
);

CREATE TABLE tree_rights_add (
  id NUMERIC(18,0) NOT NULL,
  parent_id NUMERIC(18,0),
  group_id NUMERIC(18,0),
  r VARCHAR(1),
  w VARCHAR(1),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  CONSTRAINT pk_tree_rights_add PRIMARY KEY (id),
  CONSTRAINT fk_tree_rights_add_parent FOREIGN KEY (parent_id) REFERENCES tree_rights (id),
  CONSTRAINT fk_tree_rights_add_group FOREIGN KEY (group_id) REFERENCES user_groups (group_id)
);
)";

} // namespace

// Gives one complete INSERT ending in a semicolon and a line break, so that results can be joined
// with + into one script, as RegisterShellTreeSchema does. Texts pass through SQLQuoted; numbers
// and identifiers are written bare.
QString TreeNodeInsertSQL(qint64 id, qint64 parentId, const QString &name, const QString &dll, const QString &form,
                          int num, double order, const QString &description, qint64 iconId, qint64 conditionId,
                          const QString &filterName)
{
    // Zero means "none" here: parentId 0 makes a root with a NULL parent, and num 0 is stored as
    // NULL, not as 0.
    const auto idOrNull = [](qint64 value) { return value ? QString::number(value) : QStringLiteral("NULL"); };
    // Without an icon of its own, a node with an empty form gets the folder icon and one with a
    // form gets the form icon.
    if (iconId == 0)
        iconId = InitialIconID(form.isEmpty() ? iiFolder : iiForm);
    // Each arg call fills the lowest markers still left: the first takes %1, the second %2 to %6,
    // the third %7 to %11. A new column therefore needs its marker and its argument at the same
    // position. The order is written with a dot and six decimals whatever the locale, so 1000
    // becomes 1000.000000, which fits NUMERIC(18,6).
    return QStringLiteral("INSERT INTO tree (tree_id, parent_id, name, dll, form, num, forder, description, icon_id, "
                          "condition_id, filter_name, show_toolbar, is_clone, owner, changetime) VALUES (%1, %2, %3, "
                          "%4, %5, %6, %7, %8, %9, %10, %11, 0, 0, 'ADMINISTRATOR', CURRENT_TIMESTAMP);\n")
        .arg(id)
        .arg(idOrNull(parentId), SQLQuoted(name), SQLQuoted(dll), SQLQuoted(form), idOrNull(num))
        .arg(QString::number(order, 'f', 6), SQLQuoted(description), idOrNull(iconId), idOrNull(conditionId),
             SQLQuoted(filterName));
}

void RegisterShellTreeSchema()
{
    // The rows of the second script need the tables of this one.
    RegisterSchemaScript(QStringLiteral("shell.tree"), 210, QString::fromUtf8(TreeTables));
    // The root of the task tree, and the administrators' rights on it: every
    // node open to them, each administered, everyone's records seen and
    // changed. Other users see nothing until an administrator grants it.
    RegisterSchemaScript(
        QStringLiteral("shell.tree"), 260,
        TreeNodeInsertSQL(TreeRootID, 0, QStringLiteral("Задачи"), QString(), QString(), 0) +
            TreeNodeInsertSQL(AdministrationFolderID, TreeRootID, QStringLiteral("Администрирование"), QString(),
                              QString(), 0, 1000) +
            QStringLiteral("INSERT INTO tree_rights (id, group_id, tree_id, enabled, fadmin, only_own, owner, "
                           "changetime) VALUES (-2, -2, -1, '1', '1', '0', 'ADMINISTRATOR', CURRENT_TIMESTAMP);\n"
                           "INSERT INTO tree_rights_add (id, parent_id, group_id, r, w, owner, changetime) "
                           "VALUES (-2, -2, -1, '1', '1', 'ADMINISTRATOR', CURRENT_TIMESTAMP);\n"));
}

// Pairs each of the three tree classes with its TSQL counterpart, but lists only TpdTree through
// ListShellClass. The schema scripts are registered from here too, so a caller needs no separate
// call for them.
void RegisterShellTree()
{
    RegisterShellClass(TpdTree::Class(), TSQLpdTree::Class(), QString());
    ListShellClass(TpdTree::Class(), QString());
    RegisterShellClass(TpdTreeRights::Class(), TSQLpdTreeRights::Class(), QString());
    RegisterShellClass(TpdTreeRightsAdd::Class(), TSQLpdTreeRightsAdd::Class(), QString());
    InstallShellTreeRights();
    RegisterShellTreeSchema();
}
