#pragma once

#include "platform/cancellation.h"
#include "platform/date.h"
#include "platform/result.h"
#include "velmo/library/backup_restore_hold.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_artist_summary.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/mac_track.h"
#include "velmo/library/string_list_file.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class CoalescedSave;
class LatestWrites;

namespace VelmoTransferContract {
struct LibraryOverlay;
}

// The library service: holds the user's tracks, favourites and pinned albums,
// publishes import and artwork-search progress and a status line, and writes
// every change of the track list through the index store. Lives on the main
// thread; every setter announces a change only when the value really changed.
//
// When the index cannot be loaded or saved the library turns protected
// (`libraryIsWritable` false) for the rest of the run: the operations that
// change tracks refuse (refuseWhileProtected), while reading, playing,
// favourites and pins keep working.
class MacLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velmo::MacTrack> tracks READ tracks NOTIFY tracksChanged)
    Q_PROPERTY(QSet<QString> favoriteIDs READ favoriteIDs NOTIFY favoriteIDsChanged)
    Q_PROPERTY(QStringList pinnedAlbumKeys READ pinnedAlbumKeys NOTIFY pinnedAlbumKeysChanged)
    Q_PROPERTY(bool isImporting READ isImporting WRITE setIsImporting NOTIFY isImportingChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(int importCompleted READ importCompleted WRITE setImportCompleted NOTIFY importCompletedChanged)
    Q_PROPERTY(int importTotal READ importTotal WRITE setImportTotal NOTIFY importTotalChanged)
    Q_PROPERTY(std::optional<QString> currentImportName READ currentImportName WRITE setCurrentImportName NOTIFY
            currentImportNameChanged)
    Q_PROPERTY(bool currentImportIsCloud READ currentImportIsCloud WRITE setCurrentImportIsCloud NOTIFY
            currentImportIsCloudChanged)
    Q_PROPERTY(std::optional<velmo::Date> importStartedAt READ importStartedAt WRITE setImportStartedAt NOTIFY
            importStartedAtChanged)
    Q_PROPERTY(bool isFindingArtwork READ isFindingArtwork WRITE setIsFindingArtwork NOTIFY isFindingArtworkChanged)
    Q_PROPERTY(int artworkCompleted READ artworkCompleted WRITE setArtworkCompleted NOTIFY artworkCompletedChanged)
    Q_PROPERTY(int artworkTotal READ artworkTotal WRITE setArtworkTotal NOTIFY artworkTotalChanged)
    Q_PROPERTY(QString artworkStatus READ artworkStatus WRITE setArtworkStatus NOTIFY artworkStatusChanged)
    Q_PROPERTY(bool libraryIsWritable READ libraryIsWritable NOTIFY libraryIsWritableChanged)
    Q_PROPERTY(std::optional<QList<velmo::MacAlbum>> cachedAlbums READ cachedAlbums NOTIFY cachedAlbumsChanged)
    Q_PROPERTY(std::optional<QList<velmo::MacArtistSummary>> cachedArtistSummaries READ cachedArtistSummaries NOTIFY
            cachedArtistSummariesChanged)

public:
    static inline const QString kFavoritesFileName = QStringLiteral("favorites-v1.json");
    static inline const QString kPinnedAlbumsFileName = QStringLiteral("pinned-albums-v1.json");
    // Beside the index: where imported archives are unpacked.
    static inline const QString kImportFolderName = QStringLiteral("Imported Music");

    // The changing operations that refuse while the library is protected,
    // each with the text that then goes into `status`.
    enum class GuardedOperation { importing, changingLibrary, changingAlbumGrouping, savingArtwork };
    static QString guardText(GuardedOperation operation);

    // Refreshes the widgets' snapshots from the library's albums, in album
    // order; called after every successful save.
    using LibraryWidgetPublisher = std::function<void(const QList<MacAlbum> &albums)>;

    // Loads the index, the favourites and the pins of the store's folder.
    explicit MacLibrary(std::shared_ptr<MacLibraryStore> store, QObject *parent = nullptr);
    // Stops the reading of a running import; it then ends without saving.
    ~MacLibrary() override;

    MacLibraryStore &store() const { return *m_store; }

    const QList<MacTrack> &tracks() const { return m_tracks; }
    // The rows of `tracks` whose libraryID is exactly this one, in order,
    // looked up instead of searched for.
    QList<qsizetype> rowsOfTrack(const QString &libraryID) const;
    // The first record with exactly this libraryID, as it is now.
    std::optional<MacTrack> track(const QString &libraryID) const;
    // Announces only a real change, but always forgets the derived albums and
    // artists.
    void setTracks(QList<MacTrack> tracks);

    // Count the real changes of `tracks` and of `favoriteIDs`, counted before
    // the change is announced: caches of what is derived from them key on these.
    quint64 tracksRevision() const { return m_tracksRevision; }
    quint64 favoritesRevision() const { return m_favoritesRevision; }

    const QSet<QString> &favoriteIDs() const { return m_favoriteIDs; }
    void setFavoriteIDs(QSet<QString> favoriteIDs);
    // Writes "favorites-v1.json": the identifiers in ascending order, off
    // the main thread, the last set handed over always landing. A failure is
    // ignored; the in-memory set keeps the change.
    void writeFavorites() const;
    // Runs `write` off the main thread after the writes handed over before;
    // a write of the same key still waiting is replaced by it. For the small
    // files kept beside the index.
    void writeInBackground(const QString &key, std::function<void()> write) const;
    // Waits until the files written off the main thread, the index among
    // them, have landed. Quitting calls it.
    void waitForFileWrites() const;

    const QStringList &pinnedAlbumKeys() const { return m_pinnedAlbumKeys; }
    void setPinnedAlbumKeys(QStringList pinnedAlbumKeys);
    // Writes "pinned-albums-v1.json" in pin order; a failure is ignored.
    void writePinnedAlbumKeys() const;

    bool isImporting() const { return m_isImporting; }
    void setIsImporting(bool isImporting);
    const QString &status() const { return m_status; }
    void setStatus(const QString &status);
    int importCompleted() const { return m_importCompleted; }
    void setImportCompleted(int importCompleted);
    int importTotal() const { return m_importTotal; }
    void setImportTotal(int importTotal);
    const std::optional<QString> &currentImportName() const { return m_currentImportName; }
    void setCurrentImportName(const std::optional<QString> &currentImportName);
    bool currentImportIsCloud() const { return m_currentImportIsCloud; }
    void setCurrentImportIsCloud(bool currentImportIsCloud);
    const std::optional<Date> &importStartedAt() const { return m_importStartedAt; }
    void setImportStartedAt(const std::optional<Date> &importStartedAt);
    // What the last import could not take: files that did not read, archives
    // that would not unpack (and the entries a playlist import did not find,
    // set by it). Emptied when an import starts.
    const QStringList &notImportedFiles() const { return m_notImportedFiles; }
    void setNotImportedFiles(const QStringList &notImportedFiles);
    // Whether the running or last import is one a person started: those hash
    // nothing, while the phone receiver's hash every file.
    bool importIsUserStarted() const { return m_importIsUserStarted; }
    bool isFindingArtwork() const { return m_isFindingArtwork; }
    void setIsFindingArtwork(bool isFindingArtwork);
    int artworkCompleted() const { return m_artworkCompleted; }
    void setArtworkCompleted(int artworkCompleted);
    int artworkTotal() const { return m_artworkTotal; }
    void setArtworkTotal(int artworkTotal);
    const QString &artworkStatus() const { return m_artworkStatus; }
    void setArtworkStatus(const QString &artworkStatus);

    // What one rescan of the watched folders changed; all zero and empty when
    // nothing was applied.
    struct FolderScanResult {
        // The library took the change and saved it (false when protected or
        // when the save failed; all zero alone cannot tell).
        bool applied = false;
        int added = 0;
        int removed = 0;
        // File path → the `libraryID` of the record that now stands for it.
        QHash<QString, QString> pathOwners;

        friend bool operator==(const FolderScanResult &, const FolderScanResult &) = default;
    };

    // Run after an import or a folder rescan added tracks; set by whoever
    // wires the services together.
    const std::function<void()> &onNewTracksAdded() const { return m_onNewTracksAdded; }
    // Announces every assignment.
    void setOnNewTracksAdded(std::function<void()> callback);

    void setLibraryWidgetPublisher(LibraryWidgetPublisher publisher) { m_publishLibraryWidgets = std::move(publisher); }

    bool libraryIsWritable() const { return m_libraryIsWritable; }
    // True, with the operation's guard text in `status`, when the library is
    // protected or held for a backup restore: the caller must then change
    // nothing.
    bool refuseWhileProtected(GuardedOperation operation);

    // While held, nothing writes the index, its covers or the favourites:
    // changes refuse with the hold's text in `status` (pins keep working, as
    // a backup does not carry them). The shared library model follows it.
    BackupRestoreHold backupRestoreHold() const { return m_backupRestoreHold; }
    // A hold waits for the library's own writes first: none lands during it.
    void setBackupRestoreHold(BackupRestoreHold hold);
    // True, with the hold's text in `status`, while held.
    bool refuseWhileRestoreHeld();

    // Imports audio files, folders and ZIP archives (paths): collects their
    // audio files in path order, reads them off the main thread on a few
    // workers, takes the records one at a time in path order (the progress
    // follows that order), merges them, saves, and leaves a summary in
    // `status`. Returns at once; the progress properties follow the import.
    // Ignored while an import runs; refused, with the guard text, while the
    // library is protected. `completion` runs after a successful save only.
    // With `computeContentHashes` new records carry their file's SHA-256.
    void importFiles(
        const QStringList &sources, bool computeContentHashes = false, std::function<void()> completion = {});
    // How many files an import reads at once: by default one per processor.
    // Whatever the count, an import shows and saves the same.
    int importWorkerCount() const { return m_importPool->maxThreadCount(); }
    void setImportWorkerCount(int workers) { m_importPool->setMaxThreadCount(std::max(1, workers)); }
    // The memory an import's reads and the covers it keeps may hold at once
    // (TrackReader::kBatchMemoryBytes by default); covers past their half of
    // it are written to their side files at once rather than held.
    qint64 importMemoryBytes() const { return m_importMemoryBytes; }
    void setImportMemoryBytes(qint64 bytes) { m_importMemoryBytes = bytes; }

    // Reads one audio file into a new record on a background thread: nothing
    // when the file cannot be used. Keeps no state, so it may run beside an
    // import.
    static QCoro::Task<std::optional<MacTrack>> readTracks(const QString &path, bool computeContentHash);
    // The audio files of the sources in import order, archives unpacked below
    // `importFolder`; on a background thread.
    static QCoro::Task<QStringList> collectImportFiles(const QStringList &sources, const QString &importFolder);
    // The library folder's "Imported Music".
    QString importFolderPath() const;

    // Saves `tracks` through the store. A failure protects the library for
    // the rest of the run, with the reason in `status`.
    bool persist();
    // Saves `tracks` as they are now on a worker, a short while later and
    // together with the changes that follow; the future tells how the save
    // that wrote them went. A failure protects the library as `persist` does.
    QFuture<Result<void>> persistSoon();

    // While one lives, the changes below save through `persistSoon`: they
    // keep their new records even when that save later fails (the library
    // then turns protected). For automatic work such as the metadata
    // completion, which must not hold the window for a whole-index write.
    class BackgroundSaves {
    public:
        explicit BackgroundSaves(MacLibrary &library) : m_library(library) { ++m_library.m_backgroundSaves; }
        ~BackgroundSaves() { --m_library.m_backgroundSaves; }
        BackgroundSaves(const BackgroundSaves &) = delete;
        BackgroundSaves &operator=(const BackgroundSaves &) = delete;

    private:
        MacLibrary &m_library;
    };

    // Every operation below that changes the track list refuses while the
    // library is protected, validates, changes `tracks` and saves; a failed
    // save puts the old records back (its reason stays in `status`), and only
    // a successful one moves the pins, rewrites the favourites and sets the
    // status line. None of them writes an audio file.

    // Applies one rescan of the watched folders: `scanned` are the records
    // read from the files found new, `missingIDs` the records whose files are
    // gone. A scanned file whose hash a missing record holds is that record,
    // moved or renamed: it keeps its identity. The other missing records are
    // removed and the rest merged.
    FolderScanResult applyFolderScan(const QList<MacTrack> &scanned, const QSet<QString> &missingIDs);
    // Applies metadata (and artwork) sent from the phone to the track holding
    // the overlay's content hash; true when applied and saved.
    bool applyLibraryOverlay(const VelmoTransferContract::LibraryOverlay &overlay);
    // Keeps the pinned albums pinned when a change moved their tracks to
    // other album keys: a pin follows its tracks, splits with them, and is
    // dropped with an album that no longer exists. `previousTracks` are the
    // records (all, or the changed ones) as they were before the change.
    void remapPinnedAlbumKeys(const QList<MacTrack> &previousTracks);

    // Chosen artwork for every track of the album with `albumKey`.
    bool saveChosenArtwork(const QByteArray &image, const QString &albumKey);
    // The user's title, artist, album and album artist for one track. Without
    // an album artist the track keeps its current one; without a recording
    // identifier the one of an earlier edit stays.
    bool applyMetadataOverride(const QString &libraryID, const QString &title, const QString &artist,
        const QString &album, const std::optional<QString> &albumArtist = std::nullopt,
        const std::optional<QString> &recordingID = std::nullopt);
    // Drops the track's edit.
    bool restoreSourceMetadata(const QString &libraryID);
    // Puts the tracks under one album and album artist, refused (with the
    // reason in `status`) when unselected tracks already form that album.
    bool groupTracksAsAlbum(const QSet<QString> &libraryIDs, const QString &album, const QString &albumArtist);
    // Gives the tracks back the album and album artist of their files,
    // keeping their title and artist edits.
    bool restoreSourceGrouping(const QSet<QString> &libraryIDs);
    // Removes tracks from the library, never from the disk; the outcome is
    // in `status`.
    void removeTracks(const QSet<QString> &libraryIDs);
    // Drops the pins whose albums are gone.
    void prunePinnedAlbumKeys();
    // The track's own cover, else the first one of its album.
    std::optional<ArtworkData> artworkData(const MacTrack &track);
    static bool isUsableArtwork(const QByteArray &image);

    void toggleFavorite(const MacTrack &track);
    // Every track of the album is a favourite (and it has tracks).
    bool isFavorite(const MacAlbum &album) const;
    // Unmarks a wholly favourite album, else marks all its tracks.
    void toggleFavorite(const MacAlbum &album);
    // Unpins a pinned album, else pins it first; true, as the pins always change.
    bool togglePin(const MacAlbum &album);
    // The albums of the pinned keys, in pin order; keys without an album are
    // skipped but kept.
    QList<MacAlbum> pinnedAlbums();

    // Albums and artists are derived from `tracks` on first use after every
    // change and kept until the next one.
    const std::optional<QList<MacAlbum>> &cachedAlbums() const { return m_cachedAlbums; }
    const std::optional<QList<MacArtistSummary>> &cachedArtistSummaries() const { return m_cachedArtistSummaries; }
    // In album order.
    const QList<MacAlbum> &albums();
    // One per effective album artist, in artist order.
    const QList<MacArtistSummary> &artistSummaries();
    // The summary of exactly that album artist, with every album holding one
    // of its tracks; nothing when no track has that name. Worked out once per
    // name until the tracks change: pages ask on every change they hear, and
    // an artist of many songs takes long to gather.
    std::optional<MacArtistSummary> artistSummary(const QString &name);
    // In library track order.
    QList<MacTrack> tracksForAlbumArtist(const QString &name) const;
    // The distinct effective album artists, in artist order.
    QStringList artistNames() const;
    // In library order.
    QList<MacTrack> favoriteTracks() const;

    // Done items over all items of the running import (not clamped); 0
    // without items.
    Q_INVOKABLE double importProgress() const;
    // Seconds left at the pace so far; nothing before the first item is done,
    // after the last, or without a start time before `now`.
    std::optional<double> estimatedImportTimeRemaining(Date now) const;

Q_SIGNALS:
    void tracksChanged();
    void favoriteIDsChanged();
    void pinnedAlbumKeysChanged();
    void isImportingChanged();
    void statusChanged();
    void importCompletedChanged();
    void importTotalChanged();
    void currentImportNameChanged();
    void currentImportIsCloudChanged();
    void importStartedAtChanged();
    void notImportedFilesChanged();
    void isFindingArtworkChanged();
    void artworkCompletedChanged();
    void artworkTotalChanged();
    void artworkStatusChanged();
    void libraryIsWritableChanged();
    void cachedAlbumsChanged();
    void cachedArtistSummariesChanged();
    void onNewTracksAddedChanged();

private:
    void load();
    QCoro::Task<> runImport(QStringList sources, bool computeContentHashes, std::function<void()> completion);
    void protect(const QString &reason);
    // The position of the first record with the identifier; -1 when none.
    qsizetype indexOfTrack(const QString &libraryID) const;
    // Sets `tracks` and saves; a failed save puts the previous list back.
    // Under BackgroundSaves the save runs later and the list stays.
    bool commitTracks(QList<MacTrack> tracks);
    // A save of the current tracks that touches nothing of this object.
    std::function<Result<void>()> indexWrite() const;
    StringListFile favoritesFile() const;
    StringListFile pinnedAlbumsFile() const;

    QList<MacTrack> m_tracks;
    QHash<QString, std::optional<MacArtistSummary>> m_artistSummaryByName;
    quint64 m_tracksRevision = 0;
    QSet<QString> m_favoriteIDs;
    quint64 m_favoritesRevision = 0;
    std::unique_ptr<LatestWrites> m_writes;
    // The index's saves; one at a time, the latest state winning.
    std::unique_ptr<CoalescedSave> m_indexSaves;
    int m_backgroundSaves = 0;
    // The rows of each identifier, composed, for one revision of the tracks:
    // the favourite tracks are looked up, not searched for.
    struct RowsByID {
        quint64 tracksRevision = 0;
        QMultiHash<QString, qsizetype> rows;

        // Touches nothing but its arguments: runs on any thread.
        static RowsByID make(quint64 tracksRevision, const QList<MacTrack> &tracks);
    };
    const RowsByID &rowsByID() const;
    mutable std::optional<RowsByID> m_rowsByID;
    // Made on the thread pool once the tracks have been still for a moment:
    // on a large library the first toggled favourite would otherwise wait
    // for it.
    mutable QFuture<RowsByID> m_preparedRowsByID;
    mutable quint64 m_preparedRowsRevision = 0;
    QTimer m_rowsByIDDelay;
    // Most recently pinned first.
    QStringList m_pinnedAlbumKeys;
    bool m_isImporting = false;
    QString m_status;
    int m_importCompleted = 0;
    int m_importTotal = 0;
    std::optional<QString> m_currentImportName;
    // The item being read waits for a cloud download.
    bool m_currentImportIsCloud = false;
    std::optional<Date> m_importStartedAt;
    QStringList m_notImportedFiles;
    bool m_importIsUserStarted = false;
    // Set when the library goes: a running import stops reading.
    CancellationSource m_importCancel;
    // The import's workers, kept from one import to the next (an import of
    // one file, as phone uploads are, reuses a warm thread). Its destruction
    // waits for the reads that run.
    std::unique_ptr<QThreadPool> m_importPool;
    qint64 m_importMemoryBytes;
    bool m_isFindingArtwork = false;
    int m_artworkCompleted = 0;
    int m_artworkTotal = 0;
    QString m_artworkStatus;
    std::function<void()> m_onNewTracksAdded;
    LibraryWidgetPublisher m_publishLibraryWidgets;
    std::shared_ptr<MacLibraryStore> m_store;
    bool m_libraryIsWritable = true;
    BackupRestoreHold m_backupRestoreHold = BackupRestoreHold::none;
    std::optional<QList<MacAlbum>> m_cachedAlbums;
    std::optional<QList<MacArtistSummary>> m_cachedArtistSummaries;
};

} // namespace velmo
