#pragma once

#include <qcoro/qcorotask.h>

namespace velmo {

// Apple Music browsing and playback. There is no Apple Music here (yet): the
// player is unavailable and never has a song.
class MacAppleMusicPlayer {
public:
    enum class Access { needsPermission, unavailable, ready };

    virtual ~MacAppleMusicPlayer() = default;

    virtual Access access() const { return Access::unavailable; }
    virtual bool hasCurrentSong() const { return false; }
    // Checks the authorisation and the subscription again.
    virtual QCoro::Task<> refreshAccess() { co_return; }
    virtual void stop() { }
};

} // namespace velmo
