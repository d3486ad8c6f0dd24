/*
 * Makes a single POST to the Gemini API and turns the answer into text, an image or a failure.
 * `send` and `sendForImage` share `exchange`, which validates the input, bounds the call by a
 * deadline and the caller's cancellation, and hands back the raw body and status. The static
 * `text` and `image` then decode these without touching the network, going from strict JSON
 * records through `firstCandidate` down to the parts. The remaining functions hold the settings
 * logic: model ids, the migration of the defaults, and readiness with its sentence.
 */
#include "velmo/ai/direct_gemini_transport.h"

#include "platform/json_coding.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "platform/user_defaults.h"
#include "velmo/ai/ai_config.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace velmo {

namespace {

// The answer's records, read strictly: a member may be missing or null, but
// one of another type fails the whole answer.
struct Part {
    std::optional<QString> text;
    // Unset counts as not a thought, since the readers below compare it with true.
    std::optional<bool> thought;
    std::optional<QJsonObject> inlineData;
};

struct Candidate {
    // Unset when the candidate has no content or no parts. That still decodes; the readers then
    // simply find nothing to take.
    std::optional<QList<Part>> parts;
    std::optional<QString> finishReason;
};

struct Response {
    std::optional<QList<Candidate>> candidates;
    bool hasFeedback = false;
    std::optional<QString> blockReason;
};

// `QJsonObject::value` gives undefined for a missing key, so this covers both a missing member and
// an explicit null.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Sets `out` from a string member; false for a member of another type.
bool readString(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    // Absent is a success that leaves `out` unset, so the caller can tell a missing member from a
    // malformed one. `readObject` and `readArray` follow the same rule.
    if (isAbsent(value))
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readObject(const QJsonObject &object, const QString &key, std::optional<QJsonObject> &out)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return true;
    if (!value.isObject())
        return false;
    out = value.toObject();
    return true;
}

bool readArray(const QJsonObject &object, const QString &key, std::optional<QJsonArray> &out)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return true;
    if (!value.isArray())
        return false;
    out = value.toArray();
    return true;
}

// An empty result means malformed, not blank: an object with none of the known members still
// decodes, to a part with nothing set. One malformed part fails its candidate and, through it, the
// whole answer.
std::optional<Part> decodePart(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Part part;
    if (!readString(object, QStringLiteral("text"), part.text)
        || !readObject(object, QStringLiteral("inlineData"), part.inlineData))
        return std::nullopt;
    const QJsonValue thought = object.value(QStringLiteral("thought"));
    if (!isAbsent(thought)) {
        if (!thought.isBool())
            return std::nullopt;
        part.thought = thought.toBool();
    }
    return part;
}

std::optional<Candidate> decodeCandidate(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Candidate candidate;
    std::optional<QJsonObject> content;
    if (!readString(object, QStringLiteral("finishReason"), candidate.finishReason)
        || !readObject(object, QStringLiteral("content"), content))
        return std::nullopt;
    if (!content)
        return candidate;
    std::optional<QJsonArray> parts;
    if (!readArray(*content, QStringLiteral("parts"), parts))
        return std::nullopt;
    if (!parts)
        return candidate;
    // Created before the loop, so that an empty array gives an empty list rather than an unset
    // one.
    candidate.parts.emplace();
    for (const QJsonValue &element : std::as_const(*parts)) {
        std::optional<Part> part = decodePart(element);
        if (!part)
            return std::nullopt;
        candidate.parts->append(std::move(*part));
    }
    return candidate;
}

std::optional<Response> decodeResponse(const QByteArray &body)
{
    const std::optional<QJsonDocument> document = Json::parse(body);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->object();
    Response response;
    std::optional<QJsonObject> feedback;
    std::optional<QJsonArray> candidates;
    if (!readObject(object, QStringLiteral("promptFeedback"), feedback)
        || !readArray(object, QStringLiteral("candidates"), candidates))
        return std::nullopt;
    if (feedback) {
        response.hasFeedback = true;
        if (!readString(*feedback, QStringLiteral("blockReason"), response.blockReason))
            return std::nullopt;
    }
    if (candidates) {
        response.candidates.emplace();
        for (const QJsonValue &element : std::as_const(*candidates)) {
            std::optional<Candidate> candidate = decodeCandidate(element);
            if (!candidate)
                return std::nullopt;
            response.candidates->append(std::move(*candidate));
        }
    }
    return response;
}

