// The track details companion's model over a real library: the audio texts
// of a FLAC and an MP3 read from the files, a moved file, what the AI seam
// leaves out, and a scripted credit lookup (once per album, one call for two
// quick clicks, a failure's Retry, a result that outlives the companion),
// and both companions in the inspector's registry.
#include "platform/bookmark.h"
#include "tests/detail/companion_world.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "velmo/detail/detail_companions.h"
#include "velmo/detail/mac_album_companion_registry.h"
#include "velmo/detail/mac_album_lyrics_companion_model.h"
#include "velmo/detail/mac_album_track_details_companion_model.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace velmo;
using Model = MacAlbumTrackDetailsCompanionModel;

namespace {

QString flac(const QString &title, int track)
{
    return test::makeMedia(QStringLiteral("details-%1.flac").arg(title),
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-sample_fmt", "s16", "-metadata",
            "title=" + title, "-metadata", "artist=Ava Lune", "-metadata", "album_artist=Ava Lune", "-metadata",
            "album=Tides", "-metadata", QStringLiteral("track=%1").arg(track), "-c:a", "flac"});
}

QString mp3()
{
    return test::makeMedia(QStringLiteral("details-48k.mp3"),
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-metadata", "title=Shore",
            "-metadata", "artist=Ava Lune", "-metadata", "album=Tides MP3", "-c:a", "libmp3lame", "-b:a", "192k"});
}

class TrackDetailsCompanionTest : public test::TempHomeTest {
protected:
    test::CompanionWorld world;

    // Copies into the home's music folder, so that a test may move them.
    QList<MacTrack> importCopies(const QStringList &files)
    {
        QStringList copies;
        QDir().mkpath(home.filePath("Music"));
        for (const QString &file : files) {
            const QString copy = home.filePath("Music/" + QFileInfo(file).fileName());
            EXPECT_TRUE(QFile::copy(file, copy));
            copies << copy;
        }
        return world.import(copies);
    }
    MacTrack titled(const QString &title)
    {
        for (const MacTrack &track : world.library.tracks())
            if (track.descriptor.title == title)
                return track;
        ADD_FAILURE() << "no track " << title.toStdString();
        return {};
    }
    static bool read(const Model &model)
    {
        return QTest::qWaitFor([&model] { return model.audioState() != Model::AudioState::Loading; }, 20000);
    }
    static QString value(const DetailRowsModel &rows, const QString &label)
    {
        for (const DetailRow &row : rows.rows())
            if (row.label == label)
                return row.value;
        return "(none)";
    }
    QString enrichedFile() const
    {
        return QFileInfo(world.music.storageDirectory() + "/mac-ai-enriched-albums.json").filePath();
    }
};

} // namespace

// What the files say; a moved file has no details; the seams add no BPM
// row, no window buttons and no credit lookup, and mark nothing enriched.
TEST_F(TrackDetailsCompanionTest, AudioTextsFromTheFilesBehindTheSeams)
{
    world.ai.available = false;
    importCopies({flac("Lossless", 1), mp3()});

    Model lossless(titled("Lossless"), world.services());
    EXPECT_EQ(lossless.audioState(), Model::AudioState::Loading);
    lossless.start();
    ASSERT_TRUE(read(lossless));
    ASSERT_EQ(lossless.audioState(), Model::AudioState::Format);
    const DetailRowsModel &flacRows = *lossless.audioRows();
    EXPECT_EQ(value(flacRows, "Format"), "FLAC");
    EXPECT_EQ(value(flacRows, "Bit depth"), "16-bit");
    EXPECT_EQ(value(flacRows, "Sample rate"), "44.1 kHz");
    EXPECT_EQ(value(flacRows, "Quality"), "Lossless");
    EXPECT_EQ(value(flacRows, "BPM"), "(none)");
    EXPECT_EQ(value(*lossless.trackRows(), "Length"), "0:03");
    EXPECT_EQ(value(*lossless.trackRows(), "Track"), "1");
    EXPECT_EQ(lossless.creditsState(), Model::CreditsState::Hidden);
    EXPECT_FALSE(lossless.offersFullTrackDetails());
    EXPECT_FALSE(lossless.offersLibraryInfo());

    Model lossy(titled("Shore"), world.services());
    lossy.start();
    ASSERT_TRUE(read(lossy));
    const DetailRowsModel &mp3Rows = *lossy.audioRows();
    EXPECT_EQ(value(mp3Rows, "Format"), "MP3");
    EXPECT_EQ(value(mp3Rows, "Sample rate"), "48 kHz");
    EXPECT_EQ(value(mp3Rows, "Bitrate"), "192 kbps");
    EXPECT_EQ(value(mp3Rows, "Quality"), "Lossy");
    EXPECT_EQ(value(mp3Rows, "Bit depth"), "(none)");

    const Result<QString> path = Bookmark::resolve(titled("Lossless").bookmark);
    ASSERT_TRUE(path);
    ASSERT_TRUE(QFile::rename(*path, home.filePath("moved.flac")));
    Model moved(titled("Lossless"), world.services());
    moved.start();
    ASSERT_TRUE(read(moved));
    EXPECT_EQ(moved.audioState(), Model::AudioState::Unavailable);

    // Stored credits still show without a lookup; nothing was looked up.
    TrackDetails details;
    details.producers = {"A", "B"};
    world.music.updateDetails({{Track::fromMacTrack(titled("Shore")).id, details}});
    EXPECT_EQ(lossy.creditsState(), Model::CreditsState::Stored);
    EXPECT_EQ(lossy.creditRows()->rows(), (QList<DetailRow> {{"Producer", "A, B"}}));
    EXPECT_EQ(world.ai.calls, 0);
    EXPECT_FALSE(QFile::exists(enrichedFile()));

    // The library pages' windows, once set, bring their buttons with the
    // library's current record.
    QStringList opened;
    world.windows.showTrackDetails = [&](const MacTrack &track) { opened << "details:" + track.libraryID; };
    world.windows.editLibraryInfo = [&](const MacTrack &track) { opened << "info:" + track.libraryID; };
    Model withWindows(titled("Shore"), world.services());
    ASSERT_TRUE(withWindows.offersFullTrackDetails() && withWindows.offersLibraryInfo());
    withWindows.openFullTrackDetails();
    withWindows.editLibraryInfo();
    const QString id = titled("Shore").libraryID;
    EXPECT_EQ(opened, (QStringList {"details:" + id, "info:" + id}));
}

