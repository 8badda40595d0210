#include "entries_module.h"

#include "entries_schema.h"
#include "forms/wire_forms.h"
#include "forms/wire_nsi_forms.h"
#include "wire/wire.h"
#include "wire/wire_period.h"
#include "wire/wire_spravka.h"

void RegisterEntriesModule()
{
    RegisterEntriesSchema();
    RegisterWires();
    RegisterWirePeriods();
    RegisterWireSpravka();
    RegisterWireForms();
    RegisterWireNsiForms();
}

void UnregisterEntriesModule()
{
    UnregisterWireForms();
    UnregisterWireNsiForms();
    UnregisterWireSpravka();
    UnregisterWirePeriods();
    UnregisterWires();
}
