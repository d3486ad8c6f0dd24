#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class LastFMScrobbler;
class OnlineFeatures;
class UrlOpener;

// Where the Last.fm connection stands, derived on every read.
enum class LastFmConnectionState { notConnected, awaitingApproval, connected };

// Connected needs both a session key and a user name; a pending token
// without them is a connection awaiting approval.
LastFmConnectionState lastFmConnectionState(bool hasSessionKey, bool hasUsername, bool hasPendingToken);
// "1 queued play", "2 queued plays"; empty for none.
QString queuedPlaysText(int count);

// Which of the card's controls take input; a control that the state does not
// show takes none. Offline, only "Disconnect Last.fm" does.
struct LastFmCardEnabling {
    bool connect; // "Connect Last.fm"
    bool finishRow; // "Finish Connecting", "Open Last.fm" and "Cancel"
    bool scrobble; // the "Scrobble" switch
    bool disconnect; // "Disconnect Last.fm"

    friend bool operator==(const LastFmCardEnabling &, const LastFmCardEnabling &) = default;
};
LastFmCardEnabling lastFmCardEnabling(LastFmConnectionState state, bool online, bool working);

// The "Last.fm" card over the scrobbler: the rows of the connection state,
// their enabling, the queued plays and the status line. The connection steps
// run as tasks; a failure's text goes into the scrobbler's status, and the
// authorisation page opens through the link opener.
class LastFmCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its cards.")
    // "notConnected", "awaitingApproval" or "connected".
    Q_PROPERTY(QString state READ stateText NOTIFY changed)
    Q_PROPERTY(QString connectedHeadline READ connectedHeadline NOTIFY changed)
    Q_PROPERTY(QString queuedText READ queuedText NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool showsOpenLastFm READ showsOpenLastFm NOTIFY changed)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)
    Q_PROPERTY(bool canUseFinishRow READ canUseFinishRow NOTIFY changed)
    Q_PROPERTY(bool canSwitchScrobbling READ canSwitchScrobbling NOTIFY changed)
    Q_PROPERTY(bool scrobble READ scrobble WRITE setScrobble NOTIFY changed)

public:
    LastFmCardModel(LastFMScrobbler &scrobbler, OnlineFeatures &online, UrlOpener &opener, QObject *parent = nullptr);

    LastFmConnectionState state() const;
    QString stateText() const;
    QString connectedHeadline() const;
    QString queuedText() const;
    QString statusMessage() const;
    bool showsOpenLastFm() const;
    bool canConnect() const;
    bool canUseFinishRow() const;
    bool canSwitchScrobbling() const;
    bool scrobble() const;
    void setScrobble(bool on);

    // "Connect Last.fm": begins the connection and opens the page it gives.
    QCoro::Task<> connectAccount();
    // "Finish Connecting".
    QCoro::Task<> finishConnecting();

    // The buttons: the tasks above run on by themselves.
    Q_INVOKABLE void startConnecting();
    Q_INVOKABLE void startFinishing();
    Q_INVOKABLE void openLastFm();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void disconnectAccount();

Q_SIGNALS:
    void changed();

private:
    LastFmCardEnabling enabling() const;

    LastFMScrobbler &m_scrobbler;
    OnlineFeatures &m_online;
    UrlOpener &m_opener;
};

} // namespace velmo
