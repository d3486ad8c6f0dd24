#include "tests/phonelink/remote_control_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <cmath>

using namespace velmo;
using namespace std::chrono_literals;
using test::RemoteControlTest;

namespace {

struct Answer {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// One state request through curl and through Qt's client, each with the
// headers as given.
Answer curlState(const QString &url, const QStringList &headers)
{
    QStringList arguments {QStringLiteral("-w"), QStringLiteral("\n%{http_code}\n%{content_type}")};
    for (const QString &header : headers)
        arguments << QStringLiteral("-H") << header;
    const test::CurlResult result = test::curl(arguments << url);
    const QList<QByteArray> lines = result.output.split('\n');
    if (result.exitCode != 0 || lines.size() < 3)
        return {};
    return {lines[lines.size() - 2].toInt(), lines.last(), lines.mid(0, lines.size() - 2).join('\n')};
}

Answer qtState(const QString &url, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkAccessManager manager;
    QNetworkRequest request {QUrl(url)};
    // Qt sends one line per name: a repeated header goes as its joined form.
    for (const auto &[name, value] : headers) {
        const QByteArray before = request.rawHeader(name);
        request.setRawHeader(name, before.isEmpty() ? value : before + ", " + value);
    }
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
}

QJsonObject json(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

// No code, a padded code or a doubled header get 401 with nothing in the
// body, from either client; the right code, under a header name in lower
// case, gets the state: no track keys while nothing is loaded.
TEST_F(RemoteControlTest, TheStateNeedsExactlyTheCode)
{
    makeRemote().start();
    ASSERT_TRUE(remote->isEnabled());
    const QString code = QString::fromLatin1(this->code());
    ASSERT_EQ(code.size(), 6);
    const QString route = url(QStringLiteral("/v1/remote/state"));

    struct Refused {
        const char *name;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool qtSendsIt; // Qt's client trims blanks off header values itself
    };
    const QByteArray header = "X-Velmo-Remote-Code";
    const Refused cases[] = {
        {"no code", {}, true},
        {"a blank after it", {{header, code.toLatin1() + ' '}}, false},
        {"a zero before it", {{header, '0' + code.toLatin1()}}, true},
        {"doubled", {{header, code.toLatin1()}, {header, code.toLatin1()}}, true},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines;
        for (const auto &[name, value] : c.headers)
            lines << QString::fromLatin1(name + ": " + value);
        const Answer viaCurl = curlState(route, lines);
        EXPECT_EQ(viaCurl.status, 401);
        EXPECT_TRUE(viaCurl.body.isEmpty());
        if (!c.qtSendsIt)
            continue;
        const Answer viaQt = qtState(route, c.headers);
        EXPECT_EQ(viaQt.status, 401);
        EXPECT_TRUE(viaQt.body.isEmpty());
    }

    now += 1min; // five misses from this address wait out their delay first
    const Answer viaCurl = curlState(route, {QStringLiteral("x-velmo-remote-code: ") + code});
    const Answer viaQt = qtState(route, {{"x-velmo-remote-code", code.toLatin1()}});
    for (const Answer &answer : {viaCurl, viaQt}) {
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentType, "application/json");
        const QJsonObject state = json(answer.body);
        EXPECT_EQ(state.value(QStringLiteral("deviceName")).toString(), QStringLiteral("Velmo Test"));
        EXPECT_FALSE(state.contains(QStringLiteral("trackTitle")));
        EXPECT_FALSE(state.contains(QStringLiteral("artist")));
        EXPECT_FALSE(state.contains(QStringLiteral("album")));
        EXPECT_EQ(state.value(QStringLiteral("isPlaying")), QJsonValue(false));
        EXPECT_EQ(state.value(QStringLiteral("outputName")).toString(), player->audio().outputDeviceName());
        EXPECT_EQ(state.value(QStringLiteral("outputSampleRate")).toDouble(), 44100);
    }
    ASSERT_EQ(publisher.announcements.size(), 1);
    EXPECT_EQ(publisher.announcements[0].name, QStringLiteral("Velmo Test"));
    EXPECT_EQ(publisher.announcements[0].type, QStringLiteral("_velmox-remote._tcp."));
    EXPECT_EQ(publisher.announcements[0].port, remote->port());
    EXPECT_EQ(publisher.live, 1);
}

// Commands act on the real player and answer with the state right after.
TEST_F(RemoteControlTest, CommandsDriveThePlayer)
{
    makeRemote().start();
    playSine();
    struct Step {
        const char *body;
        bool isPlaying;
        double volume;
    };
    const Step steps[] = {
        {R"({"action":"pause"})", false, 1.0},
        {R"({"action":"pause"})", false, 1.0},
        {R"({"action":"play"})", true, 1.0},
        {R"({"action":"play"})", true, 1.0},
        {R"({"action":"toggle"})", false, 1.0},
        {R"({"action":"volume","value":0.5})", false, 0.5},
        {R"({"action":"volume"})", false, 0.5},
        {R"({"action":"volume","value":1.7})", false, 1.0},
        {R"({"action":"volume","value":-0.2})", false, 0.0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.body);
        const test::RawResponse answer = command(step.body);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(player->isPlaying(), step.isPlaying);
        EXPECT_EQ(player->volume(), step.volume);
        const QJsonObject state = json(answer.body);
        EXPECT_EQ(state.value(QStringLiteral("isPlaying")).toBool(), step.isPlaying);
        EXPECT_EQ(state.value(QStringLiteral("volume")).toDouble(), step.volume);
        EXPECT_EQ(state.value(QStringLiteral("trackTitle")).toString(), QStringLiteral("Sine"));
        EXPECT_EQ(state.value(QStringLiteral("artist")).toString(), QStringLiteral("Test Tones"));
        EXPECT_EQ(state.value(QStringLiteral("album")).toString(), QStringLiteral("Calibration"));
    }
    const test::RawResponse seek = command(R"({"action":"seek","value":1000000})");
    ASSERT_EQ(seek.status, 200);
    EXPECT_EQ(player->elapsed(), player->duration());
    EXPECT_NEAR(json(seek.body).value(QStringLiteral("elapsed")).toDouble(), 3.0, 0.001);
}

// With the right code, a command that does not read gets 400 and one over
// its limit 413, sent whole or in chunks, each as an answer the client reads;
// the player is left as it was. A wrong code gets 401 before its body is
// read.
TEST_F(RemoteControlTest, CommandsThatDoNotReadLeaveThePlayerAlone)
{
    makeRemote().start();
    playSine();
    player->setVolume(0.6);
    const double elapsed = player->elapsed();
    const QByteArray oversized = R"({"action":"toggle","pad":")" + QByteArray(65 * 1024, 'x') + R"("})";
    const std::pair<const char *, QByteArray> cases[] = {
        {"invalid JSON", R"({"action":"toggle")"},
        {"capitalised action", R"({"action":"Toggle"})"},
        {"string value", R"({"action":"volume","value":"0.1"})"},
        {"no action", R"({"value":0.1})"},
        {"empty body", ""},
        {"65 KiB body", oversized},
    };
    for (const auto &[name, body] : cases) {
        SCOPED_TRACE(name);
        const test::RawResponse answer = command(body);
        EXPECT_EQ(answer.status, body == oversized ? 413 : 400);
        EXPECT_TRUE(answer.body.isEmpty());
    }
    QProcess chunked;
    chunked.start(QStringLiteral("curl"),
        {"-sS", "-o", "/dev/null", "-w", "%{http_code}", "--data-binary", "@-", "-H", "Transfer-Encoding: chunked",
            "-H", "X-Velmo-Remote-Code: " + code(),
            QStringLiteral("http://127.0.0.1:%1/v1/remote/command").arg(remote->port())});
    ASSERT_TRUE(chunked.waitForStarted());
    chunked.write(R"({"action":"toggle","pad":")" + QByteArray(4 * 1024 * 1024, 'x') + R"("})");
    chunked.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([&chunked] { return chunked.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(chunked.exitCode(), 0) << chunked.readAllStandardError().toStdString();
    EXPECT_EQ(chunked.readAllStandardOutput(), "413");
    const test::RawResponse wrongCode
        = command(R"({"action":"toggle"})", QByteArray("000000") == code() ? "111111" : "000000");
    EXPECT_EQ(wrongCode.status, 401);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->volume(), 0.6);
    EXPECT_EQ(player->elapsed(), elapsed);
}

// A port another program holds: On with a code at once, then Off with the
// reason and no code on the next turn of the event loop.
TEST_F(RemoteControlTest, ATakenPortSwitchesOnThenOff)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any));
    makeRemote(holder.serverPort());
    QSignalSpy enabled(remote.get(), &MacRemoteControlServer::isEnabledChanged);
    remote->start();
    EXPECT_TRUE(remote->isEnabled());
    ASSERT_TRUE(remote->pairingCode());
    EXPECT_EQ(remote->pairingCode()->size(), 6);
    EXPECT_FALSE(remote->serverError());
    ASSERT_TRUE(enabled.wait(5000) || enabled.size() == 2);
    ASSERT_EQ(enabled.size(), 2);
    EXPECT_FALSE(remote->isEnabled());
    EXPECT_FALSE(remote->pairingCode());
    EXPECT_EQ(remote->serverError(),
        QStringLiteral("Port %1 is already in use by another program.").arg(holder.serverPort()));
    EXPECT_EQ(publisher.announcements.size(), 1);
    EXPECT_EQ(publisher.live, 0);

