#pragma once

#include "velmo/library/backup_restore_hold.h"
#include "velmo/library/lenient_json_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

namespace velmo {

class MacLibrary;
class SerialExecutor;

// The folders whose audio files the library mirrors, the ledger of which file
// became which library record, and the rescan that brings the library in line
// with them. Lives on the main thread; every field notifies only on a real
// change. The service container owns the one instance.
class MacWatchedFolders : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // Empty while no scan runs.
    Q_PROPERTY(QString scanningFolderName READ scanningFolderNameText NOTIFY scanningFolderNameChanged)
    Q_PROPERTY(qint64 scanCompletedFiles READ scanCompletedFiles NOTIFY scanCompletedFilesChanged)
    Q_PROPERTY(qint64 scanTotalFiles READ scanTotalFiles NOTIFY scanTotalFilesChanged)

public:
    static constexpr auto kFoldersFileName = "mac-watched-folders.json";
    static constexpr auto kLedgerFileName = "mac-watched-ledger.json";

    struct Folder {
        QUuid id;
        // The last component of the chosen folder's path.
        QString name;
        QByteArray bookmark;
        // Where the folder was when it was added: recognises a folder that is
        // already watched and is shown to the user. The folder itself is only
        // ever reached through `bookmark`.
        QString pathHint;
        friend bool operator==(const Folder &, const Folder &) = default;
    };

    struct LedgerRecord {
        QString libraryID;
        friend bool operator==(const LedgerRecord &, const LedgerRecord &) = default;
    };
    // Standardized file path → the record it was imported as.
    using Ledger = QHash<QString, LedgerRecord>;

    struct ScanResult {
        qint64 added = 0;
        qint64 removed = 0;
        qint64 unavailableFolders = 0;
        qint64 unreadableFiles = 0;
        friend bool operator==(const ScanResult &, const ScanResult &) = default;
        // The status line of a finished scan.
        QString summary() const;
    };

    enum class ScanPhase { listing, importing };
    enum class ListingError { unavailable };
    using Listing = std::variant<QStringList, ListingError>;

    // Where the last scan's time went, in seconds; for the benchmark.
    struct ScanTimings {
        double listing = 0;
        double comparing = 0;
        double reading = 0;
        double applying = 0;
        double savingLedger = 0;
    };

    struct LedgerChanges {
        // Listed paths the ledger does not know, in the file manager's order.
        QStringList newPaths;
        // Records whose every listed path inside the listed roots has gone.
        QSet<QString> removedLibraryIDs;
        // The ledger's paths inside the listed roots that were not listed.
        QStringList missingPaths;
    };

    // `directory` holds the two files; empty means `defaultDirectory()`.
    // Loading reads both files and writes nothing.
    explicit MacWatchedFolders(QString directory = {}, QObject *parent = nullptr);
    ~MacWatchedFolders() override;

    // The application-support folder's "velmo", made when missing.
    static QString defaultDirectory();

    const QList<Folder> &folders() const { return m_folders; }
    bool scanning() const { return m_scanning; }
    const std::optional<ScanResult> &lastResult() const { return m_lastResult; }
    const QString &status() const { return m_status; }
    const std::optional<ScanPhase> &scanPhase() const { return m_scanPhase; }
    const std::optional<QString> &scanningFolderName() const { return m_scanningFolderName; }
    QString scanningFolderNameText() const { return m_scanningFolderName.value_or(QString()); }
    qint64 scanCompletedFiles() const { return m_scanCompletedFiles; }
    qint64 scanTotalFiles() const { return m_scanTotalFiles; }
    const QString &directory() const { return m_directory; }
    const Ledger &ledger() const { return m_ledger; }
    const std::optional<QDateTime> &lastAutomaticScan() const { return m_lastAutomaticScan; }
    const ScanTimings &lastScanTimings() const { return m_lastScanTimings; }

    // While held for a backup restore nothing is written: adding and
    // removing folders refuse with the hold's text in `status`, and scans
    // return all zero.
    BackupRestoreHold backupRestoreHold() const { return m_backupRestoreHold; }
    void setBackupRestoreHold(BackupRestoreHold hold) { m_backupRestoreHold = hold; }