// The first candidate of an answer of at most `limit` bytes, or why there is
// none.
AIResult<Candidate> firstCandidate(const QByteArray &body, qsizetype limit)
{
    // The size is tested before parsing, so an oversized body costs no decoding.
    if (body.size() > limit)
        return GeminiFailure::invalidResponse;
    std::optional<Response> response = decodeResponse(body);
    if (!response)
        return GeminiFailure::invalidResponse;
    // The block reason comes before the candidates, because a blocked prompt may be answered
    // without any and would then read as an invalid response.
    if (response->blockReason)
        return GeminiFailure::refused;
    if (!response->candidates || response->candidates->isEmpty())
        return GeminiFailure::invalidResponse;
    return std::move(response->candidates->front());
}

// Plain ASCII ranges, since `QChar::isLetterOrNumber` would also accept letters such as é.
bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// How long the exchange may go on without progress past the clock's
// deadline, which is what ends it [ms].
constexpr int kIdleBackstopMs = 5000;

} // namespace

DirectGeminiTransport::DirectGeminiTransport(NetworkSession &session, QUrl base)
    : m_session(session), m_base(std::move(base))
{ }

bool DirectGeminiTransport::isValidModelId(const QString &modelId)
{
    // The empty test must come before `front()`, which needs at least one character. The id
    // becomes part of the URL path: the allowed set has no slash, so it cannot add a segment, and
    // the rule for the first character keeps out an id such as `..`.
    if (modelId.isEmpty() || modelId.size() > kMaxModelIdLength || !isAsciiLetterOrDigit(modelId.front()))
        return false;
    return std::all_of(modelId.begin(), modelId.end(),
        [](QChar c) { return isAsciiLetterOrDigit(c) || c == u'.' || c == u'_' || c == u'-'; });
}

bool DirectGeminiTransport::isUsableKey(const QString &key)
{
    // A line break would end the header and start another.
    return !key.isEmpty() && std::none_of(key.begin(), key.end(), [](QChar c) {
        // Carriage return and line feed are in `Other_Control`; U+2028 and U+2029 have categories
        // of their own and need the other two tests.
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph;
    });
}

QCoro::Task<AIResult<QString>> DirectGeminiTransport::send(
    QString modelId, QString key, QByteArray body, double timeout, CancellationToken cancel) const
{
    // The limit passed here bounds the download, and `text` applies the same one again before
    // parsing.
    QCoro::Task<AIResult<Answer>> exchanging
        = exchange(std::move(modelId), std::move(key), std::move(body), timeout, std::move(cancel), kMaxAnswerBytes);
    const AIResult<Answer> answer = co_await exchanging;
    if (!answer)
        co_return answer.failure();
    co_return text(answer->body, answer->statusCode);
}

QCoro::Task<AIResult<GeminiImage>> DirectGeminiTransport::sendForImage(
    QString modelId, QString key, QByteArray body, double timeout, CancellationToken cancel) const
{
    // Base64 turns 3 bytes into 4, so a 32 MiB picture takes about 42.7 MiB; the 48 MiB limit
    // leaves the rest for the JSON around it.
    QCoro::Task<AIResult<Answer>> exchanging = exchange(
        std::move(modelId), std::move(key), std::move(body), timeout, std::move(cancel), kMaxImageAnswerBytes);
    const AIResult<Answer> answer = co_await exchanging;
    if (!answer)
        co_return answer.failure();
    co_return image(answer->body, answer->statusCode);
}

