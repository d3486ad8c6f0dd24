#pragma once

#include "platform/date.h"
#include "platform/result.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// The queue and the position in it, as saved between launches. Tracks are
// named by their libraryID.
struct MacPlaybackSession {
    // In play order.
    QStringList queueIDs;
    QString currentTrackID;
    double elapsed = 0; // [s]
    double duration = 0; // [s]
    std::optional<QString> queueTitle;
    bool shuffleEnabled = false;
    // The queue before it was shuffled.
    std::optional<QStringList> unshuffledQueueIDs;
    // The current play has been counted already.
    bool playCounted = false;
    Date savedAt;

    friend bool operator==(const MacPlaybackSession &, const MacPlaybackSession &) = default;

    // Every member but the two optional ones is required.
    static Result<MacPlaybackSession> fromJson(const QJsonValue &value);
    // Absent optionals are left out.
    QJsonObject toJson() const;
    // Every number is finite: JSON cannot carry the others.
    bool isEncodable() const;
};

} // namespace velmo

Q_DECLARE_METATYPE(velmo::MacPlaybackSession)
