#pragma once

namespace velmo {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly QCoreApplication::quit(),
// the way a desktop session ends a program. Call once after the application
// object exists.
void quitOnTerminationSignals();

} // namespace velmo
