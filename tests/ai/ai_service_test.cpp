// The AI service's artist news brief: its packing and its JSON.
#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_service.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"

#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using ArtistNews = AIService::ArtistNews;

namespace {

// Drives the service's news brief through canned fetch coroutines, then checks its JSON form on
// its own. The fixture builds a library in a temporary home and turns the asynchronous request
// into a call that waits, so a test installs a fetch with setNewsFetch and compares what news
// returns. A fixed clock value goes in as the time of asking, which lets whole briefs, their fetch
// time included, be compared for equality.
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

QCoro::Task<Result<ArtistNewsResult>> twoArticles(QString artist, QDateTime, CancellationToken)
{
    // The %C3%A9 has to come out still escaped. QUrl's default text form would show it as é, so
    // the comparison fails if the address is not written fully encoded.
    const QUrl url(QStringLiteral("https://news.example.org/rss/articles/a%C3%A9?x=1"));
    co_return ArtistNewsResult {QStringLiteral("Lead"), QStringLiteral("A summary of ") + artist + QLatin1Char('.'),
        {{QStringLiteral("Lead"), QStringLiteral("Daily Post"), url, kNow},
            {QStringLiteral("Second"), QStringLiteral("Other Post"), url, kNow.addSecs(-60)}}};
}

QCoro::Task<Result<ArtistNewsResult>> cancelled(QString, QDateTime, CancellationToken)
{
    co_return Error::cancelled();
}

class AIServiceTest : public test::TempHomeTest {
protected:
    // Runs the event loop until the coroutine has stored its result, for at most five seconds. A
    // timeout records a test failure and returns an error, so the caller never reads an empty
    // optional.
    Result<ArtistNews> news(const QString &artist)
    {
        // Shared with the coroutine, which may still be suspended when a timeout ends this call
        // and would otherwise write to a dead local.
        const auto result = std::make_shared<std::optional<Result<ArtistNews>>>();
        // The lambda captures nothing on purpose: parameters are kept in the coroutine's frame,
        // while captures would die with the temporary lambda at the first suspension.
        QCoro::Task<> running
            = [](AIService &ai, QString name, std::shared_ptr<std::optional<Result<ArtistNews>>> out) -> QCoro::Task<> {
            QCoro::Task<Result<ArtistNews>> asking = ai.artistNews(name, kNow);
            *out = co_await asking;
        }(ai, artist, result);
        if (!QTest::qWaitFor([&] { return result->has_value(); }, 5000)) {
            ADD_FAILURE() << "the brief did not come";
            return Error::failure({});
        }
        return **result;
    }

    // Order matters: each member refers to ones above it, and destruction runs the other way, so
    // the service goes before its model.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    MacLibrary library {std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library")))};
    MusicLibrary model {library, defaults, home.filePath(QStringLiteral("model"))};
    AIService ai {model};
};

TEST_F(AIServiceTest, TheBriefCarriesThePublishersAndAddresses)
{
    // Asked before a fetch is installed, the brief comes back as an error.
    EXPECT_FALSE(news(QStringLiteral("Nova Lane")).ok());
    ai.setNewsFetch(&twoArticles);
    const Result<ArtistNews> brief = news(QStringLiteral("Nova Lane"));
    ASSERT_TRUE(brief.ok());
    const QString url = QStringLiteral("https://news.example.org/rss/articles/a%C3%A9?x=1");
    // A source keeps the publisher and address of its article, not the article's title. The two
    // articles share one address and still give two sources.
    EXPECT_EQ(brief.value(),
        (ArtistNews {QStringLiteral("Nova Lane"), QStringLiteral("Lead"), QStringLiteral("A summary of Nova Lane."),
            {{QStringLiteral("Daily Post"), url}, {QStringLiteral("Other Post"), url}}, std::nullopt, kNow, 2}));

    // The same artist as the successful call above, so the error also shows that the earlier brief
    // is not handed out again.
    ai.setNewsFetch(&cancelled);
    const Result<ArtistNews> stopped = news(QStringLiteral("Nova Lane"));
    ASSERT_FALSE(stopped.ok());
    EXPECT_TRUE(stopped.error().isCancelled());
}

TEST(ArtistNewsJson, WritesReferenceSecondsAndReadsTolerantly)
{
    ArtistNews brief {QStringLiteral("Nova Lane"), QStringLiteral("Lead"), QStringLiteral("Summary."),
        {{QStringLiteral("Daily Post"), QStringLiteral("https://a.example/1")}}, std::nullopt,
        QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), Qt::UTC), 2};
    const QJsonObject json = brief.toJson();
    // Seconds count from 1 January 2001 UTC: one day is 86,400, and the 500 ms add 0.5.
    EXPECT_EQ(json.value(QStringLiteral("fetched")).toDouble(), 86'400.5);
    EXPECT_FALSE(json.contains(QStringLiteral("searchWidgetHTML")));
    EXPECT_EQ(ArtistNews::fromJson(json, kNow), brief);
    brief.searchWidgetHTML = QStringLiteral("<div/>");
    EXPECT_EQ(ArtistNews::fromJson(brief.toJson(), kNow), brief);

    // A null headline reads like a missing one. Without "fetched" the time passed in is used, and
    // without "sourceVersion" the version is 0.
    EXPECT_EQ(ArtistNews::fromJson({{QStringLiteral("headline"), QJsonValue::Null}}, kNow),
        (ArtistNews {QStringLiteral("Unknown Artist"), QStringLiteral("Latest News"),
            QStringLiteral("No recent news available."), {}, std::nullopt, kNow, 0}));
    // Tolerance ends here: one source without an address, or a version stored as a string, rejects
    // the whole brief.
    const QJsonObject noURL {{QStringLiteral("sources"), QJsonArray {QJsonObject {{QStringLiteral("title"), "X"}}}}};
    EXPECT_EQ(ArtistNews::fromJson(noURL, kNow), std::nullopt);
    EXPECT_EQ(ArtistNews::fromJson({{QStringLiteral("sourceVersion"), "2"}}, kNow), std::nullopt);

    // Equality and hash must both take in the address: the repeated source collapses, the same
    // title at another address stays, so three entries leave two.
    const QSet<ArtistNews::Source> sources {brief.sources[0], brief.sources[0], {"Daily Post", "https://a.example/2"}};
    EXPECT_EQ(sources.size(), 2);

    // Written in field order, the widget in its place when present.
    EXPECT_EQ(brief.toOrderedJson().toJson(),
        R"({"artist":"Nova Lane","headline":"Lead","summary":"Summary.","sources":[{"title":"Daily Post",)"
        R"("url":"https://a.example/1"}],"searchWidgetHTML":"<div/>","fetched":86400.5,"sourceVersion":2})");
    // Defaults fill in field by field, so a missing summary does not disturb the artist and
    // headline that were read.
    EXPECT_EQ(ArtistNews::fromJson({{QStringLiteral("artist"), "Ava"}, {QStringLiteral("headline"), "Tour"}}, kNow),
        (ArtistNews {QStringLiteral("Ava"), QStringLiteral("Tour"), QStringLiteral("No recent news available."), {},
            std::nullopt, kNow, 0}));
}

} // namespace
