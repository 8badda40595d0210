// Tables of the record states, icons and exchange registers, and the icons
// and record states a new database starts with.

#include "shell_schema.h"

#include "db/db_schema.h"
#include "form_icons.h"
#include "fw_rights.h"

#include <iterator>

// Each arg call fills the lowest-numbered markers left, so the calls must follow the order %1 to
// %11. For the deleted state of book 6001 the values begin -60011, 6001, the quoted name and code,
// 1, 2, 0, 1, 0, 1, then the fixed 0 for is_tree_admin and icon position 2.
QString ConditionInsertSQL(qint64 id, int treeNum, const QString &name, const QString &code, int typeCondition,
                           int typeObject, int isAuto, int isBlocked, int isCanDel, int isCanOpen)
{
    return QStringLiteral("INSERT INTO flow_condition (flow_condition_id, tree_num, name, code, type_condition, "
                          "type_object, is_auto, is_blocked, is_can_del, is_can_open, is_tree_admin, icon_index, "
                          "owner, changetime) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, 0, %11, 'ADMINISTRATOR', "
                          "CURRENT_TIMESTAMP);\n")
        .arg(id)
        .arg(treeNum)
        .arg(SQLQuoted(name), SQLQuoted(code))
        .arg(typeCondition)
        .arg(typeObject)
        .arg(isAuto)
        .arg(isBlocked)
        .arg(isCanDel)
        .arg(isCanOpen)
        .arg(StateIconIndex(typeCondition));
}

qint64 InitialIconID(TInitialIcon icon)
{
    // The folder is 0 and gets -100, the exported state is 7 and gets -93. Identifiers stay
    // negative while there are no more than 100 icons.
    return qint64(icon) - 100;
}

int StateIconIndex(int typeCondition)
{
    // Kind 1 gives 2 + 1 - 1 = 2 and kind 6 gives 7, which holds only while the six state icons
    // follow one another in the order of the kinds. Numbers outside 1 to 6 have no picture.
    return typeCondition >= 1 && typeCondition <= 6 ? int(iiStateDeleted) + typeCondition - 1 : -1;
}

namespace {

// Column names and widths must agree with the parameters of the mappers. No foreign key links
// icon_index to the icon table, because it holds a position and not an icon_id.
const char *const StatesTables = R"(
CREATE TABLE flow_condition (
  flow_condition_id NUMERIC(18,0) NOT NULL,
  tree_num NUMERIC(9,0),
  name VARCHAR(250),
  code VARCHAR(250),
  type_condition NUMERIC(9,0),
  type_object NUMERIC(9,0),
  is_auto NUMERIC(9,0),
  is_blocked NUMERIC(9,0),
  is_can_del NUMERIC(9,0),
  is_can_open NUMERIC(9,0),
  is_tree_admin NUMERIC(9,0),
  icon_index NUMERIC(9,0),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  CONSTRAINT pk_flow_condition PRIMARY KEY (flow_condition_id)
);
CREATE INDEX flow_condition_tree_num ON flow_condition (tree_num);

CREATE TABLE icon (
  icon_id NUMERIC(18,0) NOT NULL,
  icon BLOB SUB_TYPE 0 SEGMENT SIZE 80,
  description VARCHAR(250),
  CONSTRAINT pk_icon PRIMARY KEY (icon_id)
);

CREATE TABLE sys_export_from (
  sys_export_from_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(32),
  num NUMERIC(18,0),
  dat TIMESTAMP,
  org_kod VARCHAR(250),
  id_to NUMERIC(18,0),
  id_from NUMERIC(18,0),
  table_name VARCHAR(250),
  rec_type NUMERIC(9,0),
  CONSTRAINT pk_sys_export_from PRIMARY KEY (sys_export_from_id)
);
CREATE INDEX sys_export_from_record ON sys_export_from (id_to, table_name);
CREATE INDEX sys_export_from_source ON sys_export_from (id_from, table_name);

CREATE TABLE sys_export_to (
  sys_export_to_id NUMERIC(18,0) NOT NULL,
  num NUMERIC(18,0),
  org_kod VARCHAR(250),
  changetime TIMESTAMP,
  owner VARCHAR(32),
  dat TIMESTAMP,
  CONSTRAINT pk_sys_export_to PRIMARY KEY (sys_export_to_id)
);
)";

