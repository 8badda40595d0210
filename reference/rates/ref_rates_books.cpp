#include "ref_rates_books.h"

#include "ref_rate_browser.h"
#include "ref_rate_forms.h"
#include "ref_rate_import_dlg.h"
#include "ref_rates.h"

void RegisterRateBooks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterRates();
    RegisterRatesSchema();
    RegisterRateImportForms();
    RegisterRateForms();
    RegisterRateBrowser();
}
