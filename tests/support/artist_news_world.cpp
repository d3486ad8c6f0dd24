/*
 * Wires the news service and the screen's model to fake servers, so that a briefing runs from
 * search to summary on repeatable data. A refresh goes from the news service to the AI service,
 * whose news fetch is replaced by a client that searches the fake feed and has the fake Gemini
 * summarise. The feed's handler and the photo fetcher read the world's public lists at request
 * time, so tests steer the results by changing those lists before a fetch.
 */
#include "tests/support/artist_news_world.h"

#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/library/track_fixture.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/settings_fixture.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/aihub/mac_grounded_news_view_model.h"
#include "velmo/aihub/mac_news_headline_artwork_loader.h"
#include "velmo/artists/artist_news_client.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"
#include "velmo/navigation/mac_navigation_requests.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include <mutex>

namespace velmo::test {

namespace {

// The artist of a news search: the quoted phrase of its "q".
QString searchedArtist(const RecordedRequest &request)
{
    const QUrlQuery query(QUrl(QString::fromUtf8(request.target)).query());
    // FullyDecoded undoes percent escapes but leaves a plus sign as it is, so a space has to
    // arrive as %20 for the name to match the world's lists.
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    static const QRegularExpression phrase(QStringLiteral("^\"([^\"]*)\""));
    // A query of "Avery Stone" in quotes followed by other words gives Avery Stone. Without a
    // quoted phrase at the start the result is an empty string.
    return phrase.match(q).captured(1);
}

QByteArray feedOf(const QString &artist, const QDateTime &now)
{
    static const QStringList stories {QStringLiteral("announces a new album and a world tour"),
        QStringLiteral("shares a surprise single"), QStringLiteral("plays a secret rooftop show")};
    static const QStringList publishers {
        QStringLiteral("Daily Post"), QStringLiteral("Sound Weekly"), QStringLiteral("The Listener")};
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Search</title>)";
    const QString slug = QString(artist).toLower().replace(u' ', u'-');
    for (qsizetype i = 0; i < stories.size(); ++i) {
        // Story 0 is one hour older than `now`, story 1 two hours and story 2 three. The time is
        // converted to UTC to suit the literal GMT, and the C locale keeps day and month names
        // English on any machine: 08:00 UTC on 18 December 2026 reads "Fri, 18 Dec 2026 08:00:00
        // GMT".
        const QString date = QLocale::c().toString(
            now.toUTC().addSecs(-3600 * (i + 1)), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        // CDATA lets the title hold an ampersand without escaping. Slug and index keep the links
        // of one feed apart: "Blue Harbour" gives blue-harbour-0 to blue-harbour-2.
        xml += "<item><title><![CDATA[" + (artist + u' ' + stories[i]).toUtf8()
            + "]]></title><link>https://127.0.0.1/rss/articles/" + slug.toUtf8() + "-" + QByteArray::number(i)
            + "</link><pubDate>" + date.toUtf8() + "</pubDate><source url=\"https://www."
            + publishers[i].toLower().remove(u' ').toUtf8() + ".example\">" + publishers[i].toUtf8()
            + "</source></item>";
    }
    return xml + "</channel></rss>";
}

} // namespace

// Members are built in declaration order, so feed and gemini stand before the headline loader and
// the transport that need their addresses, and navigation, gate and urls before the view.
struct ArtistNewsWorld::Services {
    // The world is passed in while its own constructor is still running. The lambdas may keep the
    // reference, but the feed's handler reaches through m_services, which is assigned after this
    // constructor returns, so nothing here may start a feed request.
    Services(ArtistNewsWorld &world, UserDefaults &defaults, MacArtworkImageCache &artworkCache, QList<MacTrack> tracks)
        : defaults(defaults),
          library(std::make_shared<MacLibraryStore>(QDir::homePath() + QStringLiteral("/news-library"))),
          model(library, defaults, QDir::homePath() + QStringLiteral("/news-model")),
          online(defaults),
          session(online, clock),
          transport(session, gemini.baseUrl()),
          ai(model, GeminiAccess {defaults, config, transport}),
          news(model,
              ArtistNewsService::Options {QDir::homePath() + QStringLiteral("/artist-news-cache.json"),
                  [this](QString artist, QDateTime at) { return ai.artistNews(std::move(artist), std::move(at)); },
                  [] { return ArtistNewsWorld::now(); }}),
          notes(ArtistNotesService::Options {std::nullopt,
              [&world](QString artist) -> QCoro::Task<std::optional<QByteArray>> {
                  // The list is looked at once, when the fetch starts. A held fetch resumes at the
                  // next photosReleased; a signal sent before it began to wait is not remembered.
                  if (world.heldPhotos.contains(artist))
                      co_await qCoro(&world, &ArtistNewsWorld::photosReleased);
                  // Counted after the wait and before the lookup: a held fetch is missing from the
                  // count until it is released, and an artist without a photo still counts.
                  world.photoFetches += 1;
                  if (!world.photos.contains(artist))
                      co_return std::nullopt;
                  // The prefix gives the photo its own seed, apart from the cover that tracksBy()
                  // makes from the bare name.
                  co_return ArtistNewsWorld::picture(QStringLiteral("photo ") + artist);
              },
              {}}),
          headlines(session, feed.baseUrl().host()),
          gate(defaults, config, navigation),
          view({news, online, gate, urls, {headlines, notes, library, online, artworkCache},
              [] { return ArtistNewsWorld::now().addSecs(3 * 3600); }})
    {
        library.setTracks(std::move(tracks));
        // Uses the client's live retrieval and summary steps, but with the fake feed's address and
        // a transport that leads to the fake Gemini. `this->defaults` names the member, because
        // the plain name would mean the constructor's parameter, which the lambda does not
        // capture.
        ai.setNewsFetch([this](QString artist, QDateTime at, CancellationToken cancel) {
            ArtistNewsClient client(feed.baseUrl(), ArtistNewsClient::liveRetrieve(session),
                ArtistNewsClient::liveSummarise({this->defaults, config, transport}));
            return ArtistNewsClient::fetch(std::move(client), std::move(artist), std::move(at), std::move(cancel));
        });
        // One summary serves all artists. It names Daily Post, the publisher that feedOf() gives
        // the first story.
        gemini.answerText(
            QStringLiteral(R"({"text":"The band confirmed the news in a statement, Daily Post reports."})"));
        feed.setHandler([&world](const RecordedRequest &request) {
            const QString artist = searchedArtist(request);
            {
                // Recorded before the checks below, so failing and quiet artists show up in
                // feedQueries() too. The lock covers just the append and is released before the
                // answer is built.
                const std::lock_guard lock(world.m_services->mutex);
                world.m_services->queries.append(artist);
            }
            // Checked before `quiet`, so an artist in both lists gets the 503.
            if (world.failing.contains(artist))
                return FakeHttpResponse::text("busy", 503);
            const QDateTime at = ArtistNewsWorld::now();
            const QByteArray body = world.quiet.contains(artist)
                ? QByteArray(
                    R"(<?xml version="1.0"?><rss version="2.0"><channel><title>Search</title></channel></rss>)")
                : feedOf(artist, at);
            return FakeHttpResponse(200, {{"Content-Type", "application/rss+xml"}}, body);
        });
        defaults.set(OnlineFeatures::kEnabledKey, true);
        defaults.set(AIConfig::kGeminiEnabledKey, true);
        config.setStoredKey(QStringLiteral("test-key"));
    }

