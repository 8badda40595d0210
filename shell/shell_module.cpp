#include "shell_module.h"

void RegisterShellModule()
{
}
