// The lyrics and track details companions in windows of their own on the
// private Xvfb, over the real player, lyrics service and library: a FLAC's
// synced lyrics lit at 10 s, a click seeking and a drag selecting, the
// offline state's button reaching the LRCLIB fake, the details' texts, and
// every control named and reached by Tab.
#include "tests/detail/companion_world.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/detail/detail_companions.h"
#include "velmo/detail/mac_album_lyrics_companion_model.h"
#include "velmo/detail/mac_album_track_details_companion_model.h"
#include "velmo/playerviews/mac_player_inspector_panes.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

// Shows the companions' QML in a harness window and checks it through items looked up by name.
// Each test imports freshly made FLAC files into the fixture's world, builds models over that
// world's services and loads a view on them. Lookups and row creation finish later, so the tests
// wait for an item or a state before they read texts. Window, model and world depend on one
// another in that order, so a test that shows a second view deletes the first window before its
// model is replaced.
Q_IMPORT_QML_PLUGIN(Velmo_DetailPlugin)

using namespace velmo;

namespace {

const QUrl kLyrics(QStringLiteral("qrc:/qt/qml/Velmo/Detail/MacAlbumLyricsCompanion.qml"));
const QUrl kDetails(QStringLiteral("qrc:/qt/qml/Velmo/Detail/MacAlbumTrackDetailsCompanion.qml"));

// Makes a 30 s tone, long enough to seek to the 20.5 s line. The 16-bit, 44100 Hz format is what
// the details test reads back, and artist and album are fixed, so files made here differ in title
// and lyrics only.
QString flac(const QString &name, const QString &lyrics)
{
    QStringList arguments {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=30", "-sample_fmt",
        "s16", "-metadata", "title=" + name, "-metadata", "artist=Ava Lune", "-metadata", "album=Tides", "-c:a",
        "flac"};
    // Empty lyrics leave the tag out altogether, so the file holds none of its own.
    if (!lyrics.isEmpty())
        arguments << "-metadata"
                  << "LYRICS=" + lyrics;
    return test::makeMedia("view-" + name + ".flac", arguments);
}

// A null item gives an empty string, so a missing item shows up as a text mismatch and not as a
// crash.
QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

class CompanionsViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    // The world needs the temporary home to exist first; as a member it is built after the
    // TempHomeTest base.
    test::CompanionWorld world;

    // The views go before their models.
    std::unique_ptr<QObject> model;

    // Members are destroyed in reverse order, which would take the model and the world before the
    // harness. Deleting the window here lets the QML go while everything it is bound to still
    // lives.
    void TearDown() override
    {
        delete harness.window();
        model.reset();
    }

    // The fixture takes ownership, and the returned pointer is good until the next call or
    // TearDown. Storing the new model destroys the one before it, so an earlier window must
    // already be deleted.
    template<typename Model> Model *show(const QUrl &url, std::unique_ptr<Model> made, QSize size)
    {
        // Taken before the move, which leaves `made` null.
        Model *shown = made.get();
        model = std::move(made);
        EXPECT_TRUE(harness.loadUrl(url, {{"model", QVariant::fromValue(shown)}}, false, size));
        return shown;
    }

    MacTrack importOne(const QString &file)
    {
        // The import answers the whole library, so the count of one holds only for the first
        // import of a test.
        const QList<MacTrack> tracks = world.import({file});
        EXPECT_EQ(tracks.size(), 1);
        // On an empty list `value(0)` gives a default track, where indexing would be out of range.
        return tracks.value(0);
    }
};

} // namespace

