/*
 * Answers photo and biography requests by trying memory, then disk, then a fetcher, and stores
 * what the fetcher brings. photo and biography first ask cachedInfoOf; on a miss they start or
 * join a lookup in SharedLookups. The lookup fetches, reads the entry again, fills in its own
 * half, puts the merged entry in memory and hands it to the worker for saving. The coroutines
 * share one State, which they hold by shared pointer.
 */
#include "velmo/artists/artist_notes_service.h"

#include "platform/app_paths.h"
#include "platform/async.h"
#include "platform/text_folding.h"
#include "velmo/artists/artist_notes_disk_cache.h"
#include "velmo/artists/grapheme_text.h"
#include "velmo/artists/shared_lookups.h"

#include <QDir>
#include <QHash>

namespace velmo {

// The lookups take this by shared pointer rather than using the service, so one that is waiting
// for a fetcher or the disk can finish after the service is destroyed.
struct ArtistNotesService::State {
    QHash<QString, ArtistInfo> memory;
    // Photos and biographies have separate tables, so both lookups can run at once for the same
    // key. That is why each one merges with the current entry before it stores anything.
    SharedLookups<std::optional<QByteArray>> photoRequests;
    SharedLookups<std::optional<QString>> biographyRequests;
    PhotoFetcher photoFetcher;
    BiographyFetcher biographyFetcher;
    // Touched only by jobs of the worker; none: memory only.
    std::shared_ptr<ArtistNotesDiskCache> disk;
    SerialExecutor worker;
};

ArtistNotesService::ArtistNotesService() : ArtistNotesService(Options {})
{ }

ArtistNotesService::ArtistNotesService(Options options) : m_state(std::make_shared<State>())
{
    m_state->photoFetcher = std::move(options.photoFetcher);
    m_state->biographyFetcher = std::move(options.biographyFetcher);
    if (options.directory)
        m_state->disk = std::make_shared<ArtistNotesDiskCache>(*options.directory);
}

ArtistNotesService::~ArtistNotesService() = default;

std::optional<QString> ArtistNotesService::standardDirectory()
{
    const QString support = AppPaths::applicationSupportDirectory();
    if (support.isEmpty())
        return std::nullopt;
    return QDir(support).filePath(QStringLiteral("ArtistNotes-v3"));
}

// Lengths are counted in graphemes, so a letter with combining marks is not split by the cut. If
// the last "." of the prefix is at index 399, left(400) keeps the text up to and including it.
// Without a ".", the result is the 420 characters plus the ellipsis.
QString ArtistNotesService::clippedBiography(const QString &text)
{
    const QString trimmed = Text::trimmedWhitespace(text);
    if (GraphemeText::count(trimmed) <= kBiographyLimit)
        return trimmed;
    const QString prefix = GraphemeText::prefix(trimmed, kBiographyLimit);
    const qsizetype stop = prefix.lastIndexOf(QLatin1Char('.'));
    if (stop >= 0)
        return prefix.left(stop + 1);
    return prefix + QChar(0x2026);
}

QCoro::Task<std::optional<QByteArray>> ArtistNotesService::photo(
    QString artist, bool networkAllowed, bool lookUpAllowed)
{
    if (!lookUpAllowed || !canLookUp(artist))
        co_return std::nullopt;
    // A copy of the pointer, since the service may be gone once a co_await below resumes; from
    // here on only this copy is used, not m_state.
    const std::shared_ptr<State> state = m_state;
    const QString key = cacheKey(artist);
    QCoro::Task<std::optional<ArtistInfo>> reading = cachedInfoOf(state, key);
    const std::optional<ArtistInfo> cached = co_await reading;
    if (cached && cached->imageData)
        co_return cached->imageData;
    if (!networkAllowed)
        co_return std::nullopt;
    QCoro::Task<std::optional<QByteArray>> lookingUp
        = state->photoRequests.run(key, [state, key, artist] { return lookUpPhoto(state, key, artist); });
    std::optional<QByteArray> found = co_await lookingUp;
    co_return found;
}

QCoro::Task<std::optional<QString>> ArtistNotesService::biography(QString artist, bool networkAllowed)
{
    const std::shared_ptr<State> state = m_state;
    const QString key = cacheKey(artist);
    QCoro::Task<std::optional<ArtistInfo>> reading = cachedInfoOf(state, key);
    const std::optional<ArtistInfo> cached = co_await reading;
    if (cached && cached->bio && !cached->bio->isEmpty())
        co_return cached->bio;
    if (!networkAllowed)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> lookingUp
        = state->biographyRequests.run(key, [state, key, artist] { return lookUpBiography(state, key, artist); });
    std::optional<QString> found = co_await lookingUp;
    co_return found;
}

QCoro::Task<std::optional<ArtistInfo>> ArtistNotesService::cachedInfo(QString key)
{
    QCoro::Task<std::optional<ArtistInfo>> reading = cachedInfoOf(m_state, std::move(key));
    std::optional<ArtistInfo> info = co_await reading;
    co_return info;
}

QCoro::Task<> ArtistNotesService::settle()
{
    // The worker runs its jobs one after another, so this empty job ends only after the file jobs
    // queued before it.
    QCoro::Task<bool> done = m_state->worker.run([] { return true; });
    co_await done;
}

QCoro::Task<std::optional<ArtistInfo>> ArtistNotesService::cachedInfoOf(std::shared_ptr<State> state, QString key)
{
    if (const auto known = state->memory.constFind(key); known != state->memory.constEnd())
        co_return *known;
    if (!state->disk)
        co_return std::nullopt;
    QCoro::Task<std::optional<ArtistInfo>> reading
        = state->worker.run([disk = state->disk, key] { return disk->info(key); });
    std::optional<ArtistInfo> found = co_await reading;
    // A lookup may have stored the key while the disk was read.
    if (const auto known = state->memory.constFind(key); known != state->memory.constEnd())
        co_return *known;
    // Only a hit is stored. A key without a note stays out of memory, and the next call asks the
    // disk cache again.
    if (found)
        state->memory.insert(key, *found);
    co_return found;
}

QCoro::Task<std::optional<QByteArray>> ArtistNotesService::lookUpPhoto(
    std::shared_ptr<State> state, QString key, QString artist)
{
    std::optional<QByteArray> fetched;
    if (state->photoFetcher) {
        QCoro::Task<std::optional<QByteArray>> fetching = state->photoFetcher(artist);
        fetched = co_await fetching;
    }
    // The entry is read after the fetch, not before: a biography lookup for the same key may have
    // ended meanwhile, and an older copy would overwrite its text with nothing.
    QCoro::Task<std::optional<ArtistInfo>> reading = cachedInfoOf(state, key);
    const std::optional<ArtistInfo> entry = co_await reading;
    if (entry && entry->imageData)
        co_return entry->imageData;
    if (!fetched)
        co_return std::nullopt;
    const std::optional<QString> bio = entry ? entry->bio : std::nullopt;
    // Memory is filled before the wait for the disk, so a biography lookup that ends during the
    // write already finds this photo and keeps it in its own merged entry.
    state->memory.insert(key, ArtistInfo {fetched, bio});
    QCoro::Task<> saving = saveToDisk(state, key, fetched, bio);
    co_await saving;
    co_return fetched;
}

QCoro::Task<std::optional<QString>> ArtistNotesService::lookUpBiography(
    std::shared_ptr<State> state, QString key, QString artist)
{
    std::optional<QString> clipped;
    if (state->biographyFetcher) {
        QCoro::Task<std::optional<QString>> fetching = state->biographyFetcher(artist);
        const std::optional<QString> fetched = co_await fetching;
        if (fetched)
            clipped = clippedBiography(*fetched);
    }
    QCoro::Task<std::optional<ArtistInfo>> reading = cachedInfoOf(state, key);
    const std::optional<ArtistInfo> entry = co_await reading;
    // An empty biography counts as missing, so it does not stop a fetched one from replacing it.
    if (entry && entry->bio && !entry->bio->isEmpty())
        co_return entry->bio;
    // The entry's biography can only be absent or empty by now, and it is handed back as it is;
    // nothing is stored.
    if (!clipped || clipped->isEmpty())
        co_return entry ? entry->bio : std::nullopt;
    const std::optional<QByteArray> imageData = entry ? entry->imageData : std::nullopt;
    state->memory.insert(key, ArtistInfo {imageData, clipped});
    QCoro::Task<> saving = saveToDisk(state, key, imageData, clipped);
    co_await saving;
    co_return clipped;
}

QCoro::Task<> ArtistNotesService::saveToDisk(
    std::shared_ptr<State> state, QString key, std::optional<QByteArray> imageData, std::optional<QString> bio)
{
    if (!state->disk)
        co_return;
    // The job runs on the worker, so it captures copies and its own pointer to the cache and does
    // not touch State. The true it returns only gives the task a value to wait for.
    QCoro::Task<bool> writing = state->worker.run([disk = state->disk, key, imageData, bio] {
        disk->save(key, imageData, bio);
        return true;
    });
    co_await writing;
}

} // namespace velmo