// The reference books of this subsystem whose records start in a state:
// deleted records are hidden from the lists, inserted and imported records
// are marked by the system.
const int ReferenceBookNodes[] = {6001, 6002, 6003, 6004, 6009, 6021, 6023, 6024, 6026, 6028,
                                  6038, 6039, 6046, 6056, 6065, 7011, 7012, 46007};

QString InitialStates()
{
    enum { Reference = 2 };
    QString script;
    for (const int node : ReferenceBookNodes) {
        // Book 6001 gives -60011 to -60014 and book 6002 starts at -60021. Multiplying by ten
        // leaves one digit for the kind, so a kind above 9 would run into the next book's range.
        const auto id = [node](int kind) { return -(qint64(node) * 10 + kind); };
        // The last four flags say: not automatic, blocked, deletion allowed, editing forbidden.
        script += ConditionInsertSQL(id(1), node, QStringLiteral("Удален"), QStringLiteral("DELETED"), 1, Reference,
                                     0, 1, 0, 1);
        // Only is_auto is set; the forbidding flags keep their default 0, so such a record can be
        // edited and deleted.
        script += ConditionInsertSQL(id(2), node, QStringLiteral("Добавлен"), QStringLiteral("INSERTED"), 2,
                                     Reference, 1);
        script += ConditionInsertSQL(id(3), node, QStringLiteral("Скопирован"), QStringLiteral("COPIED"), 3,
                                     Reference, 1);
        script += ConditionInsertSQL(id(4), node, QStringLiteral("Импортирован"), QStringLiteral("IMPORTED"), 4,
                                     Reference, 1);
    }
    return script;
}

// The initial icons: the theme's pictures of these names, stored as PNG data;
// a picture the theme lacks is stored empty and keeps its place.
QString InitialIcons()
{
    const struct {
        TInitialIcon icon;
        const char *themeName;
        const char *description;
    } icons[] = {
        {iiFolder, "folder", "Папка"},
        {iiForm, "view-form", "Форма"},
        {iiStateDeleted, "edit-delete", "Удален"},
        {iiStateInserted, "list-add", "Добавлен"},
        {iiStateCopied, "edit-copy", "Скопирован"},
        {iiStateImported, "document-import", "Импортирован"},
        {iiStatePrinted, "document-print", "Распечатан"},
        {iiStateExported, "document-export", "Экспортирован"},
    };
    // A picture added to the enum without a row here stops the build. Only the number of rows is
    // checked, not that each icon occurs once.
    static_assert(std::size(icons) == InitialIconCount);
    QString script;
    for (const auto &each : icons) {
        // The picture goes into the script as a hexadecimal literal, so bytes 89 50 become
        // x'8950'. An empty result becomes NULL in a row that is still written, since leaving the
        // row out would shift the positions of the icons after it.
        const QByteArray png = ThemeIconPng(QString::fromLatin1(each.themeName));
        script += QStringLiteral("INSERT INTO icon (icon_id, icon, description) VALUES (%1, %2, %3);\n")
                      .arg(InitialIconID(each.icon))
                      .arg(png.isEmpty() ? QStringLiteral("NULL")
                                         : QString(QStringLiteral("x'") + QString::fromLatin1(png.toHex()) + QLatin1Char('\'')),
                           SQLQuoted(QString::fromUtf8(each.description)));
    }
    return script;
}

} // namespace

void RegisterShellStatesSchema()
{
    RegisterSchemaScript(QStringLiteral("shell.states"), 210, QString::fromUtf8(StatesTables));
    // The rows need the tables of the script above. The theme's pictures are read while this call
    // runs, not when the script is executed, so the icon theme must be usable by then.
    RegisterSchemaScript(QStringLiteral("shell.states"), 260, InitialIcons() + InitialStates());
}