QCoro::Task<AIResult<DirectGeminiTransport::Answer>> DirectGeminiTransport::exchange(QString modelId, QString key,
    QByteArray body, double timeout, CancellationToken cancel, qsizetype answerLimit) const
{
    // `isfinite` is needed beside the range test: every ordered comparison with NaN is false, so
    // `timeout <= 0` alone would let it through.
    if (!isValidModelId(modelId) || !isUsableKey(key) || body.size() > kMaxBodyBytes || !std::isfinite(timeout)
        || timeout <= 0)
        co_return Failure::configuration;
    QUrl url = m_base;
    QString basePath = m_base.path();
    // Avoids a double slash in the joined path: a base path of `/proxy/` gives
    // `/proxy/v1beta/models/...`, and a bare `/` gives `/v1beta/models/...`.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + QStringLiteral("/v1beta/models/") + modelId + QStringLiteral(":generateContent"));
    // `url` started as a copy of the base and would carry its query or fragment along, so a base
    // with either is refused. Emptiness is asked of `m_base`, because `url` has a path by now.
    if (m_base.isEmpty() || !isWebAddress(url) || !url.query().isEmpty() || !url.fragment().isEmpty())
        co_return Failure::configuration;
    if (cancel.isCancelled())
        co_return AIFailure::cancelled();

    // A longer timeout is shortened, not refused: 90 runs as 60 seconds.
    const double seconds = std::min(timeout, kMaxTimeoutSeconds);
    // Ends the exchange: the caller's cancellation or the deadline.
    CancellationSource ending;
    const std::shared_ptr<void> forwarding = cancel.onCancel([ending]() mutable { ending.cancel(); });
    // Shared, because the timer's callback holds its own copy of the pointer while this coroutine
    // reads the same flag after the await.
    const auto timedOut = std::make_shared<bool>(false);
    std::unique_ptr<PlayerTimer> deadline = m_session.clock().schedule(seconds, [ending, timedOut]() mutable {
        *timedOut = true;
        // The flag is set before this call, so it is already up should cancelling resume the
        // coroutine at once. The caller's cancellation and the deadline end the same source, and
        // the flag is what tells them apart.
        ending.cancel();
    });

    NetworkRequest request;
    request.url = url;
    request.method = QByteArrayLiteral("POST");
    request.body = std::move(body);
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("x-goog-api-key"), key.toUtf8()}};
    // A timeout of 2.5 seconds gives 2500 + 5000 = 7500 ms, and the cap of 60 seconds gives 65000.
    // It must stay longer than the deadline, so that the deadline decides first and the caller
    // gets `timeout` instead of a network failure.
    request.transferTimeoutMs = static_cast<int>(std::ceil(seconds * 1000)) + kIdleBackstopMs;
    request.bodyLimit = answerLimit;
    request.followRedirects = false;
    request.keepsNothing = true;
    // The session gets the token of `ending`, not `cancel`; with the caller's own token the
    // deadline could not stop the request.
    request.call = {RequestOrigin::userStarted, ending.token()};
    QCoro::Task<NetworkResponse> sending = m_session.send(std::move(request));
    const NetworkResponse response = co_await sending;
    deadline.reset();

    // The caller's cancellation is asked first and wins when the deadline has passed too. Both
    // tests come before the outcome, since a request ended from this side could otherwise be taken
    // for a network failure.
    if (cancel.isCancelled())
        co_return AIFailure::cancelled();
    if (*timedOut)
        co_return Failure::timeout;
    switch (response.outcome) {
    case NetworkResponse::Outcome::answered:
        // The status is not judged here; `text` and `image` map it to a failure.
        co_return Answer {response.body, response.status};
    case NetworkResponse::Outcome::failed:
        co_return Failure::network;
    case NetworkResponse::Outcome::refused:
        break;
    }
    // An answer over the limit is read by its status first.
    if (response.bodyTooLarge && response.status != 0 && response.status != 200)
        co_return Answer {{}, response.status};
    // An oversized error answer has already left with an empty body, so a 429 still becomes
    // `rateLimited`. What remains is an oversized answer with status 200 or none, which is
    // unreadable, or another refusal by the session, which counts as a network failure.
    co_return response.bodyTooLarge ? Failure::invalidResponse : Failure::network;
}

AIResult<QString> DirectGeminiTransport::text(const QByteArray &body, int statusCode)
{
    // The status decides before the body is looked at, so an error's body is not parsed.
    if (statusCode == 401 || statusCode == 403)
        return Failure::authentication;
    if (statusCode == 429)
        return Failure::rateLimited;
    if (statusCode >= 500 && statusCode <= 599)
        return Failure::service;
    // Any other status, such as 400 or 404, is put down to what was sent: the model id, the
    // address or the body.
    if (statusCode != 200)
        return Failure::configuration;
    const AIResult<Candidate> candidate = firstCandidate(body, kMaxAnswerBytes);
    if (!candidate)
        return candidate.failure();
    const Candidate &first = candidate.value();
    static const QStringList refusals {QStringLiteral("SAFETY"), QStringLiteral("RECITATION"),
        QStringLiteral("PROHIBITED_CONTENT"), QStringLiteral("BLOCKLIST")};
    if (first.finishReason && refusals.contains(*first.finishReason))
        return Failure::refused;
    // An unset reason fails here too, since an empty optional does not equal a string. So does an
    // answer cut off at the token limit, which ends with `MAX_TOKENS`; half an answer is not
    // passed on.
    if (first.finishReason != QStringLiteral("STOP"))
        return Failure::invalidResponse;
    QString answer;
    if (first.parts) {
        for (const Part &part : *first.parts) {
            // An unset `thought` differs from true, so such a part is kept: a thought "plan"
            // followed by the plain parts "AB" and "CD" gives "ABCD".
            if (part.thought != true && part.text)
                answer += *part.text;
        }
    }
    // Trimming serves the test only; the text is returned with its white space.
    if (answer.trimmed().isEmpty())
        return Failure::invalidResponse;
    return answer;
}

