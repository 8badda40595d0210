#pragma once

// Registration of the shell's classes, forms and schema scripts. The program's
// module table calls it once at start; tests call it from their fixtures.
void RegisterShellModule();
