/*
 * Shows the Last.fm connection as card rows, derived afresh from the scrobbler and the online
 * switch on each read. The free functions hold the rules on plain values, and the model only feeds
 * them its current state. Connecting takes two steps: connectAccount() obtains a page and opens
 * it, and finishConnecting() completes the authorisation afterwards. One signal, changed(), serves
 * all the properties, so any change makes QML read them again.
 */
#include "velmo/settings/last_fm_card_model.h"

#include "platform/desktop/url_opener.h"
#include "platform/online_features.h"
#include "velmo/online/last_fm_scrobbler.h"

#include <QPointer>

namespace velmo {

LastFmConnectionState lastFmConnectionState(bool hasSessionKey, bool hasUsername, bool hasPendingToken)
{
    // A full connection outranks a leftover token. A session key without a user name falls
    // through: with a pending token it counts as awaiting approval, otherwise as not connected.
    if (hasSessionKey && hasUsername)
        return LastFmConnectionState::connected;
    return hasPendingToken ? LastFmConnectionState::awaitingApproval : LastFmConnectionState::notConnected;
}

QString queuedPlaysText(int count)
{
    if (count < 1)
        return {};
    return QString::number(count) + (count == 1 ? QStringLiteral(" queued play") : QStringLiteral(" queued plays"));
}

LastFmCardEnabling lastFmCardEnabling(LastFmConnectionState state, bool online, bool working)
{
    // Connecting and finishing need the network and must not overlap a request that is already
    // running.
    const bool request = online && !working;
    switch (state) {
    case LastFmConnectionState::notConnected:
        // The values are positional, in the struct's order: connect, finishRow, scrobble,
        // disconnect. Reordering the fields would silently change their meaning.
        return {request, false, false, false};
    case LastFmConnectionState::awaitingApproval:
        return {false, request, false, false};
    case LastFmConnectionState::connected:
        break;
    }
    // A running request doesn't matter once connected. Offline this gives {false, false, false,
    // true}, so the account can still be disconnected.
    return {false, false, online, true};
}

LastFmCardModel::LastFmCardModel(LastFMScrobbler &scrobbler, OnlineFeatures &online, UrlOpener &opener, QObject *parent)
    : QObject(parent), m_scrobbler(scrobbler), m_online(online), m_opener(opener)
{
    // The braced list compiles only while these signals share one pointer type; a signal with
    // other parameters needs its own connect().
    for (auto signal :
        {&LastFMScrobbler::usernameChanged, &LastFMScrobbler::isWorkingChanged, &LastFMScrobbler::statusMessageChanged,
            &LastFMScrobbler::queuedCountChanged, &LastFMScrobbler::isEnabledChanged,
            &LastFMScrobbler::sessionKeyChanged, &LastFMScrobbler::pendingTokenChanged,
            &LastFMScrobbler::isConnectedChanged, &LastFMScrobbler::credentialsLoaded})
        connect(&scrobbler, signal, this, &LastFmCardModel::changed);
    connect(&online, &OnlineFeatures::enabledChanged, this, &LastFmCardModel::changed);
}

LastFmConnectionState LastFmCardModel::state() const
{
    return lastFmConnectionState(m_scrobbler.sessionKey().has_value(), m_scrobbler.username().has_value(),
        m_scrobbler.pendingToken().has_value());
}

QString LastFmCardModel::stateText() const
{
    switch (state()) {
    case LastFmConnectionState::connected:
        return QStringLiteral("connected");
    case LastFmConnectionState::awaitingApproval:
        return QStringLiteral("awaitingApproval");
    case LastFmConnectionState::notConnected:
        break;
    }
    return QStringLiteral("notConnected");
}

QString LastFmCardModel::connectedHeadline() const
{
    return QStringLiteral("Connected as ") + m_scrobbler.usernameText();
}

QString LastFmCardModel::queuedText() const
{
    return queuedPlaysText(m_scrobbler.queuedCount());
}

QString LastFmCardModel::statusMessage() const
{
    return m_scrobbler.statusText();
}

bool LastFmCardModel::showsOpenLastFm() const
{
    // Depends on the page address, whereas the state depends on the token, so the two are read
    // separately.
    return m_scrobbler.pendingAuthorizationURL().has_value();
}

LastFmCardEnabling LastFmCardModel::enabling() const
{
    return lastFmCardEnabling(state(), m_online.enabled(), m_scrobbler.isWorking());
}

bool LastFmCardModel::canConnect() const
{
    return enabling().connect;
}

bool LastFmCardModel::canUseFinishRow() const
{
    return enabling().finishRow;
}

bool LastFmCardModel::canSwitchScrobbling() const
{
    return enabling().scrobble;
}

bool LastFmCardModel::scrobble() const
{
    return m_scrobbler.isEnabled();
}

void LastFmCardModel::setScrobble(bool on)
{
    // Nothing is emitted here; isEnabledChanged comes back through the constructor's connection.
    m_scrobbler.setEnabled(on);
}

QCoro::Task<> LastFmCardModel::connectAccount()
{
    // The card may be destroyed while the request runs; then no page is opened and no error is
    // written.
    const QPointer<LastFmCardModel> self(this);
    QCoro::Task<std::variant<QUrl, LastFMScrobbler::ServiceError>> beginning = m_scrobbler.beginAuthorization();
    const std::variant<QUrl, LastFMScrobbler::ServiceError> result = co_await beginning;
    if (!self)
        co_return;
    // The error goes into the scrobbler's status, from which statusMessage() reads the card's
    // text.
    if (const auto *error = std::get_if<LastFMScrobbler::ServiceError>(&result))
        m_scrobbler.setStatusMessage(error->description());
    else
        m_opener.open(std::get<QUrl>(result));
    // The page's address is kept after the token is announced.
    Q_EMIT changed();
}

QCoro::Task<> LastFmCardModel::finishConnecting()
{
    const QPointer<LastFmCardModel> self(this);
    QCoro::Task<std::optional<LastFMScrobbler::ServiceError>> finishing = m_scrobbler.finishAuthorization();
    const std::optional<LastFMScrobbler::ServiceError> error = co_await finishing;
    // The pointer is tested first, since m_scrobbler is reached through this object. Success needs
    // no step here, as the scrobbler's signals refresh the card.
    if (self && error)
        m_scrobbler.setStatusMessage(error->description());
}

void LastFmCardModel::startConnecting()
{
    // The task is dropped without being cancelled, so the request carries on after the click
    // returns.
    QCoro::Task<> task = connectAccount();
    Q_UNUSED(task);
}

void LastFmCardModel::startFinishing()
{
    QCoro::Task<> task = finishConnecting();
    Q_UNUSED(task);
}

void LastFmCardModel::openLastFm()
{
    // Without a pending page the click does nothing.
    if (const std::optional<QUrl> page = m_scrobbler.pendingAuthorizationURL())
        m_opener.open(*page);
}

void LastFmCardModel::cancel()
{
    m_scrobbler.cancelAuthorization();
    // No connected signal is specific to the page address, so the card announces the change itself
    // to refresh showsOpenLastFm.
    Q_EMIT changed();
}

void LastFmCardModel::disconnectAccount()
{
    m_scrobbler.disconnect();
    Q_EMIT changed();
}

} // namespace velmo
