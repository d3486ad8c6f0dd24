// The update check against a loopback HTTPS feed whose certificate the test
// makes and trusts.
#include "velmo/app/mac_direct_updater.h"

#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_certificate.h"

#include <QSslConfiguration>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace velmo;

// updateFeedURL takes a raw setting and returns no value for what it refuses, so callers need no
// separate check of the address.
TEST(UpdateFeed, OnlyAnExpandedHttpsAddressIsAFeed)
{
    struct Case {
        QVariant value;
        bool accepted;
    };
    // The scheme is matched as written: the upper-case HTTPS is refused, although QUrl would lower
    // it. A "$(" left in the text marks a setting that was not expanded, even behind a valid
    // scheme. A scheme without a host, a number and a null value are refused too.
    const Case cases[] = {
        {QStringLiteral("https://updates.velmo.invalid/feed.json"), true},
        {QStringLiteral("http://updates.velmo.invalid/feed.json"), false},
        {QStringLiteral("HTTPS://updates.velmo.invalid/feed.json"), false},
        {QStringLiteral("ftp://updates.velmo.invalid/feed.json"), false},
        {QStringLiteral("$(VELMO_UPDATE_FEED_URL)"), false},
        {QStringLiteral("https://$(HOST)/feed.json"), false},
        {QStringLiteral(""), false},
        {QStringLiteral("https://"), false},
        {QVariant(42), false},
        {QVariant(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(updateFeedURL(c.value).has_value(), c.accepted);
    }
    EXPECT_FALSE(MacDirectUpdater::buildFeedURL()); // the build setting is empty by default
}

// Runs the updater against two loopback servers, one with TLS and one without. The members are
// initialised in the order declared: the saved configuration before SetUp changes the default, the
// certificate before the server that presents it, and the defaults before the switches that read
// them.
class UpdateCheckTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        // Adds the test's certificate to a copy, so m_saved stays as it was for restoring.
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificate(m_certificate.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    // The default TLS configuration belongs to the whole process, so it is put back even when a
    // test fails half way.
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(m_saved); }

    // Runs one check as version 1.1.0 and blocks in an event loop until the task ends, which keeps
    // the local updater alive for all of it. An empty feed stands for a build without a usable
    // address.
    UpdateCheckResult check(const std::optional<QUrl> &feed)
    {
        MacDirectUpdater updater(feed, online, QVersionNumber(1, 1, 0));
        return QCoro::waitFor(updater.checkForUpdates());
    }

    QSslConfiguration m_saved = QSslConfiguration::defaultConfiguration();
    test::TestCertificate m_certificate = test::makeLoopbackCertificate();
    test::FakeHttpServer https {m_certificate.certificate, m_certificate.key};
    test::FakeHttpServer http;
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
};

TEST_F(UpdateCheckTest, ReportsWhatTheFeedSays)
{
    const QUrl feed = https.baseUrl().resolved(QUrl(QStringLiteral("/feed.json")));
    struct Case {
        const char *name;
        test::FakeHttpResponse answer;
        QString text;
    };
    // Each failing row breaks one rule only. "2.0" has two parts instead of three; the 70000 bytes
    // of notes alone exceed 65536 while the version stays valid; the 500 reply carries the same
    // body as the first row.
    const Case cases[] = {
        {"newer", test::FakeHttpResponse::json(R"({"version": "1.2.0"})"), QStringLiteral("Velmo 1.2.0 is available.")},
        {"the same", test::FakeHttpResponse::json(R"({"version": "1.1.0"})"), QStringLiteral("Velmo is up to date.")},
        {"older", test::FakeHttpResponse::json(R"({"version": "0.9.12"})"), QStringLiteral("Velmo is up to date.")},
        {"not a version", test::FakeHttpResponse::json(R"({"version": "2.0"})"),
            QStringLiteral("Velmo could not check for updates.")},
        {"over 64 KiB",
            test::FakeHttpResponse::json(R"({"version": "1.2.0", "notes": ")" + QByteArray(70000, 'x') + "\"}"),
            QStringLiteral("Velmo could not check for updates.")},
        {"an error status", test::FakeHttpResponse::json(R"({"version": "1.2.0"})", 500),
            QStringLiteral("Velmo could not check for updates.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the answer of the previous round on the same path.
        https.route("GET", "/feed.json", c.answer);
        EXPECT_EQ(check(feed).text(), c.text);
    }
    // One request for each row, so a failed check is not repeated.
    EXPECT_EQ(https.requests().size(), qsizetype(std::size(cases)));
}

// Addresses that are not a feed send nothing; a redirect off https is not
// followed; a certificate nobody trusts fails.
TEST_F(UpdateCheckTest, NothingGoesOutButToATrustedHttpsFeed)
{
    // A version that would count as newer: if this server were asked, the outcome would be
    // available and the request would be recorded.
    http.route("GET", "/feed.json", test::FakeHttpResponse::json(R"({"version": "9.0.0"})"));
    const QString plain = http.baseUrl().resolved(QUrl(QStringLiteral("/feed.json"))).toString();
    // updateFeedURL gives no value for any of the three, so the updater starts without a feed and
    // reports failure.
    for (const QString &value : {plain, QString(), QStringLiteral("$(FEED)")}) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(check(updateFeedURL(value)).outcome, UpdateCheckResult::Outcome::failed);
    }
    https.route("GET", "/moved", {302, {{"Location", plain.toUtf8()}}, {}, 0});
    EXPECT_EQ(
        check(https.baseUrl().resolved(QUrl(QStringLiteral("/moved")))).outcome, UpdateCheckResult::Outcome::failed);
    // The redirect pointed here, so an empty list proves that it was refused before anything was
    // sent. The single request on the other server is the one for /moved.
    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_EQ(https.requests().size(), 1);

    // Takes the trust away again. The server and its valid answer are as before, so the failure
    // comes from the certificate. The updater is made inside check, after this change.
    QSslConfiguration::setDefaultConfiguration(m_saved);
    https.route("GET", "/feed.json", test::FakeHttpResponse::json(R"({"version": "1.2.0"})"));
    EXPECT_EQ(check(https.baseUrl().resolved(QUrl(QStringLiteral("/feed.json")))).outcome,
        UpdateCheckResult::Outcome::failed);
}

// At start it checks only while online features are on; a person's check
// always goes out.
TEST_F(UpdateCheckTest, TheStartCheckWaitsForOnlineFeatures)
{
    https.route("GET", "/feed.json", test::FakeHttpResponse::json(R"({"version": "1.2.0"})"));
    const QUrl feed = https.baseUrl().resolved(QUrl(QStringLiteral("/feed.json")));
    online.setEnabled(false);
    MacDirectUpdater updater(feed, online, QVersionNumber(1, 1, 0));
    QList<UpdateCheckResult> results;
    QObject::connect(
        &updater, &MacDirectUpdater::checkFinished, [&results](const UpdateCheckResult &result) { results << result; });
    updater.start();
    // start() returned without beginning a check, so the one request counted below belongs to the
    // explicit call.
    EXPECT_FALSE(updater.checking());
    EXPECT_EQ(QCoro::waitFor(updater.checkForUpdates()).text(), QStringLiteral("Velmo 1.2.0 is available."));
    EXPECT_EQ(https.requests().size(), 1);

    online.setEnabled(true);
    updater.start();
    // The flag is set before start() returns, without a turn of the event loop.
    EXPECT_TRUE(updater.checking());
    // The count includes the earlier explicit check, so the second request is the start check's.
    ASSERT_TRUE(https.waitForRequests(2));
    // A request seen by the server is not yet a result, hence the second wait. The explicit check
    // emitted checkFinished as well, which makes this result number two and results[1] valid.
    ASSERT_TRUE(QTest::qWaitFor([&results] { return results.size() == 2; }, 15000));
    EXPECT_EQ(results[1].outcome, UpdateCheckResult::Outcome::available);
}
