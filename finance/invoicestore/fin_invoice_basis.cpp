/*
 * Runs five registration calls in a fixed order on the first call and does nothing on later ones.
 */
#include "invoicestore/fin_invoice_basis.h"

#include "entcontracts/fin_ent_contract.h"
#include "invoicestore/fin_account_store.h"
#include "orders/fin_order.h"
#include "purchases/fin_book_purch.h"
#include "services/fin_raboty.h"

void RegisterInvoiceBasis()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterServiceBooks();
    RegisterFinOrders();
    RegisterInvoiceStore();
    RegisterPurchasesBook();
    RegisterEntContracts();
}
