/*
 * Gathers the registrations of the invoices module into one call, starting with the database
 * schema and going on to rates, proformas, procedures, forms, print forms, initial rows and the
 * submodules. A flag local to the function lets the whole sequence run once per process.
 */
#include "invoices_module.h"

#include "creditchecks/inv_credit_check.h"
#include "forms/inv_account_cards.h"
#include "forms/inv_journals.h"
#include "forms/inv_proforma_card.h"
#include "forms/inv_rate_forms.h"
#include "invoices_schema.h"
#include "procedures/inv_exports.h"
#include "procedures/inv_procs.h"
#include "procedures/inv_proforma_procs.h"
#include "procedures/inv_tmc_procs.h"
#include "proformas/inv_proforma.h"
#include "purchases/inv_purchases_module.h"
#include "print/inv_print_forms.h"
#include "rates/inv_uslugi_cost.h"
#include "salary/inv_salary_module.h"
#include "seed/inv_seed.h"
#include "works/inv_works_module.h"
#include "workinvoices/inv_work_invoice_module.h"
#include "workorders/inv_work_order_module.h"

void RegisterInvoicesModule()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations start, so a call that comes back here from within one of them
    // returns at once instead of running the list again.
    registered = true;
    RegisterInvoicesSchema();
    RegisterUslugiCost();
    RegisterProformas();
    RegisterCreditChecks();
    RegisterInvoiceProcs();
    RegisterInvoiceExports();
    RegisterProformaProcs();
    RegisterTmcProcs();
    RegisterInvoiceJournals();
    RegisterAccountCards();
    RegisterProformaCard();
    RegisterServiceRateForms();
    RegisterInvoicePrintForms();
    RegisterInvoicesSeed();
    RegisterPurchasesPowersTrips();
    RegisterSalaryAndMoney();
    RegisterWorksAndContracts();
    RegisterWorkInvoices();
    RegisterWorkOrders();
}
