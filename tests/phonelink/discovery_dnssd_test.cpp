#include "platform/dnssd/avahi_service_browser.h"
#include "platform/dnssd/avahi_service_publisher.h"
#include "tests/phonelink/dnssd_browse.h"
#include "tests/phonelink/transfer_fixture.h"
#include "velmo/phonelink/discovery.h"

#include <QHostInfo>
#include <QProcess>
#include <QTest>

using namespace velmo;
using test::TransferTest;

namespace {

// Announces a receiver with avahi-publish for as long as it runs.
class Announcement {
public:
    Announcement(const QString &name, int port)
    {
        m_process.start(QStringLiteral("avahi-publish"),
            {QStringLiteral("-s"), name, QStringLiteral("_velmox._tcp"), QString::number(port)});
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~Announcement() { end(); }
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

QStringList shown(const QList<Discovery::Device> &devices)
{
    QStringList list;
    for (const Discovery::Device &device : devices)
        list << QStringLiteral("%1 %2").arg(device.name).arg(device.port);
    return list;
}

} // namespace

// Receivers announced on the test network are listed in name order with a
// host name and their port; each leaves when its announcement ends, the last
// one leaving the search empty. Scripts/test.sh runs the tests beside an
// Avahi daemon of their own; by hand, without one, this test is skipped.
TEST(DiscoveryDnsSdTest, AnnouncedReceiversComeAndGo)
{
    if (!test::canBrowse())
        GTEST_SKIP() << "no Avahi daemon";
    Discovery discovery(std::make_unique<AvahiServiceBrowser>());
    QList<Discovery::State> states;
    discovery.onStateChange = [&states](const Discovery::State &state) { states << state; };
    discovery.start();
    Announcement ten(QStringLiteral("Test Phone 10"), 9010);
    Announcement two(QStringLiteral("Test Phone 2"), 9002);
    ASSERT_TRUE(QTest::qWaitFor([&] { return discovery.devices().size() == 2; }, 15000))
        << shown(discovery.devices()).join(", ").toStdString();
    EXPECT_EQ(shown(discovery.devices()), QStringList({"Test Phone 2 9002", "Test Phone 10 9010"}));
    for (const Discovery::Device &device : discovery.devices()) {
        EXPECT_TRUE(device.host.endsWith(".local.") || device.host.endsWith(".local")) << device.host.toStdString();
        EXPECT_EQ(device.id, "local.|_velmox._tcp.|" + device.name.toLower());
    }
    EXPECT_EQ(discovery.state(), Discovery::State {Discovery::State::Case::found});

    two.end();
    EXPECT_TRUE(QTest::qWaitFor([&] { return discovery.devices().size() == 1; }, 15000));
    EXPECT_EQ(shown(discovery.devices()), QStringList({"Test Phone 10 9010"}));
    ten.end();
    EXPECT_TRUE(QTest::qWaitFor([&] { return discovery.devices().isEmpty(); }, 15000));
    EXPECT_EQ(discovery.state(), Discovery::State {Discovery::State::Case::empty});
    EXPECT_EQ(states.first(), Discovery::State {Discovery::State::Case::browsing});
    discovery.stop();
    EXPECT_EQ(discovery.state(), Discovery::State {Discovery::State::Case::idle});
}

// This program's own receiver is listed by its name, at a host name that the
// system resolver finds on the test network (through nss-mdns).
TEST_F(TransferTest, TheRunningReceiverIsDiscovered)
{
    if (!test::canBrowse())
        GTEST_SKIP() << "no Avahi daemon";
    AvahiServicePublisher avahi;
    const QString name = startAnnouncedReceiver(avahi).deviceName();
    Discovery discovery(std::make_unique<AvahiServiceBrowser>());
    discovery.start();
    const auto listed = [&]() -> std::optional<Discovery::Device> {
        for (const Discovery::Device &device : discovery.devices()) {
            if (device.name == name)
                return device;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed().has_value(); }, 15000));
    EXPECT_EQ(listed()->port, receiver->port());
    const QHostInfo resolved = QHostInfo::fromName(listed()->host);
    EXPECT_TRUE(resolved.addresses().contains(QHostAddress(QStringLiteral("192.0.2.1"))))
        << listed()->host.toStdString() << ": " << resolved.errorString().toStdString();
    receiver.reset();
}
