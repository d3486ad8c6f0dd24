// The AI mixes screen on the private Xvfb over generated MP3s and the real
// player: a mix made, saved, played, refined and refreshed by the real AI
// service against the fake Gemini on loopback, and the screen's own rules
// over a scripted AI service that answers when the test says.
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/ai_mix_views.h"
#include "tests/support/ai_radio_world.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/fixture_library.h"
#include "tests/support/hub_screen_driver.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "tests/support/view_harness.h"
#include "velmo/aihub/mac_ai_mixes_view_model.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/playback/desktop_player.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace velmo;
using Curation = AIService::Curation;

namespace {

const QUrl kMixesView(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacAIMixesView.qml"));
// Must equal the prompt of the suggestion at index 4, which the first test presses.
const QString kSlowBurn = QStringLiteral("A patient low-key mix that builds gently");

// Four albums of three tracks, two with covers.
QList<test::FixtureAlbum> twelveTracks()
{
    // Dusk and Kiln carry a colour pair for a cover, while Tide and Lift have none, so a mix over
    // all the albums has tracks with and without artwork. The total of twelve matters to the tests
    // that name tracks by number in the fake answers.
    return {{QStringLiteral("Dusk"), QStringLiteral("Amber Hall"), 2001, QStringLiteral("0x1b3a6b:0xe0a458"),
                {QStringLiteral("Low Light"), QStringLiteral("Porch"), QStringLiteral("Embers")}},
        {QStringLiteral("Tide"), QStringLiteral("North Pier"), 2004, {},
            {QStringLiteral("Undertow"), QStringLiteral("Shoals"), QStringLiteral("Harbour")}},
        {QStringLiteral("Kiln"), QStringLiteral("Clay Rooms"), 2010, QStringLiteral("0x7a5c14:0xf08376"),
            {QStringLiteral("Glaze"), QStringLiteral("Fire Door"), QStringLiteral("Ash")}},
        {QStringLiteral("Lift"), QStringLiteral("Stairwell"), 2016, {},
            {QStringLiteral("Landing"), QStringLiteral("Rise"), QStringLiteral("Roof")}}};
}

// The player's queue holds MacTrack with a libraryID and a mix holds Track with a stableID. These
// two overloads reduce both to plain id lists, so that a queue can be compared with the mix it
// came from, order included.
QStringList idsOf(const QList<MacTrack> &tracks)
{
    QStringList ids;
    for (const MacTrack &track : tracks)
        ids.append(track.libraryID);
    return ids;
}

QStringList idsOf(const QList<Track> &tracks)
{
    QStringList ids;
    for (const Track &track : tracks)
        ids.append(track.stableID);
    return ids;
}

// Made-up tracks of the given lengths [s].
QList<Track> madeUpTracks(const QList<qint64> &lengths)
{
    // These tracks are not in the fixture library; they serve tests that look only at what the
    // screen shows or sends. Each has a fresh id, so reasons can be keyed by it, but the stable
    // ids restart at "made-up-0" with each call.
    QList<Track> tracks;
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        Track track;
        track.id = QUuid::createUuid();
        track.stableID = QStringLiteral("made-up-%1").arg(i);
        track.title = QStringLiteral("Song %1").arg(i + 1);
        track.artist = QStringLiteral("Artist %1").arg(i % 3);
        track.durationSeconds = lengths[i];
        tracks.append(track);
    }
    return tracks;
}

Curation madeUpMix(const QString &title, qsizetype count)
{
    Curation curation;
    curation.title = title;
    curation.tracks = madeUpTracks(QList<qint64>(count, 200));
    curation.recipe.prompt = title;
    return curation;
}

// An AI service whose every request waits until the test answers it.
struct ScriptedMixAI {
    // One request as the model made it. Fields that its kind of request does not use keep their
    // defaults, and the token is kept so a test can see whether the model cancelled it. The
    // outcome is behind a shared pointer because this struct is copied into the list while the
    // waiting coroutine watches the same slot.
    struct Call {
        QString prompt;
        qint64 count = 0;
        MixAdventure adventure = MixAdventure::balanced;
        std::optional<MixRefinement> refinement;
        std::optional<Playlist> playlist;
        CancellationToken cancel;
        std::shared_ptr<std::optional<AIResult<Curation>>> outcome
            = std::make_shared<std::optional<AIResult<Curation>>>();
    };

