#pragma once

#include "fw_user_dialogs.h"

// Message boxes for IUserDialogs: the implementation the shell installs.
class TMessageBoxDialogs : public IUserDialogs
{
public:
    int Ask(const QString &caption, const QString &text, TMsgKind kind, int buttons, int defaultButton) override;
    void Message(const QString &caption, const QString &text, TMsgKind kind) override;
};

// What the forms ask and tell: through the installed IUserDialogs, else
// directly in a message box. defaultButton as for AskUser.
int FormAsk(const QString &caption, const QString &text, TMsgKind kind, int buttons, int defaultButton = 0);
void FormMessage(const QString &caption, const QString &text, TMsgKind kind = TMsgKind::Information);
