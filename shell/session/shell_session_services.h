#pragma once

// The object behind SessionServices(): private to the shell, which alone
// fills and ends it. Modules reach its parts through the accessors of
// shell_state.h and shell_tree_rights.h.

#include "fw_ptr.h"
#include "shell_constants.h"
#include "shell_state.h"
#include "../public/shell_tree.h"
#include "../tree/shell_tree_rights.h"
#include "../public/shell_users.h"

class TShellSessionServices
{
public:
    TShellSessionServices() = default;
    // Removes the forms' hooks when they are installed, then frees the tree
    // and the rights before the users and groups they refer to.
    ~TShellSessionServices();
    TShellSessionServices(const TShellSessionServices &) = delete;
    TShellSessionServices &operator=(const TShellSessionServices &) = delete;

    TFWPtr<TpdUserGroup> user;
    TFWPtr<TpdConstantsList> constants;
    TFWPtr<TpdUserGroupList> groups;
    TFWPtr<TpdUserGroupMemberList> members;
    TFWPtr<TpdTreeRightsList> treeRights;
    TFWPtr<TpdTreeRightsAddList> treeRightsAdd;
    TFWPtr<TpdTree> treeRoot;
    // The forms' hooks into this session (InstallShellFormGlue).
    bool formHooks = false;
};

// The current session's services, made when there is none.
TShellSessionServices &OpenSessionServices();

// Puts value into slot of the current session: the object it replaces is
// freed; null clears and makes no session.
template<class T>
void ReplaceSessionObject(TFWPtr<T> TShellSessionServices::*slot, T *value)
{
    TShellSessionServices *services = SessionServices();
    if (!services) {
        if (!value)
            return;
        services = &OpenSessionServices();
    }
    TFWPtr<T> &owned = services->*slot;
    if (owned.get() == value)
        return;
    TFWPtr<T> old(std::move(owned));
    owned.reset(value);
}
