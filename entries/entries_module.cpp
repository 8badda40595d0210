/*
 * Starts the accounting entries by calling the registration function of each part, the schema
 * first, and stops them through the matching unregister functions. Each function handles its own
 * classes or forms, so this code keeps no state.
 */
#include "entries_module.h"

#include "entries_schema.h"
#include "exchange/wire_kurs_razn.h"
#include "exchange_forms/wire_kurs_razn_forms.h"
#include "forms/wire_forms.h"
#include "forms/wire_nsi_forms.h"
#include "operation_forms/wire_operation_forms.h"
#include "operations/wire_operations_module.h"
#include "posting/wire_posting_module.h"
#include "turnover/wire_turnover_module.h"
#include "spravka_forms/wire_spravka_forms.h"
#include "wire/wire.h"
#include "wire/wire_period.h"
#include "wire/wire_spravka.h"

void RegisterEntriesModule()
{
    RegisterEntriesSchema();
    RegisterWires();
    RegisterWirePeriods();
    RegisterWireSpravka();
    RegisterWireOperationSettings();
    RegisterWireForms();
    RegisterWireNsiForms();
    RegisterWireOperationForms();
    RegisterWireKursRazn();
    RegisterWireKursRaznForms();
    RegisterWireSpravkaForms();
    RegisterWirePosting();
    RegisterWireTurnover();
}

void UnregisterEntriesModule()
{
    // The stop is not the exact reverse of the start: posting goes first and the entries
    // themselves last. The schema scripts have no counterpart here.
    UnregisterWirePosting();
    UnregisterWireSpravkaForms();
    UnregisterWireKursRaznForms();
    UnregisterWireKursRazn();
    UnregisterWireTurnover();
    UnregisterWireOperationForms();
    UnregisterWireForms();
    UnregisterWireNsiForms();
    UnregisterWireOperationSettings();
    UnregisterWireSpravka();
    UnregisterWirePeriods();
    UnregisterWires();
}
