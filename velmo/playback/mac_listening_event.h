#pragma once

#include "platform/date.h"
#include "platform/result.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace velmo {

// One counted listen, with the track's texts as they were at the time.
struct MacListeningEvent {
    QUuid id;
    // The track's libraryID.
    QString trackID;
    QString title;
    QString artist;
    QString albumTitle;
    // Whole seconds.
    qint64 durationSeconds = 0;
    Date playedAt;

    friend bool operator==(const MacListeningEvent &, const MacListeningEvent &) = default;

    // Every member is required.
    static Result<MacListeningEvent> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

} // namespace velmo

Q_DECLARE_METATYPE(velmo::MacListeningEvent)
