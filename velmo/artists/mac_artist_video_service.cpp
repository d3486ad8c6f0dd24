/*
 * Fills a cache of found videos and misses, both keyed by the normalized artist name. refresh()
 * passes names through needsLookup() into a queue; one runWorker() coroutine takes them in turn,
 * asks the fetcher, lets store() write the thumbnail and record the video, then has save() write
 * both maps. A wait may outlast the service, so the worker checks its weak pointer on resuming
 * before it uses a member. A key stays in m_pendingKeys until its outcome is recorded, which keeps
 * an artist from being queued twice.
 */
#include "velmo/artists/mac_artist_video_service.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/json_coding.h"
#include "platform/network_session.h"
#include "platform/text_folding.h"
#include "velmo/artists/artist_video_discovery.h"
#include "velmo/artists/decodes_as_image.h"
#include "velmo/library/lenient_json_file.h"
#include "velmo/library/name_keys.h"

#include <QJsonObject>
#include <QPointer>

namespace velmo {

QByteArray MacArtistVideoService::State::encoded() const
{
    QJsonObject videoObjects;
    for (auto it = videos.cbegin(); it != videos.cend(); ++it)
        videoObjects.insert(it.key(), it.value().toJson());
    QJsonObject missObjects;
    for (auto it = misses.cbegin(); it != misses.cend(); ++it)
        missObjects.insert(it.key(), Json::fromDate(it.value()));
    return Json::compact(
        QJsonObject {{QStringLiteral("videos"), videoObjects}, {QStringLiteral("misses"), missObjects}});
}

std::optional<MacArtistVideoService::State> MacArtistVideoService::State::decode(const QJsonDocument &document)
{
    // All or nothing: one malformed entry in either map rejects the whole document, so a half-read
    // cache never reaches the service.
    if (!document.isObject())
        return std::nullopt;
    Json::ObjectReader reader(document.object());
    const QJsonObject videoObjects = reader.object(QStringLiteral("videos"));
    const QJsonObject missObjects = reader.object(QStringLiteral("misses"));
    if (!reader.ok())
        return std::nullopt;
    State state;
    for (auto it = videoObjects.constBegin(); it != videoObjects.constEnd(); ++it) {
        const std::optional<MacArtistVideo> video = MacArtistVideo::fromJson(it.value());
        if (!video)
            return std::nullopt;
        state.videos.insert(it.key(), *video);
    }
    for (auto it = missObjects.constBegin(); it != missObjects.constEnd(); ++it) {
        const std::optional<Date> date = Json::toDate(it.value());
        if (!date)
            return std::nullopt;
        state.misses.insert(it.key(), *date);
    }
    return state;
}

// Members are initialised in the order the class declares them: m_options supplies the directory
// of m_imageStore, which supplies the path of m_file. Those declarations must keep that order.
MacArtistVideoService::MacArtistVideoService(
    Options options, std::unique_ptr<MacArtistVideoFetching> fetcher, NetworkSession &session, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_fetcher(std::move(fetcher)),
      m_session(session),
      m_imageStore(m_options.directory.value_or(defaultDirectory())),
      m_file(std::make_shared<LenientJsonFile>(m_imageStore.filePath(kCacheFileName)))
{
    const std::optional<QJsonDocument> document = m_file->read();
    std::optional<State> state = document ? State::decode(*document) : std::nullopt;
    // JSON that parses but does not decode marks the file damaged; when read() yields no document,
    // the service just starts empty.
    if (document && !state)
        m_file->markDamaged();
    if (!state)
        return;
    // An entry whose thumbnail is gone is dropped; the file keeps it until
    // the next save.
    for (auto it = state->videos.cbegin(); it != state->videos.cend(); ++it) {
        if (m_imageStore.hasThumbnail(it.value()))
            m_videos.insert(it.key(), it.value());
    }
    m_misses = std::move(state->misses);
}

MacArtistVideoService::~MacArtistVideoService()
{
    // A worker that resumes as its lookup or pause is cancelled finds nothing
    // more to do.
    m_pending.clear();
    // A QPointer turns null only in QObject's own destructor, so a worker resumed from within this
    // call would still see the service; the queue emptied beforehand is what ends its loop.
    m_closing.cancel();
}

QString MacArtistVideoService::defaultDirectory()
{
    return AppPaths::applicationSupportDirectory() + QLatin1Char('/') + kFolderName;
}

void MacArtistVideoService::refresh(const QStringList &artists, bool online)
{
    if (!online)
        return;
    const Date now = m_options.now();
    for (const QString &name : artists) {
        const QString artist = Text::trimmedWhitespace(name);
        const std::optional<QString> key = ArtistVideoDiscovery::normalizedArtist(artist);
        // Two spellings that normalize alike are queued once, under the first trimmed name.
        // needsLookup() runs before the duplicate test, so it may drop an entry even for an artist
        // already queued.
        if (!key || !needsLookup(*key, now) || m_pendingKeys.contains(*key))
            continue;
        m_pendingKeys.insert(*key);
        m_pending.append({*key, artist});
    }
    startWorkerIfNeeded();
}

std::optional<MacArtistVideo> MacArtistVideoService::video(const QString &artist) const
{
    const std::optional<QString> key = ArtistVideoDiscovery::normalizedArtist(artist);
    if (!key)
        return std::nullopt;
    const auto it = m_videos.constFind(*key);
    if (it == m_videos.constEnd())
        return std::nullopt;
    return *it;
}

QStringList MacArtistVideoService::queuedArtists() const
{
    QStringList artists;
    for (const Pending &pending : m_pending)
        artists.append(pending.artist);
    return artists;
}

bool MacArtistVideoService::needsLookup(const QString &key, Date now)
{
    const auto video = m_videos.constFind(key);
    if (video != m_videos.constEnd()) {
        // Returning from here skips the miss check below, so a recent miss does not delay the
        // lookup that replaces a lost thumbnail.
        if (!m_imageStore.hasThumbnail(*video)) {
            m_videos.erase(video);
            Q_EMIT videosChanged();
            return true;
        }
        const double age = now.secondsSince(video->fetched);
        // With an interval of 100 s, an age of 40 blocks the lookup and an age of 100 does not. A
        // negative age, after the clock was set back, counts as old. An old video still goes
        // through the miss check, so a failed renewal waits for missRetryInterval.
        if (age >= 0 && age < m_options.refreshInterval)
            return false;
    }
    const auto miss = m_misses.constFind(key);
    if (miss == m_misses.constEnd())
        return true;
    const double age = now.secondsSince(*miss);
    return !(age >= 0 && age < m_options.missRetryInterval);
}

void MacArtistVideoService::startWorkerIfNeeded()
{
    if (m_isWorking || m_pending.isEmpty())
        return;
    // Set before the call because a QCoro task starts running at once: a worker that ends without
    // suspending has already cleared the flag when runWorker() returns.
    setWorking(true);
    // Runs on by itself; it holds the service weakly.
    runWorker();
}

QCoro::Task<> MacArtistVideoService::runWorker()
{
    const QPointer<MacArtistVideoService> self(this);
    const NetworkCall call {RequestOrigin::automatic, m_closing.token()};
    while (!m_pending.isEmpty()) {
        if (!m_session.allows(call.origin)) {
            dropQueue();
            break;
        }
        const Pending next = m_pending.takeFirst();
        QCoro::Task<MacArtistVideoFetching::Answer> fetching = m_fetcher->fetchVideo(next.artist, call);
        const MacArtistVideoFetching::Answer answer = co_await fetching;
        if (!self)
            co_return;
        if (answer.refused) {
            // Never a miss: the artist was not asked about.
            m_pendingKeys.remove(next.key);
            continue;
        }
        // Stays false both when nothing was found and when the thumbnail could not be stored;
        // either counts as a miss. A video cached earlier is left in place.
        bool stored = false;
        if (answer.result) {
            QCoro::Task<bool> storing = store(*answer.result, next.key);
            stored = co_await storing;
            if (!self)
                co_return;
        }
        if (stored)
            m_misses.remove(next.key);
        else
            m_misses.insert(next.key, m_options.now());
        m_pendingKeys.remove(next.key);
        QCoro::Task<> saving = save();
        co_await saving;
        if (!self)
            co_return;
        if (!m_pending.isEmpty()) {
            // A pause cut short by online features going off ends the
            // worker at the top of the loop.
            QCoro::Task<bool> pause = m_session.wait(m_options.interRequestDelay, call);
            co_await pause;
            if (!self)
                co_return;
        }
    }
    // Nothing suspends between the loop finding the queue empty and this call, so no refresh()
    // from the event loop can add an artist that this worker would leave behind.
    setWorking(false);
}

QCoro::Task<bool> MacArtistVideoService::store(MacArtistVideoFetchResult result, QString key)
{
    const QPointer<MacArtistVideoService> self(this);
    const QString file = stableFileKey(key) + QStringLiteral(".jpg");
    const QString path = m_imageStore.filePath(file);
    // Decoding comes first and short-circuits, so bytes that are no image never replace a file.
    // The job holds copies, not the service.
    QCoro::Task<bool> writing = m_writer.run(
        [data = result.thumbnailData, path] { return decodesAsImage(data) && AtomicFile::write(path, data).ok(); });
    const bool written = co_await writing;
    if (!self || !written)
        co_return false;
    m_videos.insert(key, {result.artist, result.videoID, result.title, file, m_options.now()});
    Q_EMIT videosChanged();
    co_return true;
}

QCoro::Task<> MacArtistVideoService::save()
{
    // Both maps are copied here on the main thread; the writer encodes its own snapshot while the
    // service goes on changing them.
    QCoro::Task<> writing
        = m_writer.run([file = m_file, state = State {m_videos, m_misses}] { file->write(state.encoded()); });
    co_await writing;
}

void MacArtistVideoService::dropQueue()
{
    m_pending.clear();
    m_pendingKeys.clear();
}

void MacArtistVideoService::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    // Changed before the signal, so a slot that calls refresh() when the worker ends can start a
    // new one.
    m_isWorking = working;
    Q_EMIT isWorkingChanged();
}

} // namespace velmo
