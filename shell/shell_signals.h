#pragma once

#include <functional>

// SIGTERM and SIGINT end the program cleanly: the signal handler only writes
// a byte into a socket pair, and the event loop calls handler on the main
// thread (the shell closes the main window without its question). The
// embedded database engine installs handlers of its own when it is loaded,
// so the program installs these again after the first attachment.
void InstallTerminationHandler(std::function<void(int signal)> handler);
// Puts the program's handlers back in place for both signals.
void ReinstallTerminationSignals();
// Gives both signals back to the system's default handling.
void RemoveTerminationHandler();
