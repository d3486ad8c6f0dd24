/*
 * Turns remote-control states and commands into compact JSON and back. Encoding checks the numbers
 * first and then builds the object; decoding parses the bytes, reads the members through one
 * ObjectReader and accepts the record only if that reader reports no error. Action names go
 * through a single table in both directions, so the two sides cannot drift apart. Failure is an
 * empty optional without a reason.
 */
#include "velmo/phonelink/velmo_remote_control_contract.h"

#include "platform/json_coding.h"

#include <array>
#include <cmath>

namespace velmo::VelmoRemoteControlContract {

namespace {

// A new action needs a row here and a larger array size. Without its row, toText() gives an empty
// string, which actionFromText() does not read back.
constexpr std::array<std::pair<Action, const char16_t *>, 7> kActions {{
    {Action::play, u"play"},
    {Action::pause, u"pause"},
    {Action::toggle, u"toggle"},
    {Action::next, u"next"},
    {Action::previous, u"previous"},
    {Action::seek, u"seek"},
    {Action::volume, u"volume"},
}};

std::optional<Json::ObjectReader> readObject(const QByteArray &json)
{
    const std::optional<QJsonDocument> document = Json::parse(json);
    if (!document || !document->isObject())
        return std::nullopt;
    return Json::ObjectReader(document->object());
}

} // namespace

QString toText(Action action)
{
    for (const auto &[candidate, text] : kActions) {
        if (candidate == action)
            return QString::fromUtf16(text);
    }
    return {};
}

std::optional<Action> actionFromText(QStringView text)
{
    // The comparison is exact and case-sensitive: "play" reads, "Play" does not.
    for (const auto &[action, candidate] : kActions) {
        if (text == QStringView(candidate))
            return action;
    }
    return std::nullopt;
}

std::optional<QByteArray> State::encoded() const
{
    // JSON has no form for NaN or infinity, so one such number stops the whole state from being
    // written.
    for (const double number : {elapsed, duration, volume, outputSampleRate}) {
        if (!std::isfinite(number))
            return std::nullopt;
    }
    QJsonObject object {{QStringLiteral("deviceName"), deviceName}};
    Json::insertIfPresent(object, QStringLiteral("trackTitle"), trackTitle);
    Json::insertIfPresent(object, QStringLiteral("artist"), artist);
    Json::insertIfPresent(object, QStringLiteral("album"), album);
    object.insert(QStringLiteral("isPlaying"), isPlaying);
    object.insert(QStringLiteral("elapsed"), elapsed);
    object.insert(QStringLiteral("duration"), duration);
    object.insert(QStringLiteral("volume"), volume);
    object.insert(QStringLiteral("outputName"), outputName);
    object.insert(QStringLiteral("outputSampleRate"), outputSampleRate);
    return Json::compact(object);
}

std::optional<State> State::decode(const QByteArray &json)
{
    std::optional<Json::ObjectReader> reader = readObject(json);
    if (!reader)
        return std::nullopt;
    // The reads below are not checked one by one. The reader's ok() settles them together at the
    // end, so `state` must not be used before that check.
    State state;
    state.deviceName = reader->string(QStringLiteral("deviceName"));
    state.trackTitle = reader->optionalString(QStringLiteral("trackTitle"));
    state.artist = reader->optionalString(QStringLiteral("artist"));
    state.album = reader->optionalString(QStringLiteral("album"));
    state.isPlaying = reader->boolean(QStringLiteral("isPlaying"));
    state.elapsed = reader->number(QStringLiteral("elapsed"));
    state.duration = reader->number(QStringLiteral("duration"));
    state.volume = reader->number(QStringLiteral("volume"));
    state.outputName = reader->string(QStringLiteral("outputName"));
    state.outputSampleRate = reader->number(QStringLiteral("outputSampleRate"));
    if (!reader->ok())
        return std::nullopt;
    return state;
}

std::optional<QByteArray> Command::encoded() const
{
    // A command without a value passes; the check applies only to a number that is there.
    if (value && !std::isfinite(*value))
        return std::nullopt;
    QJsonObject object {{QStringLiteral("action"), toText(action)}};
    Json::insertIfPresent(object, QStringLiteral("value"), value);
    return Json::compact(object);
}

std::optional<Command> Command::decode(const QByteArray &json)
{
    std::optional<Json::ObjectReader> reader = readObject(json);
    if (!reader)
        return std::nullopt;
    const QString actionText = reader->string(QStringLiteral("action"));
    const std::optional<double> value = reader->optionalNumber(QStringLiteral("value"));
    if (!reader->ok())
        return std::nullopt;
    const std::optional<Action> action = actionFromText(actionText);
    if (!action)
        return std::nullopt;
    // The value is not matched against the action: a "seek" without one still decodes, and no
    // range is applied.
    return Command {*action, value};
}

} // namespace velmo::VelmoRemoteControlContract
