#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QMainWindow;
class QObject;

// What a module's bar procedure receives: the main window, whose toolbars it
// may extend.
using TBarProc = std::function<void(QMainWindow *mainWindow)>;

// One registered bar procedure.
class TBarItem
{
public:
    explicit TBarItem(TBarProc proc) : Proc(std::move(proc)) {}
    TBarProc Proc;
};

// The registry through which modules add their toolbar items to the main
// window without the main window knowing them: each module registers a named
// procedure when it starts, and the shell runs them all once the main window
// is shown. One instance, created on first use.
class TKorvelBarFactory
{
public:
    // Direct construction always raises "Access class TKorvelBarFactory
    // through Instance only": the one instance comes from Instance.
    TKorvelBarFactory();
    virtual ~TKorvelBarFactory();
    TKorvelBarFactory(const TKorvelBarFactory &) = delete;
    TKorvelBarFactory &operator=(const TKorvelBarFactory &) = delete;

    // 0 gives the instance (or null), 1 creates it on first use and gives it,
    // 2 forgets it; any other request raises "Illegal request %d in AccessInstance".
    static TKorvelBarFactory *AccessInstance(int request);
    static TKorvelBarFactory *Instance() { return AccessInstance(1); }
    // Frees the instance with every procedure (nothing when there is none).
    static void ReleaseInstance();

    // A name registered again replaces its earlier procedure in its place, so
    // a module started twice does not double its buttons.
    void RegisterBarItem(const QString &name, TBarProc proc);
    // Runs every procedure in registration order.
    void BuildBars(QMainWindow *mainWindow);
    QStringList Names() const { return m_names; }

    // A handler for a module's "Обновить" button: sender is a toolbar button
    // (its action or its widget); every button of its main window's windows
    // bar ("WindowsBar") whose action carries an open DB-grid list window as
    // its data gets that list's refresh action run. Other buttons and buttons
    // without a window are skipped.
    void RefreshOpenListWindows(QObject *sender);

protected:
    struct TCreateInstance
    {};
    // The real constructor, used by AccessInstance.
    explicit TKorvelBarFactory(TCreateInstance);

private:
    QStringList m_names;
    std::vector<std::unique_ptr<TBarItem>> m_items;
};
