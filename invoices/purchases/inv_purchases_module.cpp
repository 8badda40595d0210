/*
 * Registers the purchases book, powers of attorney and business trips in one call, from classes
 * and exports to forms, printing and the seed script; a static flag turns later calls into no-ops.
 */
#include "purchases/inv_purchases_module.h"

#include "db/db_schema.h"
#include "invoices_schema.h"
#include "powers/forms/inv_dover_forms.h"
#include "powers/inv_dover.h"
#include "purchases/forms/inv_book_purch_cards.h"
#include "purchases/forms/inv_book_purch_print.h"
#include "purchases/forms/inv_purchases_journals.h"
#include "purchases/inv_book_purch_xml.h"
#include "purchases/inv_purchases_seed.h"
#include "trips/forms/inv_trip_forms.h"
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
    RegisterPurchasesJournals();
    RegisterDoverForms();
    RegisterTripForms();
    RegisterBookPurchasesCards();
    RegisterBookPurchasesPrint();
    // The seed text is built here, at registration, and handed over as a finished string.
    RegisterSchemaScript(QStringLiteral("invoices.purchases.seed"), InvoicesDataOrder + 5, PurchasesSeedSQL());
}
