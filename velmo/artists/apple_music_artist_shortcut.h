#pragma once

#include "platform/cancellation.h"
#include "velmo/artists/apple_music_artist_choices.h"
#include "velmo/artists/apple_music_artist_lookup.h"
#include "velmo/artists/apple_music_artist_request.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

namespace velmo {

class AppleMusicArtistPages;
class ArtistPortraitStore;
class UserDefaults;

// The page the main window shows for a request to see a library artist in
// Apple Music: the lookup's progress, its status with one way on, the
// choice among several artists, or the chosen artist's page. It looks the
// request up as it is made, again at every new request or retry (the older
// lookup cancelled first), and cancels the lookup as it goes.
class AppleMusicArtistShortcut : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
    Q_PROPERTY(QString returnTitle READ returnTitle NOTIFY requestChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY requestChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY requestChanged)
    // "artist", "progress", "status" or "choices".
    Q_PROPERTY(QString content READ content NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString statusAction READ statusAction NOTIFY stateChanged)
    Q_PROPERTY(bool showsChangeButton READ showsChangeButton NOTIFY stateChanged)
    Q_PROPERTY(AppleMusicArtistChoices *choices READ choices CONSTANT)
    // The chosen artist's page: its QML and the object it shows.
    Q_PROPERTY(QUrl pageSource READ pageSource CONSTANT)
    Q_PROPERTY(QObject *page READ page NOTIFY pageChanged)
    // The store the rows' pictures come from.
    Q_PROPERTY(QObject *portraits READ portraits CONSTANT)
public:
    struct Services {
        AppleMusic::Service *service = nullptr;
        UserDefaults *defaults = nullptr;
        const AppleMusicArtistPages *pages = nullptr;
        ArtistPortraitStore *portraits = nullptr;
        // Reads Apple Music's access again once artists were found.
        std::function<QCoro::Task<>()> refreshAccess;
    };

    // The services (all set) outlive the page.
    AppleMusicArtistShortcut(Services services, AppleMusicArtistRequest request, QString returnTitle,
        std::function<void()> goBack, QObject *parent = nullptr);
    ~AppleMusicArtistShortcut() override;

    // Another request on the same page: looked up when it differs.
    void setRequest(AppleMusicArtistRequest request, QString returnTitle);
    const AppleMusicArtistRequest &request() const { return m_request; }
    // The running lookup's: the request's id in upper case, "|", the retries.
    QString taskKey() const;

    AppleMusicArtistLookup &lookup() { return m_lookup; }
    QString returnTitle() const { return m_returnTitle; }
    QString artist() const { return m_request.artist; }
    QString progressText() const;
    QString content() const;
    QString message() const { return m_lookup.message().value_or(QString()); }
    QString statusAction() const;
    bool showsChangeButton() const;
    AppleMusicArtistChoices *choices() { return &m_choices; }
    QUrl pageSource() const;
    QObject *page() const { return m_page; }
    QObject *portraits() const;

    // The page goes: its lookup stops and publishes nothing more.
    void cancel();

    Q_INVOKABLE void goBack();
    // Back to the choice, without a new search.
    Q_INVOKABLE void chooseDifferentArtist();
    Q_INVOKABLE void choose(int row);
    // "Allow Apple Music Access" asks for access first; both look up again.
    Q_INVOKABLE void performStatusAction();

Q_SIGNALS:
    void requestChanged();
    void stateChanged();
    void pageChanged();

private:
    void restart();
    QCoro::Task<> runLookup(AppleMusicArtistRequest request, CancellationToken cancel);
    QCoro::Task<> askForAccessThenRetry();
    void retry();
    void updatePage();

    Services m_services;
    AppleMusicArtistRequest m_request;
    QString m_returnTitle;
    std::function<void()> m_goBack;
    AppleMusicArtistLookup m_lookup;
    AppleMusicArtistChoices m_choices;
    int m_retry = 0;
    QString m_runningKey;
    CancellationSource m_running;
    QPointer<QObject> m_page;
};

} // namespace velmo
