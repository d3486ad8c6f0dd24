#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace velmo {

class MacAppServices;

// The settings window's "Export Diagnostics…" once the user has chosen the
// file: takes the report of `services` at once, on the main thread, writes
// it to `destination` off the main thread, and answers the sentence for the
// user (the success text or the failure's).
QCoro::Task<QString> exportDiagnostics(MacAppServices &services, QString destination);

} // namespace velmo
