#pragma once

#include "velmo/sources/mac_diagnostics_report.h"

namespace velmo {

class MacAppServices;

// The report of the services as they are now, which the settings window's
// "Export Diagnostics…" takes once the user has chosen the file.
MacDiagnosticsReport diagnosticsReport(MacAppServices &services);

} // namespace velmo
