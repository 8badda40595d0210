/*
 * Builds the main window's extra features and connects them to the start-up. InstallWindowFeatures
 * creates the helper objects, fills the start-up's hooks with lambdas that call them, and adds the
 * menu commands. The hooks are one shared structure that InstallScheduler fills further, so they
 * are taken by reference. The order of the calls matters for the settings submenu, which is made
 * here and looked up again by InstallScheduler.
 */
#include "main_window/shell_window_features.h"

#include "session/shell_constants.h"
#include "login/shell_developer_mode.h"
#include "form_glue/shell_form_glue.h"
#include "login/shell_language.h"
#include "main_window/shell_main_commands.h"
#include "main_window/shell_main_window.h"
#include "main_window/shell_news_panel.h"
#include "main_window/shell_scheduler.h"
#include "login/shell_startup.h"
#include "../public/shell_tree.h"
#include "session/shell_state.h"
#include "../public/shell_users.h"
#include "main_window/shell_web_message.h"
#include "main_window/shell_web_pages.h"
#include "main_window/shell_window_memory.h"

#include "fw_dm.h"
#include "fw_errors.h"
#include "rs_storage.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>

namespace {

// Gives the window memory its access to user constants and local storage as functions, so each
// call sees the session as it is at that moment. The lambdas keep the startup pointer, not a copy
// of its storage.
TWindowMemoryStore StartupStore(TShellStartup *startup)
{
    TWindowMemoryStore store;
    store.userConst = [](const QString &code) { return SessionConstants() ? GetUserConstStr(code) : QString(); };
    store.setUserConst = [](const QString &code, const QString &value) {
        if (!MainSession || !SessionConstants())
            return;
        // Commit is reached only if SetUserConstStr has not thrown, so a failed write is not
        // committed.
        TTransactionGuard transaction(MainSession);
        SetUserConstStr(code, value);
        transaction.Commit();
    };
    store.readBool = [startup](const QString &path, bool defaultValue) {
        TrsStorage *storage = startup->Storage();
        // With the storage inactive the caller's default comes back, so a missing storage looks
        // like a value never written.
        return storage->Active() ? storage->ReadBool(path, defaultValue) : defaultValue;
    };
    store.writeBool = [startup](const QString &path, bool value) {
        TrsStorage *storage = startup->Storage();
        if (!storage->Active())
            return;
        storage->WriteBool(path, value);
        // Saved after each single write, so a value does not wait for a later save.
        storage->Save();
    };
    store.userName = [] { return SessionUser() ? SessionUser()->Name() : QString(); };
    return store;
}

// Every node of the tree reads its record again in place: the windows
// open on the nodes keep them.
void RereadTreeNodes(ITaskTree *tree, TFormTreeNode *node)
{
    if (!node)
        return;
    // A node without a record is passed over, but its children are still visited.
    if (TpdTree *record = ShellTreeNodeOf(node)) {
        // The handler sits inside the recursion, so one failed record does not keep the rest of
        // the tree from being read.
        try {
            record->Load(record->GetID());
        } catch (const Exception &) {
            // A node removed meanwhile keeps what it had.
        }
    }
    const QList<TFormTreeNode *> children = tree->Children(node);
    for (TFormTreeNode *child : children)
        RereadTreeNodes(tree, child);
}

void AddSettingsCommands(TMainForm *window)
{
    QMenu *admin = window->Menu(QStringLiteral("dxBarSubItemAdmin"));
    if (!admin)
        return;
    // Makes the submenu without looking for an existing one, so this has to run before
    // InstallScheduler, which finds it by the object name set below. In the other order there
    // would be two.
    QMenu *settings = admin->addMenu(QStringLiteral("Настройка"));
    settings->setObjectName(QStringLiteral("dxBarSubItemAdminSettings"));
    auto *save = settings->addAction(QStringLiteral("Сохранить настройки"));
    save->setObjectName(QStringLiteral("btSaveSet"));
    QObject::connect(save, &QAction::triggered, window, [window] {
        Guarded([window] {
            QFileDialog dialog(window, QStringLiteral("Сохранить настройки"), QString(), QStringLiteral("*.zip"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // A name typed without an ending gets one: "layout" is returned as "layout.zip".
            dialog.setDefaultSuffix(QStringLiteral("zip"));
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                SaveLayoutFolder(dialog.selectedFiles().constFirst());
        });
    });
    auto *load = settings->addAction(QStringLiteral("Загрузить настройки"));
    load->setObjectName(QStringLiteral("btLoadSet"));
    QObject::connect(load, &QAction::triggered, window, [window] {
        Guarded([window] {
            // LoadLayoutFolder gets a function that asks for the file, not a file name. The
            // function returns an empty string when the user cancels the dialog.
            LoadLayoutFolder([window] {
                return QFileDialog::getOpenFileName(window, QStringLiteral("Загрузить настройки"),
                                                    QStringLiteral("*.zip"), QStringLiteral("*.zip"));
            });
        });
    });
}

void AddHelpCommand(TMainForm *window)
{
    // An existing help menu is reused; otherwise one is added to the menu bar under the same
    // object name, so later lookups find it.
    auto *help = window->findChild<QMenu *>(QStringLiteral("dxBarSubItemHelp"));
    if (!help) {
        help = window->menuBar()->addMenu(QStringLiteral("Справка"));
        help->setObjectName(QStringLiteral("dxBarSubItemHelp"));
    }
    auto *action = new QAction(QStringLiteral("Справка"), window);
    action->setObjectName(QStringLiteral("dxBarHelpMain"));
    action->setShortcut(QKeySequence(Qt::Key_F1));
    // The main window's own: a dialog over it keeps F1 for its own help.
    QObject::connect(action, &QAction::triggered, window, [window] { Guarded([window] { OpenHelpPage(window); }); });
    help->addAction(action);
    // Added to the window as well as to the menu, so the F1 shortcut does not depend on the menu
    // alone.
    window->addAction(action);
}

} // namespace

void InstallWindowFeatures(TShellStartup *startup)
{
    TMainForm *window = startup->Window();
    auto *memory = new TShellWindowMemory(window, StartupStore(startup));
    TStartupHooks &hooks = startup->Hooks();
    hooks.SaveOpenForms = [memory] { memory->SaveOpenForms(); };
    hooks.RestoreOpenForms = [memory, startup] {
        // Without session constants nothing is restored. The settings are read when the hook runs,
        // not when it is set.
        if (!SessionConstants())
            return;
        memory->RestoreOpenForms(startup->Settings().restoreFormNum, startup->Settings().restoreFormUser);
    };
    // The hooks outlive no window; the start-up may go first, taking them along.
    QObject::connect(memory, &QObject::destroyed, startup, [&hooks] {
        hooks.SaveOpenForms = nullptr;
        hooks.RestoreOpenForms = nullptr;
    });
    auto *news = new TShellNewsPanel(window);
    // The hook's argument is ignored: the panel gets the same news entries whatever page is named.
    hooks.ShowNewsPage = [news](const QString &) { news->SetPages(NewsEntries); };
    QObject::connect(news, &QObject::destroyed, startup, [&hooks] { hooks.ShowNewsPage = nullptr; });
    AddSettingsCommands(window);
    AddHelpCommand(window);
    InstallMainCommands(startup);
    InstallScheduler(window, hooks);
    TLanguageSession language = ServiceLanguageSession();
    // The tree is fetched when the language changes, not now, so a window without a tree is simply
    // passed over.
    language.reloadTree = [window] {
        if (ITaskTree *tree = window->TaskTree())
            RereadTreeNodes(tree, tree->Root());
    };
    InstallLanguageButtons(window, language);
    InstallDeveloperMode(window);
    // The web message window lives as long as the main window.
    auto *message = new TKorvelWebMessage(window);
    message->hide();
}
