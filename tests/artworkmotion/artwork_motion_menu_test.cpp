// The animation menu and the description sheet's editor over a real store
// and a preparation whose planner the tests answer by hand.
#include "tests/artworkmotion/artwork_motion_fixtures.h"
#include "tests/support/temp_home.h"
#include "velmo/artworkmotion/artwork_motion_menu.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"
#include "velmo/artworkmotion/artwork_motion_prompt_editor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

// These bytes are no picture. That is enough here, since the planner is answered by hand and the
// artwork is looked up only by the hash of its bytes.
const QByteArray kArtwork = "artwork bytes";

// The lower-case hex SHA-256 of the bytes, 64 characters long. It is worked out apart from
// ArtworkMotionMenu::key, so that comparing the two checks the menu's key.
QString keyOf(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Joins a store file, a preparation and a menu. Choosing an item makes the preparation call the
// planner lambda, which records a Call and hands back a coroutine that waits. A test then sets the
// answer of that Call, spins the event loop and looks at the items again.
class MenuTest : public test::TempHomeTest {
protected:
    // One planner call, shared by the test and the waiting coroutine. The coroutine polls
    // `answer`, so setting it from the test is what ends the call.
    struct Call {
        QByteArray data;
        QString direction;
        CancellationToken cancel;
        std::optional<ArtworkMotionPlanOutcome> answer;
    };

    // The base set-up runs first, before the home path is read to place the store file.
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        store = std::make_unique<ArtworkMotionStore>(QDir::homePath() + QStringLiteral("/artwork-motion.json"));
        preparation = std::make_unique<ArtworkMotionPreparation>(
            *store, [this](QByteArray data, QString direction, CancellationToken cancel) {
                // Recorded before the coroutine starts, so a test that sees `calls` grow can
                // already answer or inspect the entry.
                auto call = std::make_shared<Call>(Call {std::move(data), std::move(direction), cancel, {}});
                calls.append(call);
                return planned(call);
            });
        menu = std::make_unique<ArtworkMotionMenu>(*store, *preparation, nullptr);
    }

    // Static and given the shared pointer by value, so the suspended coroutine keeps its Call
    // alive and touches nothing of the fixture. It ends at the first poll that finds an answer or
    // a cancelled token; if both are there, the answer wins.
    static QCoro::Task<ArtworkMotionPlanOutcome> planned(std::shared_ptr<Call> call)
    {
        while (!call->answer && !call->cancel.isCancelled())
            co_await QCoro::sleepFor(2ms);
        if (call->answer)
            co_return *call->answer;
        co_return ArtworkMotionPlanFailure(AIFailure::cancelled());
    }

    // Asks the menu afresh at each call, so the result shows the state of that moment.
    QList<ArtworkMotionMenu::Item> items() const { return menu->items(kArtwork, hooks); }

    // "title|identifier|enabled" per item, "-" for a divider.
    QStringList shown() const
    {
        QStringList lines;
        for (const ArtworkMotionMenu::Item &item : items()) {
            if (item.kind == ArtworkMotionMenu::Item::Kind::divider)
                lines << QStringLiteral("-");
            else
                lines << QStringLiteral("%1|%2|%3").arg(item.title, item.identifier, item.enabled ? "on" : "off");
        }
        return lines;
    }

    // Triggers the first item with this identifier, whether or not it is enabled. An identifier
    // that is not in the menu fails the test but does not stop it.
    void choose(const QString &identifier) const
    {
        for (const ArtworkMotionMenu::Item &item : items()) {
            if (item.identifier == identifier) {
                item.trigger();
                return;
            }
        }
        ADD_FAILURE() << "no item " << identifier.toStdString();
    }

    // Spins the event loop while waiting, which the coroutines need in order to go on. False after
    // 5 s with a preparation still running, so callers assert it.
    bool waitUntilIdle()
    {
        return QTest::qWaitFor([&] { return preparation->running().isEmpty(); }, 5000);
    }

    // Declared in the order they are built on each other. Destruction runs the other way: menu,
    // preparation, store.
    std::unique_ptr<ArtworkMotionStore> store;
    std::unique_ptr<ArtworkMotionPreparation> preparation;
    std::unique_ptr<ArtworkMotionMenu> menu;
    QList<std::shared_ptr<Call>> calls;
    QList<QByteArray> customized;
    QStringList errorsShown;
    // The first hook gets the artwork to describe, the second the error text to show. Both only
    // record what they were given.
    ArtworkMotionMenu::Hooks hooks {[this](const QByteArray &data) { customized << data; },
        [this](const QString &message) { errorsShown << message; }};
};

