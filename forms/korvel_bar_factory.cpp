/*
 * Keeps named bar procedures in one process-wide registry, runs them against the main window, and
 * refreshes the list windows behind its windows bar. AccessInstance and the destructor share a
 * single pointer slot, so freeing the instance also empties the slot. Modules must register before
 * BuildBars runs; a procedure added later waits for the next call.
 */
#include "korvel_bar_factory.h"

#include "fw_errors.h"
#include "list/form_base_db_grid.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>

namespace {

TKorvelBarFactory *&InstanceSlot()
{
    static TKorvelBarFactory *instance = nullptr;
    return instance;
}

QMainWindow *MainWindowOf(QObject *sender)
{
    if (auto *widget = qobject_cast<QWidget *>(sender))
        return qobject_cast<QMainWindow *>(widget->window());
    // An action is not a widget, so its window is found through the widgets it has been added to;
    // the first one inside a main window decides.
    if (auto *action = qobject_cast<QAction *>(sender)) {
        const QList<QObject *> holders = action->associatedObjects();
        for (QObject *holder : holders) {
            if (auto *widget = qobject_cast<QWidget *>(holder)) {
                if (auto *window = qobject_cast<QMainWindow *>(widget->window()))
                    return window;
            }
        }
    }
    return nullptr;
}

} // namespace

TKorvelBarFactory::TKorvelBarFactory()
{
    throw Exception(QStringLiteral("Access class %1 through Instance only").arg(QStringLiteral("TKorvelBarFactory")));
}

TKorvelBarFactory::TKorvelBarFactory(TCreateInstance) {}

TKorvelBarFactory::~TKorvelBarFactory()
{
    if (InstanceSlot() == this)
        AccessInstance(2);
}

TKorvelBarFactory *TKorvelBarFactory::AccessInstance(int request)
{
    TKorvelBarFactory *&instance = InstanceSlot();
    switch (request) {
    case 0: return instance;
    case 1:
        if (!instance)
            instance = new TKorvelBarFactory(TCreateInstance{});
        return instance;
    case 2: instance = nullptr; return nullptr;
    default: throw Exception(QStringLiteral("Illegal request %1 in AccessInstance").arg(request));
    }
}

void TKorvelBarFactory::ReleaseInstance()
{
    // The destructor empties the slot, so a later Instance() starts with a new, empty registry;
    // deleting null does nothing.
    delete AccessInstance(0);
}

void TKorvelBarFactory::RegisterBarItem(const QString &name, TBarProc proc)
{
    // m_names and m_items run in parallel: the index of a name is the index of its procedure, so
    // both must grow together. Names match with regard to case.
    const qsizetype index = m_names.indexOf(name, 0);
    if (index >= 0) {
        m_items[std::size_t(index)] = std::make_unique<TBarItem>(std::move(proc));
        return;
    }
    m_names << name;
    m_items.push_back(std::make_unique<TBarItem>(std::move(proc)));
}

void TKorvelBarFactory::BuildBars(QMainWindow *mainWindow)
{
    for (const std::unique_ptr<TBarItem> &item : m_items) {
        if (item->Proc)
            item->Proc(mainWindow);
    }
}

void TKorvelBarFactory::RefreshOpenListWindows(QObject *sender)
{
    QMainWindow *window = MainWindowOf(sender);
    QToolBar *bar = window ? window->findChild<QToolBar *>(QStringLiteral("WindowsBar")) : nullptr;
    if (!bar)
        return;
    // A refresh may close or open windows: the lists are gathered first.
    QList<QPointer<TFormBaseCxGrid>> lists;
    const QList<QAction *> actions = bar->actions();
    for (QAction *action : actions) {
        // The DB grid's generation, whatever the form's class (the journals are one class).
        auto *list = qobject_cast<TFormBaseCxGrid *>(action->data().value<QObject *>());
        if (TDBGridKind::Of(list))
            lists << list;
    }
    for (const QPointer<TFormBaseCxGrid> &list : std::as_const(lists)) {
        // An earlier refresh in this loop may have destroyed this window, which turns its QPointer
        // null.
        if (!list)
            continue;
        if (QAction *refresh = list->Action(QStringLiteral("aRefresh")))
            refresh->trigger();
    }
}
