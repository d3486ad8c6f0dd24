#pragma once

#include "velmo/sources/mac_diagnostics_report.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velmo {

class FilePanelPresenter;
class LibrarySafetyQueue;
class MacLibrary;
class MacWatchedFolders;

// The "Library Safety" card: a backup of the library index, its restore into
// the running application, and the diagnostics report. The user picks the
// files (and confirms a restore); the work runs through the queue that every
// settings window shares, and each outcome becomes one sentence for the
// window's alert. The buttons rest while this window's flow runs.
class MacLibrarySafetySettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its cards.")
    Q_PROPERTY(bool exportEnabled READ exportEnabled NOTIFY enablingChanged)
    Q_PROPERTY(bool restoreEnabled READ restoreEnabled NOTIFY enablingChanged)
    Q_PROPERTY(bool diagnosticsEnabled READ diagnosticsEnabled NOTIFY enablingChanged)
    Q_PROPERTY(bool running READ running NOTIFY enablingChanged)
    Q_PROPERTY(bool confirmingRestore READ confirmingRestore NOTIFY confirmingRestoreChanged)

public:
    struct Services {
        MacLibrary *library = nullptr;
        MacWatchedFolders *watched = nullptr;
        FilePanelPresenter *panels = nullptr;
        LibrarySafetyQueue *queue = nullptr;
        // The report of the running services as they are now.
        std::function<MacDiagnosticsReport()> diagnosticsReport;
    };

    // `report` puts an outcome in the window's alert.
    MacLibrarySafetySettingsModel(
        Services services, std::function<void(const QString &)> report, QObject *parent = nullptr);

    bool exportEnabled() const;
    bool restoreEnabled() const { return !m_running; }
    bool diagnosticsEnabled() const { return !m_running; }
    bool running() const { return m_running; }
    bool confirmingRestore() const { return m_confirmingRestore; }

    // The buttons: each starts its flow and returns.
    Q_INVOKABLE void exportLibraryBackup();
    Q_INVOKABLE void restoreBackup();
    Q_INVOKABLE void exportDiagnostics();
    // The restore confirmation's two buttons.
    Q_INVOKABLE void confirmRestore();
    Q_INVOKABLE void cancelRestore();

    // The flows, awaited by tests: they end once the outcome is reported.
    QCoro::Task<> runExportLibraryBackup();
    QCoro::Task<> runRestoreBackup();
    QCoro::Task<> runExportDiagnostics();

    // "Backup saved with 3 verified library files. Audio was not included."
    static QString exportOutcome(qsizetype entries);
    // "Restored the backup from <date and time>. Quit and reopen …"
    static QString restoreOutcome(const QDateTime &createdAt);

Q_SIGNALS:
    void enablingChanged();
    void confirmingRestoreChanged();
    // The confirmation was answered.
    void restoreAnswered();

private:
    void setRunning(bool running);
    void setConfirmingRestore(bool confirming);
    QCoro::Task<bool> askToRestore();

    Services m_services;
    std::function<void(const QString &)> m_report;
    bool m_running = false;
    bool m_confirmingRestore = false;
    bool m_restoreConfirmed = false;
};

} // namespace velmo
