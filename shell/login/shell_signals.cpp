/*
 * Turns SIGTERM and SIGINT into an ordinary call from the event loop. The signal handler writes
 * the signal number into one end of a socket pair, and a notifier on the other end reads it and
 * runs the stored handler. The pair and its notifier are made at the first installation and kept,
 * so a later one replaces just the handler and the signal actions.
 */
#include "login/shell_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

std::function<void(int)> &terminationHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

extern "C" void onTerminationSignal(int signal)
{
    const char byte = char(signal);
    if (signalPipe[0] >= 0)
        [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

void installSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

void InstallTerminationHandler(std::function<void(int signal)> handler)
{
    terminationHandler() = std::move(handler);
    // Negative means no pair exists yet. If making it fails, both signals keep the action they
    // had.
    if (signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
            return;
        auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            char byte = 0;
            if (::read(signalPipe[1], &byte, 1) != 1)
                return;
            // A byte can still be waiting after the handler was removed.
            if (terminationHandler())
                terminationHandler()(int(byte));
        });
    }
    installSignalHandlers();
}

void RemoveTerminationHandler()
{
    terminationHandler() = nullptr;
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}
