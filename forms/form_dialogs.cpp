/*
 * Puts the program's questions and messages on screen and turns the pressed button into an mr
 * result. FormAsk and FormMessage go through the installed IUserDialogs when there is one, and
 * otherwise build a TMessageBoxDialogs for that single call, so forms can ask before anything is
 * installed.
 */
#include "form_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon IconOf(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Warning:
        return QMessageBox::Warning;
    case TMsgKind::Error:
        return QMessageBox::Critical;
    case TMsgKind::Confirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

} // namespace

int TMessageBoxDialogs::Ask(const QString &caption, const QString &text, TMsgKind kind, int buttons,
                            int defaultButton)
{
    QMessageBox box(IconOf(kind), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    struct Pair
    {
        int flag;
        QMessageBox::StandardButton button;
        int result;
    };
    // One table serves both directions: with mbYes and mbNo set, the first loop adds two buttons,
    // and a click on No is found again by the second and returned as mrNo.
    const Pair pairs[] = {{mbYes, QMessageBox::Yes, mrYes},
                          {mbNo, QMessageBox::No, mrNo},
                          {mbOK, QMessageBox::Ok, mrOk},
                          {mbCancel, QMessageBox::Cancel, mrCancel},
                          {mbYesToAll, QMessageBox::YesToAll, mrYesToAll}};
    for (const Pair &p : pairs) {
        if (buttons & p.flag) {
            QPushButton *button = box.addButton(p.button);
            if (defaultButton == p.flag)
                box.setDefaultButton(button);
        }
    }
    const int answer = box.exec();
    for (const Pair &p : pairs) {
        if (answer == p.button)
            return p.result;
    }
    // An answer that matches no row counts as Cancel if Cancel was offered, else as mrNone.
    return (buttons & mbCancel) ? mrCancel : mrNone;
}

void TMessageBoxDialogs::Message(const QString &caption, const QString &text, TMsgKind kind)
{
    QMessageBox box(IconOf(kind), caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

int FormAsk(const QString &caption, const QString &text, TMsgKind kind, int buttons, int defaultButton)
{
    if (UserDialogs())
        return AskUser(caption, text, kind, buttons, defaultButton);
    TMessageBoxDialogs boxes;
    // A default that isn't among the offered buttons is masked to 0, which matches no flag in Ask
    // and leaves the choice to Qt.
    return boxes.Ask(caption, text, kind, buttons, defaultButton & buttons);
}

void FormMessage(const QString &caption, const QString &text, TMsgKind kind)
{
    if (UserDialogs()) {
        ShowUserMessage(caption, text, kind);
        return;
    }
    TMessageBoxDialogs boxes;
    boxes.Message(caption, text, kind);
}
