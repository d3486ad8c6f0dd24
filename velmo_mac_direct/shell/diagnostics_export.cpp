#include "velmo_mac_direct/shell/diagnostics_export.h"

#include "platform/async.h"
#include "velmo_mac_direct/phonelink/mac_transfer_receiver.h"
#include "velmo_mac_direct/shell/mac_app_services.h"
#include "velmo_mac_direct/sources/mac_diagnostics_report.h"

namespace velmo {

QCoro::Task<QString> exportDiagnostics(MacAppServices &services, QString destination)
{
    // The state at the moment of the user's choice, whatever changes while
    // the file is written.
    const MacDiagnosticsReport report = makeDiagnosticsReport(
        services.library(), services.intelligenceLibrary(), services.online(), services.receiver().isRunning());
    // A named task: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<Result<void>> writing
        = runInBackground([report, destination] { return writeDiagnosticsReport(report, destination); });
    const Result<void> written = co_await std::move(writing);
    if (!written)
        co_return written.error().message;
    co_return QStringLiteral(
        "Privacy-scrubbed diagnostics saved. No file paths, API keys, prompts, listening history or audio were "
        "included.");
}

} // namespace velmo
