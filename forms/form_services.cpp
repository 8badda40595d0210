#include "form_services.h"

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
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}
