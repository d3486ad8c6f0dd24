/*
 * Builds the report from the services' library, intelligence library and online parts, plus
 * whether the receiver runs at that moment.
 */
#include "velmo/app/diagnostics_export.h"

#include "velmo/app/mac_app_services.h"
#include "velmo/phonelink/mac_transfer_receiver.h"

namespace velmo {

MacDiagnosticsReport diagnosticsReport(MacAppServices &services)
{
    return makeDiagnosticsReport(
        services.library(), services.intelligenceLibrary(), services.online(), services.receiver().isRunning());
}

} // namespace velmo
