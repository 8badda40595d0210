/*
 * Passes questions and messages to the installed dialogs object, or writes them to standard error
 * when there is none. The pointer is held without ownership, so the installer keeps the object
 * alive until it is replaced or reset to null.
 */
#include "fw_user_dialogs.h"

#include <cstdio>

namespace {

IUserDialogs *&DialogsSlot()
{
    static IUserDialogs *dialogs = nullptr;
    return dialogs;
}

void WriteConsole(const QString &caption, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

} // namespace

void SetUserDialogs(IUserDialogs *dialogs)
{
    DialogsSlot() = dialogs;
}

IUserDialogs *UserDialogs()
{
    return DialogsSlot();
}

int AskUser(const QString &caption, const QString &text, TMsgKind kind, int buttons, int defaultButton)
{
    // The mask drops a default that is not offered: mbNo with mbYes | mbOK is 0x2 & 0x5 = 0.
    if (IUserDialogs *dialogs = DialogsSlot())
        return dialogs->Ask(caption, text, kind, buttons, defaultButton & buttons);
    WriteConsole(caption, text);
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    return mrOk;
}

void ShowUserMessage(const QString &caption, const QString &text, TMsgKind kind)
{
    if (IUserDialogs *dialogs = DialogsSlot()) {
        dialogs->Message(caption, text, kind);
        return;
    }
    WriteConsole(caption, text);
}
