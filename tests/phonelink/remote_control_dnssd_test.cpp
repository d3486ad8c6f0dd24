#include "platform/dnssd/avahi_service_publisher.h"
#include "tests/phonelink/remote_control_fixture.h"

#include <QProcess>
#include <QTest>

using namespace velmo;
using test::RemoteControlTest;

namespace {

// The services of `type` that the local Avahi daemon lists now, as
// "name port" (with avahi-browse's escapes); nothing when it cannot ask the
// daemon.
std::optional<QStringList> browse(const QString &type)
{
    QProcess process;
    process.start(QStringLiteral("avahi-browse"), {QStringLiteral("-rpt"), type});
    if (!process.waitForStarted() || !process.waitForFinished(15000) || process.exitCode() != 0)
        return std::nullopt;
    QStringList found;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(';');
        if (fields.size() >= 9 && fields[0] == "=")
            found << QString::fromUtf8(fields[3] + ' ' + fields[8]);
    }
    return found;
}

// Waits until `wanted` is (or is no longer) among the services listed.
bool waitUntilListed(const QString &entry, bool wanted)
{
    return QTest::qWaitFor(
        [&] {
            const std::optional<QStringList> listed = browse(QStringLiteral("_velmox-remote._tcp"));
            return listed && listed->contains(entry) == wanted;
        },
        15000);
}

} // namespace

// Scripts/test.sh runs the tests beside an Avahi daemon of their own; by
// hand, without one, this test is skipped.
TEST_F(RemoteControlTest, TheRunningServerIsListedOverDnsSd)
{
    if (!browse(QStringLiteral("_velmox-remote._tcp"))) {
        if (qEnvironmentVariableIsSet("VELMO_REQUIRE_DNSSD"))
            FAIL() << "no Avahi daemon, though the test environment should have started one";
        GTEST_SKIP() << "no Avahi daemon";
    }
    AvahiServicePublisher avahi;
    MacRemoteControlServer::Options options;
    options.port = 0;
    const QString name = QStringLiteral("VelmoTest-%1").arg(QCoreApplication::applicationPid());
    remote = std::make_unique<MacRemoteControlServer>(*player, name, avahi, options);
    remote->start();
    const QString entry = name + QLatin1Char(' ') + QString::number(remote->port());
    EXPECT_TRUE(waitUntilListed(entry, true));
    remote->stop();
    EXPECT_TRUE(waitUntilListed(entry, false));
}

// Without a daemon the announcement fails at once, and the routes answer all
// the same. Needs a process of its own, as ctest gives every test: once a
// process has reached the system bus, it keeps that connection.
TEST_F(RemoteControlTest, WithoutADaemonTheRoutesStillAnswer)
{
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velmo-no-system-bus");
    AvahiServicePublisher avahi;
    EXPECT_EQ(avahi.publish(QStringLiteral("Nobody"), MacRemoteControlServer::kServiceType, 9), nullptr);
    makeRemote(avahi).start();
    if (saved.isNull())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
    ASSERT_TRUE(remote->isEnabled());
    EXPECT_EQ(stateFrom("127.0.0.1").status, 200);
}
