/*
 * Switches developer mode on and off and shows its state in the main window. InstallDeveloperMode
 * creates the status label, the button and the menu; the button leads to SwitchDeveloperMode,
 * which checks the code against the hash in the settings file, changes the global DeveloperMode
 * flag and calls ApplyDeveloperMode to update what is visible. The widgets are found again by
 * object name, so the names used in these functions must agree.
 */
#include "login/shell_developer_mode.h"

#include "login/shell_config.h"
#include "main_window/shell_main_window.h"
#include "session/shell_state.h"
#include "../public/shell_users.h"

#include "form_small_dialogs.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

namespace {

const QString CodeFormMark = QStringLiteral("PBKDF2-SHA256$");
// The hash takes a "name password" text; the code has no user of its own.
const QString CodeOwner = QStringLiteral("DEVELOPER");

} // namespace

QString DeveloperCodeForm()
{
    return TIniFile(ProgramFilePath(QStringLiteral("Settings.ini")))
        .ReadString(QStringLiteral("Main"), QStringLiteral("DeveloperCode"));
}

QString EncodeDeveloperCode(const QString &code)
{
    // The owner name is part of the hashed text, so changing CodeOwner would make every stored
    // code stop matching.
    return EncodeUserPassword(UserPasswordText(CodeOwner, code));
}

TDeveloperCodePrompt DefaultDeveloperCodePrompt()
{
    return [](QString &code) { return InputParameter(QStringLiteral("Введите пароль"), code, true, false); };
}

void SwitchDeveloperMode(TMainForm *window, const TDeveloperCodePrompt &prompt)
{
    QAction *button = window ? window->Action(QStringLiteral("dxBarButtonQRBAdmin")) : nullptr;
    // The button's check mark is taken as the current state; the global flag serves only when
    // there is no window or button.
    const bool on = button ? button->isChecked() : DeveloperMode;
    if (!on) {
        QString code;
        if (prompt(code) != mrOk)
            return;
        const QString stored = DeveloperCodeForm();
        // Only the slow salted form counts: a scrambled or missing code
        // never opens developer mode.
        if (!stored.startsWith(CodeFormMark) || !UserPasswordMatches(stored, UserPasswordText(CodeOwner, code)))
            throw Exception(QStringLiteral("Неверный пароль."));
    }
    // Reached only after the code was accepted or when switching off. Cancelling returns and a
    // wrong code throws above, so both leave the flag and button untouched.
    DeveloperMode = !on;
    if (button)
        button->setChecked(DeveloperMode);
    ApplyDeveloperMode(window);
}

void ApplyDeveloperMode(TMainForm *window)
{
    if (!window)
        return;
    if (auto *status = window->findChild<QLabel *>(QStringLiteral("biIsQrbAdmin")))
        status->setVisible(DeveloperMode);
    if (auto *developer = window->findChild<QMenu *>(QStringLiteral("miDeveloper")))
        developer->menuAction()->setVisible(DeveloperMode);
}

void InstallDeveloperMode(TMainForm *window)
{
    // An existing button means the window is already set up; going on would add a second label and
    // button.
    if (window->Action(QStringLiteral("dxBarButtonQRBAdmin")))
        return;
    auto *status = new QLabel(QStringLiteral("Режим разработчика"), window->statusBar());
    status->setObjectName(QStringLiteral("biIsQrbAdmin"));
    window->statusBar()->addWidget(status);
    auto *button = new QAction(QStringLiteral("QRB Admin"), window);
    button->setObjectName(QStringLiteral("dxBarButtonQRBAdmin"));
    button->setCheckable(true);
    button->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+A")));
    // The button's state changes only when the switch succeeds.
    QObject::connect(button, &QAction::triggered, window, [window, button] {
        // Qt has already toggled a checkable action when triggered arrives, so this puts the mark
        // back. From off, Qt sets it on, this line returns it to off, and SwitchDeveloperMode
        // reads off and asks for the code.
        button->setChecked(!button->isChecked());
        Guarded([window] { SwitchDeveloperMode(window, DefaultDeveloperCodePrompt()); });
    });
    if (QMenu *admin = window->Menu(QStringLiteral("dxBarSubItemAdmin")))
        admin->addAction(button);
    // Adding the action to the window itself lets its shortcut work even when the administration
    // menu is absent.
    window->addAction(button);
    if (QMenu *tree = window->Menu(QStringLiteral("dxBarSubItemTree"));
        tree && !window->findChild<QMenu *>(QStringLiteral("miDeveloper")))
        tree->addMenu(QStringLiteral("Разработчик"))->setObjectName(QStringLiteral("miDeveloper"));
    // Brings the new label and menu into line with the flag at once; otherwise they would show
    // while the mode is off.
    ApplyDeveloperMode(window);
}
