/*
 * Turns an audio file into one metadata suggestion with the help of a web lookup. identify
 * resolves the track's bookmark, fingerprints the file in the background and hands the print to
 * lookup, which posts it as a form. outcomeOfAnswer then decodes the reply into the structs below
 * and reduces it to the best result's first titled recording. An exchange that fails and a reply
 * that cannot be decoded both end as offline, so callers see outcomes and not error details. The
 * methods change no member after construction.
 */
#include "velmo/sources/acoustid.h"

#include "acoustid_build_config.h"
#include "platform/async.h"
#include "platform/bookmark.h"
#include "platform/json_coding.h"

#include <algorithm>
#include <memory>

namespace velmo {

namespace {

// The lookup answer, decoded strictly: a missing required member or any
// member of the wrong type fails the whole answer.
struct Recording {
    QString id;
    std::optional<QString> title;
    std::optional<QStringList> artists;
    // The inner optional keeps a release group without a title as an empty entry, so a missing
    // title does not fail the answer. releaseYears does the same for releases without a date or
    // year.
    std::optional<QList<std::optional<QString>>> releaseGroupTitles;
    std::optional<QList<std::optional<qint64>>> releaseYears;
};

struct LookupResult {
    double score = 0;
    QString id;
    std::optional<QList<Recording>> recordings;
};

struct Answer {
    QString status;
    QList<LookupResult> results;
};

// Decodes each element of an optional array member with `decode`.
template<typename T, typename Decode>
std::optional<QList<T>> optionalList(Json::ObjectReader &reader, const QString &key, Decode decode)
{
    // An empty return has two meanings: the member is absent, or an element failed to decode.
    // Callers tell them apart by checking the reader's ok() afterwards.
    const std::optional<QJsonArray> array = reader.optionalArray(key);
    if (!array)
        return std::nullopt;
    QList<T> items;
    for (const QJsonValue &value : *array) {
        Json::ObjectReader element = Json::ObjectReader::of(value);
        T item = decode(element);
        if (!element.ok()) {
            // Each element has a reader of its own, so its error must be copied outward. This is
            // how a bad artist name climbs from artist to recording to result and finally rejects
            // the whole answer.
            reader.fail(element.error());
            return std::nullopt;
        }
        items.append(std::move(item));
    }
    return items;
}

Recording decodeRecording(Json::ObjectReader &reader)
{
    Recording recording;
    recording.id = reader.string(QStringLiteral("id"));
    recording.title = reader.optionalString(QStringLiteral("title"));
    recording.artists = optionalList<QString>(reader, QStringLiteral("artists"),
        [](Json::ObjectReader &artist) { return artist.string(QStringLiteral("name")); });
    recording.releaseGroupTitles = optionalList<std::optional<QString>>(reader, QStringLiteral("releasegroups"),
        [](Json::ObjectReader &group) { return group.optionalString(QStringLiteral("title")); });
    recording.releaseYears = optionalList<std::optional<qint64>>(
        reader, QStringLiteral("releases"), [](Json::ObjectReader &release) -> std::optional<qint64> {
            const std::optional<QJsonObject> date = release.optionalObject(QStringLiteral("date"));
            if (!date)
                return std::nullopt;
            Json::ObjectReader parts(*date);
            const std::optional<qint64> year = parts.optionalInteger(QStringLiteral("year"));
            // The nested date object has its own reader too. Without this hand-over a malformed
            // year would pass as a missing one.
            if (!parts.ok())
                release.fail(parts.error());
            return year;
        });
    return recording;
}

std::optional<Answer> decodeAnswer(const QByteArray &body)
{
    const std::optional<QJsonDocument> document = Json::parse(body);
    if (!document || !document->isObject())
        return std::nullopt;
    Json::ObjectReader reader(document->object());
    Answer answer;
    answer.status = reader.string(QStringLiteral("status"));
    const QJsonArray results = reader.array(QStringLiteral("results"));
    for (const QJsonValue &value : results) {
        if (!reader.ok())
            break;
        Json::ObjectReader element = Json::ObjectReader::of(value);
        LookupResult result;
        result.score = element.number(QStringLiteral("score"));
        result.id = element.string(QStringLiteral("id"));
        result.recordings = optionalList<Recording>(element, QStringLiteral("recordings"), decodeRecording);
        // Checked after the recordings are read, because optionalList reports a failure inside a
        // recording through this same reader.
        if (!element.ok())
            return std::nullopt;
        answer.results.append(std::move(result));
    }
    if (!reader.ok())
        return std::nullopt;
    return answer;
}

MetadataSuggestion suggestionOf(const Recording &recording, double score)
{
    MetadataSuggestion suggestion;
    // Needs a recording that has a title, since the optional is read without a check.
    // outcomeOfAnswer passes on only recordings whose title is present and not empty.
    suggestion.title = *recording.title;
    suggestion.artist = recording.artists ? recording.artists->join(QStringLiteral(", ")) : QString();
    // Covers a missing artist list, an empty list and a single empty name, all of which leave the
    // joined text empty.
    if (suggestion.artist.isEmpty())
        suggestion.artist = QStringLiteral("Unknown Artist");
    // Takes the first release group with a usable title: of none, "" and "Live", the album becomes
    // "Live".
    for (const std::optional<QString> &title :
        recording.releaseGroupTitles.value_or(QList<std::optional<QString>> {})) {
        if (title && !title->isEmpty()) {
            suggestion.album = *title;
            break;
        }
    }
    for (const std::optional<qint64> &year : recording.releaseYears.value_or(QList<std::optional<qint64>> {})) {
        // Keeps the earliest known year. The years 1999, none and 1994 give 1994; if no release
        // has one, the year stays unset.
        if (year && (!suggestion.year || *year < *suggestion.year))
            suggestion.year = *year;
    }
    suggestion.score = score;
    suggestion.recordingID = recording.id;
    return suggestion;
}

} // namespace

QString AcoustID::Configuration::buildClientKey()
{
    return QStringLiteral(VELMO_ACOUSTID_CLIENT_KEY);
}

AcoustID::AcoustID(NetworkSession &session, Configuration configuration)
    : m_session(session), m_configuration(std::move(configuration))
{
    QString base = serviceAddress(m_configuration.baseAddress.toString()).toString();
    // Trailing slashes go first, so that a base ending in one or more of them still gets exactly
    // one before "v2". An empty base leaves m_lookupURL invalid, which makes isConfigured() false.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.isEmpty())
        m_lookupURL = QUrl(base + QStringLiteral("/v2/lookup"));
}

QCoro::Task<std::optional<Chromaprint::Fingerprint>> AcoustID::fingerprint(QString path)
{
    // The task holds its own copy of the path, so it does not depend on the coroutine's parameter
    // while it runs on another thread.
    return runInBackground([path] { return Chromaprint::fingerprint(path, kFingerprintSeconds); });
}

QByteArray AcoustID::lookupBody(const QString &fingerprint, qint64 duration) const
{
    const std::pair<QByteArray, QString> pairs[] = {
        {"client", m_configuration.clientKey},
        {"duration", QString::number(duration)},
        {"meta", QStringLiteral("recordings releasegroups releases compress")},
        {"fingerprint", fingerprint},
    };
    QByteArrayList encoded;
    // Only the values are encoded, as the names are plain ASCII. Encoding keeps a '&', '=' or '+'
    // in a value from being read as form syntax, and turns the spaces in "meta" into %20.
    for (const auto &[name, value] : pairs)
        encoded.append(name + '=' + QUrl::toPercentEncoding(value));
    return encoded.join('&');
}

QCoro::Task<IdentifyOutcome> AcoustID::lookup(QString fingerprint, qint64 duration, NetworkCall call) const
{
    // Checked here as well as in identify, because lookup can be called directly with a
    // fingerprint made earlier.
    if (!isConfigured())
        co_return IdentifyOutcome::offline();
    NetworkRequest request;
    request.url = m_lookupURL;
    request.method = QByteArrayLiteral("POST");
    request.body = lookupBody(fingerprint, duration);
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}};
    request.transferTimeoutMs = int(m_configuration.transferTimeout.count());
    request.call = call;
    const NetworkResponse response = co_await m_session.send(request);
    // A status other than 200 counts as offline without its body being looked at, so
    // outcomeOfAnswer sees only bodies of successful requests.
    if (response.outcome != NetworkResponse::Outcome::answered || response.status != 200)
        co_return IdentifyOutcome::offline();
    co_return outcomeOfAnswer(response.body);
}

