// The motion preparation over a planner the tests answer by hand: the order
// of its tasks, cancellation, the re-validation of older animations, the
// descriptions it remembers and the sentences of its failures.
#include "tests/artworkmotion/artwork_motion_fixtures.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/unwritable_folder.h"
#include "velmo/artworkmotion/artwork_motion_preparation.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <memory>

using namespace velmo;
using namespace std::chrono_literals;

namespace {

// Bytes of a generated picture file. The file name carries a hash of the source string, so two
// different sources do not overwrite each other's picture.
QByteArray cover(const QString &source = QStringLiteral("testsrc2=s=400x400"))
{
    return test::readFile(test::makePicture(QStringLiteral("preparation-%1.png").arg(qHash(source)), source));
}

// The store and the preparation are both addressed by the lowercase hex SHA-256 of the artwork
// bytes, so every test derives its key here instead of inventing one.
QString keyOf(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A recipe that moves the busy middle of the test picture.
ArtworkMotionRecipe movingRecipe()
{
    // A square of 0.4 by 0.4 around the centre of the artwork. The shift set below stays under the
    // 0.081 that the layer rules reject, so the recipe can serve as a usable answer.
    ArtworkMotionLayer layer = test::movingOutline({{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}});
    layer.translationY = 0.05;
    return test::objectRecipe({layer});
}

// Joins a real store in a temporary home to a preparation whose planner only records what it is
// asked. Each planner call lands in the list, and its coroutine waits there until the test sets an
// answer or the preparation cancels the token, so a test decides when and how each task finishes.
class PreparationTest : public test::TempHomeTest {
protected:
    // One call of the planner, answered when the test says so.
    struct Call {
        QByteArray data;
        QString direction;
        CancellationToken cancel;
        // Empty while the planner is still "thinking". Setting it from the test is what lets the
        // waiting coroutine return.
        std::optional<ArtworkMotionPlanOutcome> answer;
        // Turns true on both ways out of the coroutine, which lets a test wait for a cancelled
        // call that gets no answer.
        bool ended = false;
    };

    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        // Only the folder is made, not the file, so a test can tell from the file's existence
        // whether anything was saved.
        QDir().mkpath(QFileInfo(storePath()).path());
        store = std::make_unique<ArtworkMotionStore>(storePath());
        preparation = std::make_unique<ArtworkMotionPreparation>(
            *store, [this](QByteArray data, QString direction, CancellationToken cancel) {
                // The list and the coroutine share one object: the answer the test writes through
                // the list is the one the coroutine reads.
                auto call = std::make_shared<Call>(Call {std::move(data), std::move(direction), cancel, {}, false});
                calls.append(call);
                return planned(call);
            });
    }

    // Takes the shared pointer by value because the coroutine frame must keep the call alive
    // across its suspensions; a reference to the lambda's local would dangle after the first
    // sleep.
    static QCoro::Task<ArtworkMotionPlanOutcome> planned(std::shared_ptr<Call> call)
    {
        // Sleeping hands control back to the event loop, where the test runs on and can set the
        // answer. An answer that is already there wins over a cancellation.
        while (!call->answer && !call->cancel.isCancelled())
            co_await QCoro::sleepFor(2ms);
        call->ended = true;
        if (call->answer)
            co_return *call->answer;
        co_return ArtworkMotionPlanFailure(AIFailure::cancelled());
    }

    QString storePath() const { return QDir::homePath() + QStringLiteral("/motion/artwork-motion.json"); }

    bool waitForCalls(int count)
    {
        // True as soon as at least that many calls exist, so it cannot show that there are too
        // many. Tests that care compare the size themselves after a short wait.
        return QTest::qWaitFor([&] { return calls.size() >= count; }, 5000);
    }
    bool waitUntilIdle()
    {
        // Holds at once when nothing runs. It is usable straight after a prepare or request
        // because those enter the key in the running set before they return.
        return QTest::qWaitFor([&] { return preparation->running().isEmpty(); }, 5000);
    }

    // Declared before the preparation, which refers to it: members are destroyed in reverse order,
    // so the store outlives its user.
    std::unique_ptr<ArtworkMotionStore> store;
    std::unique_ptr<ArtworkMotionPreparation> preparation;
    QList<std::shared_ptr<Call>> calls;
};

} // namespace

