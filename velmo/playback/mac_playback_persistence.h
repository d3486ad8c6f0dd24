#pragma once

#include "velmo/playback/mac_playback_persisting.h"

namespace velmo {

class UserDefaults;

// The session, repeat mode and listening history in the settings store.
class MacPlaybackPersistence final : public MacPlaybackPersisting {
public:
    static inline const QString kSessionKey = QStringLiteral("mac.playback.session.v1");
    static inline const QString kRepeatModeKey = QStringLiteral("mac.playback.repeatMode");
    static inline const QString kPlayCountsKey = QStringLiteral("mac.listening.playCounts");
    static inline const QString kLastPlayedKey = QStringLiteral("mac.listening.lastPlayed");
    static inline const QString kListeningEventsKey = QStringLiteral("mac.listening.events.v1");
    // The newest events kept, on reading and on writing.
    static constexpr qsizetype kListeningEventLimit = 25000;

    // `defaults` must outlive the store.
    explicit MacPlaybackPersistence(UserDefaults &defaults) : m_defaults(defaults) { }

    UserDefaults &defaults() const { return m_defaults; }

    // Each part falls back to its default by itself: no session, repeat off,
    // empty counts (one value that is not an integer empties them all), empty
    // last-played times (likewise), no events.
    MacPlaybackStoredState load() override;
    void saveSession(const std::optional<MacPlaybackSession> &session) override;
    void saveListening(const PlayCountMap &playCounts, const LastPlayedMap &lastPlayed,
        const QList<MacListeningEvent> &events) override;
    void saveRepeatMode(DesktopRepeatMode mode) override;

private:
    UserDefaults &m_defaults;
};

} // namespace velmo
