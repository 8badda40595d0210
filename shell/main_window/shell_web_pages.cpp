/*
 * Works out a web address and opens it in one of three browser nodes of the task tree.
 * OpenHelpPage gets the address and title for the active child window from HelpAddress and passes
 * them to OpenWebPage, which can also be called directly. The address reaches the browser form
 * through the node's filter name, so OpenWebPage swaps that name around the opening. The news
 * functions at the end keep no state.
 */
#include "main_window/shell_web_pages.h"

#include "main_window/shell_main_window.h"
#include "main_window/shell_window_memory.h"

#include "form_base.h"
#include "form_services.h"
#include "fw_services.h"

#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

namespace {

// The QPointer turns null when the widget is deleted, so an overlay need not sign off.
QPointer<QWidget> &overlaySlot()
{
    static QPointer<QWidget> overlay;
    return overlay;
}

const QString HelpTitle = QStringLiteral("Справка - ");

// The help parts of the nodes between the top level and the node, from the top.
QString AncestorHelpParts(TFormTreeNode *node, TFormTreeNode *root)
{
    // The walk starts at the node itself, but its own part has no effect in the end: HelpAddress
    // replaces the whole address when the node has one. A node under "b/" under "a/" under a
    // top-level node gives "a/b/".
    QStringList parts;
    for (TFormTreeNode *at = node; at && at != root;) {
        TFormTreeNode *parent = at->Parent();
        if (!parent || parent->ID().isNull())
            break;
        const QString help = at->HelpURL();
        if (!help.isEmpty() && !help.contains(QLatin1String("http")))
            parts.prepend(help);
        at = parent;
    }
    return parts.join(QString());
}

} // namespace

QString HelpAddress(TFormTreeNode *root, TFormBase *active, QString *title)
{
    const QString base = root ? root->HelpURL() : QString();
    TFormTreeNode *node = active ? active->TreeNode() : nullptr;
    if (!node) {
        if (title)
            title->clear();
        return base + QStringLiteral("default.html");
    }
    QString address = base + AncestorHelpParts(node, root);
    // With "h/a/b/" so far, number 12 gives "h/a/b/12.html"; number 0 with form "Form" and filter
    // "Filter" gives "h/a/b/FormFilter.html".
    if (node->Num() <= 0)
        address += node->Form() + node->FilterName() + QStringLiteral(".html");
    else
        address += QString::number(node->Num()) + QStringLiteral(".html");
    // The auto-log-in browser knows the page it shows.
    if (active->inherits("TFormBrowserAutoLog"))
        address = active->GetHelpURL();
    if (!node->HelpURL().isEmpty())
        address = node->HelpURL();
    // The prefix is taken out of the caption before it is added, so help on a help window does not
    // carry it twice.
    if (title)
        *title = HelpTitle + QString(active->windowTitle()).remove(HelpTitle);
    return address;
}

void SetWebPageOverlay(QWidget *overlay)
{
    overlaySlot() = overlay;
}

void OpenWebPage(TMainForm *window, const QString &address, bool inside, bool help, const QString &title)
{
    if (QWidget *overlay = overlaySlot())
        overlay->hide();
    if (!window)
        return;
    // inside is tested first: when it is false the plain browser is taken even if help is true.
    const int number = !inside ? PlainBrowserNode : help ? HelpBrowserNode : AutoLogBrowserNode;
    TFormTreeNode *node = FindWindowTreeNode(window, number);
    if (!node) {
        if (window->isVisible())
            ShowMsg(help ? QStringLiteral("Не могу найти Справку 220013")
                         : QStringLiteral("Не могу найти WebBrowser 22006 или 220012"));
        return;
    }
    // The browser form reads its address from its node, also when its
    // window is only brought to the front.
    const QString remembered = node->FilterName();
    node->SetFilterName(address);
    // Also runs when OpenTreeNode throws; otherwise the node would keep the address as its filter
    // name.
    const auto restore = qScopeGuard([&] { node->SetFilterName(remembered); });
    window->OpenTreeNode(node, title);
}

void OpenHelpPage(TMainForm *window)
{
    if (!window)
        return;
    IFormServices *services = FormServices();
    TFormTreeNode *root = services ? services->RootTreeNode() : nullptr;
    if (!root && window->TaskTree())
        root = window->TaskTree()->Root();
    QString title;
    const QString address = HelpAddress(root, window->ActiveChildForm(), &title);
    OpenWebPage(window, address, true, true, title);
}

bool NewsNavigationStays(const QString &target, const QStringList &newsAddresses, bool activeTabLogsIn)
{
    // Whole strings are compared, so a target that differs from a news address only by a final
    // slash does not match.
    return newsAddresses.isEmpty() || activeTabLogsIn || newsAddresses.contains(target);
}

QList<QPair<QString, QString>> NewsLoginForm(const QString &serverLogin, const QString &serverPass)
{
    return {{QStringLiteral("autolognm"), serverLogin}, {QStringLiteral("autologpw"), serverPass}};
}
