/*
 * Finds lyrics by asking one source after another and stopping at the first that settles the
 * question. lyrics() keeps the memory map to itself and hands file reading, tag reading and
 * decoding to background lambdas that own copies of their input. When a wait ends, the service may
 * be gone, so a QPointer is checked before members are touched again. Finds from the file's tag or
 * from LRCLIB pass through remember(), which fills the map and then writes the disk record.
 * fromLRCLIB() tries the exact get request first and the looser search second.
 */
#include "velmo/online/lyrics_service.h"

#include "platform/app_paths.h"
#include "platform/async.h"
#include "platform/atomic_file.h"
#include "platform/bookmark.h"
#include "platform/json_coding.h"
#include "platform/network_session.h"
#include "platform/text_folding.h"
#include "velmo/library/name_keys.h"
#include "velmo/library/tag_reader.h"
#include "velmo/online/catalogue_values.h"
#include "velmo/online/online_endpoints.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace velmo {

namespace {

// One LRCLIB record: the body of a get reply, or one element of a search
// reply. Every key is optional; a key of the wrong type fails the reply.
struct LRCLIBRecord {
    std::optional<QString> syncedLyrics;
    std::optional<QString> plainLyrics;
    std::optional<bool> instrumental;
};

std::optional<LRCLIBRecord> recordOf(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    LRCLIBRecord record;
    record.syncedLyrics = reader.optionalString(QStringLiteral("syncedLyrics"));
    record.plainLyrics = reader.optionalString(QStringLiteral("plainLyrics"));
    record.instrumental = reader.optionalBoolean(QStringLiteral("instrumental"));
    if (!reader.ok())
        return std::nullopt;
    return record;
}

std::optional<LRCLIBRecord> decodeGet(const QByteArray &body)
{
    const std::optional<QJsonDocument> document = Json::parse(body);
    if (!document || !document->isObject())
        return std::nullopt;
    return recordOf(document->object());
}

// All or nothing: one element that does not decode discards the records gathered before it.
std::optional<QList<LRCLIBRecord>> decodeSearch(const QByteArray &body)
{
    const std::optional<QJsonDocument> document = Json::parse(body);
    if (!document || !document->isArray())
        return std::nullopt;
    QList<LRCLIBRecord> records;
    for (const QJsonValue &value : document->array()) {
        std::optional<LRCLIBRecord> record = recordOf(value);
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

Lyrics instrumentalLyrics()
{
    Lyrics lyrics;
    lyrics.source = LyricsService::kLRCLIBSource;
    lyrics.instrumental = true;
    return lyrics;
}

// An empty string counts as absent, so a record with an empty "syncedLyrics" still has its
// "plainLyrics" tried.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The lyrics of an answer to a get: nothing when it has none (a search may).
std::optional<Lyrics> lyricsOfGet(const QByteArray &body)
{
    const std::optional<LRCLIBRecord> record = decodeGet(body);
    if (!record)
        return std::nullopt;
    // In a single record the instrumental mark wins over any text; in a search it comes last.
    if (record->instrumental.value_or(false))
        return instrumentalLyrics();
    if (hasText(record->syncedLyrics))
        return Lyrics::parse(*record->syncedLyrics, LyricsService::kLRCLIBSource);
    // parse() judges the text and not the key it came under, so tagged text found here can still
    // come out synced.
    if (hasText(record->plainLyrics))
        return Lyrics::parse(*record->plainLyrics, LyricsService::kLRCLIBSource);
    return std::nullopt;
}

// The best lyrics of an answer to a search: synced first, then plain, then
// an instrumental mark.
std::optional<Lyrics> lyricsOfSearch(const QByteArray &body)
{
    const std::optional<QList<LRCLIBRecord>> results = decodeSearch(body);
    if (!results)
        return std::nullopt;
    // Each kind gets its own pass over the results, so synced text in the last one beats plain
    // text in the first.
    for (const LRCLIBRecord &result : *results) {
        if (hasText(result.syncedLyrics))
            return Lyrics::parse(*result.syncedLyrics, LyricsService::kLRCLIBSource);
    }
    for (const LRCLIBRecord &result : *results) {
        if (hasText(result.plainLyrics))
            return Lyrics::parse(*result.plainLyrics, LyricsService::kLRCLIBSource);
    }
    for (const LRCLIBRecord &result : *results) {
        if (result.instrumental.value_or(false))
            return instrumentalLyrics();
    }
    return std::nullopt;
}

// The cache record of a key, when its file holds one that decodes. A
// damaged file is left in place.
std::optional<Lyrics> readCacheFile(const QString &key)
{
    const std::optional<QString> path = LyricsService::cacheFilePath(key);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Result<Lyrics> decoded = Lyrics::fromJsonBytes(file.readAll());
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

// The lyrics tag of the track's own file, parsed.
std::optional<Lyrics> readFileTag(const std::optional<QByteArray> &bookmark)
{
    if (!bookmark)
        return std::nullopt;
    const Result<QString> path = Bookmark::resolve(*bookmark);
    if (!path)
        return std::nullopt;
    // The answer is kept so that stopAccessing() is called only after a start that succeeded.
    // Access has to last until the tag has been read.
    const bool accessing = Bookmark::startAccessing(*path);
    std::optional<Lyrics> found;
    if (const std::optional<QString> text = TagReader::embeddedLyrics(QFile::encodeName(*path))) {
        Lyrics lyrics = Lyrics::parse(*text, LyricsService::kFileSource);
        // A tag that yields no lines, such as a blank one, counts as no tag, and the lookup can go
        // on to LRCLIB.
        if (!lyrics.lines.isEmpty())
            found = std::move(lyrics);
    }
    if (accessing)
        Bookmark::stopAccessing(*path);
    return found;
}

} // namespace

LyricsService::LyricsService(NetworkSession &session, const OnlineEndpoints &endpoints, QObject *parent)
    : QObject(parent), m_session(session), m_endpoints(endpoints)
{ }

LyricsService::~LyricsService()
{
    // Done while the members still exist, so the token that get() hands to its requests is
    // cancelled before its source is destroyed.
    m_closing.cancel();
}

// The key also decides the name of the disk file. Changing its form leaves existing records
// unfound, and a track whose artist, title, album or length is edited is looked up afresh.
QString LyricsService::cacheKey(const Track &track)
{
    const QChar bar(QLatin1Char('|'));
    const QString key
        = track.artist + bar + track.title + bar + track.albumTitle + bar + QString::number(track.durationSeconds);
    return Text::trimmedWhitespace(key.toLower());
}

// Makes the folder as a side effect, for reads as well as writes.
std::optional<QString> LyricsService::cacheFilePath(const QString &key)
{
    const QString support = AppPaths::applicationSupportDirectory();
    if (support.isEmpty())
        return std::nullopt;
    const QString folder = QDir(support).filePath(QStringLiteral("Lyrics"));
    // A failure shows when the file is read or written.
    QDir().mkpath(folder);
    return QDir(folder).filePath(stableFileKey(key) + QStringLiteral(".json"));
}

QCoro::Task<std::optional<Lyrics>> LyricsService::lyrics(Track track, bool online)
{
    const QPointer<LyricsService> self(this);
    const QString key = cacheKey(track);
    if (const auto cached = m_memory.constFind(key); cached != m_memory.constEnd()) {
        // A record without lyrics ends the lookup too, without asking the later sources. lyrics()
        // itself passes only values that count as lyrics to remember().
        if (cached->countsAsLyrics())
            co_return *cached;
        co_return std::nullopt;
    }

    auto readRecord = [key] { return readCacheFile(key); };
    const std::optional<Lyrics> stored = co_await runInBackground(std::move(readRecord));
    if (!self)
        co_return std::nullopt;
    if (stored) {
        // Copied into memory whatever it holds, so the next lookup of this key needs no file
        // access.
        m_memory.insert(key, *stored);
        if (stored->countsAsLyrics())
            co_return stored;
        co_return std::nullopt;
    }

    // Captures the bookmark alone, by value, as the lambda runs on another thread and may outlast
    // the service.
    auto readTag = [bookmark = track.bookmark] { return readFileTag(bookmark); };
    const std::optional<Lyrics> tagged = co_await runInBackground(std::move(readTag));
    if (!self)
        co_return std::nullopt;
    // Once remembered, the tag's text is served from the caches, which are asked first. A later
    // change to the tag in the file does not show while the record exists.
    if (tagged) {
        co_await remember(key, *tagged);
        co_return tagged;
    }

    // Nothing is recorded for this miss, so a later call with online set goes through the sources
    // again.
    if (!online)
        co_return std::nullopt;
    const std::optional<Lyrics> fetched = co_await fromLRCLIB(track);
    // Text made of blanks alone parses to no lines, hence the test of the content besides the test
    // for an answer.
    if (!self || !fetched || !fetched->countsAsLyrics())
        co_return std::nullopt;
    co_await remember(key, *fetched);
    co_return fetched;
}

QCoro::Task<> LyricsService::remember(QString key, Lyrics lyrics)
{
    // Memory is filled before the wait, so another lookup of the key finds the value while the
    // file is still being written. No member is used after the wait, so the service may go in the
    // meantime.
    m_memory.insert(key, lyrics);
    co_await saveToDisk(std::move(lyrics), std::move(key));
}

QCoro::Task<> LyricsService::saveToDisk(Lyrics lyrics, QString key)
{
    auto write = [lyrics = std::move(lyrics), key = std::move(key)] {
        const std::optional<QString> path = cacheFilePath(key);
        if (!path)
            return;
        // A file that does not decode is kept aside before it is replaced.
        if (QFile::exists(*path)) {
            const Result<QByteArray> old = AtomicFile::read(*path);
            // A file that is there but cannot be read may still hold a good record, so it is not
            // overwritten.
            if (!old)
                return;
            if (!Lyrics::fromJsonBytes(*old)) {
                const Result<QString> aside = AtomicFile::copyAside(*path, *old);
                // Without a copy of the damaged file nothing is written: the old content stays and
                // the new record is given up.
                if (!aside) {
                    qWarning(
                        "Lyrics: a damaged cache file could not be kept aside: %s", qPrintable(aside.error().message));
                    return;
                }
            }
        }
        if (const Result<void> written = AtomicFile::write(*path, lyrics.toJsonBytes()); !written)
            qWarning("Lyrics: the cache file could not be written: %s", qPrintable(written.error().message));
    };
    co_await runInBackground(std::move(write));
}

QCoro::Task<std::optional<QByteArray>> LyricsService::get(QString path, QList<QPair<QString, QString>> query)
{
    NetworkRequest request;
    request.url = serviceURL(m_endpoints.lrclib(), path + QLatin1Char('?') + ArtworkService::encodedQuery(query));
    // An empty URL means that there is no usable LRCLIB address, so no request is sent.
    if (request.url.isEmpty())
        co_return std::nullopt;
    request.headers = {{QByteArrayLiteral("User-Agent"), "Velmo/1.0 (" + m_endpoints.contact().toUtf8() + ")"}};
    request.transferTimeoutMs = kRequestTimeoutMs;
    request.call = {RequestOrigin::automatic, m_closing.token()};
    const NetworkResponse response = co_await m_session.send(std::move(request));
    // A missing answer and an error status look the same to the caller, which then moves on to its
    // next step.
    if (!response.isSuccess())
        co_return std::nullopt;
    co_return response.body;
}

QCoro::Task<std::optional<Lyrics>> LyricsService::fromLRCLIB(Track track)
{
    const QPointer<LyricsService> self(this);
    const QString duration = QString::number(track.durationSeconds);
    const QString getPath = QStringLiteral("/api/get");
    // Album and length narrow the get to one release, and so its answer is preferred to a search
    // result.
    const QList<QPair<QString, QString>> getQuery
        = {{QStringLiteral("track_name"), track.title}, {QStringLiteral("artist_name"), track.artist},
            {QStringLiteral("album_name"), track.albumTitle}, {QStringLiteral("duration"), duration}};
    const std::optional<QByteArray> got = co_await get(getPath, getQuery);
    if (!self)
        co_return std::nullopt;
    // Answers of up to the body limit are decoded and parsed off the main
    // thread: a broken or hostile one must not freeze the window.
    if (got) {
        // The body is copied into the lambda, which shares nothing with this coroutine while it
        // runs elsewhere.
        QCoro::Task<std::optional<Lyrics>> decoding = runInBackground([body = *got] { return lyricsOfGet(body); });
        std::optional<Lyrics> fromGet = co_await decoding;
        if (!self)
            co_return std::nullopt;
        // A failed request, an undecodable answer and an answer without lyrics all fall through to
        // the search.
        if (fromGet)
            co_return fromGet;
    }

    const QString searchPath = QStringLiteral("/api/search");
    // Album and length are left out, so a record of another release or with a slightly different
    // length can be found as well.
    const QList<QPair<QString, QString>> searchQuery
        = {{QStringLiteral("track_name"), track.title}, {QStringLiteral("artist_name"), track.artist}};
    const std::optional<QByteArray> found = co_await get(searchPath, searchQuery);
    if (!self || !found)
        co_return std::nullopt;
    QCoro::Task<std::optional<Lyrics>> decoding = runInBackground([body = *found] { return lyricsOfSearch(body); });
    std::optional<Lyrics> fromSearch = co_await decoding;
    if (!self)
        co_return std::nullopt;
    co_return fromSearch;
}

} // namespace velmo
