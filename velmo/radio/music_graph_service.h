#pragma once

#include "velmo/library/track.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace velmo {

// The artist-similarity graph, as far as the player's auto-follow and the
// start-up work ask it. Without a graph (and until it exists) no two artists
// are alike and there is nothing to refresh.
class MusicGraphService {
public:
    virtual ~MusicGraphService() = default;

    // 0 … 1.
    virtual float similarity(const QString &artist, const QString &other) const
    {
        Q_UNUSED(artist);
        Q_UNUSED(other);
        return 0;
    }

    // Refreshes the similarity data of the tracks' artists; nothing when
    // `enabled` is false.
    virtual QCoro::Task<> refresh(QList<Track> tracks, bool enabled)
    {
        Q_UNUSED(tracks);
        Q_UNUSED(enabled);
        co_return;
    }
};

} // namespace velmo
