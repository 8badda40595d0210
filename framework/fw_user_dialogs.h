#pragma once

#include <QString>

// Questions and message boxes for code that opens no window itself. The
// forms install an implementation that shows message boxes; tests and
// scheduled work install their own answers.

// Buttons of a question (combined with |) and the answers (the values of the
// platform's modal results).
enum TMsgButton { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };
// "Yes to all": a button that also answers the questions that follow.
constexpr int mbYesToAll = 0x10;
constexpr int mrYesToAll = 10;
enum class TMsgKind { Information, Warning, Error, Confirmation };

class IUserDialogs
{
public:
    virtual ~IUserDialogs() = default;
    // A question with the given buttons; returns the chosen answer (mrYes, ...).
    // defaultButton is the one button (of buttons) that Enter chooses; 0
    // leaves it to the implementation (a message box takes Yes, else OK).
    virtual int Ask(const QString &caption, const QString &text, TMsgKind kind, int buttons, int defaultButton) = 0;
    virtual void Message(const QString &caption, const QString &text, TMsgKind kind) = 0;
};

// The installed implementation, or null.
void SetUserDialogs(IUserDialogs *dialogs);
IUserDialogs *UserDialogs();

// Through the installed implementation; without one the question is written
// to standard error and answered with Cancel (else No, else OK), the message
// written to standard error. A question whose Yes deletes, overwrites or
// restarts something names mbNo as its default button, so that Enter alone
// never does it.
int AskUser(const QString &caption, const QString &text, TMsgKind kind, int buttons, int defaultButton = 0);
void ShowUserMessage(const QString &caption, const QString &text, TMsgKind kind = TMsgKind::Information);
