#include "turnover/wire_turnover_module.h"

#include "turnover/wire_journal.h"

void RegisterWireTurnover()
{
    RegisterWireJournals();
}

void UnregisterWireTurnover()
{
    UnregisterWireJournals();
}
