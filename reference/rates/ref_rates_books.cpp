/*
 * Registers the rates' classes, schema scripts, import forms, dialogs and browser, with a static
 * flag that makes repeated calls return at once.
 */
#include "rates/ref_rates_books.h"

#include "rates/ref_rate_browser.h"
#include "rates/ref_rate_forms.h"
#include "rates/ref_rate_import_dlg.h"
#include "rates/ref_rates.h"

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
