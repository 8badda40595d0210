/*
 * Answers the browser windows from the current session. Nothing is kept between calls: the account
 * and both rights ask SessionUser() each time, so without a user the account comes back empty and
 * the rights are false.
 */
#include "form_glue/shell_browser_services.h"

#include "form_glue/shell_form_glue.h"
#include "main_window/shell_main_window.h"
#include "session/shell_state.h"
#include "../public/shell_users.h"

TBrowserAccount TShellBrowserServices::Account()
{
    TpdUserGroup *user = SessionUser();
    if (!user)
        return {};
    return {user->Name(), user->Description(), user->ServerLogin(), user->ServerPass()};
}

bool TShellBrowserServices::IsAdministrator()
{
    return SessionUser() && ShellFormServices().IsAdministrator();
}

bool TShellBrowserServices::IsTreeNodeAdmin(TFormTreeNode *node)
{
    return node && SessionUser() && ShellFormServices().IsTreeNodeAdmin(node);
}

bool TShellBrowserServices::DeveloperMode()
{
    return ::DeveloperMode;
}

TFormBase *TShellBrowserServices::OpenChildWindow(const TFormClass &formClass, TFormTreeNode *node,
                                                  const std::function<void(TFormBase *form)> &prepare)
{
    // QPointer turns null once the main window is destroyed, so a late call answers nullptr.
    return m_window ? m_window->OpenNewWindow(formClass, node, prepare) : nullptr;
}
