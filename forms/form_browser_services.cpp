#include "form_browser_services.h"

namespace {

IBrowserServices *&Installed()
{
    static IBrowserServices *services = nullptr;
    return services;
}

} // namespace

void SetBrowserServices(IBrowserServices *services)
{
    Installed() = services;
}

IBrowserServices *BrowserServices()
{
    return Installed();
}
