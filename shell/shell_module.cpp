#include "shell_module.h"

#include "shell_users.h"

void RegisterShellModule()
{
    RegisterShellUsers();
}
