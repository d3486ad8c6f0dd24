#pragma once

#include "velmo_mac_direct/sources/mac_diagnostics_report.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace velmo {

class MacAppServices;
class SerialExecutor;

// The report of the services as they are now.
MacDiagnosticsReport diagnosticsReport(MacAppServices &services);

// The settings window's "Export Diagnostics…" once the user has chosen the
// file: takes the report of `services` at once, on the main thread, writes
// it to `destination` on `executor`, and answers the sentence for the
// user (the success text or the failure's).
QCoro::Task<QString> exportDiagnostics(MacAppServices &services, QString destination, SerialExecutor &executor);

} // namespace velmo
