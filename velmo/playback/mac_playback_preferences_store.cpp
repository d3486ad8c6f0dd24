/*
 * Keeps the playback preferences as one compact JSON value under a single key, and sanitises them
 * on the way in and on the way out.
 */
#include "velmo/playback/mac_playback_preferences_store.h"

#include "platform/json_coding.h"
#include "platform/user_defaults.h"

namespace velmo {

MacPlaybackPreferences MacPlaybackPreferencesStore::load()
{
    // Starts from the defaults, which stay in place when the value is missing, does not parse, is
    // not an object or fails to decode.
    MacPlaybackPreferences preferences;
    if (const std::optional<QByteArray> data = m_defaults.dataValue(kPreferencesKey)) {
        const std::optional<QJsonDocument> document = Json::parse(*data);
        if (document && document->isObject()) {
            if (Result<MacPlaybackPreferences> decoded = MacPlaybackPreferences::fromJson(document->object()))
                preferences = std::move(decoded).value();
        }
    }
    // Stored numbers can decode and still be out of range: a volume of 3 becomes 1 here.
    return preferences.sanitized();
}

void MacPlaybackPreferencesStore::save(const MacPlaybackPreferences &preferences)
{
    // After sanitising every number is finite, so this always encodes.
    m_defaults.set(kPreferencesKey, Json::compact(preferences.sanitized().toJson()));
}

} // namespace velmo
