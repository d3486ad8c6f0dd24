// Whether Apple Music may be used, read from the service.
#include "tests/support/fake_apple_music_service.h"
#include "velmo/applemusic/mac_apple_music_player.h"

#include <QSignalSpy>
#include <QTest>

using namespace velmo;
using test::finish;
using namespace velmo::AppleMusic;
using Access = MacAppleMusicPlayer::Access;
using Operation = test::FakeAppleMusicService::Operation;

namespace {

// Expected when the subscription can't be read. The sentences are compared in full, so a new
// wording must be carried over here.
const QString kConnection
    = QStringLiteral("Apple Music is temporarily unavailable. Check your connection and try again.");
const QString kSubscription
    = QStringLiteral("An active Apple Music subscription is required to play catalog music in Velmo.");

// The player owns the fake, so the pointer is good only as long as the player beside it lives.
struct Made {
    test::FakeAppleMusicService *fake;
    std::unique_ptr<MacAppleMusicPlayer> player;
};

// The pointer is taken before the service is moved into the player, since afterwards `owned` is
// null. No options are passed, so the player has neither stored defaults nor a local player from
// the test.
Made make()
{
    auto owned = std::make_unique<test::FakeAppleMusicService>();
    test::FakeAppleMusicService *fake = owned.get();
    return {fake, std::make_unique<MacAppleMusicPlayer>(std::move(owned))};
}

} // namespace

// The check reads authorisation, then the subscription, never asks, and
// leaves `isWorking` alone.
TEST(MacAppleMusicPlayerTest, AccessTable)
{
    // The three unauthorised rows allow catalogue playback, so only the authorisation can explain
    // their result. They carry no message, and the subscription must not be read for them.
    const struct {
        const char *name;
        AuthorizationStatus status;
        std::optional<Error> subscriptionFailure;
        bool canPlayCatalogContent;
        Access access;
        std::optional<QString> message;
        bool readsSubscription;
    } cases[] = {
        {"not determined", AuthorizationStatus::notDetermined, {}, true, Access::needsPermission, {}, false},
        {"denied", AuthorizationStatus::denied, {}, true, Access::needsPermission, {}, false},
        {"restricted", AuthorizationStatus::restricted, {}, true, Access::needsPermission, {}, false},
        {"subscription unreadable", AuthorizationStatus::authorized, Error::failure(QStringLiteral("offline")), true,
            Access::unavailable, kConnection, true},
        {"no catalogue playback", AuthorizationStatus::authorized, {}, false, Access::unavailable, kSubscription, true},
        {"ready", AuthorizationStatus::authorized, {}, true, Access::ready, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own pair, so failures, recorded calls and sentences can't leak into
        // the next.
        auto [fake, player] = make();
        EXPECT_EQ(player->access(), Access::needsPermission);
        fake->status = c.status;
        if (c.subscriptionFailure)
            fake->failures.emplace(Operation::subscription, *c.subscriptionFailure);
        fake->currentSubscription.canPlayCatalogContent = c.canPlayCatalogContent;
        // The spies are attached before the first check and stay through the second, so their
        // counts cover both.
        QSignalSpy accessSpy(player.get(), &MacAppleMusicPlayer::accessChanged);
        QSignalSpy messageSpy(player.get(), &MacAppleMusicPlayer::messageChanged);
        QSignalSpy workingSpy(player.get(), &MacAppleMusicPlayer::isWorkingChanged);
        ASSERT_TRUE(finish(player->refreshAccess()));
        EXPECT_EQ(player->access(), c.access);
        EXPECT_EQ(player->message(), c.message);
        // Read before the second check adds to the list. An entry for requesting authorisation
        // would show here, so this also proves that the check doesn't prompt the user.
        EXPECT_EQ(fake->calls, c.readsSubscription ? QStringList {"subscription"} : QStringList {});
        // Signals for real changes only, also on a second check.
        ASSERT_TRUE(finish(player->refreshAccess()));
        // Access starts as needsPermission, so rows that end there signal nothing. For the ready
        // row the first check signals once and the second, finding the same value, not at all.
        EXPECT_EQ(accessSpy.size(), c.access == Access::needsPermission ? 0 : 1);
        EXPECT_EQ(messageSpy.size(), c.message ? 1 : 0);
        EXPECT_EQ(workingSpy.size(), 0);
    }
}

// A ready check clears an earlier sentence.
TEST(MacAppleMusicPlayerTest, ReadyClearsTheMessage)
{
    auto [fake, player] = make();
    fake->status = AuthorizationStatus::authorized;
    fake->currentSubscription.canPlayCatalogContent = false;
    // The first check is made to fail so that there is a sentence to clear. The second uses the
    // same player, with only the subscription changed.
    ASSERT_TRUE(finish(player->refreshAccess()));
    EXPECT_EQ(player->message(), kSubscription);
    fake->currentSubscription.canPlayCatalogContent = true;
    ASSERT_TRUE(finish(player->refreshAccess()));
    EXPECT_EQ(player->access(), Access::ready);
    EXPECT_EQ(player->message(), std::nullopt);
}

// Asking for access: working while the request is held, then the check.
TEST(MacAppleMusicPlayerTest, RequestAccessIsWorkingUntilChecked)
{
    auto [fake, player] = make();
    // The hold must be in place before access is requested, or the request could finish before the
    // working state is looked at.
    fake->hold(Operation::requestAuthorization);
    bool done = false;
    // The flag is passed by reference as a parameter, not captured, so the coroutine doesn't
    // depend on the lambda's closure.
    auto watch = [](QCoro::Task<> task, bool &done) -> QCoro::Task<> {
        co_await task;
        done = true;
    };
    QCoro::Task<> watching = watch(player->requestAccess(), done);
    // Once the call is recorded the request is under way and held, so the next two checks see the
    // state in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->calls.contains(QStringLiteral("requestAuthorization")); }, 5000));
    EXPECT_TRUE(player->isWorking());
    EXPECT_EQ(player->access(), Access::needsPermission);
    fake->release(Operation::requestAuthorization);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_FALSE(player->isWorking());
    // The test sets neither a status nor a subscription, so the fake's own answers are what lead
    // to ready.
    EXPECT_EQ(player->access(), Access::ready);
    // The order matters: the subscription is read only after the request has been answered, and
    // each of the two calls is made once.
    EXPECT_EQ(fake->calls, (QStringList {"requestAuthorization", "subscription"}));
}
