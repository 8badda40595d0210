#pragma once

// Registration helpers of the shell's classes. The module's registration may
// run more than once (tests call it from every fixture): each step is done
// once per registry.

#include "fw_dm.h"

#include <QString>

// Registers the domain class in the class registry (caption empty: not
// listed there) and its mapper with the SQL object factory, each unless
// already done.
void RegisterShellClass(const TPDClass &pdClass, const TDMClass &dmClass, const QString &caption);
// Lists the domain class in the class registry once, also with an empty
// caption (the registry then shows its class name).
void ListShellClass(const TPDClass &pdClass, const QString &caption);
