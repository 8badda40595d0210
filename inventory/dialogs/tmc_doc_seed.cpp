#include "dialogs/tmc_doc_seed.h"

#include "db/db_schema.h"
#include "db/db_sqltext.h"
#include "inventory_schema.h"
#include "model/flow_process.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "print/fin_doc_print.h"

namespace {

constexpr int JournalNode = 13010;
constexpr qint64 MoveProcessId = -1301002;

struct TTypeSeed
{
    qint64 id;
    int kod;
    const char *name;
    const char *shortName;
};

// The whole part of a type's code decides which parties a close requires.
constexpr TTypeSeed Types[] = {
    {-1301011, 11, "Поступление ТМЦ от организации", "ПТ"},
    {-1301013, 13, "Перемещение ТМЦ", "ПМ"},
    {-1301015, 15, "Приход от перемещения", "ПП"},
    {-1301012, 12, "Списание ТМЦ", "СП"},
};

struct TProcessSeed
{
    qint64 id;
    qint64 typeId;
    const char *kod;
    const char *name;
    const char *pdClass;
    const char *card;
    const char *create;
    const char *printCaption;
    const char *printForm;
};

constexpr TProcessSeed Processes[] = {
    {-1301001, -1301011, TmcInOrgProcessKod, "Поступление ТМЦ от организации", "TpdTmcDoc", "TFormTmcDocInOrgDlg",
     "CreateTmcInOrg", "Поступление ТМС", "TFormRepTmcDocIn"},
    {MoveProcessId, -1301013, TmcMoveProcessKod, "Перемещение ТМЦ", "TpdTmcDocOut", "TFormTmcDocMoveDlg",
     "CreateTmcMove", "Списание ТМС", "TFormRepTmcDocOut"},
    {-1301003, -1301015, TmcInMoveProcessKod, "Приход от перемещения", "TpdTmcDoc", "TFormTmcDocInMoveDlg",
     "CreateTmcRest", "Поступление ТМС", "TFormRepTmcDocIn"},
    {-1301004, -1301012, TmcWOffProcessKod, "Списание ТМЦ", "TpdTmcDocOut", "TFormTmcDocWOffDlg", "CreateTmcWoff",
     "Списание ТМС", "TFormRepTmcDocOut"},
};

QString Text(const char *text)
{
    return SQLQuoted(QString::fromUtf8(text));
}

} // namespace

QString TmcDocSeedSQL()
{
    QString sql;
    for (const TTypeSeed &t : Types)
        sql += QStringLiteral("INSERT INTO flow_type (flow_type_id, kod, name, short_name) VALUES (%1, %2, %3, %4);\n")
                   .arg(t.id)
                   .arg(t.kod)
                   .arg(Text(t.name), Text(t.shortName));
    for (const TProcessSeed &p : Processes) {
        sql += JournalProcessSQL(p.id, JournalNode, p.kod, p.name, p.pdClass, p.card);
        sql += QStringLiteral("UPDATE flow_process_in SET proc_create = %1, flow_type_id = %2 WHERE id = %3;\n")
                   .arg(Text(p.create))
                   .arg(p.typeId)
                   .arg(p.id);
        sql += PrintEntrySeedSQL(QStringLiteral("id = ") + QString::number(p.id), QString::fromUtf8(p.printCaption),
                                 QString::fromLatin1(p.printForm),
                                 QString::fromLatin1(p.printForm) + QStringLiteral(".frf"));
    }
    // Closing a move makes and closes its receiving half at the target holder.
    // That half is closed, never imported, so the engine's undoing of exports
    // (which takes back imported documents only) skips it; the move's own
    // re-open procedure takes it back instead.
    sql += QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, in_ext, "
                          "kod_next_process, not_start_antiexport, Disable) VALUES (%1, %2, %3, 'MoveTmc', %4, 1, %5, "
                          "1, 0);\n")
               .arg(MoveProcessId * 100 - int(fekExport))
               .arg(MoveProcessId)
               .arg(Text("Перемещение ТМЦ"))
               .arg(int(fekExport))
               .arg(Text(TmcInMoveProcessKod));
    sql += QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, Disable) "
                          "VALUES (%1, %2, %3, 'OpenTmcMoveReceipt', %4, 0);\n")
               .arg(MoveProcessId * 100 - int(fekOpen))
               .arg(MoveProcessId)
               .arg(Text("Отменить приход от перемещения"))
               .arg(int(fekOpen));
    return sql;
}

void RegisterTmcDocSeed()
{
    static bool seeded = false;
    if (seeded)
        return;
    seeded = true;
    // After the journal's node.
    RegisterSchemaScript(QStringLiteral("inventory.documents"), InventoryDataOrder + 10, TmcDocSeedSQL());
}
