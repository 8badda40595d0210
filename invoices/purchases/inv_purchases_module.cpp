#include "purchases/inv_purchases_module.h"

#include "db/db_schema.h"
#include "invoices_schema.h"
#include "powers/inv_dover.h"
#include "purchases/inv_book_purch_xml.h"
#include "purchases/inv_purchases_seed.h"
#include "trips/inv_komandirovka.h"

void RegisterPurchasesPowersTrips()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPowersOfAttorney();
    RegisterBusinessTrips();
    RegisterBookPurchasesExchange();
    RegisterSchemaScript(QStringLiteral("invoices.purchases.seed"), InvoicesDataOrder + 5, PurchasesSeedSQL());
}
