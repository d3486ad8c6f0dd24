/*
 * Runs backup export, restore and diagnostics export as coroutines of one shape: take m_running,
 * ask through a panel, hand the work to the shared queue, release m_running and report one
 * sentence. Restore adds a question that confirmRestore() or cancelRestore() must answer.
 * m_running stops a second flow in this object, while the queue orders flows across all objects
 * that share it. Queued work captures services and values instead of this object, so it can finish
 * after the model is destroyed; the flows check a QPointer after waiting and then skip the report.
 */
#include "velmo/settings/mac_library_safety_settings_model.h"

#include "platform/file_panel_presenter.h"
#include "platform/next_emission.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/settings/library_safety_queue.h"
#include "velmo/sources/mac_library_package_service.h"
#include "velmo/sources/running_library_restore.h"

#include <QLocale>
#include <QPointer>

namespace velmo {

namespace {

const QStringList kZipFilters {panelNameFilter(QStringLiteral("ZIP archives"), {QStringLiteral("zip")})};

} // namespace

MacLibrarySafetySettingsModel::MacLibrarySafetySettingsModel(
    Services services, std::function<void(const QString &)> report, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_report(std::move(report))
{
    // exportEnabled() depends on the track list as well as on m_running. setRunning() emits the
    // same signal for its half, so bindings have one signal to follow.
    connect(m_services.library, &MacLibrary::tracksChanged, this, &MacLibrarySafetySettingsModel::enablingChanged);
}

bool MacLibrarySafetySettingsModel::exportEnabled() const
{
    return !m_running && !m_services.library->tracks().isEmpty();
}

void MacLibrarySafetySettingsModel::exportLibraryBackup()
{
    // Runs on by itself; its outcome reaches the window if it is still open.
    QCoro::Task<> flow = runExportLibraryBackup();
    Q_UNUSED(flow);
}

void MacLibrarySafetySettingsModel::restoreBackup()
{
    QCoro::Task<> flow = runRestoreBackup();
    Q_UNUSED(flow);
}

void MacLibrarySafetySettingsModel::exportDiagnostics()
{
    QCoro::Task<> flow = runExportDiagnostics();
    Q_UNUSED(flow);
}

QCoro::Task<> MacLibrarySafetySettingsModel::runExportLibraryBackup()
{
    // The test and setRunning(true) happen with no suspension between them, so two quick calls
    // cannot both get through: the second sees m_running and ends without a panel.
    if (m_running)
        co_return;
    const QPointer<MacLibrarySafetySettingsModel> self(this);
    setRunning(true);
    SavePanel panel;
    panel.title = QStringLiteral("Export Velmo Library Backup");
    panel.prompt = QStringLiteral("Export");
    panel.proposedFileName = QStringLiteral("velmo Library Backup.zip");
    panel.nameFilters = kZipFilters;
    QCoro::Task<std::optional<QString>> choosing = m_services.panels->runSavePanel(panel);
    const std::optional<QString> destination = co_await std::move(choosing);
    if (!self)
        co_return;
    // A dismissed panel has to release m_running, or every later export or restore in this object
    // would return at once.
    if (!destination) {
        setRunning(false);
        co_return;
    }
    LibrarySafetyQueue *queue = m_services.queue;
    MacLibrary *library = m_services.library;
    // The path is read before queueing and copied into the closures, so the worker does not need
    // to call the library for it.
    const QString libraryFolder = library->store().directoryPath();
    // This lambda is itself a coroutine and reads its captures from the closure after each
    // suspension. The queue's run() keeps its own copy of the closure until the flow ends, so the
    // captures outlive this model and this frame.
    QCoro::Task<QString> exporting = queue->run([queue, library, libraryFolder, destination]() -> QCoro::Task<QString> {
        // A favourite toggled a moment ago may still be on its way to disk.
        library->waitForFileWrites();
        const QString target = *destination;
        // Packing runs on the queue's worker with its own copies of both paths, while the awaiting
        // flow keeps the queue busy until the result is back.
        QCoro::Task<Result<MacLibraryPackageService::Manifest>> writing = queue->executor().run(
            [libraryFolder, target] { return MacLibraryPackageService::exportPackage(libraryFolder, target); });
        const Result<MacLibraryPackageService::Manifest> manifest = co_await std::move(writing);
        // Failure and success both come back as a sentence, so the code after the queue reports
        // them in the same way.
        if (!manifest)
            co_return manifest.error().message;
        co_return exportOutcome(manifest->entries.size());
    });
    const QString outcome = co_await std::move(exporting);
    if (!self)
        co_return;
    // Released before reporting, so the buttons are already enabled when the outcome appears.
    setRunning(false);
    m_report(outcome);
}

QCoro::Task<> MacLibrarySafetySettingsModel::runRestoreBackup()
{
    if (m_running)
        co_return;
    const QPointer<MacLibrarySafetySettingsModel> self(this);
    setRunning(true);
    OpenPanel panel;
    panel.title = QStringLiteral("Restore Velmo Library Backup");
    panel.prompt = QStringLiteral("Restore");
    panel.message
        = QStringLiteral("Choose a backup exported by Velmo. Current library files are preserved before restore.");
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    panel.nameFilters = kZipFilters;
    QCoro::Task<std::optional<QStringList>> choosing = m_services.panels->runOpenPanel(panel);
    const std::optional<QStringList> chosen = co_await std::move(choosing);
    if (!self)
        co_return;
    // No choice and an empty list both count as cancelling; constFirst() further down relies on at
    // least one entry.
    if (!chosen || chosen->isEmpty()) {
        setRunning(false);
        co_return;
    }
    // The question comes before queueing, so an undecided user does not hold up flows from other
    // windows.
    QCoro::Task<bool> asking = askToRestore();
    const bool confirmed = co_await std::move(asking);
    if (!self)
        co_return;
    // Refusing leaves the library untouched, since nothing has been queued yet.
    if (!confirmed) {
        setRunning(false);
        co_return;
    }
    // The services outlive every window; the package is read only through
    // the queue's worker.
    LibrarySafetyQueue *queue = m_services.queue;
    MacLibrary *library = m_services.library;
    MacWatchedFolders *watched = m_services.watched;
    const QString package = chosen->constFirst();
    QCoro::Task<QString> restoring = queue->run([queue, library, watched, package]() -> QCoro::Task<QString> {
        // The restore receives the queue's executor for its file work, and the queue stays busy
        // until it completes, so no other queued flow overlaps it.
        QCoro::Task<Result<MacLibraryPackageService::Manifest>> running
            = RunningLibraryRestore::restore(package, *library, *watched, queue->executor());
        const Result<MacLibraryPackageService::Manifest> manifest = co_await std::move(running);
        if (!manifest)
            co_return manifest.error().message;
        co_return restoreOutcome(manifest->createdAt.toDateTime());
    });
    const QString outcome = co_await std::move(restoring);
    if (!self)
        co_return;
    setRunning(false);
    m_report(outcome);
}

QCoro::Task<> MacLibrarySafetySettingsModel::runExportDiagnostics()
{
    if (m_running)
        co_return;
    const QPointer<MacLibrarySafetySettingsModel> self(this);
    setRunning(true);
    SavePanel panel;
    panel.title = QStringLiteral("Export Velmo Diagnostics");
    panel.prompt = QStringLiteral("Export");
    panel.proposedFileName = QStringLiteral("velmo Diagnostics.json");
    panel.nameFilters = {panelNameFilter(QStringLiteral("JSON files"), {QStringLiteral("json")})};
    QCoro::Task<std::optional<QString>> choosing = m_services.panels->runSavePanel(panel);
    const std::optional<QString> destination = co_await std::move(choosing);
    if (!self)
        co_return;
    // Cancelling ends the flow before the report is built, so diagnostics are gathered only for a
    // chosen destination.
    if (!destination) {
        setRunning(false);
        co_return;
    }
    // The state at the moment of the user's choice, even when the write
    // waits for another flow.
    const MacDiagnosticsReport report = m_services.diagnosticsReport();
    LibrarySafetyQueue *queue = m_services.queue;
    // The report is captured by value, so the snapshot stays unchanged while this flow waits its
    // turn.
    QCoro::Task<QString> saving = queue->run([queue, report, destination]() -> QCoro::Task<QString> {
        QCoro::Task<QString> writing = saveDiagnosticsReport(report, *destination, queue->executor());
        QString written = co_await std::move(writing);
        co_return written;
    });
    const QString outcome = co_await std::move(saving);
    if (!self)
        co_return;
    setRunning(false);
    m_report(outcome);
}

// Turns two UI callbacks into one awaitable answer: it raises the question, sleeps until
// restoreAnswered and returns the flag that the callback stored.
QCoro::Task<bool> MacLibrarySafetySettingsModel::askToRestore()
{
    // Clears an answer left by an earlier restore, so a previous yes cannot carry over.
    m_restoreConfirmed = false;
    // Created before the question is raised, so it is already in place if an answer comes straight
    // from that change signal.
    NextEmission answered(this, &MacLibrarySafetySettingsModel::restoreAnswered);
    setConfirmingRestore(true);
    co_await answered;
    co_return m_restoreConfirmed;
}

void MacLibrarySafetySettingsModel::confirmRestore()
{
    // An answer counts only while the question is open. The first one closes it, so a second
    // click, or a cancel sent by the closing dialog, cannot overwrite the result.
    if (!m_confirmingRestore)
        return;
    m_restoreConfirmed = true;
    setConfirmingRestore(false);
    // Emitted last because askToRestore() resumes on it and reads m_restoreConfirmed, which must
    // already hold the answer.
    Q_EMIT restoreAnswered();
}

void MacLibrarySafetySettingsModel::cancelRestore()
{
    if (!m_confirmingRestore)
        return;
    m_restoreConfirmed = false;
    setConfirmingRestore(false);
    Q_EMIT restoreAnswered();
}

QString MacLibrarySafetySettingsModel::exportOutcome(qsizetype entries)
{
    // The second placeholder carries only the plural ending: 1 entry gives "1 verified library
    // file", 3 entries give "3 verified library files".
    return QStringLiteral("Backup saved with %1 verified library file%2. Audio was not included.")
        .arg(entries)
        .arg(entries == 1 ? QString() : QStringLiteral("s"));
}

QString MacLibrarySafetySettingsModel::restoreOutcome(const QDateTime &createdAt)
{
    // Converted to local time first, so the sentence shows the user's own clock in the short
    // format of their locale.
    return QStringLiteral("Restored the backup from ")
        + QLocale().toString(createdAt.toLocalTime(), QLocale::ShortFormat)
        + QStringLiteral(". Quit and reopen Velmo to load it. Your pre-restore files were preserved.");
}

void MacLibrarySafetySettingsModel::setRunning(bool running)
{
    // Unchanged values emit nothing, so enablingChanged from here marks a real start or end of a
    // flow.
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT enablingChanged();
}

void MacLibrarySafetySettingsModel::setConfirmingRestore(bool confirming)
{
    if (m_confirmingRestore == confirming)
        return;
    m_confirmingRestore = confirming;
    Q_EMIT confirmingRestoreChanged();
}

} // namespace velmo
