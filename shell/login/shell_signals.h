#pragma once

#include <functional>

// SIGTERM and SIGINT end the program cleanly: the signal handler only writes
// a byte into a socket pair, and the event loop calls handler on the main
// thread (the shell closes the main window without its question). The
// database client library installs handlers of its own on its first
// attachment: call PrepareDatabaseClient() before this.
void InstallTerminationHandler(std::function<void(int signal)> handler);
// Gives both signals back to the system's default handling.
void RemoveTerminationHandler();
