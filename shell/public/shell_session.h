#pragma once

// What the shell offers the business modules, and all a module may include
// of it: the logged-in user and the administrator checks, the constants,
// the record states, the task-tree lookup and rights, the registration of
// classes and the helpers of the modules' schema scripts.
//
// The shell's other headers (start-up, log-in, main window, form glue) are
// private to it: the build gives modules only this folder, so a module that
// names one of them does not compile.

#include "../session/shell_constants.h"
#include "../session/shell_jobs.h"
#include "../users/shell_messages.h"
#include "../shell_register.h"
#include "../main_window/shell_registry_items.h"
#include "../shell_schema.h"
#include "../users/shell_secret.h"
#include "../session/shell_state.h"
#include "../tree/shell_states.h"
#include "../tree/shell_tree.h"
#include "../tree/shell_tree_rights.h"
#include "../tree/shell_tree_xml.h"
#include "../users/shell_users.h"
