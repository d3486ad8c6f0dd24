#pragma once

#include "platform/date.h"
#include "velmo/playback/desktop_repeat_mode.h"
#include "velmo/playback/mac_listening_event.h"
#include "velmo/playback/mac_playback_session.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// libraryID → counted plays.
using PlayCountMap = QHash<QString, qint64>;
// libraryID → when the last play was counted.
using LastPlayedMap = QHash<QString, Date>;

// Everything the playback persistence keeps, as loaded at launch.
struct MacPlaybackStoredState {
    std::optional<MacPlaybackSession> session;
    DesktopRepeatMode repeatMode = DesktopRepeatMode::off;
    PlayCountMap playCounts;
    LastPlayedMap lastPlayed;
    // Oldest first.
    QList<MacListeningEvent> listeningEvents;

    friend bool operator==(const MacPlaybackStoredState &, const MacPlaybackStoredState &) = default;
};

} // namespace velmo
