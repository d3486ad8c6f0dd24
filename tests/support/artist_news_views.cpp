/*
 * Prepares the Artist News screen in three states, with the news refresh run before the view is
 * handed over. A shared helper creates an ArtistNewsWorld under the view's owner, lets an optional
 * hook change it, starts the refresh and waits until it ends or 30 seconds pass. The story entry
 * also writes a cache file before that and opens a story after it, so its steps have to stay in
 * this order.
 */
#include "tests/support/artist_news_views.h"

#include "tests/support/artist_news_world.h"
#include "velmo/aihub/mac_grounded_news_view_model.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/library/mac_library.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace velmo::test {

namespace {

const QUrl kNewsView(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacGroundedNewsView.qml"));
const QSize kSize(1180, 1000);
const QStringList kArtists {QStringLiteral("Avery Stone"), QStringLiteral("Blue Harbour"),
    QStringLiteral("Cass Rivera"), QStringLiteral("Delta Fern"), QStringLiteral("Echo Vale")};

// The briefing fetched before the screen shows, so that the picture is the
// finished one.
ArtistNewsWorld *briefed(ViewServices &services, QObject &owner, const std::function<void(ArtistNewsWorld &)> &setUp)
{
    auto *world = new ArtistNewsWorld(
        services.defaults, services.artworkCache, ArtistNewsWorld::tracksBy(kArtists, true), &owner);
    // The hook runs before the refresh because the feed's handler looks at the world's lists when
    // a request arrives. An empty function, as made from `{}`, is skipped.
    if (setUp)
        setUp(*world);
    // Shared with the refresh, which may end after a wait that gave up.
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes its data as parameters. Parameters are kept in the
    // coroutine's frame, while captures would belong to the lambda temporary, which is gone after
    // this statement although the coroutine may still be suspended.
    QCoro::Task<> refreshing = [](ArtistNewsService &news, std::shared_ptr<bool> end) -> QCoro::Task<> {
        QCoro::Task<> running = news.refresh(false);
        co_await running;
        *end = true;
    }(world->news(), done);
    // Waits by running the event loop, so the refresh can go on meanwhile. A timeout is not fatal:
    // a warning is logged and the world is returned as it stands.
    if (!QTest::qWaitFor([done] { return *done; }, 30000))
        qWarning("The news briefing was not ready in 30 s; the picture shows it unfinished.");
    return world;
}

QVariantMap viewOf(ArtistNewsWorld &world)
{
    return {{QStringLiteral("model"), QVariant::fromValue(&world.view())}};
}

} // namespace

ViewEntry artistNews(const char *name)
{
    return {QString::fromLatin1(name), kNewsView, false, kSize,
        [](ViewServices &services, QObject &owner) { return viewOf(*briefed(services, owner, {})); }};
}

ViewEntry artistNewsEmpty(const char *name)
{
    return {QString::fromLatin1(name), kNewsView, false, kSize, [](ViewServices &services, QObject &owner) {
                // All five artists fail, so no search brings a story.
                return viewOf(*briefed(services, owner, [](ArtistNewsWorld &world) { world.failing = kArtists; }));
            }};
}

ViewEntry artistNewsStory(const char *name)
{
    return {QString::fromLatin1(name), kNewsView, false, kSize, [](ViewServices &services, QObject &owner) {
                // Today's story of the first artist as the cache keeps it, with
                // search suggestions.
                const AIService::ArtistNews item {kArtists[0],
                    QStringLiteral("Avery Stone announces a new album and a world tour"),
                    QStringLiteral("Avery Stone will release her fourth album in March and take it on a "
                                   "thirty-date tour of Europe and North America, starting in Lisbon."),
                    {{QStringLiteral("Daily Post"), QStringLiteral("https://www.dailypost.example/avery")},
                        {QString(), QStringLiteral("https://www.soundweekly.example/news/avery-stone")},
                        {QStringLiteral("Old copy"), QStringLiteral("file:///tmp/avery.html")}},
                    QStringLiteral(
                        R"(<div class="chips"><a href="https://www.search.example/search?q=avery+stone+tour">)"
                        R"(Avery Stone tour dates</a><a href="https://www.search.example/search?q=avery+stone+album">)"
                        R"(Avery Stone new album</a></div>)"),
                    ArtistNewsWorld::now(), AIService::ArtistNews::kSourceVersion};
                // The same path that ArtistNewsWorld gives its news service, written before the
                // world exists so that the service can find it. The entry is keyed by the
                // lower-cased name, here "avery stone".
                QFile file(QDir::homePath() + QStringLiteral("/artist-news-cache.json"));
                if (file.open(QIODevice::WriteOnly))
                    file.write(QJsonDocument(QJsonObject {{kArtists[0].toLower(), item.toJson()}}).toJson());
                file.close();
                ArtistNewsWorld *world = briefed(services, owner, {});
                // The story is chosen by position, so the refresh has to have filled the list
                // first.
                world->view().openStory(0);
                return viewOf(*world);
            }};
}

} // namespace velmo::test
