/*
 * Picks a rotating group of artists from the music library, fetches news for them one after
 * another and shows the answers as an ordered feed. A refresh first shows what the cache holds,
 * then asks for each artist without an answer from the current day, and updates the cache, the
 * file and the feed after each success. The loading flag is shared by both kinds of refresh, so
 * one is refused while the other waits on a fetch. File writes run in the background and are
 * numbered so that they cannot land out of order.
 */
#include "velmo/artists/artist_news_service.h"

#include "platform/app_paths.h"
#include "platform/async.h"
#include "velmo/ai/ordered_json.h"
#include "velmo/library/lenient_json_file.h"
#include "velmo/library/music_library.h"

#include <QDir>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

namespace velmo {

namespace {

// Newlines and other whitespace stay, unlike with `QString::trimmed()`. A text of only spaces and
// tabs ends with `begin` equal to `end` and gives an empty string.
QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

// Held jointly by the service and its background writes, so a write still running when the service
// is destroyed keeps a valid mutex. `written` is the highest generation that reached the file.
struct ArtistNewsService::SaveState {
    std::mutex mutex;
    qint64 written = 0;
};

ArtistNewsService::ArtistNewsService(MusicLibrary &library, Options options, QObject *parent)
    : QObject(parent), m_library(library), m_options(std::move(options)), m_saves(std::make_shared<SaveState>())
{
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTime(); };
    if (m_options.cachePath)
        m_file = std::make_shared<LenientJsonFile>(*m_options.cachePath);
    // Must come before the starting feed is set up, which copies `m_cache`. Because it is a copy,
    // a `refreshArtist` before the first read of the feed does not alter what that read shows.
    loadCache();
    // The feed the service starts with is made on first read, from the day
    // and the cache of now: today's artists need the library's albums, which
    // the window's first frame does without.
    m_startingFeed = StartingFeed {m_options.now(), m_cache};
}

const QList<ArtistNewsService::ArtistNews> &ArtistNewsService::feed() const
{
    if (m_startingFeed) {
        // Emptying the optional first makes this a one-time step: later reads return `m_feed` as
        // it stands.
        const StartingFeed starting = *std::exchange(m_startingFeed, std::nullopt);
        const QStringList artists = dailyArtists(starting.day);
        QList<ArtistNews> entries;
        for (const QString &artist : artists) {
            const auto found = starting.cache.constFind(artist.toLower());
            if (found != starting.cache.constEnd())
                entries.append(*found);
        }
        m_feed = orderedFeed(entries, artists);
    }
    return m_feed;
}

ArtistNewsService::~ArtistNewsService() = default;

std::optional<QString> ArtistNewsService::standardCachePath()
{
    const QString support = AppPaths::applicationSupportDirectory();
    if (support.isEmpty())
        return std::nullopt;
    return QDir(support).filePath(kCacheFileName);
}

void ArtistNewsService::loadCache()
{
    if (!m_file)
        return;
    const std::optional<QJsonDocument> document = m_file->read();
    if (!document)
        return;
    if (!document->isObject()) {
        m_file->markDamaged();
        return;
    }
    const QDateTime now = m_options.now();
    // 1,209,600 seconds are 14 days. The comparison below is strict, so an entry exactly 14 days
    // old is dropped.
    const QDateTime oldest = now.addSecs(-kCacheLifetime);
    const QJsonObject object = document->object();
    QHash<QString, ArtistNews> cache;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const std::optional<ArtistNews> entry
            = it->isObject() ? ArtistNews::fromJson(it->toObject(), now) : std::nullopt;
        if (!entry) {
            // One bad entry fails the whole file, which is put aside.
            m_file->markDamaged();
            return;
        }
        // An entry of another source version or past its lifetime is left out quietly, without
        // marking the file damaged.
        if (entry->sourceVersion == ArtistNews::kSourceVersion && entry->fetched > oldest)
            cache.insert(it.key(), *entry);
    }
    // Assigned only after every entry has been read, so a damaged file leaves the cache empty
    // instead of half filled.
    m_cache = std::move(cache);
}

