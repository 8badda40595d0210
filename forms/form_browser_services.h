#pragma once

#include <QString>

#include <functional>

class TFormBase;
class TFormClass;
class TFormTreeNode;

// The logged-in account as the browser windows see it: its name and
// description, and the log-in and password of the web application.
struct TBrowserAccount
{
    QString Name;
    QString Description;
    QString ServerLogin;
    QString ServerPass;
};

// What the browser windows take from the session and the main window; the
// shell installs one. Forms know no shell class.
class IBrowserServices
{
public:
    virtual ~IBrowserServices() = default;
    virtual TBrowserAccount Account() = 0;
    // Administrators, and administrators of the node.
    virtual bool IsAdministrator() = 0;
    virtual bool IsTreeNodeAdmin(TFormTreeNode *node) = 0;
    virtual bool DeveloperMode() = 0;
    // A new child window of the main window: a form of formClass on node,
    // prepared (before it is shown) and shown. Null without a main window.
    virtual TFormBase *OpenChildWindow(const TFormClass &formClass, TFormTreeNode *node,
                                       const std::function<void(TFormBase *form)> &prepare) = 0;
};

void SetBrowserServices(IBrowserServices *services);
IBrowserServices *BrowserServices();
