#pragma once

#include "reference_module.h"
#include "shell_module.h"

// The shell and the reference books register their classes, forms and
// schema scripts once per program; the fixtures of this test program share
// that one registration.
inline void RegisterShellAndReferenceModules()
{
    static const bool registered = [] {
        RegisterShellModule();
        RegisterReferenceModule();
        return true;
    }();
    Q_UNUSED(registered);
}
