#include "velmo_mac_direct/shell/diagnostics_export.h"

#include "platform/async.h"
#include "velmo_mac_direct/phonelink/mac_transfer_receiver.h"
#include "velmo_mac_direct/shell/mac_app_services.h"

namespace velmo {

MacDiagnosticsReport diagnosticsReport(MacAppServices &services)
{
    return makeDiagnosticsReport(
        services.library(), services.intelligenceLibrary(), services.online(), services.receiver().isRunning());
}

QCoro::Task<QString> exportDiagnostics(MacAppServices &services, QString destination, SerialExecutor &executor)
{
    // The state at the moment of the user's choice, whatever changes while
    // the file is written.
    const MacDiagnosticsReport report = diagnosticsReport(services);
    QCoro::Task<QString> saving = saveDiagnosticsReport(report, std::move(destination), executor);
    QString outcome = co_await std::move(saving);
    co_return outcome;
}

} // namespace velmo
