#pragma once

// Registers the InterBase and Oracle log-in frames (in that order) and
// installs the database error dialogs; the program's module table calls it once
// at start. Unregister undoes both.
void RegisterLoginModule();
void UnregisterLoginModule();
