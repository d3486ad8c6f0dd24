// "Create AI Mix": the order of its checks, and the run the sheet starts,
// over a library of generated files and the fake Gemini on loopback.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/gemini_rig.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/create_ai_mix_intent.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using Kind = CreateAIMixIntent::Failure::Kind;
using Phase = MixIntentRequestCenter::Phase;

namespace {

// Exercises the intent from a typed prompt to a finished mix, with a configuration whose key a
// test can take away at will. Opening a request runs the checks and leaves the request in the
// center; the center then starts the intent's operation, which checks again and asks the fake
// Gemini to choose among the imported songs. The tests change the key, the switches and the
// library between steps and watch the center's phase and the number of requests Gemini received. A
// run finishes on the event loop, so its outcome is read only after a wait.
class KeyedConfig : public AIConfig {
public:
    std::optional<QString> key = QStringLiteral("test-key");
    bool hasKey() const override { return key.has_value(); }
    // A copy: QCoro moves from what it is handed.
    QCoro::Task<std::optional<QString>> storedAPIKey() override { co_return std::optional<QString>(key); }
};

const QString kNoKey = QStringLiteral("Add your Google AI Studio API key to use Gemini.");
const QString kEmptyLibrary = QStringLiteral("Add music files to your library before creating a mix.");

// The bases supply the home, the defaults, the transport and the fake Gemini. They are constructed
// before the members below, which use them in their initialisers.
class CreateAIMixIntentTest : public test::TempHomeTest, protected test::GeminiRig {
protected:
    // Both switches start on, so a test that meets an unavailable AI has caused it by its own
    // change.
    void SetUp() override
    {
        defaults.set(OnlineFeatures::kEnabledKey, true);
        defaults.set(AIConfig::kGeminiEnabledKey, true);
    }

    // Three one-second songs by two artists.
    void fillLibrary()
    {
        // The songs are real encoded files with tags, because the import reads them from disk.
        QStringList files;
        const QStringList artists {"Nova Lane", "Orchard", "Nova Lane"};
        for (int i = 0; i < 3; ++i)
            files << test::makeMedia(QStringLiteral("intent-%1.mp3").arg(i + 1),
                {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "libmp3lame", "-b:a", "32k", "-metadata",
                    QStringLiteral("title=Song %1").arg(i + 1), "-metadata", "artist=" + artists[i], "-metadata",
                    "album=Rain"});
        bool imported = false;
        library.importFiles(files, false, [&imported] { imported = true; });
        // The import reports back through the event loop. A failed ASSERT leaves only this helper,
        // so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(QTest::qWaitFor([&imported] { return imported; }, 60000));
        // Counts the model's tracks, not the library's: the import must have reached the model
        // that the intent reads.
        ASSERT_EQ(model.tracks().size(), 3);
    }

    std::optional<CreateAIMixIntent::Failure> open(const QString &prompt) { return intent.openRequest(prompt); }

