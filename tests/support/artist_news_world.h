#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmo {
class ArtistNewsService;
class ArtistNotesService;
class MacArtworkImageCache;
class MacGroundedNewsViewModel;
class MacLibrary;
class OnlineFeatures;
class UserDefaults;
struct MacTrack;
} // namespace velmo

namespace velmo::test {

class FakeAIConfig;
class FakeGemini;
class FakeHttpServer;
class RecordingUrlOpener;

// The Artist News screen's services over a library of its own: the real
// news service with its cache in the home folder, fetching from a fake news
// feed and summarising through a fake Gemini, both on loopback; the artist
// notes in memory with a photo fetcher that finds the artists named in
// `photos`; the headline loader on the world's session; a recording link
// opener; the gate and the screen's model. Gemini is usable (Online
// Features on, Gemini on, a key stored). The service's clock stands at
// `now()`, the bylines' three hours later.
//
// The feed answers every artist with three stories of its own unless the
// artist is among `quiet` (no stories) or `failing` (status 503).
class ArtistNewsWorld : public QObject {
    Q_OBJECT

public:
    ArtistNewsWorld(
        UserDefaults &defaults, MacArtworkImageCache &artworkCache, QList<MacTrack> tracks, QObject *parent = nullptr);
    ~ArtistNewsWorld() override;

    // One track by each of `artists`, with a cover when `covers`.
    static QList<MacTrack> tracksBy(const QStringList &artists, bool covers);
    // A gradient picture, PNG.
    static QByteArray picture(const QString &seed);

    static QDateTime now();

    QStringList quiet;
    QStringList failing;
    QStringList photos;
    // Photos whose fetch waits for `releasePhotos`.
    QStringList heldPhotos;
    void releasePhotos() { Q_EMIT photosReleased(); }
    // Photo fetches that ended.
    int photoFetches = 0;

    MacLibrary &library();
    OnlineFeatures &online();
    FakeHttpServer &feed();
    FakeGemini &gemini();
    FakeAIConfig &config();
    ArtistNewsService &news();
    ArtistNotesService &notes();
    RecordingUrlOpener &urls();
    MacGroundedNewsViewModel &view();
    // Another screen's model over the same services.
    std::unique_ptr<MacGroundedNewsViewModel> makeView();
    // The artists the feed was asked about, in order.
    QStringList feedQueries() const;

Q_SIGNALS:
    void photosReleased();

private:
    struct Services;
    std::unique_ptr<Services> m_services;
};

} // namespace velmo::test