QCoro::Task<IdentifyOutcome> AcoustID::identify(Track track, NetworkCall call) const
{
    // Tested before any work on the file, so a build without a key or address does not spend time
    // decoding audio.
    if (!isConfigured())
        co_return IdentifyOutcome::offline();
    if (!track.bookmark)
        co_return IdentifyOutcome::unreadable();
    const Result<QString> path = Bookmark::resolve(*track.bookmark);
    if (!path)
        co_return IdentifyOutcome::unreadable();
    // From here on the function must not return before stopAccessing below, or a granted access
    // would stay open. The early returns above come before access is requested. The result is
    // remembered so that only a granted access is given back.
    const bool granted = Bookmark::startAccessing(*path);
    const std::optional<Chromaprint::Fingerprint> print = co_await fingerprint(*path);
    // Stays unreadable when no fingerprint could be made; otherwise the lookup's outcome replaces
    // it.
    IdentifyOutcome outcome = IdentifyOutcome::unreadable();
    // The access is held until the lookup has ended.
    if (print)
        outcome = co_await lookup(print->value, print->duration, call);
    if (granted)
        Bookmark::stopAccessing(*path);
    co_return outcome;
}

IdentifyOutcome AcoustID::outcomeOfAnswer(const QByteArray &body)
{
    const std::optional<Answer> answer = decodeAnswer(body);
    if (!answer || answer->status != QLatin1String("ok"))
        return IdentifyOutcome::offline();
    if (answer->results.isEmpty())
        return IdentifyOutcome::noMatch();
    // Ties keep the earlier result.
    const LookupResult *best = &answer->results.first();
    // With scores 0.8, 0.9 and 0.9 the second result wins. The pointer refers into the local
    // answer and is valid only within this function.
    for (const LookupResult &result : answer->results) {
        if (result.score > best->score)
            best = &result;
    }
    // Only the best-scoring result is considered. If it has no recordings, the outcome is noMatch
    // even when a lower-scoring result has some.
    if (!best->recordings)
        return IdentifyOutcome::noMatch();
    // The service's order decides among the recordings: the first with a title is taken, and it
    // carries the score of the result it belongs to.
    for (const Recording &recording : *best->recordings) {
        if (recording.title && !recording.title->isEmpty())
            return IdentifyOutcome::match(suggestionOf(recording, best->score));
    }
    return IdentifyOutcome::noMatch();
}

} // namespace velmo