    KeyedConfig config;
    MacLibrary library {std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library")))};
    MusicLibrary model {library, defaults, home.filePath(QStringLiteral("model"))};
    MixIntentRequestCenter center;
    // Declared last because it is built from the center, the model and the configuration above.
    CreateAIMixIntent intent {center, model, {defaults, config, transport}};
};

} // namespace

// The prompt, then the library, then the AI route, then the open request:
// the first check that fails answers, and nothing opens.
TEST_F(CreateAIMixIntentTest, ChecksInOrderAndOpensNothingOnAFailure)
{
    using F = CreateAIMixIntent::Failure;
    const F emptyPrompt {Kind::emptyPrompt, QStringLiteral("Describe the mix you would like to create.")};
    const F emptyLibrary {Kind::emptyLibrary, kEmptyLibrary};
    // With no key and no songs the later checks would fail too, so a complaint about the prompt
    // proves that it is checked first.
    config.key.reset();
    EXPECT_EQ(open(QStringLiteral("  \n")), emptyPrompt);
    // One character over the limit of 2,000.
    EXPECT_EQ(open(QString(2001, u'a')),
        (F {Kind::oversizedPrompt, QStringLiteral("Keep your mix request to 2,000 characters or fewer.")}));
    // The key is still missing, so this answer puts the library check before the AI route.
    EXPECT_EQ(open(QStringLiteral("rainy sunday")), emptyLibrary);
    EXPECT_FALSE(center.request());

    ASSERT_NO_FATAL_FAILURE(fillLibrary());
    EXPECT_EQ(open(QStringLiteral("rainy sunday")), (F {Kind::aiUnavailable, kNoKey}));
    // The key returns as the online switch goes off, so the sentence must change from the missing
    // key to the pause.
    defaults.set(OnlineFeatures::kEnabledKey, false);
    config.key = QStringLiteral("test-key");
    EXPECT_EQ(open(QStringLiteral("rainy sunday")),
        (F {Kind::aiUnavailable, QStringLiteral("Google Gemini is paused because Online Features are off.")}));
    EXPECT_FALSE(center.request());

    defaults.set(OnlineFeatures::kEnabledKey, true);
    // Spaces and the newline around the prompt are trimmed before it is stored.
    EXPECT_EQ(open(QStringLiteral("  rainy sunday \n")), std::nullopt);
    ASSERT_TRUE(center.request());
    // A copy, so the comparisons below notice if a later call alters or replaces the open request.
    const MixIntentRequestCenter::Request opened = *center.request();
    EXPECT_EQ(opened.prompt, QStringLiteral("rainy sunday"));
    // Opening the same prompt again succeeds and keeps the request as it is; only a different
    // prompt finds the center busy.
    EXPECT_EQ(open(QStringLiteral("rainy sunday")), std::nullopt);
    EXPECT_EQ(center.request(), opened);
    EXPECT_EQ(open(QStringLiteral("party")),
        (F {Kind::busy, MixIntentRequestCenter::description(MixIntentRequestCenter::Failure::busy)}));
    // `busy` is the last check.
    config.key.reset();
    EXPECT_EQ(open(QStringLiteral("party")), (F {Kind::aiUnavailable, kNoKey}));
    EXPECT_EQ(center.request(), opened);
    // Opening only checks and records the request. Gemini is not contacted until a run starts.
    EXPECT_TRUE(gemini.requests().isEmpty());
}

// The sheet's run: one Gemini request for the prompt and a mix of the
// library's songs; the checks again on every run; a cancelled run ends.
TEST_F(CreateAIMixIntentTest, MakeMixCuratesOverTheLibraryAndChecksAgainEachRun)
{
    ASSERT_NO_FATAL_FAILURE(fillLibrary());
    ASSERT_EQ(open(QStringLiteral("rainy sunday")), std::nullopt);
    // Set before the run so that the answer is waiting for its request. The three numbers select
    // all three imported songs.
    gemini.answerText(
        QStringLiteral(R"({"title":"Rain Songs","vibe":"Grey and slow.","candidateTrackNumbers":[1,2,3]})"));
    center.start(std::nullopt, intent.operation());
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.phase() != Phase::running; }, 30000));
    ASSERT_EQ(center.phase(), Phase::ready) << center.errorMessageText().toStdString();
    EXPECT_EQ(center.result()->tracks.size(), 3);
    EXPECT_EQ(center.result()->recipe.prompt, QStringLiteral("rainy sunday"));
    // One request makes the whole mix, and its body carries the prompt.
    ASSERT_EQ(gemini.requests().size(), 1);
    EXPECT_TRUE(gemini.requests()[0].body.contains("rainy sunday"));

    // Cancelled while the model thinks.
    center.close(std::nullopt);
    // Possible only because the finished request was closed; with "rainy sunday" still open,
    // another prompt would be busy.
    ASSERT_EQ(open(QStringLiteral("late night")), std::nullopt);
    // Gemini now holds its answer back, so the run is still in progress when it is cancelled.
    gemini.hang();
    center.start(std::nullopt, intent.operation());
    // Waits until the request has arrived. Cancelling sooner could stop the run before it asks,
    // and the count of two at the end would not hold.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gemini.requests().size() == 2; }, 30000));
    center.cancel(std::nullopt);
    // Read without a wait: the phase changes within cancel itself.
    EXPECT_EQ(center.phase(), Phase::cancelled);

    // The key went since the request opened: the retry fails with its text.
    config.key.reset();
    // The "late night" request is still open and openRequest is not called again, so the missing
    // key can only be found by the operation's own checks.
    center.retry();
    center.start(std::nullopt, intent.operation());
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.phase() != Phase::running; }, 5000));
    EXPECT_EQ(center.phase(), Phase::failed);
    EXPECT_EQ(center.errorMessage(), kNoKey);

    // So does an emptied library.
    config.key = QStringLiteral("test-key");
    // The key is back, which leaves the empty library as the one check that can fail.
    library.setTracks({});
    center.retry();
    center.start(std::nullopt, intent.operation());
    ASSERT_TRUE(QTest::qWaitFor([&] { return center.phase() != Phase::running; }, 5000));
    EXPECT_EQ(center.errorMessage(), kEmptyLibrary);
    // Still the two requests from before: both failed retries stopped at the checks, ahead of any
    // call to Gemini.
    EXPECT_EQ(gemini.requests().size(), 2);
}
