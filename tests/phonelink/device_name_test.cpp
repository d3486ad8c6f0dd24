/*
 * Checks how a device name is chosen, first as a plain choice between two strings, then through a
 * lookup on the system bus. The bus test calls `localDeviceName` twice on one connection: before
 * `FakeHostnamed` is registered, and again once it is exported under the hostnamed name. The order
 * matters, since the first call covers the fallback.
 */
#include "velmo/phonelink/device_name.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Stands in for systemd-hostnamed on the test environment's system bus.
class FakeHostnamed final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname READ prettyHostname)
public:
    explicit FakeHostnamed(QObject *parent, QString pretty) : QDBusAbstractAdaptor(parent), m_pretty(std::move(pretty))
    { }
    QString prettyHostname() const { return m_pretty; }

private:
    QString m_pretty;
};

} // namespace

TEST(DeviceNameTest, PrettyNameElseHostNameElseMac)
{
    EXPECT_EQ(deviceNameFrom(QStringLiteral("Studio Desk"), QStringLiteral("studio")), QStringLiteral("Studio Desk"));
    // Two blanks count as no pretty name, so the choice falls to "studio".
    EXPECT_EQ(deviceNameFrom(QStringLiteral("  "), QStringLiteral("studio")), QStringLiteral("studio"));
    EXPECT_EQ(deviceNameFrom(QString(), QString()), QStringLiteral("Mac"));
}

// Asks hostnamed on the system bus; without it, the host name.
TEST(DeviceNameTest, AsksHostnamedOnTheSystemBus)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        if (qEnvironmentVariableIsSet("VELMO_REQUIRE_DNSSD"))
            FAIL() << "no system bus, though the test environment should have started one";
        GTEST_SKIP() << "no system bus";
    }
    // The expected value goes through the same fallback, so it holds whatever the machine is
    // called.
    EXPECT_EQ(localDeviceName(bus), deviceNameFrom(QString(), QSysInfo::machineHostName()));
    QObject host;
    // `registerObject` exports the object's adaptors by default, so the adaptor is attached first;
    // `host` owns and deletes it.
    new FakeHostnamed(&host, QStringLiteral("Living Room"));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/hostname1"), &host));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.hostname1")));
    EXPECT_EQ(localDeviceName(bus), QStringLiteral("Living Room"));
    bus.unregisterService(QStringLiteral("org.freedesktop.hostname1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/hostname1"));
}

#include "device_name_test.moc"