void ArtistNewsService::saveCache()
{
    if (!m_file)
        return;
    // A `QHash` has no fixed order; sorting the keys gives equal caches the same order in the
    // file.
    QStringList artists = m_cache.keys();
    artists.sort();
    OrderedJson object = OrderedJson::object();
    for (const QString &artist : artists)
        object.insert(artist, m_cache.value(artist).toOrderedJson());
    // The cache is turned into bytes here, before the background work starts, so the write never
    // touches `m_cache` while it changes.
    const QByteArray bytes = object.toJson();
    const qint64 generation = ++m_generation;
    QCoro::Task<> writing = runInBackground([file = m_file, saves = m_saves, bytes, generation] {
        std::lock_guard lock(saves->mutex);
        // If save 5 gets the lock before save 4, `written` is 5 and save 4 returns. A failed write
        // leaves `written` alone, so an older save that is still waiting may yet be stored.
        if (saves->written > generation)
            return;
        if (file->write(bytes))
            saves->written = generation;
    });
    Q_UNUSED(writing);
}

qint64 ArtistNewsService::dayNumber(const QDateTime &on)
{
    // 2000-01-01 is Julian day 2,451,545, which gives 730,120. An invalid date gives 0.
    const QDate date = on.toLocalTime().date();
    return date.isValid() ? date.toJulianDay() - 1'721'425 : 0;
}

// Candidates are ranked by source: favorites, then last played, then album artists, then all
// remaining tracks. Names differing only in case count once, with the spelling and place of the
// first one found.
QStringList ArtistNewsService::dailyArtists(const QDateTime &on) const
{
    QStringList candidates;
    QSet<QString> taken;
    const auto add = [&](const QString &name) {
        const QString trimmed = trimmedSpacesAndTabs(name);
        if (trimmed.isEmpty())
            return;
        const QString key = trimmed.toLower();
        if (taken.contains(key))
            return;
        taken.insert(key);
        candidates.append(trimmed);
    };
    if (const std::optional<Playlist> favorites = m_library.favoritesPlaylist()) {
        for (const Track &track : favorites->tracks)
            add(track.artist);
    }
    QList<std::pair<Date, const Track *>> played;
    for (const Track &track : m_library.tracks()) {
        if (const std::optional<Date> last = m_library.lastPlayed(track))
            played.append({*last, &track});
    }
    // Newest play first; tracks played at the same moment keep the library's order.
    std::stable_sort(played.begin(), played.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[last, track] : played)
        add(track->artist);
    for (const ArtistGroup &group : MusicLibrary::artistGroups(m_library.albums()))
        add(group.name);
    for (const Track &track : m_library.tracks())
        add(track.artist);

    // The remainder below would otherwise divide by zero.
    if (candidates.isEmpty())
        return {};
    const qint64 count = candidates.size();
    // With 25 candidates, day 2 gives 20 % 25 = 20, so the selection is positions 20 to 24 and
    // then 0 to 4; day 3 starts at 30 % 25 = 5. Adding `count` keeps the offset from going
    // negative for days before year 1. With ten candidates or fewer, all are selected and only
    // their order can change.
    const qint64 offset = ((dayNumber(on) * kMaxArtists) % count + count) % count;
    QStringList selection = candidates.mid(offset) + candidates.mid(0, offset);
    return selection.mid(0, kMaxArtists);
}

// Recognises an answer without news by its wording, ignoring case: the headline must begin with a
// phrase, the summary may hold one anywhere. `ArtistNewsClient::kNoNewsHeadline` matches the first
// phrase.
bool ArtistNewsService::isNoNewsAnswer(const ArtistNews &entry)
{
    const QString headline = entry.headline.trimmed().toLower();
    const QString summary = entry.summary.toLower();
    return headline.startsWith(QLatin1String("no recent news")) || headline.startsWith(QLatin1String("no news"))
        || headline.startsWith(QLatin1String("no recent notable"))
        || summary.contains(QLatin1String("no recent notable news"))
        || summary.contains(QLatin1String("no recent news found"));
}

QList<ArtistNewsService::ArtistNews> ArtistNewsService::orderedFeed(
    const QList<ArtistNews> &entries, const QStringList &artists)
{
    QHash<QString, int> positions;
    for (int i = 0; i < artists.size(); ++i)
        positions.insert(artists[i].toLower(), i);
    QList<ArtistNews> kept;
    for (const ArtistNews &entry : entries) {
        if (!entry.sources.isEmpty() && !isNoNewsAnswer(entry))
            kept.append(entry);
    }
    std::stable_sort(kept.begin(), kept.end(), [&](const ArtistNews &a, const ArtistNews &b) {
        // An artist missing from `artists` gets the largest position and so sorts after the listed
        // ones.
        const int left = positions.value(a.artist.toLower(), std::numeric_limits<int>::max());
        const int right = positions.value(b.artist.toLower(), std::numeric_limits<int>::max());
        if (left != right)
            return left < right;
        return a.fetched > b.fetched;
    });
    return kept;
}

