#pragma once

#include "fw_dm.h"

// Registers a class of the module in the class registry (an empty caption
// keeps it unlisted) unless it is there, and its mapper once for the
// program: the factory keeps mappers while a stopped module's classes leave
// the registry.
void RegisterEntryClass(const TPDClass &pdClass, const TDMClass &dmClass, const QString &caption);
