#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace velmo {

// Apple Music browsing and playback. There is no Apple Music here (yet): the
// player is unavailable, never has a song and reports no stream. This base is
// the container's stand-in: the settings draw nothing that drives it.
class MacAppleMusicPlayer : public QObject {
    Q_OBJECT
public:
    enum class Access { needsPermission, unavailable, ready };

    static inline const QString kAffectsListeningHistoryKey
        = QStringLiteral("appleMusic.playback.affectsListeningHistory");

    using QObject::QObject;

    virtual bool isStandIn() const { return true; }

    virtual Access access() const { return Access::unavailable; }
    virtual bool hasCurrentSong() const { return false; }
    // Checks the authorisation and the subscription again.
    virtual QCoro::Task<> refreshAccess() { co_return; }
    virtual void stop() { }

    // Whether streams started here count in the user's Apple Music history;
    // kept under `kAffectsListeningHistoryKey`.
    virtual bool contributesToAppleMusicHistory() const { return true; }
    virtual void setContributesToAppleMusicHistory(bool contributes) { Q_UNUSED(contributes); }
    // Whether the system reports the variant of a stream that plays, and its
    // label ("No active stream" without one).
    virtual bool hasActiveAudioVariant() const { return false; }
    virtual QString audioVariantLabel() const { return QStringLiteral("No active stream"); }

Q_SIGNALS:
    void contributesToAppleMusicHistoryChanged();
    void activeAudioVariantChanged();
};

} // namespace velmo