void ArtistNewsService::setFeed(QList<ArtistNews> feed)
{
    // Without this, the first read of `feed()` would rebuild the starting feed over the one set
    // here.
    m_startingFeed.reset();
    m_feed = std::move(feed);
    Q_EMIT feedChanged();
}

void ArtistNewsService::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void ArtistNewsService::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

// Cancellation is checked before each artist and after a failed fetch; the token is not handed to
// the fetch, so an answer that arrives after cancelling is still cached and shown. Every exit past
// `setLoading(true)` must clear the flag, or all later refreshes would return at once.
QCoro::Task<> ArtistNewsService::refresh(bool force, CancellationToken cancel)
{
    if (m_isLoading)
        co_return;
    const QDateTime now = m_options.now();
    const QStringList artists = dailyArtists(now);
    if (artists.isEmpty())
        co_return;
    setLoading(true);
    setError(std::nullopt);

    // The entries shown, by cache key, in the order they were first found.
    QStringList keys;
    QHash<QString, ArtistNews> results;
    const auto put = [&](const QString &key, const ArtistNews &entry) {
        if (!results.contains(key))
            keys.append(key);
        // A newer answer replaces the older one while its key keeps its place in `keys`.
        results.insert(key, entry);
    };
    const auto showResults = [&] {
        QList<ArtistNews> entries;
        for (const QString &key : std::as_const(keys))
            entries.append(results.value(key));
        setFeed(orderedFeed(entries, artists));
    };
    for (const QString &artist : artists) {
        const auto found = m_cache.constFind(artist.toLower());
        if (found != m_cache.constEnd())
            put(found.key(), *found);
    }
    // Shows cached answers, even those from earlier days, before the first fetch is awaited.
    showResults();

    const QDate today = now.toLocalTime().date();
    for (const QString &artist : artists) {
        const QString key = artist.toLower();
        if (cancel.isCancelled()) {
            setLoading(false);
            co_return;
        }
        const auto cached = m_cache.constFind(key);
        // Compares local calendar days, not elapsed hours: an answer from 23:50 is fetched again
        // at 00:10. `today` is set once, so a run that passes midnight keeps its starting day.
        if (!force && cached != m_cache.constEnd() && cached->fetched.toLocalTime().date() == today) {
            put(key, *cached);
            showResults();
            continue;
        }
        QCoro::Task<Result<ArtistNews>> fetching = m_options.fetch(artist, now);
        const Result<ArtistNews> entry = co_await fetching;
        if (entry) {
            m_cache.insert(key, entry.value());
            Q_EMIT cacheChanged();
            put(key, entry.value());
            saveCache();
            showResults();
            continue;
        }
        if (cancel.isCancelled() || entry.error().isCancelled()) {
            setLoading(false);
            co_return;
        }
        if (!m_error)
            setError(entry.error().message);
        // The artist's older answer stays in the feed when a new fetch fails. The failure ends the
        // run, so the artists after this one are not tried.
        if (const auto kept = m_cache.constFind(key); kept != m_cache.constEnd())
            put(key, *kept);
        showResults();
        setLoading(false);
        co_return;
    }
    setLoading(false);
}

// Returns none for a busy service, a blank name, a failure and an answer without news alike; only
// a failure that is not a cancellation sets the error.
QCoro::Task<std::optional<ArtistNewsService::ArtistNews>> ArtistNewsService::refreshArtist(
    QString artist, CancellationToken cancel)
{
    if (m_isLoading)
        co_return std::nullopt;
    const QString name = artist.trimmed();
    if (name.isEmpty())
        co_return std::nullopt;
    setLoading(true);
    setError(std::nullopt);
    QCoro::Task<Result<ArtistNews>> fetching = m_options.fetch(name, m_options.now());
    const Result<ArtistNews> entry = co_await fetching;
    if (!entry) {
        if (!cancel.isCancelled() && !entry.error().isCancelled())
            setError(entry.error().message);
        setLoading(false);
        co_return std::nullopt;
    }
    // Stored under the same lowercase key that `refresh` looks up, so a later unforced refresh
    // that day reuses it. Answers without news are cached too, which spares asking again.
    m_cache.insert(name.toLower(), entry.value());
    Q_EMIT cacheChanged();
    saveCache();
    setLoading(false);
    if (entry->sources.isEmpty() || isNoNewsAnswer(entry.value()))
        co_return std::nullopt;
    std::optional<ArtistNews> shown = entry.value();
    co_return shown;
}

} // namespace velmo
