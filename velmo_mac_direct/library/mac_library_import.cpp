// The import pipeline of the library service.
#include "velmo_mac_direct/library/mac_library.h"

#include "platform/async.h"
#include "platform/bookmark.h"
#include "velmo_mac_direct/library/artwork_acceptance.h"
#include "velmo_mac_direct/library/cloud_files.h"
#include "velmo_mac_direct/library/import_file_collector.h"
#include "velmo_mac_direct/library/import_merge.h"
#include "velmo_mac_direct/library/import_summary.h"
#include "velmo_mac_direct/library/track_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace velmo {

namespace {

// The sources whose access an import started, stopped when it ends.
class SourceAccess {
public:
    // Only sources whose access really started are remembered, so that the destructor stops
    // exactly those and leaves the refused ones alone.
    explicit SourceAccess(const QStringList &sources)
    {
        for (const QString &source : sources) {
            if (Bookmark::startAccessing(source))
                m_started.append(source);
        }
    }
    ~SourceAccess()
    {
        for (const QString &source : std::as_const(m_started))
            Bookmark::stopAccessing(source);
    }
    SourceAccess(const SourceAccess &) = delete;
    SourceAccess &operator=(const SourceAccess &) = delete;

private:
    // Ends up empty when no source could be opened; the import then goes on without any access to
    // stop.
    QStringList m_started;
};

// Records of one album usually carry the same cover: keep one buffer of it.
class ArtworkSharing {
public:
    // Looks the cover up by value and swaps an equal one for the first one seen: of ten songs with
    // one cover, the nine later ones take over the first one's.
    void share(MacTrack &track)
    {
        if (!track.artworkData)
            return;
        const auto known = m_covers.constFind(*track.artworkData);
        if (known != m_covers.cend())
            track.artworkData = *known;
        else
            m_covers.insert(*track.artworkData);
    }

private:
    QSet<QByteArray> m_covers;
};

} // namespace

QString MacLibrary::importFolderPath() const
{
    return QDir(m_store->directoryPath()).filePath(kImportFolderName);
}

QCoro::Task<std::optional<MacTrack>> MacLibrary::readTracks(const QString &path, bool computeContentHash)
{
    // Both values are captured by copy, since the work may still run after the caller's `path` is
    // gone.
    return runInBackground([path, computeContentHash] { return TrackReader::read(path, computeContentHash); });
}

QCoro::Task<std::optional<MacTrack>> MacLibrary::readTracks(
    const QString &path, bool computeContentHash, const std::shared_ptr<ArtworkVerdicts> &verdicts)
{
    // The captured pointer keeps the verdicts alive for this read even when the import that made
    // them has already ended.
    return runInBackground(
        [path, computeContentHash, verdicts] { return TrackReader::read(path, computeContentHash, *verdicts); });
}

QCoro::Task<QStringList> MacLibrary::collectImportFiles(const QStringList &sources, const QString &importFolder)
{
    return runInBackground(
        [sources, importFolder] { return ImportFileCollector::collectImportFiles(sources, importFolder); });
}

// `completion` is called only after an import that was saved; a refused, dropped or unsaved one
// ends without it.
void MacLibrary::importFiles(const QStringList &sources, bool computeContentHashes, std::function<void()> completion)
{
    // A second request during an import is dropped, not queued.
    if (m_isImporting)
        return;
    // Asked before any progress value is touched, so that a refusal leaves the state as it was.
    if (refuseWhileProtected(GuardedOperation::importing))
        return;
    setIsImporting(true);
    setImportCompleted(0);
    setImportTotal(0);
    setCurrentImportName(std::nullopt);
    setCurrentImportIsCloud(false);
    setImportStartedAt(Date::now());
    setStatus(QStringLiteral("Reading music…"));
    // Runs on by itself until its end; nothing keeps or cancels it.
    runImport(sources, computeContentHashes, completion);
}

// The parameters are taken by value because the coroutine outlives the call that starts it and
// keeps them in its own frame.
QCoro::Task<> MacLibrary::runImport(QStringList sources, bool computeContentHashes, std::function<void()> completion)
{
    // The library can be destroyed during any wait, so `self` is tested after each co_await before
    // a member is used again.
    const QPointer<MacLibrary> self(this);
    // Lives in the coroutine's frame: access lasts over all the waits and ends on every way out,
    // the early returns included.
    const SourceAccess access(sources);

    // Named, not a temporary: g++ 12 destroys a temporary made inside a
    // co_await expression twice.
    const QString importFolder = importFolderPath();
    const QStringList files = co_await collectImportFiles(sources, importFolder);
    if (!self)
        co_return;
    setImportTotal(int(files.size()));
    // The clock starts anew, so that the time spent collecting files is not counted; with no files
    // there is no start time.
    setImportStartedAt(files.isEmpty() ? std::nullopt : std::optional(Date::now()));

    // One file at a time, each handed back here so that the views see every step.
    QList<MacTrack> batch;
    ArtworkSharing artwork;
    const auto verdicts = std::make_shared<ArtworkVerdicts>();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files[i]).fileName();
        setCurrentImportName(name);
        setCurrentImportIsCloud(CloudFiles::isUndownloadedCloudItem(files[i]));
        setStatus(m_currentImportIsCloud ? QStringLiteral("Downloading %1 from the cloud…").arg(name)
                                         : QStringLiteral("Importing %1…").arg(name));
        std::optional<MacTrack> record = co_await readTracks(files[i], computeContentHashes, verdicts);
        if (!self)
            co_return;
        // An unreadable file gives no record and is skipped; it shows up only in the summary's
        // last number.
        if (record) {
            artwork.share(*record);
            batch.append(std::move(*record));
        }
        // Unreadable files count as well, so that the progress reaches the total.
        setImportCompleted(int(i + 1));
    }

    // Kept for two uses: to map the pinned albums after a save, and to go back to after a failed
    // one.
    const QList<MacTrack> previous = m_tracks;
    ImportMerge::Outcome merged = ImportMerge::mergeImported(previous, batch);
    setTracks(std::move(merged.tracks));
    // `persist()` is handed no list, so the merged tracks have to be set before it.
    const bool saved = persist();
    if (saved)
        remapPinnedAlbumKeys(previous);
    else
        setTracks(previous); // the failed save left its reason in `status`
    // Cleared on success and failure alike, and before `completion`, which may therefore start
    // another import.
    setIsImporting(false);
    setCurrentImportName(std::nullopt);
    setCurrentImportIsCloud(false);
    setImportStartedAt(std::nullopt);
    // Leaving here keeps the reason for the failed save in the status instead of replacing it with
    // a summary.
    if (!saved)
        co_return;

    // The last number is the files without a record: 10 files and 8 records give 2.
    setStatus(
        ImportSummary {merged.added, merged.upgraded, merged.duplicates, int(files.size() - batch.size())}.text());
    if (merged.added > 0 && m_onNewTracksAdded)
        m_onNewTracksAdded();
    if (completion)
        completion();
}

} // namespace velmo
