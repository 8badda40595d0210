/*
 * Adds the InterBase and Oracle frames and the error dialogs to the program; unregistering takes
 * them away in reverse order.
 */
#include "login_module.h"

#include "login_error_dialog.h"
#include "login_ib.h"
#include "login_ora.h"

void RegisterLoginModule()
{
    RegisterLoginFrame(TFrameSDIBLogin::Class());
    RegisterLoginFrame(TFrameSDORALogin::Class());
    InstallDBErrorDialogs();
}

void UnregisterLoginModule()
{
    UninstallDBErrorDialogs();
    UnregisterLoginFrame(TFrameSDORALogin::Class());
    UnregisterLoginFrame(TFrameSDIBLogin::Class());
}
