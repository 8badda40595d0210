/*
 * Registers the wire journals before the turnover forms and takes both down in reverse order.
 */
#include "turnover/wire_turnover_module.h"

#include "turnover/wire_journal.h"
#include "turnover_forms/wire_turnover_forms.h"

void RegisterWireTurnover()
{
    RegisterWireJournals();
    RegisterWireTurnoverForms();
}

void UnregisterWireTurnover()
{
    UnregisterWireTurnoverForms();
    UnregisterWireJournals();
}
