#include "production/tmc_production_seed.h"

#include "db/db_schema.h"
#include "db/db_sqltext.h"
#include "inventory_schema.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "print/fin_doc_print.h"

namespace {

constexpr int JournalNode = 13010;
// Both kinds produce goods from the source holder's materials: the type's
// code 14 makes the write-off command require that holder.
constexpr qint64 ProductionTypeId = -1301014;

struct TProcessSeed
{
    qint64 id;
    const char *kod;
    const char *name;
    const char *pdClass;
    const char *card;
};

// Made by the engine's own create procedure: a new document of the class in
// work; the dialog numbers and dates it.
constexpr TProcessSeed Processes[] = {
    {-1301071, TmcPostingProcessKod, "Оприходование по тех. карте", "TpdTmcDocOutPosting", "TFormTmcDocDlgPosting"},
    {-1301072, TmcPostingOrderProcessKod, "Производство по заказу", "TpdTmcDocOutPostingOrder",
     "TFormTmcDocDlgPostingOrder"},
};

} // namespace

QString TmcProductionSeedSQL()
{
    QString sql =
        QStringLiteral("INSERT INTO flow_type (flow_type_id, kod, name, short_name) VALUES (%1, 14, %2, %3);\n")
            .arg(ProductionTypeId)
            .arg(SQLQuoted(QStringLiteral("Оприходование ТМЦ из производства")), SQLQuoted(QStringLiteral("ПР")));
    for (const TProcessSeed &p : Processes) {
        sql += JournalProcessSQL(p.id, JournalNode, p.kod, p.name, p.pdClass, p.card);
        sql += QStringLiteral("UPDATE flow_process_in SET flow_type_id = %1 WHERE id = %2;\n")
                   .arg(ProductionTypeId)
                   .arg(p.id);
        // The form lists the produced and the consumed lines alike.
        sql += PrintEntrySeedSQL(QStringLiteral("id = ") + QString::number(p.id), QStringLiteral("Списание ТМС"),
                                 QStringLiteral("TFormRepTmcDocOut"), QStringLiteral("TFormRepTmcDocOut.frf"));
    }
    return sql;
}

void RegisterTmcProductionSeed()
{
    static bool seeded = false;
    if (seeded)
        return;
    seeded = true;
    // After the journal's node and the documents' own processes.
    RegisterSchemaScript(QStringLiteral("inventory.production"), InventoryDataOrder + 20, TmcProductionSeedSQL());
}
