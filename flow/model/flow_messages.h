#pragma once

// The one routine through which background work tells users its results
// (SendKorvelMessage) lives with the message classes of the shell.

#include "shell_session.h"
