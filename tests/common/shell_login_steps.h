#pragma once

// What the start-up does for a user after log-in, as far as the forms see it:
// the previous session's services end, the user and their constants become the
// session's, the task tree and the rights are loaded and the forms' hooks are
// installed. For the tests of the shell and of the modules, which see the
// shell's private headers.

#include "fw_pdobject.h"
#include "session/shell_constants.h"
#include "form_glue/shell_form_glue.h"
#include "login/shell_login.h"
#include "session/shell_state.h"
#include "tree/shell_task_tree.h"
#include "tree/shell_tree_rights.h"
#include "shell_users.h"

inline void LogInAsTheStartupDoes(TDMSession *session, TShellTaskTree &tree, const QString &name)
{
    RunLoginCleanups();
    tree.Forget();
    TpdUserGroup *user = TPDObject::CreateByKeyValue<TpdUserGroup>(session, name);
    SetSessionUser(user);
    SetSessionConstants(TpdConstantsList::CreateForUser(session, user->GetID()));
    session->UserName = name;
    tree.Reload();
    LoadTreeRights(session);
    InstallShellFormGlue();
}
