#pragma once

#include "platform/cancellation.h"
#include "velmo/library/track.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmo {

class MusicLibrary;

// The sonic analysis, as far as the player's auto-follow, the start-up work
// and the settings ask it. Without signatures (and until the analysis
// exists) no track has neighbours and a pass has nothing to do. The base
// answers as an analysis without a model; the application's is
// `LocalSonicService`.
class SonicService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the music-tagging model ships with this build.
    virtual bool isAvailable() const { return false; }
    // Tracks with a stored signature; announced by `analyzedCountChanged`.
    virtual int analyzedCount() const { return 0; }

    // The library's tracks nearest the seed's signature, most similar first.
    virtual QList<Track> similarTracks(const Track &seed, int limit, const MusicLibrary &library) const
    {
        Q_UNUSED(seed);
        Q_UNUSED(limit);
        Q_UNUSED(library);
        return {};
    }

    // The tempo measured for a track, in beats per minute; nothing when it
    // was never measured.
    virtual std::optional<double> tempo(const QUuid &trackID) const
    {
        Q_UNUSED(trackID);
        return std::nullopt;
    }

    // Asked during a pass; while it answers true the pass waits.
    virtual void setShouldPauseAnalysis(std::function<bool()> predicate) { Q_UNUSED(predicate); }

    // Analyses the given tracks that have no signature yet.
    virtual QCoro::Task<> analyzeLibrary(QList<Track> tracks, CancellationToken cancel)
    {
        Q_UNUSED(tracks);
        Q_UNUSED(cancel);
        co_return;
    }
    // Measures the tempo of stored signatures made before the current tempo rule.
    virtual QCoro::Task<> backfillTempo(QList<Track> tracks, CancellationToken cancel)
    {
        Q_UNUSED(tracks);
        Q_UNUSED(cancel);
        co_return;
    }

Q_SIGNALS:
    void analyzedCountChanged();
    // A signature was stored or changed (its tempo among others).
    void indexChanged();
};

} // namespace velmo
