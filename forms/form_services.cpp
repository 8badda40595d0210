#include "form_services.h"

#include "fw_user_dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {

IFormServices *&servicesSlot()
{
    static IFormServices *services = nullptr;
    return services;
}

FormMessageHook &messageHook()
{
    static FormMessageHook hook;
    return hook;
}

} // namespace

void SetFormServices(IFormServices *services)
{
    servicesSlot() = services;
}

IFormServices *FormServices()
{
    return servicesSlot();
}

void SetFormMessageHook(FormMessageHook hook)
{
    messageHook() = std::move(hook);
}

void ShowFormMessage(const QString &text)
{
    if (messageHook()) {
        messageHook()(text);
        return;
    }
    // Whoever answers the program's questions (a test, scheduled work) gets
    // its messages too, so that none waits on a window nobody sees.
    if (IUserDialogs *dialogs = UserDialogs()) {
        dialogs->Message(QApplication::applicationDisplayName(), text, TMsgKind::Information);
        return;
    }
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}
