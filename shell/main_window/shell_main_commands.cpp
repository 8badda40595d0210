/*
 * Adds the main window's commands that need the session, the task tree or the settings lists.
 * InstallMainCommands is the entry: it fills the debug, file, help, settings and document menus,
 * gives the start-up two hooks and sets the handler for message notices. The work is done at the
 * click, so the session, the tree and the constants are read as they stand then. The monitor
 * routine and the document opener are shared by the whole process, not kept per window.
 */
#include "main_window/shell_main_commands.h"

#include "form_base_db.h"
#include "form_registry.h"
#include "form_small_dialogs.h"
#include "form_style_controller.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdobject.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "fw_user_dialogs.h"
#include "script/korvel_bin.h"
#include "settings/fw_report_info.h"
#include "session/shell_constants.h"
#include "login/shell_fiscal_check.h"
#include "main_window/shell_main_window.h"
#include "users/shell_messages.h"
#include "main_window/shell_monitor.h"
#include "login/shell_startup.h"
#include "session/shell_state.h"
#include "../public/shell_users.h"
#include "users/shell_users_forms.h"
#include "main_window/shell_window_memory.h"

#include <QAction>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>

namespace {

// The empty date of date parameters.
constexpr double EmptyParamDate = -700000;

// Made on first use and returned by reference, so that SetDocumentOpener can put another opener in
// the same place.
TDocumentOpener &DocumentOpener()
{
    static TDocumentOpener opener = [](const QUrl &file) { return QDesktopServices::openUrl(file); };
    return opener;
}

void MonitorToDebugOutput(TFWObject *sender, const QString &text, const QString &caption,
                          const TSQLMonitorParams *params, TFWObject *object)
{
    // noquote keeps the tabs and line breaks as they are; QDebug would otherwise quote the string
    // and escape them.
    qDebug().noquote() << MonitorDebugLine(sender, text, caption, params, object);
}

// The window is the parent, so its Action lookup finds the command by name even when no menu is
// given and the caller places the action itself. With an empty run nothing is connected to
// triggered; the checkable commands connect toggled instead.
QAction *NewCommand(TMainForm *window, QMenu *menu, const QString &name, const QString &caption,
                    const std::function<void()> &run)
{
    auto *action = new QAction(caption, window);
    action->setObjectName(name);
    if (menu)
        menu->addAction(action);
    if (run)
        QObject::connect(action, &QAction::triggered, window, [run] { Guarded(run); });
    return action;
}

QMenu *FindMenu(TMainForm *window, const QString &name)
{
    if (QMenu *menu = window->Menu(name))
        return menu;
    // Menus added straight to the menu bar, such as the help menu made below, are not in the
    // window's own list and are found by this wider search.
    return window->findChild<QMenu *>(name);
}

void AddDebugMenu(TMainForm *window)
{
    QMenu *debug = window->menuBar()->addMenu(QStringLiteral("Отладка"));
    debug->setObjectName(QStringLiteral("dxBarSubItemDebug"));
    QAction *monitor = NewCommand(window, debug, QStringLiteral("dxBarMonitor"), QStringLiteral("Монитор"), nullptr);
    monitor->setCheckable(true);
    monitor->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+M")));
    window->addAction(monitor);
    QObject::connect(monitor, &QAction::toggled, window, [](bool on) {
        SQLMonitorProc = on ? TSQLMonitorRoutine(MonitorToDebugOutput) : TSQLMonitorRoutine();
    });

    QAction *count =
        NewCommand(window, debug, QStringLiteral("dxBarObjectsCount"), QStringLiteral("Счетчик объектов"), nullptr);
    count->setCheckable(true);
    QAction *show = NewCommand(window, debug, QStringLiteral("dxBarObjectsShow"), QStringLiteral("Список объектов"),
                               [] { ShowMsg(InstanceCountList().join(QLatin1Char('\n'))); });
    show->setEnabled(false);
    QObject::connect(count, &QAction::toggled, window, [show](bool on) {
        SetInstanceCounting(on);
        show->setEnabled(on);
    });

    NewCommand(window, debug, QStringLiteral("dxBarBinFiles"), QStringLiteral("Список bin файлов"), [window] {
        TKorvelBin &store = KorvelBin();
        if (store.GetCount() == 0)
            return;
        QStringList lines;
        for (int i = 0; i < store.GetCount(); ++i)
            lines << store.KeyAt(i) + QStringLiteral(": ") + store.ValueAt(i);
        // The window may delete itself when closed; what is left goes after it.
        QPointer<TFormBase> message(TFormBaseMessage::Class().CreateKeyed(window, QString()));
        // Deletes the dialog on an exception too. If it has already deleted itself, the QPointer
        // is null and delete does nothing.
        const auto release = qScopeGuard([&message] { delete message.data(); });
        message->setWindowTitle(QStringLiteral("Список bin файлов"));
        static_cast<TFormBaseMessage *>(message.data())->mText->setPlainText(lines.join(QLatin1Char('\n')));
        message->exec();
    });
}

void AddFileCommands(TMainForm *window, TShellStartup *startup)
{
    QMenu *file = FindMenu(window, QStringLiteral("dxBarSubItemFile"));
    QAction *exit = window->Action(QStringLiteral("dxBarButtonExit"));
    QAction *password =
        NewCommand(window, nullptr, QStringLiteral("btChangePass"), QStringLiteral("Изменить пароль"), [] {
            ChangeOwnPassword(
                [](QString &text) { return InputParameter(QStringLiteral("Текущий пароль "), text, true, false); },
                TFormChangePassword::Execute);
        });
    QAction *database =
        NewCommand(window, nullptr, QStringLiteral("dxBarButtonChangeBD"), QStringLiteral("Подключить базу данных"),
                   [startup] { startup->LoginAndStart(false, nullptr); });
    if (file) {
        // Both go in front of the exit command, giving password, database, exit.
        file->insertAction(exit, password);
        file->insertAction(exit, database);
    }
}

void AddShortcutCommands(TMainForm *window)
{
    // The node is looked up by its number at the click, not now, so the tree as loaded by then is
    // searched.
    if (QAction *settings = window->Action(QStringLiteral("dxBarConst")))
        QObject::connect(settings, &QAction::triggered, window,
                         [window] { Guarded([window] { OpenTreeNodeByNumber(window, 6122); }); });
    if (QAction *rates = window->Action(QStringLiteral("dxBarCurrencyKursLastDat"))) {
        rates->setToolTip(QStringLiteral("Дата загруженных курсов валют"));
        QObject::connect(rates, &QAction::triggered, window,
                         [window] { Guarded([window] { OpenTreeNodeByNumber(window, 6024); }); });
    }
    if (QAction *fr = window->Action(QStringLiteral("dxBarButtonFr")))
        QObject::connect(fr, &QAction::triggered, window,
                         [window] { Guarded([window] { OpenTreeNodeByNumber(window, 12020); }); });

    QMenu *help = FindMenu(window, QStringLiteral("dxBarSubItemHelp"));
    if (!help) {
        help = window->menuBar()->addMenu(QStringLiteral("Помощь"));
        help->setObjectName(QStringLiteral("dxBarSubItemHelp"));
    }
    NewCommand(window, help, QStringLiteral("dxBarAbout"), QStringLiteral("О программе"), [window] {
        TFormAbout about(window);
        about.exec();
    });

    // The settings submenu is preferred, then the administrator menu; without either the action
    // still exists on the window but sits in no menu.
    QMenu *settingsMenu = window->findChild<QMenu *>(QStringLiteral("dxBarSubItemAdminSettings"));
    if (!settingsMenu)
        settingsMenu = FindMenu(window, QStringLiteral("dxBarSubItemAdmin"));
    NewCommand(window, settingsMenu, QStringLiteral("dxBarButtonStyle"), QStringLiteral("Стили"), [window] {
        TFormStyleConroller styles(window);
        styles.exec();
    });

    QMenu *docs = FindMenu(window, QStringLiteral("dxBarSubItemForDocs"));
    NewCommand(window, docs, QStringLiteral("dxBarOrg"), QStringLiteral("Печать"), [] {
        if (!MainSession)
            return;
        const TFormClass *dialog = FindDialogForm(QStringLiteral("TFormOrgDlg"));
        if (!dialog)
            return;
        TFWPtr<TPDObject> org(GetOrg(MainSession));
        if (!org)
            return;
        // Opened before the dialog so that the edits fall inside it. Commit is reached only when
        // the dialog returns 1; another result leaves the scope uncommitted. The guard is
        // destroyed before org, which is declared earlier.
        TTransactionGuard transaction(MainSession);
        if (ShowEditDialogInSession(*dialog, org.get(), emEdit, MainSession) == 1)
            transaction.Commit();
    });
}

} // namespace

