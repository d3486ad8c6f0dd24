// The import pipeline of the library service.
#include "velmo/library/mac_library.h"

#include "platform/async.h"
#include "platform/bookmark.h"
#include "velmo/library/artwork_acceptance.h"
#include "velmo/library/cloud_files.h"
#include "velmo/library/import_file_collector.h"
#include "velmo/library/import_file_lister.h"
#include "velmo/library/import_merge.h"
#include "velmo/library/import_summary.h"
#include "velmo/library/parallel_track_reader.h"
#include "velmo/library/track_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace velmo {

namespace {

// The sources whose access an import started, stopped when it ends.
class SourceAccess {
public:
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
    QStringList m_started;
};

} // namespace

QString MacLibrary::importFolderPath() const
{
    return QDir(m_store->directoryPath()).filePath(kImportFolderName);
}

QCoro::Task<std::optional<MacTrack>> MacLibrary::readTracks(const QString &path, bool computeContentHash)
{
    return runInBackground([path, computeContentHash] { return TrackReader::read(path, computeContentHash); });
}

QCoro::Task<QStringList> MacLibrary::collectImportFiles(const QStringList &sources, const QString &importFolder)
{
    return runInBackground(
        [sources, importFolder] { return ImportFileCollector::collectImportFiles(sources, importFolder); });
}

void MacLibrary::importFiles(const QStringList &sources, bool computeContentHashes, std::function<void()> completion)
{
    if (m_isImporting)
        return;
    if (refuseWhileProtected(GuardedOperation::importing))
        return;
    m_importIsUserStarted = !computeContentHashes;
    setNotImportedFiles({});
    setIsImporting(true);
    setImportCompleted(0);
    setImportTotal(0);
    setCurrentImportName(std::nullopt);
    setCurrentImportIsCloud(false);
    setImportStartedAt(Date::now());
    setStatus(QStringLiteral("Reading music…"));
    // Runs on by itself until its end; only the library's end stops it.
    runImport(sources, computeContentHashes, completion);
}

QCoro::Task<> MacLibrary::runImport(QStringList sources, bool computeContentHashes, std::function<void()> completion)
{
    const QPointer<MacLibrary> self(this);
    const SourceAccess access(sources);

    // Named, not a temporary: g++ 12 destroys a temporary made inside a
    // co_await expression twice.
    const QString importFolder = importFolderPath();
    // On the import's own workers: the first file is then read on the warm
    // thread that listed it.
    const QFuture<ImportFileCollector::Collected> listing = QtConcurrent::run(
        m_importPool.get(), [sources, importFolder] { return ImportFileCollector::collect(sources, importFolder); });
    const ImportFileCollector::Collected collected = co_await listing;
    if (!self)
        co_return;
    const QStringList &files = collected.files;
    QStringList notImported = collected.unusableArchives;
    setImportTotal(int(files.size()));
    setImportStartedAt(files.isEmpty() ? std::nullopt : std::optional(Date::now()));

    // Workers read ahead; the records are taken here one at a time in file
    // order, so that the views see every step as if one file were read after
    // another. The reads share their artwork verdicts (and so one copy of
    // each cover), their memory and one reading of the mount table.
    // Covers past the batch's share of memory go to their side files at once.
    const auto shared = std::make_shared<TrackReader::Batch>(
        m_importMemoryBytes, [store = m_store](const QByteArray &bytes) { return store->writeCover(bytes); });
    ParallelTrackReader reader(
        files,
        [computeContentHashes, shared](const QString &path, const CancellationToken &cancel) {
            return TrackReader::read(path, computeContentHashes, *shared, cancel);
        },
        *m_importPool, m_importCancel.token());
    QList<MacTrack> batch;
    batch.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString name = QFileInfo(files[i]).fileName();
        setCurrentImportName(name);
        setCurrentImportIsCloud(CloudFiles::isUndownloadedCloudItem(files[i]));
        setStatus(m_currentImportIsCloud ? QStringLiteral("Downloading %1 from the cloud…").arg(name)
                                         : QStringLiteral("Importing %1…").arg(name));
        std::optional<MacTrack> record = co_await reader.next();
        if (!self)
            co_return;
        if (record)
            batch.append(std::move(*record));
        else
            notImported.append(files[i]);
        setImportCompleted(int(i + 1));
    }

    const QList<MacTrack> previous = m_tracks;
    ImportMerge::Outcome merged = ImportMerge::mergeImported(previous, batch);
    setTracks(std::move(merged.tracks));
    const bool saved = persist();
    if (saved)
        remapPinnedAlbumKeys(previous);
    else
        setTracks(previous); // the failed save left its reason in `status`
    setIsImporting(false);
    setCurrentImportName(std::nullopt);
    setCurrentImportIsCloud(false);
    setImportStartedAt(std::nullopt);
    if (!saved)
        co_return;

    // An archive reached twice (chosen, and inside a chosen folder) is named once.
    notImported.removeDuplicates();
    ImportFileLister::sortByPath(notImported);
    setNotImportedFiles(notImported);
    QStringList refusals = collected.refusals;
    refusals.removeDuplicates();
    const QString summary
        = ImportSummary {merged.added, merged.upgraded, merged.duplicates, int(files.size() - batch.size())}.text();
    setStatus(refusals.isEmpty() ? summary : refusals.join(QLatin1Char(' ')) + QLatin1Char(' ') + summary);
    if (merged.added > 0 && m_onNewTracksAdded)
        m_onNewTracksAdded();
    if (completion)
        completion();
}

} // namespace velmo