    holder.close();
    remote->start();
    EXPECT_FALSE(remote->serverError()) << "cleared by the next start";
    QTest::qWait(50);
    EXPECT_TRUE(remote->isEnabled());
}

// A second start changes nothing; a stop closes the door; the end of a
// stopped run arriving after a new start leaves the new run On.
TEST_F(RemoteControlTest, StopAndStartAgain)
{
    makeRemote().start();
    const std::optional<QString> first = remote->pairingCode();
    HttpServer *firstServer = remote->server();
    remote->start();
    EXPECT_EQ(remote->pairingCode(), first);
    EXPECT_EQ(remote->server(), firstServer);

    QSignalSpy firstStopped(firstServer, &HttpServer::stopped);
    remote->stop();
    EXPECT_FALSE(remote->isEnabled());
    EXPECT_FALSE(remote->pairingCode());
    EXPECT_EQ(publisher.live, 0);
    remote->stop();

    remote->start();
    ASSERT_TRUE(firstStopped.wait(5000)); // the old run ends now, after the new start
    QTest::qWait(50);
    EXPECT_TRUE(remote->isEnabled());
    ASSERT_TRUE(remote->pairingCode());
    EXPECT_EQ(stateFrom("127.0.0.1").status, 200);

    QSignalSpy secondStopped(remote->server(), &HttpServer::stopped);
    remote->stop();
    remote->start();
    ASSERT_TRUE(secondStopped.wait(5000));
    QTest::qWait(50);
    EXPECT_TRUE(remote->isEnabled());
    EXPECT_EQ(stateFrom("127.0.0.1").status, 200);
    EXPECT_EQ(publisher.live, 1);

    const quint16 lastPort = remote->port();
    const QByteArray lastCode = code();
    QSignalSpy lastStopped(remote->server(), &HttpServer::stopped);
    remote->stop();
    ASSERT_TRUE(lastStopped.wait(5000));
    EXPECT_EQ(test::rawRequest(
                  QHostAddress::LocalHost, lastPort, "GET", "/v1/remote/state", {{"X-Velmo-Remote-Code", lastCode}})
                  .status,
        0)
        << "no longer answered";
}