    UserDefaults &defaults;
    MacLibrary library;
    MusicLibrary model;
    FakeAIConfig config;
    OnlineFeatures online;
    ManualPlayerClock clock;
    NetworkSession session;
    FakeHttpServer feed;
    FakeGemini gemini;
    DirectGeminiTransport transport;
    AIService ai;
    ArtistNewsService news;
    ArtistNotesService notes;
    MacNewsHeadlineArtworkLoader headlines;
    MacNavigationRequests navigation;
    MacAIGateModel gate;
    RecordingUrlOpener urls;
    MacGroundedNewsViewModel view;
    mutable std::mutex mutex;
    QStringList queries;
};

ArtistNewsWorld::ArtistNewsWorld(
    UserDefaults &defaults, MacArtworkImageCache &artworkCache, QList<MacTrack> tracks, QObject *parent)
    : QObject(parent)
{
    m_services = std::make_unique<Services>(*this, defaults, artworkCache, std::move(tracks));
}

ArtistNewsWorld::~ArtistNewsWorld() = default;

QList<MacTrack> ArtistNewsWorld::tracksBy(const QStringList &artists, bool covers)
{
    QList<MacTrack> tracks;
    for (qsizetype i = 0; i < artists.size(); ++i) {
        // Ids count from 0 and titles from 1: the first track is news-0, "Song 1". The cover is
        // seeded by the artist's name, so it stays the same wherever the artist stands in the
        // list.
        tracks.append(makeTrack({.id = QStringLiteral("news-%1").arg(i),
            .title = QStringLiteral("Song %1").arg(i + 1),
            .artist = artists[i],
            .album = artists[i] + QStringLiteral(" Sessions"),
            .albumArtist = artists[i],
            .artwork = covers ? std::optional<QByteArray>(picture(artists[i])) : std::nullopt}));
    }
    return tracks;
}

QByteArray ArtistNewsWorld::picture(const QString &seed)
{
    QImage image(320, 320, QImage::Format_RGB32);
    const QByteArray digest = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
    // Two digest bytes give a number from 0 to 65535; the casts are needed because char may be
    // signed. A value of 1000 gives the hues 1000 % 360 = 280 and 1000 / 360 = 2, so a seed leads
    // to the same colours in each run.
    const uint hash = uint(quint8(digest[0])) << 8 | quint8(digest[1]);
    QLinearGradient gradient(0, 0, 320, 320);
    gradient.setColorAt(0, QColor::fromHsv(int(hash % 360), 160, 120));
    gradient.setColorAt(1, QColor::fromHsv(int((hash / 360) % 360), 120, 230));
    // The painter is a temporary, so it has finished with the image before the save below.
    QPainter(&image).fillRect(image.rect(), gradient);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QDateTime ArtistNewsWorld::now()
{
    // Local time on a fixed day. feedOf() converts it to UTC, so the stories have the same age in
    // whatever zone the tests run.
    return QDateTime(QDate(2026, 12, 18), QTime(9, 0));
}

MacLibrary &ArtistNewsWorld::library()
{
    return m_services->library;
}
OnlineFeatures &ArtistNewsWorld::online()
{
    return m_services->online;
}
FakeHttpServer &ArtistNewsWorld::feed()
{
    return m_services->feed;
}
FakeGemini &ArtistNewsWorld::gemini()
{
    return m_services->gemini;
}
FakeAIConfig &ArtistNewsWorld::config()
{
    return m_services->config;
}
ArtistNewsService &ArtistNewsWorld::news()
{
    return m_services->news;
}
ArtistNotesService &ArtistNewsWorld::notes()
{
    return m_services->notes;
}
RecordingUrlOpener &ArtistNewsWorld::urls()
{
    return m_services->urls;
}
MacGroundedNewsViewModel &ArtistNewsWorld::view()
{
    return m_services->view;
}

std::unique_ptr<MacGroundedNewsViewModel> ArtistNewsWorld::makeView()
{
    Services &s = *m_services;
    // Takes over the first view's artwork services and the same later clock: at 12:00 the feed's
    // stories, dated 08:00 to 06:00, are four to six hours old. The caller owns the model and has
    // to drop it before the world whose services it is built over.
    return std::make_unique<MacGroundedNewsViewModel>(MacGroundedNewsViewModel::Services {s.news, s.online, s.gate,
        s.urls, s.view.artwork()->services(), [] { return ArtistNewsWorld::now().addSecs(3 * 3600); }});
}

QStringList ArtistNewsWorld::feedQueries() const
{
    // The copy is made under the lock, so the caller can read it while the handler goes on
    // appending. An artist searched for twice is listed twice.
    const std::lock_guard lock(m_services->mutex);
    return m_services->queries;
}

} // namespace velmo::test