    // Shared with the functions given to the model: they hold copies of this pointer, so the test
    // and the model work on the same list.
    std::shared_ptr<QList<Call>> calls = std::make_shared<QList<Call>>();
    // The answers handed back to their callers.
    std::shared_ptr<int> delivered = std::make_shared<int>(0);

    // Polls the slot every 5 ms until the test fills it. Both pointers are taken by value, so the
    // coroutine keeps them alive however long it waits. It takes no cancellation token: a
    // cancelled request goes on waiting and still returns its answer, which the test about leaving
    // mid-run relies on.
    static QCoro::Task<AIResult<Curation>> waitFor(
        std::shared_ptr<std::optional<AIResult<Curation>>> outcome, std::shared_ptr<int> delivered)
    {
        while (!outcome->has_value()) {
            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        const AIResult<Curation> given = **outcome;
        // Counted just before the return, so a test can wait until an answer has really been
        // handed back instead of guessing at a delay.
        ++*delivered;
        co_return given;
    }

    // Supplies the model's three requests: make, refine and refresh. Each one goes through
    // `record`, which is a plain function and not a coroutine, so the call is in the list as soon
    // as the model has made it, and count() can be checked right after a press.
    MacAIMixesViewModel::Operations operations() const
    {
        auto record = [calls = calls, delivered = delivered](Call call) {
            calls->append(call);
            return waitFor(call.outcome, delivered);
        };
        return {
            [record](QString prompt, qint64 count, MixAdventure adventure, CancellationToken cancel) {
                return record({prompt, count, adventure, {}, {}, cancel});
            },
            [record](Curation curation, MixRefinement refinement, CancellationToken cancel) {
                // Here the prompt field holds the mix's title and the count its present number of
                // tracks. The number asked for is inside the refinement.
                return record({curation.title, qint64(curation.tracks.size()), {}, refinement, {}, cancel});
            },
            [record](Playlist playlist, CancellationToken cancel) {
                return record({playlist.name, 0, {}, {}, playlist, cancel});
            },
        };
    }

    qsizetype count() const { return calls->size(); }
    const Call &call(qsizetype i) const { return (*calls)[i]; }
    // Fills the slot of call i, which must exist already; the waiting coroutine picks the answer
    // up at its next poll.
    void answer(qsizetype i, AIResult<Curation> outcome) { *(*calls)[i].outcome = std::move(outcome); }
};

} // namespace

class AIMixesScreenTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::AIRadioWorld> world;
    QObject owner;
    // A QPointer turns null when the model is deleted, so a test may delete the model itself and
    // the teardown's delete then does nothing.
    QPointer<MacAIMixesViewModel> model;
    ScriptedMixAI scripted;

    // The order matters: the window's QML is bound to the model, and the model was built on
    // services that belong to the world. Each goes before the thing it uses.
    void TearDown() override
    {
        delete harness.window();
        delete model;
        world.reset();
    }

    // The screen over `albums`, on the real AI service unless `fake`, with
    // Gemini usable.
    bool load(const QList<test::FixtureAlbum> &albums, bool fake, std::optional<Curation> curation = std::nullopt)
    {
        // The library has to be filled first, because the world and the model are built over it.
        if (!test::importFixtureLibrary(harness.library(), albums))
            return false;
        world = std::make_unique<test::AIRadioWorld>(harness.library(), harness.defaults(), harness.artworkCache());
        world->provide(harness.engine());
        world->useGemini();
        MacAIMixesViewModel::Services services {world->ai(), world->intelligenceLibrary(), world->player(),
            harness.artworkCache(), world->gate(), world->coverGenerator(), world->clock()};
        // Only the three requests are replaced; player, library, gate and covers stay the real
        // ones in both modes.
        if (fake)
            services.operations = scripted.operations();
        // With a curation handed in, the screen opens on that result and not on the composer.
        model = new MacAIMixesViewModel(services, std::move(curation));
        return harness.loadUrl(
                   kMixesView, {{QStringLiteral("model"), QVariant::fromValue(model.data())}}, false, {1180, 800})
            != nullptr;
    }

