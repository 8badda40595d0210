/*
 * Registers the parts of the shell through one call, in a fixed order: users, constants, messages,
 * states and the tree come first, then the forms and record states, and finally script functions,
 * browsers and the database update.
 */
#include "shell_module.h"

#include "filter/filter_list.h"
#include "main_window/shell_browsers.h"
#include "session/shell_constants.h"
#include "db_update/shell_db_update.h"
#include "form_glue/shell_form_constants.h"
#include "form_glue/shell_form_nsi.h"
#include "form_glue/shell_form_reports.h"
#include "form_glue/shell_form_states.h"
#include "form_glue/shell_form_tools.h"
#include "users/shell_message_forms.h"
#include "users/shell_messages.h"
#include "session/shell_script_functions.h"
#include "public/shell_states.h"
#include "public/shell_tree.h"
#include "tree/shell_tree_rights_form.h"
#include "public/shell_users.h"
#include "users/shell_users_dialogs.h"
#include "users/shell_users_forms.h"

void RegisterShellModule()
{
    // Goes before the messages, whose tables have foreign keys to USER_GROUPS.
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
    // Needs no log-in: the functions ask for the session's values only when a script calls them.
    RegisterShellScriptFunctions();
    RegisterShellBrowsers();
    RegisterShellDbUpdate();
}
