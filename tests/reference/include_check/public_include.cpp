// Built by the test ModulesSeeTheShellsPublicHeader with a module's include
// folders: the shell's public header is within reach.
#include "shell_session.h"

bool ModuleSeesTheShell()
{
    return IsAdministrator();
}
