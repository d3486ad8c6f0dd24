#pragma once

#include "velmo/playback/mac_playback_preferences_persisting.h"

#include <QString>

namespace velmo {

class UserDefaults;

// The playback preferences in the settings store, always sanitised.
class MacPlaybackPreferencesStore final : public MacPlaybackPreferencesPersisting {
public:
    static inline const QString kPreferencesKey = QStringLiteral("mac.playback.preferences.v1");

    // `defaults` must outlive the store.
    explicit MacPlaybackPreferencesStore(UserDefaults &defaults) : m_defaults(defaults) { }

    UserDefaults &defaults() const { return m_defaults; }

    // The defaults when nothing readable is stored (a missing member makes
    // the whole value unreadable).
    MacPlaybackPreferences load() override;
    void save(const MacPlaybackPreferences &preferences) override;

private:
    UserDefaults &m_defaults;
};

} // namespace velmo