QString MonitorDebugLine(TFWObject *sender, const QString &text, const QString &caption,
                         const TSQLMonitorParams *params, TFWObject *object)
{
    TSQLMonitorParams shown;
    if (params) {
        for (const auto &[name, value] : *params) {
            // The type is tested first, so a plain number equal to -700000 is kept, and a date of
            // exactly that value turns into 0.
            const bool emptyDate =
                value.typeId() == qMetaTypeId<TDateTime>() && value.value<TDateTime>().value() == EmptyParamDate;
            shown.append({name, emptyDate ? QVariant(0) : value});
        }
    }
    const QString session = sender ? TFormMonitor::SessionText(sender) : QStringLiteral(" 0");
    // Four parts in a fixed order: with no sender, text T and caption C give T, tab, a space and
    // 0, tab, the details, tab, C. A null params is passed on as null, so it stays distinct from
    // an empty list.
    return text + QLatin1Char('\t') + session + QLatin1Char('\t') +
           MonitorDetails(QString(), params ? &shown : nullptr, object).join(QLatin1Char('\n')) + QLatin1Char('\t') +
           caption;
}

// The current password is compared before the new one is asked for, and leaving either prompt with
// anything but mrOk changes nothing. Administrators skip the check of the right, but not the check
// of the current password.
void ChangeOwnPassword(const TPasswordPrompt &askCurrent, const TPasswordPrompt &askNew)
{
    TpdUserGroup *user = SessionUser();
    if (!user || !MainSession)
        return;
    if (!IsAdministrator() && user->CanChangePass() != 1) {
        ShowMsg(QStringLiteral("Вы не имеете права изменять пароль. Обратитесь к администратору."));
        return;
    }
    // Whoever sits at an unlocked screen is not yet its user.
    QString current;
    if (askCurrent(current) != mrOk)
        return;
    if (!UserPasswordMatches(user->Password(), UserPasswordText(user->Name(), current))) {
        ShowMsg(QStringLiteral("Неверный пароль."));
        return;
    }
    QString password;
    if (askNew(password) != mrOk)
        return;
    // Begun after both prompts, so this transaction is not held open while the user types. If
    // SetNewPassword or Save throws, Commit is not reached.
    TTransactionGuard transaction(MainSession);
    user->SetNewPassword(password);
    user->Save();
    transaction.Commit();
}

