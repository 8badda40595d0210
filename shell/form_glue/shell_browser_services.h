#pragma once

#include "form_browser_services.h"

#include <QPointer>

class TMainForm;

// What the browser windows take from the shell: the logged-in account (its
// web password as the user list holds it, decrypted), the rights, the
// developer mode and new child windows of the main window.
class TShellBrowserServices final : public IBrowserServices
{
public:
    explicit TShellBrowserServices(TMainForm *window) : m_window(window) {}

    TBrowserAccount Account() override;
    bool IsAdministrator() override;
    bool IsTreeNodeAdmin(TFormTreeNode *node) override;
    bool DeveloperMode() override;
    TFormBase *OpenChildWindow(const TFormClass &formClass, TFormTreeNode *node,
                               const std::function<void(TFormBase *form)> &prepare) override;

private:
    QPointer<TMainForm> m_window;
};
