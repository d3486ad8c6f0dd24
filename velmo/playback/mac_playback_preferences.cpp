/*
 * Converts the playback settings to and from JSON and pulls their numbers into range. Decoding and
 * limiting are separate steps: fromJson() checks that each member is there and has the right type,
 * but lets a preamp of 20 dB through, and sanitized() then brings it to 12. The 32-bit gains pass
 * through two helpers, one for each direction, so that a float written by toJson() reads back as
 * the same float. toJson() writes the values as they are, so a record should be sanitised before
 * it is encoded.
 */
#include "velmo/playback/mac_playback_preferences.h"

#include "platform/json_coding.h"
#include "velmo/playback/engine_rules.h"
#include "velmo/playback/player_rules.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velmo {

namespace {

// The double whose shortest text is the float's shortest text, so that the
// JSON shows the float as it was set and reads back to the same float.
double jsonFloat(float value)
{
    if (!std::isfinite(value))
        return double(value);
    char text[32];
    // to_chars writes the shortest text that identifies the float and adds no terminator, so the
    // parse below is bounded by the returned end pointer. For 0.6f the text is "0.6", which parses
    // to the double 0.6; a plain widening would give 0.60000002384185791.
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = double(value);
    std::from_chars(text, written.ptr, result);
    return result;
}

// A JSON number that fits a 32-bit float.
std::optional<float> toFloat(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Converting a finite double beyond the float range is undefined in C++, so a value such as
    // 1e39 is refused before the cast. Infinities and NaN do convert, and are left for sanitized()
    // to replace.
    if (std::isfinite(number) && std::fabs(number) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(number);
}

} // namespace

MacPlaybackPreferences MacPlaybackPreferences::sanitized() const
{
    MacPlaybackPreferences result = *this;
    result.volume = player_rules::volumeSetting(volume);
    result.crossfadeDuration = engine_rules::crossfadeSetting(crossfadeDuration);
    result.equalizerGains = player_rules::equalizerSetting(equalizerGains);
    result.equalizerPreamp = player_rules::gainSetting(equalizerPreamp);
    return result;
}

Result<MacPlaybackPreferences> MacPlaybackPreferences::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    MacPlaybackPreferences preferences;
    preferences.volume = reader.number(QStringLiteral("volume"));
    preferences.autoFollowEnabled = reader.boolean(QStringLiteral("autoFollowEnabled"));
    preferences.gaplessEnabled = reader.boolean(QStringLiteral("gaplessEnabled"));
    preferences.crossfadeEnabled = reader.boolean(QStringLiteral("crossfadeEnabled"));
    preferences.crossfadeDuration = reader.number(QStringLiteral("crossfadeDuration"));
    preferences.equalizerEnabled = reader.boolean(QStringLiteral("equalizerEnabled"));
    const QJsonArray gains = reader.array(QStringLiteral("equalizerGains"));
    const double preamp = reader.number(QStringLiteral("equalizerPreamp"));
    preferences.matchSourceSampleRate = reader.boolean(QStringLiteral("matchSourceSampleRate"));
    // One check after all the reads covers them all, so a partly read record is never returned.
    if (!reader.ok())
        return Error::failure(reader.error());

    // A new record already holds ten zeros; without the clear the decoded gains would be appended
    // behind them. Their count is not checked here: sanitized() turns any count but ten into ten
    // zeros.
    preferences.equalizerGains.clear();
    for (const QJsonValue &gain : gains) {
        const std::optional<float> decoded = toFloat(gain);
        if (!decoded)
            return Error::failure(QStringLiteral("equalizerGains holds a value that is not a 32-bit number."));
        preferences.equalizerGains.append(*decoded);
    }
    // The preamp is wrapped in a JSON value again so that it passes the same 32-bit range check as
    // the gains.
    const std::optional<float> decodedPreamp = toFloat(QJsonValue(preamp));
    if (!decodedPreamp)
        return Error::failure(QStringLiteral("equalizerPreamp is not a 32-bit number."));
    preferences.equalizerPreamp = *decodedPreamp;
    return preferences;
}

QJsonObject MacPlaybackPreferences::toJson() const
{
    QJsonArray gains;
    for (float gain : equalizerGains)
        gains.append(jsonFloat(gain));
    return {
        {QStringLiteral("volume"), volume},
        {QStringLiteral("autoFollowEnabled"), autoFollowEnabled},
        {QStringLiteral("gaplessEnabled"), gaplessEnabled},
        {QStringLiteral("crossfadeEnabled"), crossfadeEnabled},
        {QStringLiteral("crossfadeDuration"), crossfadeDuration},
        {QStringLiteral("equalizerEnabled"), equalizerEnabled},
        {QStringLiteral("equalizerGains"), gains},
        {QStringLiteral("equalizerPreamp"), jsonFloat(equalizerPreamp)},
        {QStringLiteral("matchSourceSampleRate"), matchSourceSampleRate},
    };
}

} // namespace velmo
