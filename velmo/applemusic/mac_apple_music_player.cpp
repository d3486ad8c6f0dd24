#include "velmo/applemusic/mac_apple_music_player.h"

#include "velmo/musicservice/apple_music_service.h"

#include <QPointer>

namespace velmo {

MacAppleMusicPlayer::MacAppleMusicPlayer(std::unique_ptr<AppleMusic::Service> service, QObject *parent)
    : QObject(parent), m_service(std::move(service))
{ }

MacAppleMusicPlayer::~MacAppleMusicPlayer()
{
    m_closing.cancel();
}

QCoro::Task<> MacAppleMusicPlayer::refreshAccess()
{
    if (!m_service)
        co_return;
    if (m_service->authorizationStatus() != AppleMusic::AuthorizationStatus::authorized) {
        setAccess(Access::needsPermission, std::nullopt);
        co_return;
    }
    const QPointer<MacAppleMusicPlayer> self(this);
    QCoro::Task<Result<AppleMusic::Subscription>> reading = m_service->subscription(m_closing.token());
    const Result<AppleMusic::Subscription> subscription = co_await reading;
    if (!self)
        co_return;
    if (!subscription) {
        setAccess(Access::unavailable,
            QStringLiteral("Apple Music is temporarily unavailable. Check your connection and try again."));
    } else if (!subscription->canPlayCatalogContent) {
        setAccess(Access::unavailable,
            QStringLiteral("An active Apple Music subscription is required to play catalog music in Velmo."));
    } else {
        setAccess(Access::ready, std::nullopt);
    }
}

QCoro::Task<> MacAppleMusicPlayer::requestAccess()
{
    if (!m_service)
        co_return;
    const QPointer<MacAppleMusicPlayer> self(this);
    setWorking(true);
    // The status it answers is read again by the check.
    QCoro::Task<AppleMusic::AuthorizationStatus> asking = m_service->requestAuthorization();
    co_await asking;
    if (!self)
        co_return;
    QCoro::Task<> checking = refreshAccess();
    co_await checking;
    if (!self)
        co_return;
    setWorking(false);
}

void MacAppleMusicPlayer::setAccess(Access access, std::optional<QString> message)
{
    const bool accessChanges = access != m_access;
    const bool messageChanges = message != m_message;
    m_access = access;
    m_message = std::move(message);
    if (accessChanges)
        Q_EMIT accessChanged();
    if (messageChanges)
        Q_EMIT messageChanged();
}

void MacAppleMusicPlayer::setWorking(bool working)
{
    if (working == m_isWorking)
        return;
    m_isWorking = working;
    Q_EMIT isWorkingChanged();
}

} // namespace velmo