// Online with a lookup: the first track's companion asks once for the album
// and shows the credits it found; the second track of the same album offers
// the button instead of asking again; two quick clicks make one call.
TEST_F(TrackDetailsCompanionTest, OneLookupPerAlbumAndOneCallForTwoClicks)
{
    importCopies({flac("First", 1), flac("Second", 2)});
    const MacTrack first = titled("First");
    TrackDetails found;
    found.genre = "Ambient";
    world.ai.answer = QHash<QUuid, TrackDetails> {{Track::fromMacTrack(first).id, found}};

    auto firstModel = std::make_unique<Model>(first, world.services());
    firstModel->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.ai.calls == 1 && !firstModel->isEnriching(); }, 20000));
    EXPECT_EQ(firstModel->creditsState(), Model::CreditsState::Stored);
    EXPECT_EQ(firstModel->creditRows()->rows(), (QList<DetailRow> {{"Genre", "Ambient"}}));
    EXPECT_TRUE(QFile::exists(enrichedFile()));
    firstModel.reset();

    Model second(titled("Second"), world.services());
    second.start();
    ASSERT_TRUE(read(second));
    QTest::qWait(50);
    EXPECT_EQ(world.ai.calls, 1);
    EXPECT_EQ(second.creditsState(), Model::CreditsState::Offer);
    EXPECT_EQ(second.fillInCreditsText(), "Fill in credits with Google Gemini");

    world.ai.holding = true;
    second.enrich();
    second.enrich();
    EXPECT_EQ(second.creditsState(), Model::CreditsState::Enriching);
    world.ai.holding = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.isEnriching(); }, 5000));
    EXPECT_EQ(world.ai.calls, 2);
    EXPECT_EQ(second.creditsState(), Model::CreditsState::Failed);
    EXPECT_EQ(second.enrichErrorText(), Model::kNoCreditsFound);
    EXPECT_TRUE(second.offersRetry());
}

// A failed lookup shows its sentence with Retry; with online features off
// the sentence stays and Retry goes.
TEST_F(TrackDetailsCompanionTest, AFailureKeepsItsTextAndLosesRetryOffline)
{
    importCopies({flac("First", 1)});
    world.ai.answer = Error::failure("The model could not be reached.");
    Model model(titled("First"), world.services());
    model.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.ai.calls == 1 && !model.isEnriching(); }, 20000));
    EXPECT_EQ(model.creditsState(), Model::CreditsState::Failed);
    EXPECT_EQ(model.enrichErrorText(), "The model could not be reached.");
    EXPECT_TRUE(model.offersRetry());
    // A failure marks nothing: the next companion would ask again.
    EXPECT_TRUE(world.music.enrichedAlbumIDs().isEmpty());

    world.online.setEnabled(false);
    EXPECT_EQ(model.creditsState(), Model::CreditsState::Failed);
    EXPECT_EQ(model.enrichErrorText(), "The model could not be reached.");
    EXPECT_FALSE(model.offersRetry());
    model.enrich();
    EXPECT_EQ(world.ai.calls, 1);
}

