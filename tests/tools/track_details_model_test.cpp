// The track details window's model over a real library of ffmpeg and sox
// files: the file rows, the header, the seams (no lookup offered, stored
// credits alone), and a test credit lookup: once per album, an empty answer
// that marks the album, a failure with Retry, and a lookup that outlives its
// window.
#include "platform/bookmark.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/tools/tool_world.h"
#include "velmo/tools/track_details_model.h"

#include <memory>

using namespace velmo;
using Model = TrackDetailsModel;

namespace {

QString hiResFlac()
{
    return test::makeSoxMedia(QStringLiteral("tools-details-hires.flac"), {"-n", "-r", "96000", "-b", "24", "-c", "2"},
        {"synth", "1", "sine", "440"});
}

QString mp3(const QString &title, const QString &album)
{
    return test::makeMedia(QStringLiteral("tools-details-%1.mp3").arg(title),
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-metadata", "title=" + title,
            "-metadata", "artist=Ava Lune", "-metadata", "album_artist=Ava Lune", "-metadata", "album=" + album,
            "-metadata", "date=1999", "-c:a", "libmp3lame", "-b:a", "192k"});
}

QString value(const DetailRowsModel &rows, const QString &label)
{
    for (const DetailRow &row : rows.rows())
        if (row.label == label)
            return row.value;
    return "(none)";
}

bool read(const Model &model)
{
    return QTest::qWaitFor([&model] { return model.fileState() != Model::FileState::Reading; }, 20000);
}

class TrackDetailsModelTest : public test::TempHomeTest {
protected:
    test::ToolWorld world;
};

} // namespace

// What the files say, the tempo, a moved file; behind the seams no lookup is
// offered, no section or caption shows without stored credits, and stored
// ones show with their rows.
TEST_F(TrackDetailsModelTest, FileRowsHeaderAndTheSeams)
{
    world.ai.available = false;
    world.import({hiResFlac(), mp3("Shore", "Tides")});
    const MacTrack shore = world.titled("Shore");
    const MacTrack flac = world.library.tracks()[world.library.tracks().first().libraryID == shore.libraryID ? 1 : 0];

    Model lossless(flac, world.services);
    EXPECT_EQ(lossless.fileState(), Model::FileState::Reading);
    lossless.loadFileFormat();
    ASSERT_TRUE(read(lossless));
    ASSERT_EQ(lossless.fileState(), Model::FileState::Rows);
    EXPECT_EQ(value(*lossless.fileRows(), "Format"), "FLAC");
    EXPECT_EQ(value(*lossless.fileRows(), "Bit depth"), "24-bit");
    EXPECT_EQ(value(*lossless.fileRows(), "Sample rate"), "96 kHz");
    EXPECT_EQ(value(*lossless.fileRows(), "Quality"), "Lossless");
    EXPECT_EQ(value(*lossless.fileRows(), "BPM"), "(none)");
    EXPECT_EQ(lossless.creditsState(), Model::CreditsState::Hidden);
    EXPECT_FALSE(lossless.offersLibraryInfo());

    Model lossy(shore, world.services);
    lossy.loadFileFormat();
    ASSERT_TRUE(read(lossy));
    EXPECT_EQ(value(*lossy.fileRows(), "Sample rate"), "44.1 kHz");
    EXPECT_EQ(value(*lossy.fileRows(), "Bitrate"), "192 kbps");
    EXPECT_EQ(value(*lossy.fileRows(), "Quality"), "Lossy");
    EXPECT_EQ(value(*lossy.fileRows(), "Bit depth"), "(none)");
    // The analysis stores a tempo while the window is open.
    world.sonic.store(Track::fromMacTrack(shore).id, 127.5);
    EXPECT_EQ(value(*lossy.fileRows(), "BPM"), "128");
    EXPECT_EQ(lossy.windowTitle(), "Shore \u2014 Details");
    EXPECT_EQ(lossy.albumLine(), "Tides \u00b7 1999");
    EXPECT_EQ(lossy.seed(), shore.artworkSeed());

    // Stored credits show without a lookup; nothing was looked up.
    TrackDetails details;
    details.genre = "Ambient";
    details.songwriters = {"A", "B"};
    world.music.updateDetails({{Track::fromMacTrack(shore).id, details}});
    EXPECT_EQ(lossy.creditsState(), Model::CreditsState::Stored);
    EXPECT_EQ(lossy.creditRows()->rows(), (QList<DetailRow> {{"Genre", "Ambient"}, {"Songwriter", "A, B"}}));
    EXPECT_TRUE(world.ai.albums.isEmpty());

    const Result<QString> path = Bookmark::resolve(flac.bookmark);
    ASSERT_TRUE(path);
    ASSERT_TRUE(QFile::rename(*path, home.filePath("moved.flac")));
    world.sonic.store(Track::fromMacTrack(flac).id, 120);
    Model moved(flac, world.services);
    moved.loadFileFormat();
    ASSERT_TRUE(read(moved));
    EXPECT_EQ(moved.fileState(), Model::FileState::Unavailable);
    EXPECT_TRUE(moved.fileRows()->rows().isEmpty());
}

