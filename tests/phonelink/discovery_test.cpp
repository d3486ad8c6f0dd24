#include "platform/dnssd/avahi_service_browser.h"
#include "tests/phonelink/fake_dns_service_browser.h"
#include "velmo/phonelink/discovery.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using namespace std::chrono_literals;
using test::FakeDnsServiceBrowser;

namespace {

// A discovery over a fake backend, with short timers, that writes every
// report into a log: "list: A host:port, B …" or "state: found".
class DiscoveryTest : public ::testing::Test {
protected:
    DiscoveryTest()
    {
        auto browser = std::make_unique<FakeDnsServiceBrowser>();
        fake = browser.get();
        discovery = std::make_unique<Discovery>(std::move(browser), Discovery::Timing {kEmptyAfter, kResolveTimeout});
        discovery->onChange = [this](const QList<Discovery::Device> &devices) {
            QStringList shown;
            for (const Discovery::Device &device : devices)
                shown << QStringLiteral("%1 %2:%3").arg(device.name, device.host).arg(device.port);
            log << QStringLiteral("list: ") + shown.join(QStringLiteral(", "));
        };
        discovery->onStateChange = [this](const Discovery::State &state) {
            static const QStringList names {"failed", "idle", "browsing", "found", "empty"};
            log << QStringLiteral("state: ") + names.at(int(state.kind))
                    + (state.message.isEmpty() ? QString() : QStringLiteral(" ") + state.message);
        };
    }

    // The log since the last call.
    QStringList taken() { return std::exchange(log, {}); }

    // Finds and resolves a receiver at "<name lower-cased>.local.".
    void appear(const QString &name, int port)
    {
        fake->find(name);
        fake->answer(name, DnsServiceTarget {name.toLower().remove(QLatin1Char(' ')) + ".local.", port});
    }

    static constexpr std::chrono::milliseconds kEmptyAfter = 150ms;
    static constexpr std::chrono::milliseconds kResolveTimeout = 250ms;

    FakeDnsServiceBrowser *fake = nullptr;
    std::unique_ptr<Discovery> discovery;
    QStringList log;
};

} // namespace

TEST(DiscoveryIdentityTest, KeysAreDomainTypeAndNameLowerCased)
{
    EXPECT_EQ(Discovery::identityKey({"Test Phone", "_velmox._tcp.", "Local."}), "local.|_velmox._tcp.|test phone");
    EXPECT_EQ(Discovery::Device({"a", "Name", "one.local.", 1}), Discovery::Device({"a", "Other", "two.local.", 2}));
}

// A fresh search reports the emptied list and `browsing`, and `empty` once
// nothing was found in time; starting again reports the list only and starts
// the timer over; stopping reports `idle`, and nothing when idle already.
TEST_F(DiscoveryTest, SearchesStartAndStop)
{
    discovery->stop();
    EXPECT_EQ(taken(), QStringList());

    discovery->start();
    ASSERT_EQ(fake->browses.size(), 1);
    EXPECT_EQ(fake->browses[0]->type, "_velmox._tcp.");
    EXPECT_EQ(fake->browses[0]->domain, "local.");
    EXPECT_EQ(taken(), QStringList({"list: ", "state: browsing"}));
    QTest::qWait(int(kEmptyAfter.count() * 2 / 3));
    discovery->start();
    EXPECT_EQ(taken(), QStringList({"list: "}));
    EXPECT_FALSE(fake->browses[0]->running);
    QTest::qWait(int(kEmptyAfter.count() * 2 / 3));
    EXPECT_EQ(taken(), QStringList()) << "the timer started over";
    EXPECT_TRUE(QTest::qWaitFor([this] { return !log.isEmpty(); }, 2000));
    EXPECT_EQ(taken(), QStringList({"state: empty"}));

    appear("Phone", 8080);
    taken();
    discovery->stop();
    EXPECT_EQ(taken(), QStringList({"state: idle"})) << "the list stays";
    EXPECT_EQ(discovery->devices().size(), 1);
    EXPECT_FALSE(fake->browses.last()->running);
    discovery->stop();
    EXPECT_EQ(taken(), QStringList());
}

// A new receiver is reported appended, then sorted by name (digit runs by
// value, letter case aside); one that resolves again is updated in place;
// names that differ in case alone are one receiver.
TEST_F(DiscoveryTest, ReceiversAreListedInNameOrder)
{
    discovery->start();
    taken();
    fake->find("Test Phone 10");
    EXPECT_EQ(taken(), QStringList()) << "nothing before it resolves";
    fake->answer("Test Phone 10", DnsServiceTarget {"ten.local.", 8080});
    EXPECT_EQ(taken(),
        QStringList({"list: Test Phone 10 ten.local.:8080", "list: Test Phone 10 ten.local.:8080", "state: found"}));
    appear("test phone 2", 9000);
    EXPECT_EQ(taken(),
        QStringList({"list: Test Phone 10 ten.local.:8080, test phone 2 testphone2.local.:9000",
            "list: test phone 2 testphone2.local.:9000, Test Phone 10 ten.local.:8080"}));

    fake->find("Test Phone 10");
    fake->answer("Test Phone 10", DnsServiceTarget {"ten.local.", 9010});
    EXPECT_EQ(taken(), QStringList({"list: test phone 2 testphone2.local.:9000, Test Phone 10 ten.local.:9010"}));

    fake->find("TEST PHONE 10");
    fake->answer("TEST PHONE 10", DnsServiceTarget {"ten.local.", 9010});
    EXPECT_EQ(taken(), QStringList({"list: test phone 2 testphone2.local.:9000, TEST PHONE 10 ten.local.:9010"}));
    EXPECT_EQ(fake->runningResolves(), 0);

    // Names that compare equal (one composed, one decomposed) keep the order
    // they came in.
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    fake->find(decomposed);
    fake->answer(decomposed, DnsServiceTarget {"one.local.", 1});
    fake->find(composed);
    fake->answer(composed, DnsServiceTarget {"two.local.", 2});
    EXPECT_EQ(taken().last(),
        "list: " + decomposed + " one.local.:1, " + composed
            + " two.local.:2, test phone 2 testphone2.local.:9000, TEST PHONE 10 ten.local.:9010");
}

