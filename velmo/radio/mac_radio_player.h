#pragma once

#include "velmo/library/mac_track.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velmo {

// What the radio coordinator needs of the application's player: its queue,
// current track and queue title, and the two ways a station reaches it.
class MacRadioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<MacTrack> currentTrack() const = 0;
    virtual QList<MacTrack> queue() const = 0;
    virtual std::optional<QString> queueTitle() const = 0;

    // Replaces the queue with `tracks` under `title` and plays `start`.
    virtual void play(const MacTrack &start, const QList<MacTrack> &tracks, const QString &title) = 0;
    virtual void appendToQueue(const MacTrack &track) = 0;

Q_SIGNALS:
    // The current track or the queue changed.
    void changed();
};

} // namespace velmo