// An absent or empty list returns before anything is removed, so the menu keeps what it had.
// Otherwise the old entries go, except dxBarOrg, and a task met for the first time gets a sub-menu
// that later items of the same task join: tasks A, B, A give two sub-menus, the first with two
// items.
void BuildDocumentsMenu(TMainForm *window, TpdReportInfoConstList *list)
{
    QMenu *docs = window ? FindMenu(window, QStringLiteral("dxBarSubItemForDocs")) : nullptr;
    if (!docs || !list || list->GetCount() == 0)
        return;
    docs->setUpdatesEnabled(false);
    const auto unlock = qScopeGuard([docs] { docs->setUpdatesEnabled(true); });
    // A copy, because removeAction changes the menu's own list. Deletion is put off to the event
    // loop, and an action without a sub-menu that belongs to neither the window nor the menu is
    // just taken out.
    const QList<QAction *> old = docs->actions();
    for (QAction *action : old) {
        if (action->objectName() == QLatin1String("dxBarOrg"))
            continue;
        docs->removeAction(action);
        if (QMenu *sub = action->menu())
            sub->deleteLater();
        else if (action->parent() == window || action->parent() == docs)
            action->deleteLater();
    }
    QList<QMenu *> groups;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto *item = static_cast<TpdReportInfoConst *>(list->GetItem(i));
        if (!item->InMainForm())
            continue;
        const QString task = item->Task().isEmpty() ? QStringLiteral("Прочие") : item->Task();
        QMenu *group = nullptr;
        for (QMenu *existing : std::as_const(groups)) {
            if (existing->title() == task) {
                group = existing;
                break;
            }
        }
        if (!group) {
            group = docs->addMenu(task);
            group->setObjectName(QStringLiteral("dxBarSubItemDocs") + QString::number(groups.size() + 1));
            groups << group;
        }
        QAction *button = group->addAction(item->Name());
        button->setToolTip(item->Info());
        button->setStatusTip(item->Info());
        button->setProperty("description", item->NameEng());
        button->setProperty("category", 12);
        // Copied, so the click does not depend on the list or its item still being there.
        const QString constant = item->NameEng();
        QObject::connect(button, &QAction::triggered, window,
                         [constant] { Guarded([&] { OpenConstantFile(constant); }); });
    }
}