    // Starts watching the folder at `path`; false when it is watched already
    // or cannot be bookmarked. Does not scan.
    bool addFolder(const QString &path);
    // Stops watching; the folder's music and ledger entries stay.
    void removeFolder(const QUuid &id);

    // Failures are dropped; the state in memory stays.
    void saveFolders();
    void saveLedger();
    void endScanProgress();
    static void stopAccessing(const QStringList &paths);

    // The folder's audio files, as an import lists them, or `unavailable`
    // when the folder is missing, not a folder, or any part of it cannot be
    // read. Touches no service state.
    static Listing audioFiles(const QString &folder);
    // The same on the service's own worker thread.
    QCoro::Task<Listing> listAudioFiles(const QString &folder);

    static LedgerChanges ledgerChanges(
        const Ledger &ledger, const QSet<QString> &listedPaths, const QSet<QString> &availableRoots);
    // Whether `path` is one of `roots` or lies below one; case-sensitive,
    // canonically equivalent forms equal.
    static bool isPath(const QString &path, const QSet<QString> &roots);

    // Lists every watched folder, reads the files the ledger does not know,
    // removes the records of files that have gone from folders that could be
    // listed, and saves the library and the ledger once. Refused (all zero,
    // nothing touched) while a scan runs or when nothing is watched.
    QCoro::Task<ScanResult> scan(MacLibrary &library);
    // Scans when the last automatic scan is at least `minimumInterval`
    // seconds before `now` (or there was none), recording `now` first.
    QCoro::Task<ScanResult> scanIfDue(MacLibrary &library, QDateTime now, double minimumInterval);
    // Scans now when no scan runs, else once after the running scan: the
    // requests made during one scan share a single follow-up, and the others
    // answer all zero. A folder added during a scan is then read too.
    QCoro::Task<ScanResult> scanAfterCurrent(MacLibrary &library);

Q_SIGNALS:
    void foldersChanged();
    void scanningChanged();
    void lastResultChanged();
    void statusChanged();
    void scanPhaseChanged();
    void scanningFolderNameChanged();
    void scanCompletedFilesChanged();
    void scanTotalFilesChanged();
    void ledgerChanged();
    void lastAutomaticScanChanged();

private:
    void setFolders(QList<Folder> folders);
    void setScanning(bool scanning);
    void setLastResult(std::optional<ScanResult> result);
    void setStatus(const QString &status);
    void setScanPhase(std::optional<ScanPhase> phase);
    void setScanningFolderName(std::optional<QString> name);
    void setScanCompletedFiles(qint64 count);
    void setScanTotalFiles(qint64 count);
    void setLedger(Ledger ledger);
    void setLastAutomaticScan(std::optional<QDateTime> time);
    // True, with the hold's text in `status`, while held.
    bool refuseWhileRestoreHeld();
    void writeFile(LenientJsonFile &file, const QByteArray &bytes);
    // Compact JSON, paths in order, so that an unchanged ledger gives the same bytes.
    static QByteArray encodeLedger(const Ledger &ledger);

    QList<Folder> m_folders;
    bool m_scanning = false;
    std::optional<ScanResult> m_lastResult;
    QString m_status;
    std::optional<ScanPhase> m_scanPhase;
    std::optional<QString> m_scanningFolderName;
    qint64 m_scanCompletedFiles = 0;
    qint64 m_scanTotalFiles = 0;
    QString m_directory;
    Ledger m_ledger;
    // The ledger as last encoded; empty until a save and after a change.
    QByteArray m_ledgerBytes;
    std::optional<QDateTime> m_lastAutomaticScan;
    ScanTimings m_lastScanTimings;
    BackupRestoreHold m_backupRestoreHold = BackupRestoreHold::none;
    // A follow-up scan waits for the running one.
    bool m_followUpScanPending = false;
    LenientJsonFile m_foldersFile;
    LenientJsonFile m_ledgerFile;
    // One thread that stays: the shared pool hands each job to another of its
    // threads, each with its own allocator arena, and a large listing then
    // fills fresh pages every time (twice the time for 20,000 files).
    std::unique_ptr<SerialExecutor> m_lister;
};

} // namespace velmo