    QQuickItem *shown(const QString &name) { return test::shownItem(harness, name); }

    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and
    // the calling test runs on, so tests check the effect of a press themselves.
    void press(const QString &name) { ASSERT_TRUE(test::pressInHubScreen(harness, name)) << name.toStdString(); }

    // This and enabled() use the found item without a null check, so they are for items that must
    // exist. Items that may be absent go through shown() or findIfAny.
    QString textOf(const QString &name) { return harness.find(name)->property("text").toString(); }
    bool enabled(const QString &name) { return harness.find(name)->isEnabled(); }

    QString playlistsFile() const
    {
        return QDir(world->intelligenceLibrary().storageDirectory()).filePath(QStringLiteral("mac-ai-playlists.json"));
    }
    // Waits for the library's pending writes first, or the bytes could be those from before the
    // last change. A file that cannot be opened gives an empty array.
    QByteArray playlistsBytes()
    {
        harness.library().waitForFileWrites();
        QFile file(playlistsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(AIMixesScreenTest, SlowBurnIsMadeSavedPlayedAndCutShorterByTheAIService)
{
    ASSERT_TRUE(load(twelveTracks(), false));
    ASSERT_EQ(harness.library().tracks().size(), 12);
    test::FakeHttpResponse slow = test::FakeHttpResponse::json(test::FakeGemini::textAnswer(
        QStringLiteral(R"({"title":"Slow Burn","vibe":"Hushed, then lifting.","candidateTrackNumbers":)"
                       R"([1,2,3,4,5,6,7,8,9,10,11,12]})")));
    // Holds the answer back so that the request stays in flight for a while.
    slow.delayMs = 300;
    world->gemini().answer(slow);

    QStringList lines;
    // Notes a line only while the model works and only when it differs from the last one, so
    // repeated signals within one phase leave a single entry.
    QObject::connect(model, &MacAIMixesViewModel::changed, [&] {
        if (model->working() && (lines.isEmpty() || lines.last() != model->progressText()))
            lines.append(model->progressText());
    });
    press(QStringLiteral("aiMixes.suggestion.4"));
    EXPECT_EQ(model->prompt(), kSlowBurn);
    // Waits for both the result on screen and the end of the run.
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiMixes.result")) && !model->working(), 30000);
    // The service is idle again a moment before the mix is handed over.
    EXPECT_EQ(lines.mid(0, 5),
        (QStringList {"Working with Google Gemini\u2026", "Reading your library...", "Finding the right tracks...",
            "Checking every selection...", "Shaping the running order..."}));
    // Five phases give five lines. The general line may come a sixth time, when the service is
    // idle again but the mix has not been handed over yet.
    EXPECT_LE(lines.size(), 6) << lines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(shown(QStringLiteral("aiMixes.progress")));
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.caption")), QStringLiteral("AI MIX \u00b7 12 SONGS"));
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.title")), QStringLiteral("Slow Burn"));
    EXPECT_FALSE(model->coverKey().isEmpty()) << "the first library artwork in mix order";
    EXPECT_TRUE(model->backdropSource().startsWith(QStringLiteral("image://artworkblur/")));
    // A copy, since the refinement below replaces the model's curation and the result is compared
    // with this one.
    const QList<Track> mix = model->curation()->tracks;
    ASSERT_EQ(mix.size(), 12);

    press(QStringLiteral("aiMixes.save"));
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.save")), QStringLiteral("Saved"));
    EXPECT_FALSE(enabled(QStringLiteral("aiMixes.save")));
    // Kept to show at the end that refining did not touch the file.
    const QByteArray savedFile = playlistsBytes();
    const QJsonArray stored = QJsonDocument::fromJson(savedFile).array();
    ASSERT_EQ(stored.size(), 1);
    const QJsonObject first = stored[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("origin")).toString(), QStringLiteral("aiMix"));
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Slow Burn"));
    EXPECT_EQ(
        first.value(QStringLiteral("mixRecipe")).toObject().value(QStringLiteral("prompt")).toString(), kSlowBurn);
    // The recipe keeps the number asked for, the composer's default of 20, and not the 12 tracks
    // that the library could give.
    EXPECT_EQ(first.value(QStringLiteral("mixRecipe")).toObject().value(QStringLiteral("targetCount")).toInt(), 20);
    EXPECT_TRUE(first.contains(QStringLiteral("artworkImageData")));
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiMixes.savedCard.0")), 5000);

    DesktopPlayer &player = world->player();
    press(QStringLiteral("aiMixes.play"));
    EXPECT_EQ(idsOf(player.queue()), idsOf(mix));
    press(QStringLiteral("aiMixes.row.2"));
    // Pressing a row queues the mix from that row on: row 2 drops the first two tracks, so ten
    // remain and the third one plays.
    EXPECT_EQ(idsOf(player.queue()), idsOf(mix.mid(2)));
    ASSERT_TRUE(player.currentTrack());
    EXPECT_EQ(player.currentTrack()->libraryID, mix[2].stableID);

    // Shorter cuts here, without asking the model.
    const qsizetype asked = world->gemini().requests().size();
    // 12 songs minus five gives a target of 7. The first seven are kept in their order, and the
    // unchanged request count below shows that Gemini was not asked.
    EXPECT_TRUE(model->canShorten());
    model->refineShorter();
    VELMO_TRY_VERIFY(!model->working(), 30000);
    EXPECT_EQ(world->gemini().requests().size(), asked);
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.caption")), QStringLiteral("AI MIX \u00b7 7 SONGS"));
    EXPECT_EQ(idsOf(model->curation()->tracks), idsOf(mix.mid(0, 7)));
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.save")), QStringLiteral("Save to Library"));
    EXPECT_TRUE(enabled(QStringLiteral("aiMixes.save")));
    // The shortened mix counts as new and unsaved, so the playlist on disk must be the same byte
    // for byte.
    EXPECT_EQ(playlistsBytes(), savedFile);
}

TEST_F(AIMixesScreenTest, RefreshKeepsTheSavedMixAndDropsAPlaylistDeletedMeanwhile)
{
    ASSERT_TRUE(load(twelveTracks(), false));
    MusicLibrary &library = world->intelligenceLibrary();
    const Curation first = test::libraryCuration(library, 4);
    // Not a real image; the test only checks that the same bytes are still there after each
    // refresh.
    const QByteArray cover = QByteArray("cover bytes");
    // Saved straight into the library and not through the screen; the model must list it at once
    // all the same.
    const Playlist saved = library.saveMix(QStringLiteral("Evening"), first.tracks, first.recipe, cover);
    ASSERT_EQ(model->savedPlaylists().size(), 1);

    // Six rounds go one past the number of earlier versions that are kept: the history grows from
    // 1 to 5, and the sixth refresh leaves it at 5.
    for (int round = 1; round <= 6; ++round) {
        // Each round gets its own answer: round 1 says "Take 1." with tracks 1 and 2, round 6 says
        // "Take 6." with tracks 6 and 7. A refresh that changed nothing would therefore show.
        world->gemini().answerText(QStringLiteral(R"({"vibe":"Take %1.","candidateTrackNumbers":[%2,%3]})")
                                       .arg(round)
                                       .arg(round)
                                       .arg(round + 1));
        // The tracks as they stood before this refresh, which must turn up as the newest entry of
        // the history.
        const QList<Track> before = library.userPlaylists().first().tracks;
        press(QStringLiteral("aiMixes.savedRefresh.0"));
        // Checked before the wait, because waiting for the end of work would pass at once if the
        // refresh had never begun.
        ASSERT_TRUE(model->working());
        VELMO_TRY_VERIFY(!model->working(), 30000);
        ASSERT_FALSE(model->errorShown()) << model->errorText().toStdString();
        const Playlist now = library.userPlaylists().first();
        // A refresh replaces the content in place: id, name and cover stay, and the subtitle takes
        // the new vibe.
        EXPECT_EQ(now.id, saved.id);
        EXPECT_EQ(now.name, QStringLiteral("Evening"));
        EXPECT_EQ(now.artworkImageData, cover);
        EXPECT_EQ(now.subtitle, QStringLiteral("Take %1.").arg(round));
        ASSERT_TRUE(now.mixVersions);
        EXPECT_EQ(now.mixVersions->size(), std::min(round, 5));
        EXPECT_EQ(idsOf(now.mixVersions->first().tracks), idsOf(before)) << "newest first";
        // The refreshed mix on screen is that same playlist, so it shows as saved without another
        // press.
        EXPECT_TRUE(model->saved());
        EXPECT_EQ(model->savedPlaylistID(), saved.id);
        EXPECT_EQ(model->customArtwork(), cover);
        EXPECT_EQ(textOf(QStringLiteral("aiMixes.save")), QStringLiteral("Saved"));
    }
    EXPECT_EQ(library.userPlaylists().size(), 1);

    // Deleted while the model thinks: nothing comes back, nothing is said.
    test::FakeHttpResponse slow = test::FakeHttpResponse::json(
        test::FakeGemini::textAnswer(QStringLiteral(R"({"candidateTrackNumbers":[9]})")));
    slow.delayMs = 400;
    world->gemini().answer(slow);
    const QString shownTitle = model->resultTitle();
    press(QStringLiteral("aiMixes.savedRefresh.0"));
    ASSERT_TRUE(model->working());
    EXPECT_FALSE(enabled(QStringLiteral("aiMixes.savedRefresh.0")));
    // Falls within the 400 ms before the answer comes, so the refresh finishes for a playlist that
    // is no longer there.
    library.deletePlaylist(saved.id);
    VELMO_TRY_VERIFY(!model->working(), 30000);
    EXPECT_TRUE(library.userPlaylists().isEmpty());
    EXPECT_FALSE(model->errorShown());
    // The screen keeps the mix it showed before; the late answer must not replace it.
    EXPECT_EQ(model->resultTitle(), shownTitle);
    EXPECT_FALSE(shown(QStringLiteral("aiMixes.saved")));
}

TEST_F(AIMixesScreenTest, TheComposerSendsWhatItShowsAndFailuresKeepTheOldMix)
{
    ASSERT_TRUE(load(twelveTracks(), true));
    EXPECT_TRUE(shown(QStringLiteral("aiMixes.composer")));
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.count")), QStringLiteral("20 songs"));

    // Blank: no Create Mix, but a suggestion still starts.
    model->setPrompt(QStringLiteral("  \n\t "));
    // Spaces, a tab and a line break count as no prompt at all.
    EXPECT_FALSE(enabled(QStringLiteral("aiMixes.create")));
    press(QStringLiteral("aiMixes.suggestion.1"));
    // The test stops here if the request was not made, since call(0) would read past the end of
    // the list.
    ASSERT_EQ(scripted.count(), 1);
    EXPECT_EQ(scripted.call(0).prompt, QStringLiteral("Live recordings and concert performances"));
    EXPECT_TRUE(shown(QStringLiteral("aiMixes.progress")));
    EXPECT_FALSE(enabled(QStringLiteral("aiMixes.suggestion.0")));
    EXPECT_FALSE(enabled(QStringLiteral("aiMixes.create")));
    Curation timed = madeUpMix(QStringLiteral("Timed"), 3);
    timed.tracks = madeUpTracks({59, 600, 61});
    // Reasons are keyed by track id. Only the middle track has one, so row 1 shows a reason line
    // and row 0 does not.
    timed.reasons.insert(timed.tracks[1].id, QStringLiteral("Ten minutes of build."));
    scripted.answer(0, timed);
    VELMO_TRY_VERIFY(!model->working(), 5000);
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.length.0")), QStringLiteral("0:59"));
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.length.1")), QStringLiteral("10:00"));
    EXPECT_FALSE(shown(QStringLiteral("aiMixes.reason.0")));
    EXPECT_TRUE(shown(QStringLiteral("aiMixes.reason.1")));
    EXPECT_TRUE(shown(QStringLiteral("aiMixes.divider.0")));
    EXPECT_TRUE(shown(QStringLiteral("aiMixes.divider.1")));
    EXPECT_FALSE(shown(QStringLiteral("aiMixes.divider.2"))) << "none after the last row";

    // Saved while the next mix is made: the next one is not saved.
    model->setPrompt(QStringLiteral("late night"));
    press(QStringLiteral("aiMixes.create"));
    ASSERT_EQ(scripted.count(), 2);
    // The second request is still open, so this saves the mix on screen, "Timed". When "Next"
    // arrives the saved state must not pass over to it, or the new mix could not be saved.
    press(QStringLiteral("aiMixes.save"));
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.save")), QStringLiteral("Saved"));
    EXPECT_EQ(world->intelligenceLibrary().userPlaylists().first().name, QStringLiteral("Timed"));
    scripted.answer(1, madeUpMix(QStringLiteral("Next"), 4));
    VELMO_TRY_VERIFY(!model->working(), 5000);
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.title")), QStringLiteral("Next"));
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.save")), QStringLiteral("Save to Library"));
    EXPECT_TRUE(enabled(QStringLiteral("aiMixes.save")));

    // The trimmed prompt, the count and the adventure as set.
    model->setPrompt(QStringLiteral("  rainy  sunday \n"));
    press(QStringLiteral("aiMixes.more"));
    press(QStringLiteral("aiMixes.discovery.2"));
    press(QStringLiteral("aiMixes.create"));
    ASSERT_EQ(scripted.count(), 3);
    // Only the outer blanks are cut; the two spaces inside the prompt stay.
    EXPECT_EQ(scripted.call(2).prompt, QStringLiteral("rainy  sunday"));
    // The default of 20 plus one press of the stepper, which moves by five.
    EXPECT_EQ(scripted.call(2).count, 25);
    EXPECT_EQ(scripted.call(2).adventure, MixAdventure::adventurous);
    EXPECT_EQ(model->prompt(), QStringLiteral("  rainy  sunday \n")) << "the field keeps what was typed";
    scripted.answer(2, AIFailure(AIError(AIError::Case::noResults)));
    VELMO_TRY_VERIFY(!model->working(), 5000);
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.errorText")), AIFailure(AIError(AIError::Case::noResults)).description());
    EXPECT_EQ(model->resultTitle(), QStringLiteral("Next")) << "the old mix stays";

    // The stepper's ends.
    for (int i = 0; i < 10; ++i)
        model->setTargetCount(model->targetCount() + 5);
    EXPECT_EQ(model->targetCount(), 50);
    EXPECT_FALSE(enabled(QStringLiteral("aiMixes.more")));
    model->setTargetCount(3);
    EXPECT_EQ(model->targetCount(), 10);
    EXPECT_FALSE(enabled(QStringLiteral("aiMixes.fewer")));
}

TEST_F(AIMixesScreenTest, ANewMixIsNeverShownAsSavedAndShorterNeverLengthens)
{
    // 48 songs are close enough to the upper end for the longer target to be cut off.
    ASSERT_TRUE(load(twelveTracks(), true, madeUpMix(QStringLiteral("Handed In"), 48)));
    EXPECT_FALSE(shown(QStringLiteral("aiMixes.composer")));
    EXPECT_FALSE(shown(QStringLiteral("aiMixes.suggestions")));
    EXPECT_TRUE(shown(QStringLiteral("aiMixes.result")));

    model->refineLonger();
    ASSERT_EQ(scripted.count(), 1);
    // get_if gives null when the refinement is of another kind, so this checks the kind as well as
    // the number. 48 plus five would be 53 and is capped at 50.
    const auto *longer = std::get_if<MixRefinement::TargetCount>(&scripted.call(0).refinement->edit);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->count, 50);
    scripted.answer(0, madeUpMix(QStringLiteral("Five"), 5));
    VELMO_TRY_VERIFY(!model->working(), 5000);

    // Five songs: "shorter" would ask for five or more.
    EXPECT_FALSE(model->canShorten());
    press(QStringLiteral("aiMixes.refine"));
    QQuickItem *shorter = harness.findIfAny(QStringLiteral("aiMixes.refine.shorter"));
    ASSERT_TRUE(shorter);
    // The menu's entries become visible only once it has opened, so this is waited for.
    VELMO_TRY_VERIFY(shorter->isVisible(), 5000);
    EXPECT_FALSE(shorter->isEnabled());
    EXPECT_TRUE(harness.find(QStringLiteral("aiMixes.refine.longer"))->isEnabled());
    // Closes the menu again, so that it does not lie over the buttons pressed later.
    harness.press(Qt::Key_Escape);
    // Called directly, past the disabled menu entry: the model has to refuse by itself, and no
    // second request may be recorded.
    model->refineShorter();
    EXPECT_EQ(scripted.count(), 1);
    EXPECT_FALSE(model->working());

    // Saved while an adventurous take is made: the new take is not saved.
    model->refineAdventure(2);
    ASSERT_EQ(scripted.count(), 2);
    ASSERT_TRUE(std::holds_alternative<MixRefinement::Adventure>(scripted.call(1).refinement->edit));
    // Saves "Five" while its adventurous version is still open. The answer that follows is a
    // different mix, so both the saved mark and the link to the playlist must be gone afterwards.
    press(QStringLiteral("aiMixes.save"));
    EXPECT_TRUE(model->saved());
    EXPECT_EQ(world->intelligenceLibrary().userPlaylists().first().name, QStringLiteral("Five"));
    scripted.answer(1, madeUpMix(QStringLiteral("Further Out"), 6));
    VELMO_TRY_VERIFY(!model->working(), 5000);
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.title")), QStringLiteral("Further Out"));
    EXPECT_EQ(textOf(QStringLiteral("aiMixes.save")), QStringLiteral("Save to Library"));
    EXPECT_TRUE(enabled(QStringLiteral("aiMixes.save")));
    EXPECT_FALSE(model->savedPlaylistID());

    // The gate hides even a handed-in mix.
    world->online().setEnabled(false);
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiGate.setupCard")), 5000);
    // The result must leave the item tree altogether; being merely hidden would not pass.
    VELMO_TRY_VERIFY(!harness.findIfAny(QStringLiteral("aiMixes.result")), 5000);
}

TEST_F(AIMixesScreenTest, LeavingMidRunLeavesNoTrace)
{
    ASSERT_TRUE(load(twelveTracks(), true));
    model->setPrompt(QStringLiteral("late night"));
    press(QStringLiteral("aiMixes.create"));
    ASSERT_EQ(scripted.count(), 1);
    // Copied out before the model goes, so that it can still be asked afterwards.
    const CancellationToken cancel = scripted.call(0).cancel;
    EXPECT_FALSE(cancel.isCancelled());

    // The screen goes with its model, as the Hub's back does.
    delete harness.window();
    // Deleting the model with a request open must cancel that request, which the next line checks.
    delete model;
    EXPECT_TRUE(cancel.isCancelled());
    // The scripted service ignores the cancellation and still delivers. The wait for the delivery
    // makes sure that the answer really came back after the model was gone, before the library is
    // checked for traces.
    scripted.answer(0, madeUpMix(QStringLiteral("Too Late"), 10));
    VELMO_TRY_COMPARE(*scripted.delivered, 1, 5000);
    EXPECT_TRUE(world->intelligenceLibrary().userPlaylists().isEmpty());

    MacAIMixesViewModel *fresh = test::makeAIMixesModel(*world, harness.artworkCache(), owner);
    // Puts the new model into the fixture's pointer, so the teardown deletes it before the world
    // it uses.
    model = fresh;
    ASSERT_TRUE(
        harness.loadUrl(kMixesView, {{QStringLiteral("model"), QVariant::fromValue(fresh)}}, false, {1180, 800}));
    EXPECT_FALSE(model->hasResult()) << "a new screen starts fresh";
}

TEST_F(AIMixesScreenTest, ACoverReachesTheSavedPlaylistUntilTheNextRefinement)
{
    ASSERT_TRUE(load(twelveTracks(), true));
    MusicLibrary &library = world->intelligenceLibrary();
    model->setPrompt(QStringLiteral("dusk"));
    press(QStringLiteral("aiMixes.create"));
    ASSERT_EQ(scripted.count(), 1);
    // Uses tracks of the real library, because made-up ones would have no artwork to fall back on.
    scripted.answer(0, test::libraryCuration(library, 3));
    VELMO_TRY_VERIFY(!model->working(), 5000);

    // Without a cover of its own: the first library artwork.
    const std::optional<QByteArray> libraryCover = model->libraryArtwork(model->curation()->tracks);
    ASSERT_TRUE(libraryCover);
    press(QStringLiteral("aiMixes.save"));
    EXPECT_EQ(library.userPlaylists().first().artworkImageData, libraryCover);

    const QString libraryKey = model->coverKey();
    const QString backdrop = model->backdropSource();
    ASSERT_FALSE(libraryKey.isEmpty());
    const QByteArray red = test::solidImage({64, 64}, Qt::red);
    // The mix is already saved, so a chosen cover goes straight into the stored playlist without
    // another press of Save.
    model->setCustomArtwork(red);
    EXPECT_EQ(library.userPlaylists().first().artworkImageData, red);
    EXPECT_NE(model->coverKey(), libraryKey);
    EXPECT_EQ(model->backdropSource(), backdrop) << "the backdrop keeps the library's artwork";
    VELMO_TRY_VERIFY(shown(QStringLiteral("aiMixes.removeCover")), 5000);
    press(QStringLiteral("aiMixes.removeCover"));
    // Removing the cover leaves the stored playlist with none at all; the library artwork written
    // at the first save does not come back. Only the screen falls back to it, as the cover key
    // shows.
    EXPECT_FALSE(library.userPlaylists().first().artworkImageData);
    EXPECT_EQ(model->coverKey(), libraryKey);
    VELMO_TRY_VERIFY(!shown(QStringLiteral("aiMixes.removeCover")), 5000);
    // Puts the red cover back, so that the playlist holds a known one when the refinement cuts its
    // link to the screen.
    model->setCustomArtwork(red);

    // After a refinement the shown mix is no longer that playlist.
    model->replaceTrack(0);
    ASSERT_EQ(scripted.count(), 2);
    scripted.answer(1, test::libraryCuration(library, 2));
    VELMO_TRY_VERIFY(!model->working(), 5000);
    EXPECT_EQ(model->customArtwork(), red) << "the chosen cover stays on screen";
    // The refined mix is unsaved, so choosing blue and then removing it changes only what is on
    // screen. The stored playlist must still have the red cover, and no second playlist may
    // appear.
    model->setCustomArtwork(test::solidImage({64, 64}, Qt::blue));
    model->removeCustomArtwork();
    EXPECT_EQ(library.userPlaylists().first().artworkImageData, red);
    EXPECT_EQ(library.userPlaylists().size(), 1);
}