TEST_F(PreparationTest, RunsOneAfterAnotherInRequestOrderAndCancellingLetsTheNextStart)
{
    const QList<QByteArray> artworks {"first", "second", "third"};
    for (const QByteArray &data : artworks)
        preparation->prepare(keyOf(data), data, std::nullopt, false);
    // Waiting tasks count as running too, although only one has reached the planner.
    EXPECT_EQ(preparation->running().size(), 3);
    ASSERT_TRUE(waitForCalls(1));
    // Gives a wrongly parallel second call time to appear before the count is checked.
    QTest::qWait(30);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0]->data, "first");

    preparation->cancel(keyOf("first"));
    // The key leaves the running set inside cancel itself, before the planner's coroutine has
    // noticed the token.
    EXPECT_FALSE(preparation->running().contains(keyOf("first")));
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls[1]->data, "second");
    calls[1]->answer = movingRecipe();
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(calls[2]->data, "third");
    calls[2]->answer = ArtworkMotionPlanFailure(ArtworkMotionPlanIssue::invisible);
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_FALSE(store->entries().contains(keyOf("first")));
    EXPECT_TRUE(store->entries().value(keyOf("second")).enabled);
    EXPECT_EQ(store->entries().value(keyOf("second")).qualityRevision, 1);
    // Compares the whole map: neither the cancelled first task nor the successful second one may
    // leave a sentence behind.
    EXPECT_EQ(preparation->errors(),
        (QHash<QString, QString> {{keyOf("third"), description(ArtworkMotionPlanIssue::invisible)}}));
}

TEST_F(PreparationTest, ReleasingTheLastViewerMidWorkLeavesNoTraceAndANewRequestStartsAfresh)
{
    const QByteArray data = "cover";
    const QString key = keyOf(data);
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    preparation->request(key, data, first);
    // A second viewer of the same artwork joins the running task. A planner call of its own would
    // upset the counts below.
    preparation->request(key, data, second);
    ASSERT_TRUE(waitForCalls(1));

    preparation->release(key, first);
    EXPECT_TRUE(preparation->running().contains(key));
    preparation->release(key, second);
    EXPECT_TRUE(preparation->running().isEmpty());
    // The checks for "no trace" mean something only after the cancelled planner has returned, plus
    // a moment for the preparation to deal with its result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls[0]->ended; }, 5000));
    QTest::qWait(20);
    EXPECT_TRUE(store->entries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(storePath()));
    EXPECT_TRUE(preparation->errors().isEmpty());

    preparation->request(key, data, first);
    ASSERT_TRUE(waitForCalls(2));
    calls[1]->answer = ArtworkMotionPlanFailure(AIFailure(GeminiFailure::rateLimited));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_FALSE(preparation->errors().value(key).isEmpty());
    // After a failure no second automatic start in this process.
    preparation->release(key, first);
    preparation->request(key, data, first);
    QTest::qWait(30);
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(PreparationTest, AnOlderAnimationThatStillMovesIsSavedWithTheRevisionWithoutPlanning)
{
    // A real picture, where other tests pass a plain word: here the planner stays silent and the
    // preparation has to judge the stored recipe itself.
    const QByteArray data = cover();
    const QString key = keyOf(data);
    const SavedArtworkMotion older {movingRecipe(), true, QStringLiteral("Float"), std::nullopt};
    ASSERT_TRUE(store->save(older, key));
    preparation->request(key, data, QUuid::createUuid());
    EXPECT_TRUE(preparation->running().contains(key));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(calls.isEmpty());
    SavedArtworkMotion checked = older;
    // The revision is the only difference allowed; the recipe, the switch and the description must
    // come through unchanged.
    checked.qualityRevision = 1;
    EXPECT_EQ(store->entries().value(key), checked);

    // Checked, disabled or not: nothing starts.
    ArtworkMotionStore reopened(storePath());
    // A second store on the same file proves that the revision was written to disk and not merely
    // kept in memory.
    ArtworkMotionPreparation other(
        reopened, [](QByteArray, QString, CancellationToken) -> QCoro::Task<ArtworkMotionPlanOutcome> {
            ADD_FAILURE() << "planned";
            co_return ArtworkMotionPlanFailure(ArtworkMotionPlanIssue::unsuitable);
        });
    other.request(key, data, QUuid::createUuid());
    EXPECT_TRUE(other.running().isEmpty());
}

TEST_F(PreparationTest, DescriptionsAreRememberedTrimmedAndAPrepareWhileRunningIsIgnored)
{
    const QByteArray data = "cover";
    const QString key = keyOf(data);
    // Saved as disabled, so the later check for enabled shows that a finished preparation switches
    // the animation on.
    ASSERT_TRUE(store->save({movingRecipe(), false, QStringLiteral("Saved words"), 1}, key));
    QSignalSpy directions(preparation.get(), &ArtworkMotionPreparation::directionsChanged);

    preparation->prepare(key, data, std::nullopt, false);
    ASSERT_TRUE(waitForCalls(1));
    // Without a description in the request, the saved one goes to the planner.
    EXPECT_EQ(calls[0]->direction, QStringLiteral("Saved words"));
    preparation->prepare(key, data, QStringLiteral("Ignored"), false);
    EXPECT_EQ(preparation->directions().value(key), QStringLiteral("Saved words"));
    // One signal for the first prepare and none for the ignored one.
    EXPECT_EQ(directions.count(), 1);

    preparation->cancel(key);
    preparation->prepare(key, data, QStringLiteral(" \n Make the fist strike downward\n"), false);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls[1]->direction, QStringLiteral("Make the fist strike downward"));
    calls[1]->answer = movingRecipe();
    ASSERT_TRUE(waitUntilIdle());
    const SavedArtworkMotion saved = store->entries().value(key);
    EXPECT_TRUE(saved.enabled);
    EXPECT_EQ(saved.direction, QStringLiteral("Make the fist strike downward"));

    // Only spaces: the planner gets nothing, and nothing is saved as the
    // description.
    preparation->prepare(key, data, QStringLiteral("  \n "), false);
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(calls[2]->direction, QString());
    calls[2]->answer = movingRecipe();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(store->entries().value(key).direction, std::nullopt);
    EXPECT_EQ(preparation->directions().value(key), QString());
}

