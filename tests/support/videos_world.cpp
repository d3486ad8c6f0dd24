/*
 * Prepares a folder of cached videos and then the services that read it. The constructor writes
 * the pictures and the encoded cache file first and builds the Services bundle last; the accessors
 * return references into that bundle, valid while the world lives.
 */
#include "tests/support/videos_world.h"

#include "platform/app_paths.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/settings_fixture.h"
#include "velmo/aihub/mac_videos_view_model.h"
#include "velmo/artists/artist_video_discovery.h"
#include "velmo/artists/mac_artist_video_service.h"
#include "velmo/artists/mac_you_tube_artist_video_fetcher.h"
#include "velmo/online/online_endpoints.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QStandardPaths>

namespace velmo::test {

namespace {

// A thumbnail of the video site's shape: a diagonal wash of two colours.
void writeThumbnail(const QString &path, int seed)
{
    QImage image(640, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wash(0, 0, 640, 360);
    // The remainder keeps the hue within 0 to 359: seed 1 gives 67 and 207, seed 6 gives 402 and
    // so 42.
    wash.setColorAt(0, QColor::fromHsv((seed * 67) % 360, 170, 200));
    wash.setColorAt(1, QColor::fromHsv((seed * 67 + 140) % 360, 200, 70));
    painter.fillRect(image.rect(), wash);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 14));
    // The product is taken before the remainder, so the centre moves from 200 to at most 400: seed
    // 7 gives 280 % 240 = 40 and x = 240.
    painter.drawEllipse(QPoint(200 + seed * 40 % 240, 180), 110, 110);
    painter.end();
    image.save(path, "JPEG", 88);
}

QString cacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmo-test-videos");
}

} // namespace

// Members are built in the order declared here and destroyed in reverse. The session needs the
// online switch and the clock, the endpoints need the running site, and the view needs the rest,
// so moving a member can hand out an object that is not built yet.
struct VideosWorld::Services {
    FakeHttpServer site;
    OnlineFeatures online;
    ManualPlayerClock clock;
    NetworkSession session {online, clock};
    OnlineEndpoints endpoints;
    MacArtistVideoService videos;
    RecordingUrlOpener opener;
    MacVideosViewModel view;

    static OnlineEndpoints endpointsOf(const FakeHttpServer &site)
    {
        OnlineEndpoints::Addresses addresses;
        addresses.videoWebHost = site.baseUrl().toString();
        addresses.videoImageHost = site.baseUrl().toString();
        return OnlineEndpoints(addresses);
    }

    Services(MacLibrary &library, UserDefaults &defaults)
        : online(defaults),
          endpoints(endpointsOf(site)),
          videos({.directory = cacheDirectory(),
                     .now = [this] { return clock.now(); },
                     .refreshInterval = 2'592'000,
                     .missRetryInterval = 86'400,
                     .interRequestDelay = 0},
              std::make_unique<MacYouTubeArtistVideoFetcher>(session, endpoints), session),
          view({library, videos, online, opener, endpoints.videoWebHost()})
    { }
};

MacArtistVideo VideosWorld::video(const QString &artist, int n)
{
    return {artist, QStringLiteral("vid-%1").arg(n), artist + QStringLiteral(" (Official Video)"),
        QStringLiteral("thumb-%1.jpg").arg(n), ManualPlayerClock().now()};
}

VideosWorld::VideosWorld(
    MacLibrary &library, UserDefaults &defaults, const QList<MacArtistVideo> &cached, QObject *parent)
    : QObject(parent)
{
    const QString directory = cacheDirectory();
    QDir().mkpath(directory);
    MacArtistVideoService::State state;
    QSet<QString> written;
    int n = 0;
    for (const MacArtistVideo &video : cached) {
        ++n;
        // A picture is drawn once per file name, in the colours of the first video that names it,
        // and a name that is not a plain file name is not written.
        if (!written.contains(video.thumbnailFile) && MacVideosViewModel::isPlainFileName(video.thumbnailFile)) {
            writeThumbnail(directory + QLatin1Char('/') + video.thumbnailFile, n);
            written.insert(video.thumbnailFile);
        }
        state.videos.insert(ArtistVideoDiscovery::normalizedArtist(video.artist).value_or(video.artist), video);
    }
    QFile cache(directory + QLatin1Char('/') + MacArtistVideoService::kCacheFileName);
    if (cache.open(QIODevice::WriteOnly))
        cache.write(state.encoded());
    // Closing flushes the cache to disk before the service over that folder is built.
    cache.close();
    m_services = std::make_unique<Services>(library, defaults);
    m_services->online.setEnabled(true);
}

// Defaulted here, where Services is a complete type, as unique_ptr needs for deleting it.
VideosWorld::~VideosWorld() = default;

FakeHttpServer &VideosWorld::site()
{
    return m_services->site;
}

OnlineFeatures &VideosWorld::online()
{
    return m_services->online;
}

MacArtistVideoService &VideosWorld::videos()
{
    return m_services->videos;
}

RecordingUrlOpener &VideosWorld::opener()
{
    return m_services->opener;
}

MacVideosViewModel &VideosWorld::view()
{
    return m_services->view;
}

} // namespace velmo::test