// The constant is read at the click. Blanks around it are cut, and an empty value, a missing file
// or a directory opens nothing. A relative path is resolved against the current directory, so
// docs/a.pdf under /srv becomes /srv/docs/a.pdf.
void OpenConstantFile(const QString &constantName)
{
    const QString path = GetUserOrConstStr(constantName).trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Opened as a document by the desktop's application for it, never run.
    DocumentOpener()(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

// An empty opener brings back the desktop one, so the stored function can be called without a
// test.
void SetDocumentOpener(TDocumentOpener opener)
{
    DocumentOpener() =
        opener ? std::move(opener) : TDocumentOpener([](const QUrl &file) { return QDesktopServices::openUrl(file); });
}

// OpenTreeNode throws on a null node, so the commands above call this within Guarded.
void OpenTreeNodeByNumber(TMainForm *window, int number)
{
    window->OpenTreeNode(FindWindowTreeNode(window, number));
}

void InstallMainCommands(TShellStartup *startup)
{
    TMainForm *window = startup->Window();
    AddDebugMenu(window);
    AddFileCommands(window, startup);
    AddShortcutCommands(window);
    TStartupHooks &hooks = startup->Hooks();
    hooks.BuildDocumentsMenu = [window] {
        // The list is read once at start; a missing one leaves the menu be.
        if (!ReportConstList() && MainSession) {
            try {
                LoadConstList();
            } catch (const Exception &) {
                return;
            }
        }
        // Without a session the list may still be null here; BuildDocumentsMenu takes that and
        // keeps the menu.
        BuildDocumentsMenu(window, ReportConstList());
    };
    hooks.CheckFiscalRegister = [startup] {
        CheckFiscalRegisterAtStart(startup->Window(), startup->Splash(), MainSession);
    };
    SetMessageNoticeHandler([window](const QString &countText, const QString &text, int kind, TDateTime date) {
        window->ShowMessageNotice(countText, text, kind, date);
    });
    // The handler holds the bare window pointer, so it is dropped with the window, whether or not
    // the start-up still exists.
    QObject::connect(window, &QObject::destroyed, [] { SetMessageNoticeHandler(nullptr); });
    // The start-up may go first, taking its hooks along.
    QObject::connect(window, &QObject::destroyed, startup, [&hooks] {
        hooks.BuildDocumentsMenu = nullptr;
        hooks.CheckFiscalRegister = nullptr;
    });
}
