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
constexpr qint64 MoveWearProcessId = -1301006;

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
    // Opening rests name no party; a disposal needs only its source holder.
    {-1301010, 10, "Ввод остатков ТМЦ", "ОС"},
    {-1301016, 16, "Выбытие ТМЦ на организацию", "ВБ"},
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
    // Rests are entered as a receipt whose organisation may stay empty.
    {-1301005, -1301010, TmcRestProcessKod, "Ввод остатков ТМЦ", "TpdTmcDoc", "TFormTmcDocInOrgDlg", "CreateTmcRest",
     "Поступление ТМС", "TFormRepTmcDocIn"},
    // A hand-over for use is a move of its own: both holders are required.
    {MoveWearProcessId, -1301013, TmcMoveWearProcessKod, "Передача ТМЦ в подотчет", "TpdTmcDocOut",
     "TFormTmcDocMoveWearDlg", "CreateTmcMove", "Списание ТМС", "TFormRepTmcDocOut"},
    {-1301007, -1301016, TmcOutOrgProcessKod, "Выбытие ТМЦ на организацию", "TpdTmcDocOut", "TFormTmcDocOutOrgDlg",
     "CreateTmcOutOrg", "Списание ТМС", "TFormRepTmcDocOut"},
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
    // Closing a move (or a hand-over) makes and closes its receiving half at
    // the target holder. That half is closed, never imported, so the engine's
    // undoing of exports (which takes back imported documents only) skips it;
    // the move's own re-open procedure takes it back instead.
    for (const qint64 move : {MoveProcessId, MoveWearProcessId}) {
        sql +=
            QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, in_ext, "
                           "kod_next_process, not_start_antiexport, Disable) VALUES (%1, %2, %3, 'MoveTmc', %4, 1, "
                           "%5, 1, 0);\n")
                .arg(move * 100 - int(fekExport))
                .arg(move)
                .arg(Text("Перемещение ТМЦ"))
                .arg(int(fekExport))
                .arg(Text(TmcInMoveProcessKod));
        sql +=
            QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, Disable) "
                           "VALUES (%1, %2, %3, 'OpenTmcMoveReceipt', %4, 0);\n")
                .arg(move * 100 - int(fekOpen))
                .arg(move)
                .arg(Text("Отменить приход от перемещения"))
                .arg(int(fekOpen));
    }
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
