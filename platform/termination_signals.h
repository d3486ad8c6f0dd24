#pragma once

#include <chrono>

namespace velmo {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly QCoreApplication::quit(),
// the way a desktop session ends a program; a process that has not ended
// `grace` after the signal ends then, with status 128 + the signal. Call once
// after the application object exists.
void quitOnTerminationSignals(std::chrono::milliseconds grace = std::chrono::seconds(5));

} // namespace velmo
