// Built by the test ModulesSeeTheShellsPublicHeader with a module's include
// folders: the shell's public headers are within reach, each on its own.
#include "shell_session.h"
#include "shell_constants_list.h"
#include "shell_flow_registry.h"
#include "shell_jobs.h"
#include "shell_korvel_message.h"
#include "shell_states.h"
#include "shell_tree.h"
#include "shell_tree_process_xml.h"
#include "shell_update_key.h"
#include "shell_users.h"

bool ModuleSeesTheShell()
{
    return IsAdministrator();
}
