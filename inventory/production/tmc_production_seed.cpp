#include "production/tmc_production_seed.h"

#include "db/db_schema.h"
#include "db/db_sqltext.h"
#include "inventory_schema.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "print/fin_doc_print.h"

namespace {

constexpr int JournalNode = 13010;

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
    QString sql;
    for (const TProcessSeed &p : Processes) {
        sql += JournalProcessSQL(p.id, JournalNode, p.kod, p.name, p.pdClass, p.card);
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
