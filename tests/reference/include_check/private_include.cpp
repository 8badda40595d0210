// Built by the test ModulesCannotIncludeShellInternals with a module's include
// folders: the shell's private headers are out of reach, so this must not compile.
#include "login/shell_login.h"