TEST_F(CompanionsViewTest, SyncedLinesLightSeekOnAClickAndSelectOnADrag)
{
    const MacTrack track = importOne(flac("Synced", "[00:05.00]Five\n[00:10.25]Ten\n[00:20.50]Twenty"));
    // The line stamped 10.25 is expected to be lit at 10.0, so the highlight runs slightly ahead
    // of the player. Being paused keeps the elapsed time exact for the comparisons below.
    world.playPausedAt(track, 10.0);
    show(kLyrics, std::make_unique<MacAlbumLyricsCompanionModel>(track, world.services()), {390, 520});
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny("lyricLine.2") != nullptr; }, 20000));
    EXPECT_EQ(textOf(harness.find("lyricsCompanion.footer")), "Lyrics from your file · synced");
    QQuickItem *ten = harness.find("lyricLine.1");
    EXPECT_TRUE(ten->property("current").toBool());
    EXPECT_FALSE(harness.find("lyricLine.2")->property("current").toBool());
    EXPECT_EQ(textOf(harness.find("lyricLine.1.text")), "Ten");

    // A drag across a line selects its text and seeks nowhere.
    QQuickItem *twentyText = harness.find("lyricLine.2.text");
    // The drag stays 2 px inside both ends at half height, which is wide enough to select the
    // whole word.
    harness.drag(twentyText, {2, twentyText->height() / 2}, {twentyText->width() - 2, twentyText->height() / 2});
    EXPECT_EQ(twentyText->property("selectedText").toString(), "Twenty");
    EXPECT_DOUBLE_EQ(world.player.elapsed(), 10.0);

    harness.click(harness.find("lyricLine.2"));
    // 20.5 has an exact binary form, so comparing with == is sound here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.player.elapsed() == 20.5; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find("lyricLine.2")->property("current").toBool(); }, 2000));
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(", ").toStdString();
    const QStringList tabs = harness.tabOrder();
    EXPECT_EQ(
        tabs.mid(0, 4), (QStringList {"lyricsCompanion.autoFollow", "lyricLine.0", "lyricLine.1", "lyricLine.2"}));
}

TEST_F(CompanionsViewTest, OfflineNoLyricsOffersOnlineFeatures)
{
    // In the raw string `\n` stays an escape for the JSON parser, which turns it into the break
    // between the two timed lines.
    world.server.route("GET", "/api/get",
        test::FakeHttpResponse::json(R"({"syncedLyrics":"[00:01.00]From\n[00:02.00]Afar","plainLyrics":"x"})"));
    // Switched off before the model exists, so the first lookup already runs offline.
    world.online.setEnabled(false);
    const MacTrack track = importOne(flac("Quiet", {}));
    show(kLyrics, std::make_unique<MacAlbumLyricsCompanionModel>(track, world.services()), {390, 520});
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny("lyricsCompanion.noLyrics") != nullptr; }, 20000));
    EXPECT_EQ(textOf(harness.find("lyricsCompanion.noLyrics.title")), "No Lyrics Found");
    EXPECT_EQ(textOf(harness.find("lyricsCompanion.noLyrics.message")),
        "Embedded lyrics work offline. Turn on Online Features to also search LRCLIB.");
    QQuickItem *turnOn = harness.find("lyricsCompanion.noLyrics.action");
    EXPECT_EQ(textOf(turnOn), "Turn On Online Features");
    harness.click(turnOn);
    EXPECT_TRUE(world.online.enabled());
    // Row 1 can only come from the fake's answer, as the file has no lyrics tag.
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny("lyricLine.1") != nullptr; }, 20000));
    EXPECT_EQ(textOf(harness.find("lyricLine.1.text")), "Afar");
    EXPECT_EQ(textOf(harness.find("lyricsCompanion.footer")), "Lyrics from LRCLIB · synced");
}

TEST_F(CompanionsViewTest, DetailsShowTheFilesTexts)
{
    const MacTrack track = importOne(flac("Details", {}));
    world.ai.available = false;
    show(kDetails, std::make_unique<MacAlbumTrackDetailsCompanionModel>(track, world.services()), {390, 620});
    // Waiting for row 4 means that the loop below finds all five rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny("detailsCompanion.audioRows.4") != nullptr; }, 20000));
    QStringList audio;
    for (int row = 0; row < 5; ++row)
        audio << textOf(harness.find(QStringLiteral("detailsCompanion.audioRows.%1.value").arg(row)));
    // The values mirror the arguments of `flac`: s16 gives 16-bit and 44100 Hz gives 44.1 kHz. Row
    // 3 is read but not compared.
    EXPECT_EQ(audio.mid(0, 3), (QStringList {"FLAC", "16-bit", "44.1 kHz"}));
    EXPECT_EQ(audio.last(), "Lossless");
    EXPECT_EQ(textOf(harness.find("detailsCompanion.trackRows.0.value")), "Ava Lune");
    EXPECT_FALSE(harness.find("detailsCompanion.credits")->isVisible());
    EXPECT_FALSE(harness.find("detailsCompanion.fullDetails")->isVisible());
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(", ").toStdString();
}

