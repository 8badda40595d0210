#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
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

// A page view for forms that live outside the browser windows' library:
// the library installs the program's web view; without it the view is a
// plain stand-in that keeps and shows the address it was given.
class IPageView
{
public:
    virtual ~IPageView() = default;
    virtual QWidget *Widget() = 0;
    virtual void Navigate(const QString &address) = 0;
    // Navigates with the form values in the body of a POST (log-in values
    // that must not reach the address line or the history). A view that
    // cannot post only navigates, sending no values at all.
    virtual void NavigatePost(const QString &address, const QList<QPair<QString, QString>> &form)
    {
        Q_UNUSED(form);
        Navigate(address);
    }
    // The location now shown (the address given, until the page says otherwise).
    virtual QString Location() const = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Reload() = 0;

    // Before each navigation and when one completes: the location.
    std::function<void(const QString &location)> OnLocationChanged;
    // A navigation the page itself starts (a link, a form, a redirect):
    // false cancels it. Navigations asked through Navigate are not asked.
    std::function<bool(const QString &target)> OnBeforeNavigate;
    // The history moved: whether back and forward are possible.
    std::function<void(bool back, bool forward)> OnHistoryChanged;
};

// A factory that makes none (no web engine) leaves the page to a view that
// shows its address.
using TPageViewFactory = std::function<std::unique_ptr<IPageView>(QWidget *parent)>;
void SetPageViewFactory(TPageViewFactory factory);
std::unique_ptr<IPageView> CreatePageView(QWidget *parent);