AIResult<GeminiImage> DirectGeminiTransport::image(const QByteArray &body, int statusCode)
{
    // Borrows the status mapping of `text`. Any status but 200 makes it return a failure before it
    // reads the body, so the empty one passed here does not matter and `failure()` has something
    // to give.
    if (statusCode != 200)
        return text({}, statusCode).failure();
    const AIResult<Candidate> candidate = firstCandidate(body, kMaxImageAnswerBytes);
    if (!candidate)
        return candidate.failure();
    const Candidate &first = candidate.value();
    // A candidate without parts is read as an empty list and ends in `refused` below.
    for (const Part &part : first.parts.value_or(QList<Part>())) {
        if (part.thought == true || !part.inlineData)
            continue;
        const QJsonValue mimeType = part.inlineData->value(QStringLiteral("mimeType"));
        if (!mimeType.isString() || !mimeType.toString().startsWith(QLatin1String("image/")))
            continue;
        std::optional<QByteArray> data = Json::toData(part.inlineData->value(QStringLiteral("data")));
        // The first part marked as an image settles the result: if its data is missing,
        // undecodable or empty, later parts are not tried.
        if (!data || data->isEmpty())
            return Failure::invalidResponse;
        return GeminiImage {mimeType.toString(), std::move(*data)};
    }
    // No picture: the model declined, whatever it wrote instead.
    return Failure::refused;
}

QString DirectGeminiTransport::imageModel()
{
    return QStringLiteral(VELMO_GEMINI_IMAGE_MODEL);
}

const QHash<QString, QString> &DirectGeminiTransport::modelAliases()
{
    // Keys must be in lower case, as the lookup lowers the id first. It is made only once, so a
    // replacement that is itself retired later needs its old entries changed as well.
    static const QHash<QString, QString> aliases {
        {QStringLiteral("gemini-2.5-flash"), QStringLiteral("gemini-3.6-flash")},
        {QStringLiteral("gemini-2.5-flash-lite"), QStringLiteral("gemini-3.5-flash-lite")},
    };
    return aliases;
}

QString DirectGeminiTransport::normalizedModel(const std::optional<QString> &stored)
{
    const QString trimmed = stored.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return kDefaultModel;
    // Only the lookup is lower-cased: ` Gemini-2.5-Flash ` gives `gemini-3.6-flash`, while an id
    // without an alias keeps its own case.
    return modelAliases().value(trimmed.toLower(), trimmed);
}

void DirectGeminiTransport::migrateDefaults(UserDefaults &defaults, bool keyStored)
{
    // Asks whether the switch is stored at all, not its value, so that a stored "off" is left
    // alone.
    if (!defaults.contains(AIConfig::kGeminiEnabledKey) && keyStored)
        defaults.set(AIConfig::kGeminiEnabledKey, true);
    const std::optional<QString> stored = defaults.stringValue(AIConfig::kGeminiModelKey);
    const QString normal = normalizedModel(stored);
    // An unset id differs from any string, so the default model gets written for it. An id already
    // in normal form is not written again, which makes repeated runs harmless.
    if (stored != normal)
        defaults.set(AIConfig::kGeminiModelKey, normal);
}

bool DirectGeminiTransport::isReady(const UserDefaults &defaults, bool hasKey)
{
    // The two switches treat an unset value differently: Online Features count as on unless stored
    // as false, while Gemini has to be stored as true.
    return defaults.boolValue(OnlineFeatures::kEnabledKey) != false
        && defaults.boolValue(AIConfig::kGeminiEnabledKey) == true && hasKey;
}

QString DirectGeminiTransport::statusMessage(const UserDefaults &defaults, bool hasKey)
{
    // The tests mirror the conditions of `isReady`, so the last sentence is reached exactly when
    // that returns true. Change the two together.
    if (defaults.boolValue(OnlineFeatures::kEnabledKey) == false)
        return QStringLiteral("Google Gemini is paused because Online Features are off.");
    if (defaults.boolValue(AIConfig::kGeminiEnabledKey) != true)
        return QStringLiteral("Enable Google Gemini to use AI in this edition.");
    if (!hasKey)
        return QStringLiteral("Add your Google AI Studio API key to use Gemini.");
    return QStringLiteral("Google Gemini is ready. Your Google account's model availability and usage limits apply.");
}

} // namespace velmo
