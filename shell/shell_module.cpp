#include "shell_module.h"

#include "filter/filter_list.h"

void RegisterShellModule()
{
    InstallListFilterFrames();
}