const QString kDescribe = QStringLiteral("Describe animation…|artwork.motion.describe|on");

} // namespace

TEST_F(MenuTest, ShowsTheStatesOfTheArtwork)
{
    // Without artwork, or with one byte more than 32 MiB (32 × 1024 × 1024 = 33,554,432), the menu
    // is wholly empty, without even the divider.
    EXPECT_TRUE(menu->items(ArtworkData(), hooks).isEmpty());
    EXPECT_TRUE(menu->items(QByteArray(33'554'433, 'x'), hooks).isEmpty());
    EXPECT_EQ(ArtworkMotionMenu::key(kArtwork), keyOf(kArtwork));

    EXPECT_EQ(shown(), (QStringList {"-", kDescribe, "Retry artwork animation|artwork.motion.retry|on"}));

    QSignalSpy changed(menu.get(), &ArtworkMotionMenu::changed);
    choose(QStringLiteral("artwork.motion.retry"));
    // At least one signal, since the exact number is not part of what is checked.
    EXPECT_GE(changed.count(), 1);
    // Looked at without spinning the event loop: the preparation counts as running as soon as the
    // item is triggered, before the planner needs to have been called.
    EXPECT_EQ(shown(),
        (QStringList {
            "-", kDescribe, "Preparing artwork…||off", "Cancel animation preparation|artwork.motion.cancel|on"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 1; }, 5000));
    calls[0]->answer = ArtworkMotionPlanFailure(AIFailure(GeminiFailure::rateLimited));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(shown(),
        (QStringList {"-", kDescribe, "Retry artwork animation|artwork.motion.retry|on",
            "Animation unavailable…|artwork.motion.error|on"}));
    choose(QStringLiteral("artwork.motion.error"));
    EXPECT_EQ(errorsShown, QStringList {preparation->errors().value(keyOf(kArtwork))});

    // An error and a stored entry at once.
    ASSERT_TRUE(store->save({test::objectRecipe({test::movingTriangle()}), true, std::nullopt, 1}, keyOf(kArtwork)));
    // The stored, enabled entry adds the switch and renames the retry item, while the error of the
    // earlier attempt stays listed.
    EXPECT_EQ(shown(),
        (QStringList {"-", kDescribe, "Revert to still|artwork.motion.toggle|on",
            "Try another animation|artwork.motion.retry|on", "Animation unavailable…|artwork.motion.error|on"}));

    choose(QStringLiteral("artwork.motion.describe"));
    choose(QStringLiteral("artwork.motion.describe"));
    EXPECT_EQ(customized, (QList<QByteArray> {kArtwork, kArtwork}));
}

