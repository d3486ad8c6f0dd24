#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <csignal>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmo {

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int sig)
{
    const char byte = char(sig);
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// Waits for a signal on a thread of its own, so that one comes through even
// while the main thread is held; then asks the application to quit and gives
// it this long to end. Work that cannot end (a pool thread waiting on a file
// system that stopped answering, which QCoreApplication waits for on exit)
// never keeps the process alive past it.
void watch(std::chrono::milliseconds grace)
{
    char sig = 0;
    while (::read(signalPipe[0], &sig, 1) != 1) { }
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    std::this_thread::sleep_for(grace);
    ::_exit(128 + sig);
}
} // namespace

void quitOnTerminationSignals(std::chrono::milliseconds grace)
{
    if (signalPipe[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    std::thread(watch, grace).detach();
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace velmo
