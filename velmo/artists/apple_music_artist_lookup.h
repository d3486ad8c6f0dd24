#pragma once

#include "platform/cancellation.h"
#include "velmo/artists/apple_music_artist_request.h"
#include "velmo/musicservice/apple_music_values.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

#include <qcoro/qcorotask.h>

namespace velmo {

class UserDefaults;
namespace AppleMusic {
class Service;
}

// Finds the Apple Music catalogue artist of a library artist: searches the
// name, ties catalogue artists to the request's album and song, orders them
// evidence first and selects one when the name leaves no doubt. Every outcome
// is left in its properties; only the latest `load` publishes. Never asks for
// access itself. Main thread; the service and defaults outlive it.
class AppleMusicArtistLookup : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool needsPermission READ needsPermission NOTIFY needsPermissionChanged)
public:
    static constexpr int kArtistLimit = 25;
    static constexpr int kEvidenceLimit = 10;
    static constexpr int kEvidenceReloads = 4;
    static inline const QString kOnlineKey = QStringLiteral("online.enabled");

    struct Match {
        AppleMusic::Artist artist;
        // The request's album or song title that ties the artist to it.
        std::optional<QString> evidence;

        friend bool operator==(const Match &, const Match &) = default;
    };

    AppleMusicArtistLookup(AppleMusic::Service &service, UserDefaults &defaults, QObject *parent = nullptr);

    const QList<Match> &matches() const { return m_matches; }
    const std::optional<AppleMusic::Artist> &selected() const { return m_selected; }
    // The page may choose any artist of `matches`, or none.
    void setSelected(std::optional<AppleMusic::Artist> artist);
    const std::optional<QString> &message() const { return m_message; }
    bool loading() const { return m_loading; }
    bool needsPermission() const { return m_needsPermission; }
    const QUuid &loadID() const { return m_loadID; }

    // Looks the request up from the start; a newer load makes this one's
    // results go unseen, and a cancelled one shows no sentence.
    QCoro::Task<> load(AppleMusicArtistRequest request, CancellationToken cancel = {});
    // Publishes the gathered matches evidence first and selects the clear one.
    void applyResults(const QList<Match> &working, const AppleMusicArtistRequest &request);

    static QString namedArtistMessage();
    static QString onlineOffMessage();
    static QString allowAccessMessage();
    static QString accessUnavailableMessage();
    static QString couldNotFindMessage();
    static QString noMatchMessage(const QString &artist);

Q_SIGNALS:
    void matchesChanged();
    void selectedChanged();
    void messageChanged();
    void loadingChanged();
    void needsPermissionChanged();

private:
    void setMatches(QList<Match> matches);
    void setMessage(std::optional<QString> message);
    void setLoading(bool loading);
    void setNeedsPermission(bool needs);

    AppleMusic::Service &m_service;
    UserDefaults &m_defaults;
    QList<Match> m_matches;
    std::optional<AppleMusic::Artist> m_selected;
    std::optional<QString> m_message;
    bool m_loading = true;
    bool m_needsPermission = false;
    QUuid m_loadID = QUuid::createUuid();
};

} // namespace velmo
