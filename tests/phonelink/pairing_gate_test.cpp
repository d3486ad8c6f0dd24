#include "velmo/phonelink/pairing_gate.h"

#include <gtest/gtest.h>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

class PairingGateTest : public ::testing::Test {
protected:
    PairingGateTest()
    {
        // A word whose product with 1,000,000 has 123456 as its high half.
        gate.open([] { return quint64((unsigned __int128)123456 * ((unsigned __int128)1 << 64) / 1000000 + 2); });
    }
    bool ask(const char *code, const char *peer)
    {
        return gate.admits(QByteArray(code), QHostAddress(QString::fromLatin1(peer)));
    }

    std::chrono::steady_clock::time_point now {std::chrono::hours(1)};
    PairingGate gate {[this] { return now; }};
};

} // namespace

TEST_F(PairingGateTest, CodesAreSixDigitsFromTheSecureSource)
{
    EXPECT_EQ(gate.code(), QStringLiteral("123456"));
    EXPECT_EQ(PairingGate::formatCode(42), QStringLiteral("000042"));
    EXPECT_EQ(PairingGate::formatCode(0), QStringLiteral("000000"));
    EXPECT_EQ(PairingGate::formatCode(999999), QStringLiteral("999999"));
    PairingGate drawn;
    drawn.open();
    ASSERT_TRUE(drawn.code());
    EXPECT_EQ(drawn.code()->size(), 6);
    drawn.close();
    EXPECT_FALSE(drawn.code());
    EXPECT_FALSE(drawn.admits(QByteArray("123456"), QHostAddress::LocalHost));
}

// Only the exact text is the code.
TEST_F(PairingGateTest, OnlyTheExactTextPasses)
{
    const std::pair<std::optional<QByteArray>, bool> cases[] = {
        {QByteArray("123456"), true},
        {std::nullopt, false},
        {QByteArray(""), false},
        {QByteArray("123456 "), false},
        {QByteArray(" 123456"), false},
        {QByteArray("0123456"), false},
        {QByteArray("12345"), false},
        {QByteArray("123456, 123456"), false},
        {QByteArray("１２３４５６"), false},
    };
    for (const auto &[presented, admitted] : cases) {
        SCOPED_TRACE(presented.value_or("(none)").toStdString());
        // Each from an address of its own: no case counts against another.
        now += 1h;
        EXPECT_EQ(gate.admits(presented, QHostAddress(QStringLiteral("10.0.0.1"))), admitted);
    }
}

// Five misses are answered; then the address waits 1 s, 2 s, 4 s … at
// most 60 s between checks, while other addresses go on; the right code
// clears the record. IPv6 addresses count by their /64.
TEST_F(PairingGateTest, AnAddressThatKeepsMissingWaitsLongerEachTime)
{
    for (int miss = 0; miss < 5; ++miss)
        EXPECT_FALSE(ask("000000", "10.0.0.1"));
    EXPECT_FALSE(ask("123456", "10.0.0.1")) << "refused unchecked";
    EXPECT_TRUE(ask("123456", "10.0.0.2"));
    now += 1s;
    EXPECT_FALSE(ask("000000", "10.0.0.1")) << "sixth miss: 2 s now";
    now += 1999ms;
    EXPECT_FALSE(ask("123456", "10.0.0.1"));
    now += 1ms;
    EXPECT_TRUE(ask("123456", "10.0.0.1"));
    for (int miss = 0; miss < 5; ++miss)
        EXPECT_FALSE(ask("000000", "10.0.0.1"));
    now += 1s;
    EXPECT_TRUE(ask("123456", "10.0.0.1")) << "the right code cleared the record: one second again";

    std::chrono::seconds delay = 1s;
    for (int miss = 0; miss < 12; ++miss) {
        now += delay;
        EXPECT_FALSE(ask("000000", "2001:db8:1:2::1"));
        if (miss >= 4)
            delay = std::min<std::chrono::seconds>(delay * 2, 60s);
    }
    EXPECT_EQ(delay, 60s);
    now += 59s;
    EXPECT_FALSE(ask("123456", "2001:db8:1:2:ffff::9")) << "the same /64";
    EXPECT_TRUE(ask("123456", "2001:db8:1:3::1")) << "another /64";
    now += 1s;
    EXPECT_TRUE(ask("123456", "2001:db8:1:2::1"));
}

// Wrong codes from thirty addresses every minute never shut the owner out:
// every thirty misses draw a new code, which the owner enters and is
// admitted with at once, while the old one is refused. A new opening forgets
// every miss.
TEST_F(PairingGateTest, MissesFromManyAddressesDrawNewCodesButNeverShutTheOwnerOut)
{
    gate.open([word = quint64(0)]() mutable { return word += 0x9e3779b97f4a7c15ULL; });
    QString previous = *gate.code();
    for (int minute = 0; minute < 5; ++minute) {
        SCOPED_TRACE(minute);
        for (int address = 1; address <= 30; ++address) {
            now += 1s;
            EXPECT_FALSE(gate.admits(QByteArray("000000"), QHostAddress(QStringLiteral("10.0.1.%1").arg(address))));
        }
        ASSERT_TRUE(gate.code());
        EXPECT_NE(*gate.code(), previous) << "a new code after thirty misses";
        EXPECT_FALSE(gate.admits(previous.toUtf8(), QHostAddress(QStringLiteral("10.0.2.1"))));
        EXPECT_TRUE(gate.admits(gate.code()->toUtf8(), QHostAddress(QStringLiteral("10.0.9.9"))));
        previous = *gate.code();
        now += 30s;
    }
    EXPECT_EQ(gate.codesDrawn(), 6);

    gate.open();
    EXPECT_EQ(gate.codesDrawn(), 1);
    EXPECT_TRUE(gate.admits(gate.code()->toUtf8(), QHostAddress(QStringLiteral("10.0.1.1"))));
}
