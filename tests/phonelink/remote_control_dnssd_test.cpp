#include "platform/dnssd/avahi_service_publisher.h"
#include "tests/phonelink/dnssd_browse.h"
#include "tests/phonelink/remote_control_fixture.h"

using namespace velmo;
using test::RemoteControlTest;

// Scripts/test.sh runs the tests beside an Avahi daemon of their own; by
// hand, without one, this test is skipped.
TEST_F(RemoteControlTest, TheRunningServerIsListedOverDnsSd)
{
    if (!test::canBrowse())
        GTEST_SKIP() << "no Avahi daemon";
    AvahiServicePublisher avahi;
    MacRemoteControlServer::Options options;
    options.port = 0;
    const QString name = QStringLiteral("VelmoTest-%1").arg(QCoreApplication::applicationPid());
    remote = std::make_unique<MacRemoteControlServer>(*player, name, avahi, options);
    remote->start();
    const QString entry = name + QLatin1Char(' ') + QString::number(remote->port());
    EXPECT_TRUE(test::waitUntilListed(QStringLiteral("_velmox-remote._tcp"), entry, true));
    remote->stop();
    EXPECT_TRUE(test::waitUntilListed(QStringLiteral("_velmox-remote._tcp"), entry, false));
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