TEST_F(MenuTest, TheSwitchTurnsTheSavedAnimationOffAndOnAndReplansOneThatCannotMove)
{
    const QString key = keyOf(kArtwork);
    ASSERT_TRUE(store->save({test::objectRecipe({test::movingTriangle()}), true, std::nullopt, 1}, key));
    choose(QStringLiteral("artwork.motion.toggle"));
    // Switching off keeps the entry and its recipe and clears only the flag, which is why the next
    // switch can bring it back without a plan.
    EXPECT_FALSE(store->entries().value(key).enabled);
    EXPECT_EQ(shown().at(2), QStringLiteral("Animate artwork|artwork.motion.toggle|on"));
    choose(QStringLiteral("artwork.motion.toggle"));
    EXPECT_TRUE(store->entries().value(key).enabled);
    // Gives a planner call that starts late the time to show up; without this the check below
    // could pass too early.
    QTest::qWait(20);
    EXPECT_TRUE(calls.isEmpty());

    // Fully protected: the saved recipe cannot move, so switching it on
    // plans a new one.
    ASSERT_TRUE(
        store->save({test::objectRecipe({test::movingTriangle()}, {{0, 0, 1, 1}}), false, std::nullopt, 1}, key));
    choose(QStringLiteral("artwork.motion.toggle"));
    EXPECT_TRUE(preparation->running().contains(key));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 1; }, 5000));
    choose(QStringLiteral("artwork.motion.cancel"));
    EXPECT_TRUE(preparation->running().isEmpty());
}

TEST_F(MenuTest, TheEditorCountsCharactersAndSubmitsTheDescription)
{
    ArtworkMotionPromptEditor editor(*store, *preparation, kArtwork);
    // The count takes the text as typed, while submitting looks at the trimmed text. So the two
    // spaces, newline and space count as 4 but cannot be sent, and 399 letters with a newline
    // count as 400 and can.
    const struct {
        QString text;
        QString count;
        bool over;
        bool submittable;
    } cases[] = {
        {QString(), "0/400 characters", false, false},
        {QStringLiteral("  \n "), "4/400 characters", false, false},
        {QString(400, QLatin1Char('a')), "400/400 characters", false, true},
        {QString(399, QLatin1Char('a')) + "\n", "400/400 characters", false, true},
        {QString(401, QLatin1Char('a')), "401/400 characters", true, false},
        // A letter and its combining accent are one character.
        {QString(399, QLatin1Char('a')) + QStringLiteral("e\u0301"), "400/400 characters", false, true},
    };
    for (const auto &c : cases) {
        editor.setDirection(c.text);
        EXPECT_EQ(editor.countText(), c.count) << c.text.size();
        EXPECT_EQ(editor.overLimit(), c.over) << c.text.size();
        EXPECT_EQ(editor.canSubmit(), c.submittable) << c.text.size();
    }

    const QString key = keyOf(kArtwork);
    // The third field is the description saved with the recipe, which the editor loads below.
    ASSERT_TRUE(store->save({test::objectRecipe({test::movingTriangle()}), true, QStringLiteral("Saved"), 1}, key));
    editor.load();
    EXPECT_EQ(editor.direction(), QStringLiteral("Saved"));

    // A running preparation is replaced by one with the description.
    preparation->prepare(key, kArtwork, std::nullopt, false);
    // The first call has to be under way before the submit, or there would be no token to see
    // cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 1; }, 5000));
    QSignalSpy dismissed(&editor, &ArtworkMotionPromptEditor::dismissRequested);
    editor.setDirection(QStringLiteral("Make the fist strike downward\n"));
    editor.submit();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(calls[0]->cancel.isCancelled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }, 5000));
    EXPECT_EQ(calls[1]->direction, QStringLiteral("Make the fist strike downward"));
    calls[1]->answer = ArtworkMotionPlanFailure(ArtworkMotionPlanIssue::unsuitable);
    ASSERT_TRUE(waitUntilIdle());

    // Reopened, even after a failure: the text last submitted, trimmed.
    ArtworkMotionPromptEditor reopened(*store, *preparation, kArtwork);
    // The text last submitted goes before the "Saved" one stored earlier.
    reopened.load();
    EXPECT_EQ(reopened.direction(), QStringLiteral("Make the fist strike downward"));
    reopened.setDirection(QStringLiteral(" "));
    // A blank description is not submitted, so the number of planner calls stays at 2 after the
    // event loop has had time to run.
    reopened.submit();
    QTest::qWait(20);
    EXPECT_EQ(calls.size(), 2);
}
