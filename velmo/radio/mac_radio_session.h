#pragma once

#include "platform/date.h"
#include "velmo/radio/mac_radio_source.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// One station as it stands: where it started, its title (the player's queue
// title while it plays), its queue and what has been heard of it, by
// library identity.
struct MacRadioSession {
    MacRadioSource source;
    QString title;
    QString vibe;
    QStringList trackIDs;
    QSet<QString> heardTrackIDs;
    QSet<QString> heardSongKeys;
    std::optional<QString> currentTrackID;
    Date updatedAt;

    // Compact JSON, members in field order; "currentTrackID" left out when
    // absent; "updatedAt" in seconds since 2001-01-01.
    QByteArray toJson() const;
    // Nothing when a required member is missing or of the wrong type; a
    // null "currentTrackID" reads as absent, other members are ignored.
    static std::optional<MacRadioSession> fromJson(const QByteArray &bytes);

    friend bool operator==(const MacRadioSession &, const MacRadioSession &) = default;
};

size_t qHash(const MacRadioSession &session, size_t seed = 0);

} // namespace velmo
