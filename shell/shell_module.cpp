#include "shell_module.h"

#include "filter/filter_list.h"
#include "shell_browsers.h"
#include "shell_constants.h"
#include "shell_db_update.h"
#include "shell_form_constants.h"
#include "shell_form_nsi.h"
#include "shell_form_reports.h"
#include "shell_form_states.h"
#include "shell_form_tools.h"
#include "shell_message_forms.h"
#include "shell_messages.h"
#include "shell_script_functions.h"
#include "shell_states.h"
#include "shell_tree.h"
#include "shell_tree_rights_form.h"
#include "shell_users.h"
#include "shell_users_dialogs.h"
#include "shell_users_forms.h"

void RegisterShellModule()
{
    RegisterShellUsers();
    RegisterShellConstants();
    RegisterShellMessages();
    RegisterShellStates();
    RegisterShellTree();
    InstallListFilterFrames();
    RegisterShellFormConstants();
    RegisterShellFormNsi();
    RegisterShellFormReports();
    RegisterShellFormTools();
    RegisterShellUsersForms();
    RegisterShellUsersDialogs();
    RegisterShellMessageForms();
    RegisterShellTreeRightsForm();
    InstallShellRecordStates();
    RegisterShellScriptFunctions();
    RegisterShellBrowsers();
    RegisterShellDbUpdate();
}