// The companion goes while its lookup runs: the result still reaches the
// shared model, and nothing touches the companion.
TEST_F(TrackDetailsCompanionTest, ALookupOutlivesItsCompanion)
{
    importCopies({flac("First", 1)});
    const MacTrack first = titled("First");
    TrackDetails found;
    found.songwriters = {"Ava Lune"};
    world.ai.answer = QHash<QUuid, TrackDetails> {{Track::fromMacTrack(first).id, found}};
    world.ai.holding = true;
    auto model = std::make_unique<Model>(first, world.services());
    model->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.ai.calls == 1; }, 20000));
    model.reset();
    world.ai.holding = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.music.enrichedAlbumIDs().isEmpty(); }, 5000));
    EXPECT_EQ(world.music.details(Track::fromMacTrack(first)), found);
}

// Both companions are registered for the inspector, each model made fresh
// for the inspected track; About waits for its own subsystem.
TEST_F(TrackDetailsCompanionTest, BothCompanionsAreRegistered)
{
    MacAlbumCompanionRegistry registry;
    registerLyricsAndDetailsCompanions(registry, world.services());
    EXPECT_EQ(registry.modes(),
        (QList<MacAlbumCompanionMode> {MacAlbumCompanionMode::lyrics, MacAlbumCompanionMode::details}));
    EXPECT_EQ(registry.companion(MacAlbumCompanionMode::lyrics)->title, "Lyrics");
    EXPECT_EQ(registry.companion(MacAlbumCompanionMode::details)->title, "Details");
    EXPECT_EQ(registry.companion(MacAlbumCompanionMode::about), nullptr);

    MacAlbumCompanionSubject subject;
    subject.track.libraryID = "id-9";
    const std::unique_ptr<QObject> lyrics = registry.companion(MacAlbumCompanionMode::lyrics)->makeModel(subject);
    const std::unique_ptr<QObject> details = registry.companion(MacAlbumCompanionMode::details)->makeModel(subject);
    ASSERT_TRUE(qobject_cast<MacAlbumLyricsCompanionModel *>(lyrics.get()));
    ASSERT_TRUE(qobject_cast<Model *>(details.get()));
    EXPECT_EQ(qobject_cast<MacAlbumLyricsCompanionModel *>(lyrics.get())->track().libraryID, "id-9");
    EXPECT_EQ(qobject_cast<Model *>(details.get())->track().libraryID, "id-9");
    EXPECT_NE(registry.companion(MacAlbumCompanionMode::details)->makeModel(subject), details);
}

// The real lookup against the fake Gemini: the first track's companion asks
// once for the album and shows what came back; a track the answer left out
// then offers the lookup; without a key, the status sentence with Retry.
TEST_F(TrackDetailsCompanionTest, GeminiFillsInTheAlbumOnce)
{
    importCopies({flac("First", 1), flac("Second", 2)});
    test::GeminiCredits credits(world);
    test::FakeGemini &gemini = credits.gemini;
    gemini.answerText(R"({"tracks":[{"title":"first ","genre":"Ambient","producers":["Ava Lune"," "]}]})");
    CompanionServices services = world.services();
    services.ai = &credits.ai;

    auto first = std::make_unique<Model>(titled("First"), services);
    first->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gemini.requests().size() == 1 && !first->isEnriching(); }, 20000));
    EXPECT_EQ(first->creditsState(), Model::CreditsState::Stored);
    EXPECT_EQ(first->creditRows()->rows(), (QList<DetailRow> {{"Genre", "Ambient"}, {"Producer", "Ava Lune"}}));
    EXPECT_EQ(world.music.enrichedAlbumIDs().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(gemini.requests()[0].body).object();
    EXPECT_EQ(body["contents"][0]["parts"][0]["text"].toString(),
        "Album: Tides\nArtist: Ava Lune\nTracks:\n- First\n- Second");
    first.reset();

    Model second(titled("Second"), services);
    second.start();
    ASSERT_TRUE(read(second));
    QTest::qWait(50);
    EXPECT_EQ(gemini.requests().size(), 1);
    EXPECT_EQ(second.creditsState(), Model::CreditsState::Offer);
    EXPECT_EQ(second.fillInCreditsText(), "Fill in credits with Google Gemini");

    credits.config.key.reset();
    second.enrich();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.isEnriching(); }, 5000));
    EXPECT_EQ(second.creditsState(), Model::CreditsState::Failed);
    EXPECT_EQ(second.enrichErrorText(), "Add your Google AI Studio API key to use Gemini.");
    EXPECT_TRUE(second.offersRetry());
    EXPECT_EQ(gemini.requests().size(), 1);
}