// Guessing from one address slows down after five misses while other
// addresses are served. Wrong codes from thirty addresses never shut the
// owner out: they draw a new code, shown at once, that is admitted while the
// old one is refused.
TEST_F(RemoteControlTest, GuessingIsSlowedDownPerAddressAndNeverLocksTheOwnerOut)
{
    makeRemote().start();
    for (int miss = 0; miss < 5; ++miss)
        EXPECT_EQ(stateFrom("127.0.0.2", "999999" == code() ? "999998" : "999999").status, 401);
    EXPECT_EQ(stateFrom("127.0.0.2").status, 401) << "refused even with the right code";
    EXPECT_EQ(stateFrom("127.0.0.3").status, 200);
    now += 1s;
    EXPECT_EQ(stateFrom("127.0.0.2").status, 200);

    QSignalSpy shown(remote.get(), &MacRemoteControlServer::pairingCodeChanged);
    for (int minute = 0; minute < 3; ++minute) {
        SCOPED_TRACE(minute);
        const QByteArray before = code();
        for (int address = 1; address <= 30; ++address) {
            const QByteArray from = "127.0.1." + QByteArray::number(address);
            EXPECT_EQ(stateFrom(from.constData(), "999999" == code() ? "999998" : "999999").status, 401);
        }
        EXPECT_NE(code(), before);
        EXPECT_EQ(stateFrom("127.0.2.1", before).status, 401) << "the old code";
        EXPECT_EQ(stateFrom("127.0.2.2").status, 200) << "the new one";
        now += 60s;
    }
    EXPECT_GE(shown.size(), 3);
}

// A request that names another host (a web page's own name pointed at this
// machine) gets 421, whatever its code; this machine's names are served.
TEST_F(RemoteControlTest, OnlyThisMachinesNamesAreServed)
{
    makeRemote().start();
    const QString url = QStringLiteral("http://127.0.0.1:%1/v1/remote/state").arg(remote->port());
    const std::pair<const char *, const char *> cases[] = {
        {"Host: evil.example", "421"},
        {"Host: evil.example:8081", "421"},
        {"Host: localhost:8081", "200"},
    };
    for (const auto &[host, status] : cases) {
        SCOPED_TRACE(host);
        const test::CurlResult answer = test::curl({QStringLiteral("-o"), QStringLiteral("/dev/null"),
            QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-H"), QString::fromLatin1(host),
            QStringLiteral("-H"), QStringLiteral("X-Velmo-Remote-Code: ") + QString::fromLatin1(code()), url});
        EXPECT_EQ(answer.output, status);
    }
}