// The header is the track as it was: an override's title even when empty,
// the album line without a year, or starting with the separator.
TEST_F(TrackDetailsModelTest, HeaderOfAnOverride)
{
    world.import({mp3("Plain", "Tides")});
    MacTrack track = world.titled("Plain");
    track.metadataOverride = MacTrack::MetadataOverride {QString(), "Someone", QString(), std::nullopt, std::nullopt};
    track.descriptor.year = 1999;
    Model model(track, world.services);
    EXPECT_EQ(model.windowTitle(), " \u2014 Details");
    EXPECT_EQ(model.artist(), "Someone");
    EXPECT_EQ(model.albumLine(), " \u00b7 1999");
    track.descriptor.year = 0;
    EXPECT_EQ(Model(track, world.services).albumLine(), "");
}

// The lookup starts by itself after the file was read; an empty answer marks
// the album, so another track's window waits for the button; a failure shows
// its text and Retry, without the album marked.
TEST_F(TrackDetailsModelTest, CreditLookupOncePerAlbum)
{
    world.import({mp3("One", "Tides"), mp3("Two", "Tides")});
    world.ai.answer = Error::failure(QStringLiteral("The model is not configured."));
    {
        Model failing(world.titled("One"), world.services);
        failing.loadFileFormat();
        VELMO_TRY_COMPARE(failing.creditsState(), Model::CreditsState::Failed, 10000);
        EXPECT_EQ(failing.enrichErrorText(), "The model is not configured.");
        EXPECT_TRUE(failing.offersRetry());
        EXPECT_TRUE(world.music.enrichedAlbumIDs().isEmpty());
        world.ai.holding = true;
        failing.requestCredits();
        EXPECT_EQ(failing.creditsState(), Model::CreditsState::Enriching);
        failing.requestCredits();
        EXPECT_EQ(world.ai.albums.size(), 2);
        world.ai.answer = QHash<QUuid, TrackDetails> {};
        world.ai.holding = false;
        VELMO_TRY_COMPARE(failing.creditsState(), Model::CreditsState::Failed, 10000);
        EXPECT_EQ(failing.enrichErrorText(), Model::kNoCreditsReturned);
        EXPECT_EQ(world.music.enrichedAlbumIDs().size(), 1);
    }

    Model second(world.titled("Two"), world.services);
    second.loadFileFormat();
    ASSERT_TRUE(read(second));
    EXPECT_EQ(world.ai.albums.size(), 2);
    EXPECT_EQ(second.creditsState(), Model::CreditsState::Offer);

    world.online.setEnabled(false);
    EXPECT_EQ(second.creditsState(), Model::CreditsState::Offline);
    second.requestCredits();
    EXPECT_EQ(world.ai.albums.size(), 2);
}

// A lookup outlives its window: the credits are stored and the album marked.
TEST_F(TrackDetailsModelTest, LookupOutlivesTheWindow)
{
    world.import({mp3("Late", "Dusk")});
    const MacTrack track = world.titled("Late");
    TrackDetails details;
    details.producers = {"P"};
    world.ai.answer = QHash<QUuid, TrackDetails> {{Track::fromMacTrack(track).id, details}};
    world.ai.holding = true;
    auto model = std::make_unique<Model>(track, world.services);
    model->requestCredits();
    EXPECT_EQ(model->creditsState(), Model::CreditsState::Enriching);
    model.reset();
    world.ai.holding = false;
    VELMO_TRY_VERIFY(world.music.details(Track::fromMacTrack(track)).has_value(), 10000);
    EXPECT_EQ(world.music.enrichedAlbumIDs().size(), 1);

    Model later(track, world.services);
    EXPECT_EQ(later.creditsState(), Model::CreditsState::Stored);
    EXPECT_EQ(later.creditRows()->rows(), (QList<DetailRow> {{"Producer", "P"}}));
}

// "Edit Library Info…" goes through the library pages' seam, with the
// library's record of the track.
TEST_F(TrackDetailsModelTest, EditLibraryInfoThroughTheSeam)
{
    world.import({mp3("Seam", "Tides")});
    const MacTrack track = world.titled("Seam");
    QStringList opened;
    world.services.editLibraryInfo = [&](const MacTrack &record) { opened << record.descriptor.title; };
    MacTrack stale = track;
    stale.descriptor.title = "Stale";
    Model model(stale, world.services);
    ASSERT_TRUE(model.offersLibraryInfo());
    model.editLibraryInfo();
    EXPECT_EQ(opened, QStringList {"Seam"});
}
