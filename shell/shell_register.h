#pragma once

// Registration helpers of the shell's classes. The module's registration may
// run more than once (tests call it from every fixture): each step is done
// once per registry.

#include "fw_dm.h"
#include "public/shell_session.h"

#include <QString>

// Lists the domain class in the class registry once, also with an empty
// caption (the registry then shows its class name).
void ListShellClass(const TPDClass &pdClass, const QString &caption);