// A resolution that fails, or outlasts its time-out, turns the state to
// `failed` only when nothing is listed and nothing else is pending; one
// without a host or a port is dropped silently.
TEST_F(DiscoveryTest, FailedResolutionsCountOnlyWhenNothingElseIsLeft)
{
    discovery->start();
    taken();
    fake->find("A");
    fake->find("B");
    fake->answer("A", std::nullopt);
    EXPECT_EQ(taken(), QStringList()) << "B is still pending";
    fake->answer("B", std::nullopt);
    EXPECT_EQ(taken(), QStringList({"state: failed " + Discovery::kResolveFailedMessage}));
    QTest::qWait(int(kEmptyAfter.count()) + 50);
    EXPECT_EQ(taken(), QStringList()) << "the timer leaves a failure";

    fake->find("NoHost");
    fake->answer("NoHost", DnsServiceTarget {"", 8080});
    fake->find("NoPort");
    fake->answer("NoPort", DnsServiceTarget {"noport.local.", 0});
    EXPECT_EQ(taken(), QStringList());
    EXPECT_EQ(fake->runningResolves(), 0);

    appear("Listed", 8080);
    taken();
    fake->find("Silent");
    EXPECT_TRUE(QTest::qWaitFor([this] { return fake->runningResolves() == 0; }, 2000)) << "given up after its time";
    EXPECT_EQ(taken(), QStringList()) << "a receiver is listed";

    // Alone, a silent receiver fails the search once its time is up, after
    // the empty timer has fired.
    discovery->start();
    taken();
    fake->find("Silent");
    EXPECT_TRUE(QTest::qWaitFor([this] { return log.size() == 2; }, 2000));
    EXPECT_EQ(taken(), QStringList({"state: empty", "state: failed " + Discovery::kResolveFailedMessage}));
}

// A receiver that leaves is taken off the list (reported even when it was not
// listed); the last one leaving makes the state `empty`, whatever it was.
// A resolution still running for a removed service adds it all the same.
TEST_F(DiscoveryTest, ReceiversThatLeaveAreRemoved)
{
    discovery->start();
    appear("A", 1);
    appear("B", 2);
    taken();
    fake->remove("Nobody");
    EXPECT_EQ(taken(), QStringList({"list: A a.local.:1, B b.local.:2"}));
    fake->remove("a");
    EXPECT_EQ(taken(), QStringList({"list: B b.local.:2"}));
    fake->remove("B");
    EXPECT_EQ(taken(), QStringList({"list: ", "state: empty"}));

    discovery->start();
    fake->failSearch();
    taken();
    fake->remove("B");
    EXPECT_EQ(taken(), QStringList({"list: ", "state: empty"}));

    discovery->start();
    taken();
    fake->find("Late");
    fake->remove("Late");
    EXPECT_EQ(taken(), QStringList({"list: ", "state: empty"}));
    fake->answer("Late", DnsServiceTarget {"late.local.", 3});
    EXPECT_EQ(taken(), QStringList({"list: Late late.local.:3", "list: Late late.local.:3", "state: found"}));
}

// A search that cannot start fails with the sentence naming Avahi, leaves the
// list as it was, and the timer does not undo it; the next start tries again.
TEST_F(DiscoveryTest, ASearchThatCannotStartFails)
{
    discovery->start();
    appear("A", 1);
    taken();
    fake->failSearch();
    EXPECT_EQ(taken(), QStringList({"state: failed " + Discovery::kStartFailedMessage}));
    EXPECT_EQ(Discovery::kStartFailedMessage,
        "Local receiver discovery couldn't start. Check that the Avahi mDNS service is running.");
    EXPECT_EQ(discovery->devices().size(), 1);
    QTest::qWait(int(kEmptyAfter.count()) + 50);
    EXPECT_EQ(taken(), QStringList());
    discovery->start();
    EXPECT_EQ(taken(), QStringList({"list: ", "state: browsing"}));
    EXPECT_EQ(fake->browses.size(), 2);
}

// Without a DNS-SD daemon the search fails with the sentence naming Avahi,
// reported from the event loop. Needs a process of its own, as ctest gives
// every test: once a process has reached the system bus, it keeps that
// connection.
TEST(DiscoveryAvahiTest, WithoutADaemonTheSearchCannotStart)
{
    const QByteArray saved = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/velmo-no-system-bus");
    Discovery discovery(std::make_unique<AvahiServiceBrowser>());
    QList<Discovery::State> states;
    discovery.onStateChange = [&states](const Discovery::State &state) { states << state; };
    discovery.start();
    if (saved.isNull())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved);
    EXPECT_EQ(states, QList<Discovery::State>({Discovery::State::Case::browsing}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return states.size() == 2; }, 5000));
    EXPECT_EQ(discovery.state(), Discovery::State::failed(Discovery::kStartFailedMessage));
}