// The real lookup against the fake Gemini: the first track's Details ask
// once and show the credits; the second track, left out of the answer,
// offers the lookup; without a key, its click shows the status sentence and
// Retry.
TEST_F(CompanionsViewTest, DetailsFillInCreditsWithGemini)
{
    const QList<MacTrack> tracks = world.import({flac("Credits One", {}), flac("Credits Two", {})});
    ASSERT_EQ(tracks.size(), 2);
    test::GeminiCredits credits(world);
    // Only the first title is answered. The release date is a lone space, and the genre is still
    // expected as credit row 0.
    credits.gemini.answerText(R"({"releaseDate":" ","tracks":[{"title":"Credits One","genre":"Ambient"}]})");
    CompanionServices services = world.services();
    // Only the lookup is swapped; library, player and the rest stay the world's own.
    services.ai = &credits.ai;

    show(kDetails, std::make_unique<MacAlbumTrackDetailsCompanionModel>(tracks[0], services), {390, 620});
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny("detailsCompanion.creditRows.0") != nullptr; }, 20000));
    EXPECT_EQ(textOf(harness.find("detailsCompanion.creditRows.0.value")), "Ambient");
    EXPECT_EQ(credits.gemini.requests().size(), 1);
    EXPECT_EQ(world.music.enrichedAlbumIDs().size(), 1);
    // The next `show` destroys the first model, so its window has to go first.
    delete harness.window();

    auto *second
        = show(kDetails, std::make_unique<MacAlbumTrackDetailsCompanionModel>(tracks[1], services), {390, 620});
    // Once the audio details have settled, the request count below shows that opening the second
    // track did not ask again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return second->audioState() != MacAlbumTrackDetailsCompanionModel::AudioState::Loading; }, 20000));
    QQuickItem *fillIn = harness.find("detailsCompanion.fillIn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fillIn->isVisible(); }, 5000));
    EXPECT_EQ(fillIn->property("text").toString(), "Fill in credits with Google Gemini");
    EXPECT_EQ(credits.gemini.requests().size(), 1);

    // The config reads `key` at each call, so clearing it now affects the lookup that the click
    // starts. The count stays at 1 because that lookup ends without reaching the fake.
    credits.config.key.reset();
    harness.click(fillIn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find("detailsCompanion.failure")->isVisible(); }, 5000));
    EXPECT_EQ(textOf(harness.find("detailsCompanion.error")), "Add your Google AI Studio API key to use Gemini.");
    EXPECT_TRUE(harness.find("detailsCompanion.retry")->isVisible());
    EXPECT_EQ(credits.gemini.requests().size(), 1);
}

// The same two companions are the now-playing inspector's Lyrics and Details
// panes, over the pane's own model.
TEST_F(CompanionsViewTest, TheNowPlayingInspectorShowsBothAsPanes)
{
    MacPlayerInspectorPanes panes;
    registerLyricsAndDetailsPanes(panes, world.services());
    EXPECT_EQ(panes.modes(),
        (QList {MacPlayerInspectorMode::lyrics, MacPlayerInspectorMode::queue, MacPlayerInspectorMode::details}));
    const MacTrack track = importOne(flac("Paned", "[00:05.00]Five\n[00:10.25]Ten"));
    world.playPausedAt(track, 10.0);

    // Each call replaces the QObject handed to `makeModel`, so the previous window must be deleted
    // before the next call. The player model is passed as a typed null, so the panes are loaded
    // without one.
    const auto showPane = [&](MacPlayerInspectorMode mode) {
        const MacPlayerInspectorPane *pane = panes.pane(mode);
        EXPECT_TRUE(pane && pane->makeModel);
        model = std::make_unique<QObject>();
        QObject *paneModel = pane->makeModel(track, model.get());
        return harness.loadUrl(pane->component,
            {{"paneModel", QVariant::fromValue(paneModel)}, {"playerModel", QVariant::fromValue<QObject *>(nullptr)}},
            false, {390, 620});
    };
    ASSERT_TRUE(showPane(MacPlayerInspectorMode::lyrics));
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny("lyricLine.1") != nullptr; }, 20000));
    EXPECT_TRUE(harness.find("lyricLine.1")->property("current").toBool());

    delete harness.window();
    ASSERT_TRUE(showPane(MacPlayerInspectorMode::details));
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.findIfAny("detailsCompanion.audioRows.0") != nullptr; }, 20000));
    EXPECT_EQ(textOf(harness.find("detailsCompanion.trackRows.0.value")), "Ava Lune");
}