TEST_F(PreparationTest, AFailedSwitchOrSaveShowsItsSentence)
{
    const QByteArray data = "cover";
    const QString key = keyOf(data);
    ASSERT_TRUE(store->save({movingRecipe(), true, std::nullopt, 1}, key));
    // The exact bytes before the failures, compared again at the end to show that neither failed
    // write damaged the file.
    const QByteArray before = test::readFile(storePath());
    {
        test::ScopedUnwritableFolder unwritable(QFileInfo(storePath()).path());
        // Some environments, such as a run as root, ignore folder permissions; the saves would
        // then succeed and the test would prove nothing.
        if (!unwritable.active())
            GTEST_SKIP() << "the folder stays writable here";
        preparation->setEnabled(false, key);
        EXPECT_EQ(preparation->errors().value(key), ArtworkMotionPreparation::kPreferenceNotSaved);

        preparation->prepare(key, data, std::nullopt, false);
        // A new prepare removes the old sentence at once, so the one found later must come from
        // the failed save.
        EXPECT_FALSE(preparation->errors().contains(key));
        ASSERT_TRUE(waitForCalls(1));
        calls[0]->answer = movingRecipe();
        ASSERT_TRUE(waitUntilIdle());
        EXPECT_FALSE(preparation->errors().value(key).isEmpty());
        EXPECT_NE(preparation->errors().value(key), ArtworkMotionPreparation::kPreferenceNotSaved);
    }
    EXPECT_EQ(test::readFile(storePath()), before);
    // The entry in memory must agree with the file: a switch that could not be saved does not take
    // effect.
    EXPECT_TRUE(store->entries().value(key).enabled);

    // Outside the block the folder is writable again, so the same switch now succeeds and also
    // clears the sentence left by the failed save.
    preparation->setEnabled(false, key);
    EXPECT_FALSE(preparation->errors().contains(key));
    EXPECT_FALSE(store->entries().value(key).enabled);
}
