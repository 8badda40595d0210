#include "shell_module.h"

#include "shell_states.h"

void RegisterShellModule()
{
    RegisterShellStates();
}
