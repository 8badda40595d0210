#include "module_table.h"

#include "form_registry.h"
#include "reference_module.h"
#include "shell_module.h"

namespace {

struct TModuleTableEntry
{
    const char *package;
    void (*registration)();
};

// Modules a line of "login.ini" selects.
const TModuleTableEntry Modules[] = {
    {"reference", &RegisterReferenceModule},
};

} // namespace

void RegisterProgramModules()
{
    for (const TModuleTableEntry &entry : Modules)
        RegisterFormModule(QString::fromLatin1(entry.package), entry.registration);
}

void StartResidentModules()
{
    RegisterShellModule();
}
