#pragma once

#include "platform/cancellation.h"
#include "velmo/musicservice/apple_music_service.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace velmo {

// Apple Music browsing and playback over an `AppleMusic::Service`: whether
// Apple Music may be used, and the sentence that says why not. Without a
// service (the base the tests use) access stays `needsPermission`. Playback
// is not built yet, so the player is still a stand-in: the settings draw
// nothing that drives it.
class MacAppleMusicPlayer : public QObject {
    Q_OBJECT
public:
    enum class Access { needsPermission, unavailable, ready };
    Q_ENUM(Access)

    static inline const QString kAffectsListeningHistoryKey
        = QStringLiteral("appleMusic.playback.affectsListeningHistory");

    explicit MacAppleMusicPlayer(std::unique_ptr<AppleMusic::Service> service = nullptr, QObject *parent = nullptr);
    ~MacAppleMusicPlayer() override;

    virtual bool isStandIn() const { return true; }
    // The service it plays and browses through; none in the base.
    AppleMusic::Service *service() const { return m_service.get(); }

    Access access() const { return m_access; }
    const std::optional<QString> &message() const { return m_message; }
    bool isWorking() const { return m_isWorking; }
    virtual bool hasCurrentSong() const { return false; }
    // Reads the authorisation and the subscription again; never asks.
    QCoro::Task<> refreshAccess();
    // Lets the service ask for access, then checks it again.
    QCoro::Task<> requestAccess();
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
    void accessChanged();
    void messageChanged();
    void isWorkingChanged();
    void contributesToAppleMusicHistoryChanged();
    void activeAudioVariantChanged();

private:
    void setAccess(Access access, std::optional<QString> message);
    void setWorking(bool working);

    std::unique_ptr<AppleMusic::Service> m_service;
    Access m_access = Access::needsPermission;
    std::optional<QString> m_message;
    bool m_isWorking = false;
    // Cancelled as the player goes: its requests end.
    CancellationSource m_closing;
};

} // namespace velmo
