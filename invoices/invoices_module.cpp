#include "invoices_module.h"

#include "creditchecks/inv_credit_check.h"
#include "invoices_schema.h"
#include "procedures/inv_exports.h"
#include "procedures/inv_procs.h"
#include "procedures/inv_proforma_procs.h"
#include "procedures/inv_tmc_procs.h"
#include "proformas/inv_proforma.h"

void RegisterInvoicesModule()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterInvoicesSchema();
    RegisterProformas();
    RegisterCreditChecks();
    RegisterInvoiceProcs();
    RegisterInvoiceExports();
    RegisterProformaProcs();
    RegisterTmcProcs();
}
