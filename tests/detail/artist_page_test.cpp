// The artist page's and the About companion's models over an in-memory
// library, with fakes of the artist notes and the radio coordinator: the
// counts, the two notes state machines and their texts, the setting followed
// live, loads overtaken by a new identity, the radio button, and the page's
// one list with its marks by dataChanged.
#include "platform/audio/offline_audio_output.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/detail/artist_notes_fakes.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "velmo/detail/about_artist_companion_model.h"
#include "velmo/detail/mac_artist_detail_model.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/navigation/mac_navigation_requests.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include "velmo/browse/mac_artist_crop_analyzer.h"
#include "velmo/browse/mac_artwork_image_cache.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::FakeArtistNotes;
using velmo::test::FakeRadioCoordinator;

namespace {

// Drives the page and companion models directly, without a window, on tracks built in memory.
// SetUp() makes the settings, the online switch, the library and the player; pageServices() and
// aboutServices() bundle them with a fake notes service for the model under test. The fake's held
// list keeps a lookup waiting, so a test can look at the loading state, change something, and then
// clear the list to let the load go on. Results that arrive later are polled for, while effects
// expected at once are compared directly.
MacTrack makeTrack(const QString &artist, const QString &album, int number, int seconds = 200)
{
    MacTrack track;
    auto &d = track.descriptor;
    d.artist = artist;
    d.albumArtist = artist;
    d.album = album;
    d.title = QStringLiteral("%1 song %2").arg(album).arg(number);
    d.trackNumber = number;
    d.durationSeconds = seconds;
    d.fileName = d.title + QStringLiteral(".mp3");
    // Artist, album and number together keep the value distinct for each track a test builds: song
    // 2 of First by Trio gives "Trio|First|2".
    d.contentSHA256 = QStringLiteral("%1|%2|%3").arg(artist, album).arg(number);
    // The identifier is computed from the descriptor, so this comes after the fields are filled
    // in. The library ID repeats it, which keeps the two in step.
    d.id = d.computedIdentifier();
    track.libraryID = d.id;
    return track;
}

// Numbers run from 1 to count, so a count of 2 gives "First song 1" and "First song 2" for the
// album First. A count of 0 gives an empty list.
QList<MacTrack> albumOf(const QString &artist, const QString &album, int count)
{
    QList<MacTrack> tracks;
    for (int i = 1; i <= count; ++i)
        tracks << makeTrack(artist, album, i);
    return tracks;
}

// Encodes a real picture of 120 by 90 pixels, for tests where the photo must decode. The buffer
// has to be open for writing before the image is saved into it.
QByteArray pngPhoto()
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x66, 0x99));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Owns what the models borrow through raw pointers and callbacks, so a model made in a test must
// go before the fixture does; local variables in the test body see to that.
class ArtistPageTest : public test::TempHomeTest {
protected:
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<OnlineFeatures> online;
    std::unique_ptr<MacLibrary> library;
    std::unique_ptr<MacPlaybackPersistence> persistence;
    std::unique_ptr<MacPlaybackPreferencesStore> preferences;
    // Declared before the player, whose engine is built on it, so the output is destroyed after
    // the player even without TearDown().
    OfflineAudioOutput output;
    std::unique_ptr<DesktopPlayer> player;
    // Filled by the tests under lower-case artist names, with a photo and a biography that may
    // each be absent. Its call log keeps the name as it was asked for, as in "bio:Ava
    // Lune:offline".
    FakeArtistNotes notes;
    // The page model reads and writes this set through the two selection callbacks, so a test can
    // check a click here.
    QSet<QString> selection;
    // Collects the albums the page model asks to open, in the order of the requests.
    QList<MacAlbum> opened;

    // Later objects take references to earlier ones, so the settings come first. Online Features
    // are switched on here; tests of the offline state switch them off themselves.
    void SetUp() override
    {
        defaults = std::make_unique<UserDefaults>(UserDefaults::standardFilePath());
        online = std::make_unique<OnlineFeatures>(*defaults);
        online->setEnabled(true);
        library = std::make_unique<MacLibrary>(
            std::make_shared<MacLibraryStore>(QDir::home().filePath(QStringLiteral("library"))));
        persistence = std::make_unique<MacPlaybackPersistence>(*defaults);
        preferences = std::make_unique<MacPlaybackPreferencesStore>(*defaults);
        player = std::make_unique<DesktopPlayer>(std::make_unique<AudioEngine>(output), *persistence, *preferences);
    }

    // The player and the library are let go while the settings and the other members still exist.
    void TearDown() override
    {
        player.reset();
        library.reset();
    }

    // A null service stands for a build of the page without notes. The artwork cache and the crop
    // analyzer are left unset, so a test that needs photos adds them to the returned value.
    MacArtistDetailServices pageServices(ArtistNotesService *service)
    {
        MacArtistDetailServices services;
        services.library = library.get();
        services.player = player.get();
        services.online = online.get();
        services.defaults = defaults.get();
        services.selectedIDs = [this] { return selection; };
        services.setSelectedIDs = [this](QSet<QString> ids) { selection = std::move(ids); };
        services.openAlbum = [this](const MacAlbum &album) { opened << album; };
        services.notes = service;
        return services;
    }

    // An artist the library does not know gets a summary with the name and empty lists, so the
    // model can be built either way.
    std::unique_ptr<MacArtistDetailModel> page(const QString &name, ArtistNotesService *service)
    {
        std::optional<MacArtistSummary> summary = library->artistSummary(name);
        return std::make_unique<MacArtistDetailModel>(
            pageServices(service), summary.value_or(MacArtistSummary {name, {}, {}}));
    }

    // Radio and navigation default to null, which leaves the companion without a radio button. The
    // artwork cache is not set here.
    AboutCompanionServices aboutServices(
        ArtistNotesService *service, MacRadioCoordinator *radio = nullptr, MacNavigationRequests *navigation = nullptr)
    {
        AboutCompanionServices services;
        services.library = library.get();
        services.online = online.get();
        services.defaults = defaults.get();
        services.notes = service;
        services.radio = radio;
        services.navigation = navigation;
        return services;
    }

    // Returns the first album with the title, or a default album when none matches, so the titles
    // in a test should be unique and present in its library.
    MacAlbum albumTitled(const QString &title) const
    {
        for (const MacAlbum &album : library->albums()) {
            if (album.title == title)
                return album;
        }
        return {};
    }

    // Settled means no longer loading: a disabled, placeholder or unavailable state counts as well
    // as an available one, so tests check the state itself afterwards.
    static bool settled(const MacArtistDetailModel &model)
    {
        return model.notesState().kind != MacArtistNotesState::Case::loading;
    }
};

TEST_F(ArtistPageTest, CountsLinesAndTheOneAlbumSummaryOfAnAlbumWhoseArtistNoTrackCarries)
{
    // One album with one track covers both singular forms; three albums of nine tracks give the 27
    // songs of the plural case.
    library->setTracks(albumOf("Solo", "Single", 1) + albumOf("Trio", "First", 9) + albumOf("Trio", "Second", 9)
        + albumOf("Trio", "Third", 9));
    const struct {
        const char *artist;
        const char *counts;
    } cases[] = {{"Solo", "1 album · 1 song"}, {"Trio", "3 albums · 27 songs"}};
    for (const auto &each : cases)
        EXPECT_EQ(page(each.artist, nullptr)->countsLine(), QString::fromUtf8(each.counts)) << each.artist;

    // An album value whose artist no track has as its album artist.
    MacAlbum stray = albumTitled("First");
    // Renaming the copy cuts it off from the library, and trimming it to three of its nine tracks
    // makes the source of the counts visible: "3 songs" can only come from the album value itself.
    stray.artist = QStringLiteral("Nobody Here");
    stray.tracks = stray.tracks.mid(0, 3);
    MacAlbumArtistCompanionModel about(stray, aboutServices(nullptr), {});
    EXPECT_EQ(about.countsText(), QStringLiteral("1 album · 3 songs"));
    EXPECT_EQ(about.otherAlbums()->count(), 0);
    EXPECT_EQ(about.noOtherAlbumsText(), QStringLiteral("No other albums by this artist are in your library."));
}

// The name is judged as a whole: "  VARIOUS ARTISTS\n" comes down to "various artists" and is
// refused, while "Various" alone is allowed. A name of nothing but white space counts as empty.
TEST_F(ArtistPageTest, CanLookUpRefusesPlaceholderNamesAfterTrimmingAndLowerCasing)
{
    const struct {
        const char *name;
        bool can;
    } cases[] = {{"", false}, {" \n\t", false}, {"Unknown Artist", false}, {"  VARIOUS ARTISTS\n", false},
        {"Various", true}, {"Ava Lune", true}};
    for (const auto &each : cases)
        EXPECT_EQ(ArtistNotesService::canLookUp(QString::fromUtf8(each.name)), each.can) << each.name;
}

TEST_F(ArtistPageTest, WithoutANotesServiceNothingIsAskedAndTheListHasNoNotesRow)
{
    library->setTracks(albumOf("Trio", "First", 2));
    auto model = page("Trio", nullptr);
    EXPECT_FALSE(model->notesShown());
    EXPECT_EQ(model->backdrop(), nullptr);
    EXPECT_FALSE(model->showsMore());
    QStringList kinds;
    // The kinds are read in row order, so the comparison checks the sequence of the sections as
    // well as the absence of a notes row between the header and the albums.
    for (int row = 0; row < model->rows()->rowCount(); ++row)
        kinds << model->rows()->data(model->rows()->index(row), ArtistPageRowsModel::kindRole).toString();
    EXPECT_EQ(kinds, (QStringList {"header", "albumsHeading", "albums", "songsHeading", "song", "song"}));
}

TEST_F(ArtistPageTest, APlaceholderNameShowsThePlaceholderBeforeTheSettingAndAsksNothing)
{
    library->setTracks(albumOf("Various Artists", "Hits", 2));
    // The setting is off as well, so two reasons to show no notes compete; the expected
    // placeholder state shows that the name is checked first.
    defaults->set(kArtistNotesEnabledKey, false);
    auto model = page("Various Artists", &notes);
    EXPECT_EQ(model->notesState(), MacArtistNotesState::placeholder());
    EXPECT_EQ(model->notesHeadline(), QStringLiteral("Artist Notes need a named artist"));
    EXPECT_EQ(model->notesControl(), QString());
    EXPECT_TRUE(notes.calls.isEmpty());
}

TEST_F(ArtistPageTest, TurnOnWritesTheSettingShowsLoadingThenTheNotes)
{
    library->setTracks(albumOf("Ava Lune", "First", 2));
    // The fake is keyed by the lower-case name, although the page is opened as "Ava Lune". The
    // tags in the biography are there to show that they come through untouched.
    notes.remote[QStringLiteral("ava lune")] = {std::nullopt, QStringLiteral("A singer <b>from</b> the coast.")};
    defaults->set(kArtistNotesEnabledKey, false);
    auto model = page("Ava Lune", &notes);
    EXPECT_EQ(model->notesState(), MacArtistNotesState::disabled());
    EXPECT_EQ(model->notesHeadline(), QStringLiteral("Artist Notes are turned off"));
    EXPECT_EQ(model->notesControl(), QStringLiteral("Turn On"));

    // Held before the press, so that the loading state and its text can be checked before the
    // lookup is let go.
    notes.held << QStringLiteral("ava lune");
    model->pressNotesControl();
    EXPECT_EQ(defaults->boolValue(kArtistNotesEnabledKey), std::optional(true));
    EXPECT_EQ(model->notesState(), MacArtistNotesState::loading());
    EXPECT_EQ(model->notesDetail(), QStringLiteral("Checking the local cache and available public sources…"));
    notes.held.clear();
    VELMO_TRY_VERIFY(settled(*model), 5000);
    EXPECT_EQ(model->notesState().kind, MacArtistNotesState::Case::available);
    // Shown as typed.
    EXPECT_EQ(model->notesBiography(), QStringLiteral("A singer <b>from</b> the coast."));
    EXPECT_EQ(model->fromWikipediaText(), QStringLiteral("From Wikipedia"));
    EXPECT_EQ(model->notesSurfaceOpacity(), 0.66);

    // Switched off elsewhere: the page follows at once.
    defaults->set(kArtistNotesEnabledKey, false);
    // Compared without polling: the change of the setting has to reach the model before set()
    // returns.
    EXPECT_EQ(model->notesState(), MacArtistNotesState::disabled());
}

TEST_F(ArtistPageTest, OfflineWithNothingCachedThenOnlineReloadsUnasked)
{
    library->setTracks(albumOf("Ava Lune", "First", 2));
    notes.remote[QStringLiteral("ava lune")] = {std::nullopt, QStringLiteral("Biography.")};
    online->setEnabled(false);
    auto model = page("Ava Lune", &notes);
    VELMO_TRY_VERIFY(settled(*model), 5000);
    EXPECT_EQ(model->notesState(), MacArtistNotesState::unavailable(true));
    EXPECT_EQ(model->notesHeadline(), QStringLiteral("Artist Notes are offline"));
    EXPECT_EQ(model->notesSymbol(), QStringLiteral("wifi.slash"));
    EXPECT_EQ(model->notesControl(), QString());
    // Both halves of the notes are asked for even offline, each marked so, and the biography held
    // only in the remote list is not used.
    EXPECT_EQ(notes.calls, (QStringList {"photo:Ava Lune:offline", "bio:Ava Lune:offline"}));

    online->setEnabled(true);
    // This waits for the available state and not merely for a settled one, because the offline
    // result is itself settled and would end the wait before the new load had finished.
    VELMO_TRY_VERIFY(model->notesState().kind == MacArtistNotesState::Case::available, 5000);
    EXPECT_EQ(model->notesBiography(), QStringLiteral("Biography."));
}

TEST_F(ArtistPageTest, NothingFoundOffersRetryWhichLooksAgain)
{
    library->setTracks(albumOf("Ava Lune", "First", 2));
    auto model = page("Ava Lune", &notes);
    VELMO_TRY_VERIFY(settled(*model), 5000);
    EXPECT_EQ(model->notesState(), MacArtistNotesState::unavailable(false));
    EXPECT_EQ(model->notesHeadline(), QStringLiteral("No Artist Notes available"));
    EXPECT_EQ(model->notesControl(), QStringLiteral("Retry"));

    // An empty biography without a photo is nothing found, too.
    notes.remote[QStringLiteral("ava lune")] = {std::nullopt, QString()};
    notes.held << QStringLiteral("ava lune");
    // Retry raises the reload count and goes back to loading even though neither the artist nor a
    // setting has changed.
    model->pressNotesControl();
    EXPECT_EQ(model->notesReload(), 1);
    EXPECT_EQ(model->notesState(), MacArtistNotesState::loading());
    notes.held.clear();
    VELMO_TRY_VERIFY(settled(*model), 5000);
    EXPECT_EQ(model->notesState(), MacArtistNotesState::unavailable(false));
    // A load asks once for the photo and once for the biography, so the first load and the retry
    // make 2 + 2 = 4 calls.
    EXPECT_EQ(notes.calls.size(), 4);
}

TEST_F(ArtistPageTest, APhotoAloneGivesItsSentenceTheHeaderPhotoAndTheBackdrop)
{
    library->setTracks(albumOf("Ava Lune", "First", 2));
    // Photo present, biography absent: half a result is enough for the available state.
    notes.cache[QStringLiteral("ava lune")] = {pngPhoto(), std::nullopt};
    // The cache and the analyzer are declared before the model that points to them, so they
    // outlive it.
    MacArtworkImageCache cache;
    MacArtistCropAnalyzer analyzer;
    MacArtistDetailServices services = pageServices(&notes);
    services.artworkCache = &cache;
    services.cropAnalyzer = &analyzer;
    // The model starts loading as soon as it is built, so the hold must come first; otherwise the
    // key taken below might already be the photo's.
    notes.held << QStringLiteral("ava lune");
    MacArtistDetailModel model(services, *library->artistSummary(QStringLiteral("Ava Lune")));
    const QString before = model.artwork()->artworkKey();
    EXPECT_EQ(model.backdrop(), nullptr);
    notes.held.clear();
    VELMO_TRY_VERIFY(settled(model), 5000);
    EXPECT_EQ(model.notesState().kind, MacArtistNotesState::Case::available);
    EXPECT_EQ(model.notesPhotoOnlyText(),
        QStringLiteral("A matching artist photo was found, but no factual biography is available."));
    ASSERT_NE(model.backdrop(), nullptr);
    EXPECT_FALSE(model.backdrop()->artworkKey().isEmpty());
    EXPECT_NE(model.artwork()->artworkKey(), before);

    // Bytes that decode to nothing give no backdrop.
    notes.cache[QStringLiteral("ava lune")] = {QByteArray("not an image"), std::nullopt};
    // Flipping the switch makes the page load again, and this load picks up the undecodable bytes
    // just put into the cache.
    online->setEnabled(false);
    VELMO_TRY_VERIFY(settled(model), 5000);
    EXPECT_EQ(model.backdrop(), nullptr);
}

TEST_F(ArtistPageTest, AnOvertakenLoadNeverShowsItsNotesAndLeavingThePageWritesNothing)
{
    library->setTracks(albumOf("Ava Lune", "First", 2) + albumOf("Rio", "Second", 2));
    notes.cache[QStringLiteral("ava lune")] = {std::nullopt, QStringLiteral("About Ava.")};
    notes.cache[QStringLiteral("rio")] = {std::nullopt, QStringLiteral("About Rio.")};
    // Only Ava's lookup is held, so Rio's can overtake it and finish first.
    notes.held << QStringLiteral("ava lune");
    auto model = page("Ava Lune", &notes);
    EXPECT_EQ(model->notesState(), MacArtistNotesState::loading());
    QList<QString> shown;
    // The biography is noted at each change signal, so even a short appearance of the wrong
    // artist's text would be caught, not just a wrong final state.
    QObject::connect(model.get(), &MacArtistDetailModel::notesChanged, [&] { shown << model->notesBiography(); });
    model->setArtist(*library->artistSummary(QStringLiteral("Rio")));
    VELMO_TRY_VERIFY(settled(*model), 5000);
    EXPECT_EQ(model->notesBiography(), QStringLiteral("About Rio."));
    notes.held.clear();
    // Gives the released lookup time to run to its end; without the pause the checks below could
    // pass simply because nothing had happened yet.
    QTest::qWait(50);
    EXPECT_EQ(model->notesBiography(), QStringLiteral("About Rio."));
    EXPECT_FALSE(shown.contains(QStringLiteral("About Ava.")));

    // Leaving while a load waits: it writes nothing when it ends.
    notes.held << QStringLiteral("ava lune");
    model->setArtist(*library->artistSummary(QStringLiteral("Ava Lune")));
    model->reset();
    // The spy starts after reset(), so signals from setting the artist or from the reset itself
    // are not counted, only those of the abandoned load.
    QSignalSpy changes(model.get(), &MacArtistDetailModel::notesChanged);
    notes.held.clear();
    QTest::qWait(50);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model->notesState(), MacArtistNotesState::loading());
}

TEST_F(ArtistPageTest, TheListMarksAFavouriteByDataChangedAndSelectsAndOpensByItsRows)
{
    library->setTracks(albumOf("Trio", "First", 3) + albumOf("Trio", "Second", 3) + albumOf("Trio", "Third", 3));
    auto model = page("Trio", &notes);
    ArtistPageRowsModel &rows = *model->rows();
    // Room for exactly two tiles of 185 with one gap of 20, or 390 in all, so three albums break
    // into a row of two and a row of one.
    model->setContentWidth(2 * 185 + 20);
    EXPECT_EQ(model->albumColumns(), 2);
    // Header, notes, "Albums", two album rows, "Songs", nine songs.
    ASSERT_EQ(rows.rowCount(), 1 + 1 + 1 + 2 + 1 + 9);
    // Row 4 is the second album row: header 0, notes 1, heading 2, albums 0 and 1 in row 3. It
    // holds one album, and that album's index is 2.
    EXPECT_EQ(rows.data(rows.index(4), ArtistPageRowsModel::albumCountRole).toInt(), 1);
    EXPECT_EQ(rows.data(rows.index(4), ArtistPageRowsModel::firstAlbumRole).toInt(), 2);
    EXPECT_EQ(model->albumTile(2).value("title").toString(), QStringLiteral("Third"));
    // Songs count from 0, so song 8 is the ninth and last, in row 14 of 15. It has no divider
    // beneath it, while the row before it does.
    const int last = rows.rowOfSong(8);
    EXPECT_FALSE(rows.data(rows.index(last), ArtistPageRowsModel::dividerRole).toBool());
    EXPECT_TRUE(rows.data(rows.index(last - 1), ArtistPageRowsModel::dividerRole).toBool());

    // Both spies start after the width has been set, so that the layout's own signals do not mix
    // with those of the favourite.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    // One changed song must give one dataChanged for its own row and no reset. A reset would make
    // a view rebuild its rows for a single mark.
    library->toggleFavorite(model->artist().tracks[4]);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().at(0).value<QModelIndex>().row(), rows.rowOfSong(4));
    EXPECT_TRUE(rows.data(rows.index(rows.rowOfSong(4)), SongListModel::favoriteRole).toBool());
    EXPECT_EQ(resets.count(), 0);

    model->clickSong(5);
    EXPECT_EQ(selection, QSet<QString> {model->artist().tracks[5].libraryID});
    model->openAlbum(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().title, QStringLiteral("Second"));
}

TEST_F(ArtistPageTest, AboutShowsTheOtherAlbumsInOrderAndOpensOneAfterTheClick)
{
    library->setTracks(albumOf("Trio", "First", 2) + albumOf("Trio", "Second", 2) + albumOf("Trio", "Third", 2));
    QList<MacAlbum> openedHere;
    MacAlbumArtistCompanionModel about(
        albumTitled("Second"), aboutServices(nullptr), [&openedHere](const MacAlbum &album) { openedHere << album; });
    // The counts cover the whole artist, including the album the companion stands beside: three
    // albums of two songs. The list of others leaves that album out and so has two.
    EXPECT_EQ(about.countsText(), QStringLiteral("3 albums · 6 songs"));
    EXPECT_EQ(about.moreByHeading(), QStringLiteral("More by Trio"));
    ASSERT_EQ(about.otherAlbums()->count(), 2);
    const auto titleAt = [&about](int row) {
        return about.otherAlbums()->data(about.otherAlbums()->index(row), AlbumTilesModel::titleRole).toString();
    };
    EXPECT_EQ(titleAt(0), QStringLiteral("First"));
    EXPECT_EQ(titleAt(1), QStringLiteral("Third"));
    EXPECT_FALSE(about.notesShown());
    EXPECT_EQ(about.radio(), nullptr);

    // The album is named by its key, and the callback comes later than the call: the list is still
    // empty right after it, and the wait below lets the event loop deliver it.
    about.openAlbum(albumTitled("Third").key);
    EXPECT_TRUE(openedHere.isEmpty());
    VELMO_TRY_COMPARE(openedHere.size(), 1, 5000);
    EXPECT_EQ(openedHere.first().title, QStringLiteral("Third"));

    // The summary is worked out again only after the library changed.
    library->setTracks(library->tracks() + albumOf("Trio", "Fourth", 1));
    MacAlbumArtistCompanionModel later(albumTitled("Second"), aboutServices(nullptr), {});
    EXPECT_EQ(later.otherAlbums()->count(), 3);
}

TEST_F(ArtistPageTest, AboutNotesFollowTheirTaskIdentity)
{
    library->setTracks(albumOf("Ava Lune", "First", 2) + albumOf("Rio", "Second", 2));
    notes.remote[QStringLiteral("ava lune")] = {std::nullopt, QStringLiteral("About Ava.")};

    defaults->set(kArtistNotesEnabledKey, false);
    MacAlbumArtistCompanionModel about(albumTitled("First"), aboutServices(&notes), {});
    // The identity combines the artist's name with two flags; here Online Features are on and the
    // notes setting is off. A change in it replaces the running load.
    EXPECT_EQ(about.notesTaskID(), (NotesTaskID {QStringLiteral("Ava Lune"), true, false}));
    EXPECT_EQ(about.notesKind(), QStringLiteral("disabled"));
    EXPECT_EQ(about.notesText(), QStringLiteral("Artist Notes are turned off in Settings."));
    EXPECT_TRUE(notes.calls.isEmpty());

    // Held so that the load started by turning the notes on is still waiting when the setting is
    // switched off again below.
    notes.held << QStringLiteral("ava lune");
    about.turnOnNotes();
    EXPECT_EQ(defaults->boolValue(kArtistNotesEnabledKey), std::optional(true));
    EXPECT_EQ(about.notesText(), QStringLiteral("Loading artist notes…"));
    // Switched off again while the load waits: that load writes nothing.
    defaults->set(kArtistNotesEnabledKey, false);
    EXPECT_EQ(about.notesText(), QStringLiteral("Artist Notes are turned off in Settings."));
    // Started after the text has gone back to the disabled one, so a signal counted here could
    // only be a late write by the dropped load.
    QSignalSpy changes(&about, &MacAlbumArtistCompanionModel::notesChanged);
    notes.held.clear();
    QTest::qWait(50);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(about.loadingNotes());
    defaults->set(kArtistNotesEnabledKey, true);
    VELMO_TRY_COMPARE(about.notesText(), QStringLiteral("About Ava."), 5000);
    EXPECT_EQ(about.notesKind(), QStringLiteral("biography"));
    // Offline with nothing cached.
    online->setEnabled(false);
    // The switch goes off before the cache is emptied, and a new model is built, so it starts
    // offline with no earlier result to show.
    notes.cache.clear();
    MacAlbumArtistCompanionModel offline(albumTitled("First"), aboutServices(&notes), {});
    VELMO_TRY_VERIFY(!offline.loadingNotes(), 5000);
    EXPECT_EQ(offline.notesText(), QStringLiteral("Online Features are off and no cached artist note is available."));
    online->setEnabled(true);

    // A photo fills the header; nothing found reads by the switch.
    notes.cache[QStringLiteral("rio")] = {pngPhoto(), std::nullopt};
    MacArtworkImageCache cache;
    AboutCompanionServices services = aboutServices(&notes);
    // aboutServices() sets no artwork cache, and the header needs one to turn the photo's bytes
    // into a key.
    services.artworkCache = &cache;
    notes.held << QStringLiteral("rio");
    MacAlbumArtistCompanionModel rio(albumTitled("Second"), services, {});
    // Taken while the lookup is held, so this is the key from before the photo arrives, which the
    // later key must differ from.
    const QString albumKey = rio.headerArtworkKey();
    notes.held.clear();
    VELMO_TRY_VERIFY(!rio.loadingNotes(), 5000);
    // A photo without a biography still leaves the text to say that none was found; with the
    // switch on, it is not the offline sentence.
    EXPECT_EQ(rio.notesText(), QStringLiteral("No factual artist biography is available."));
    EXPECT_NE(rio.headerArtworkKey(), albumKey);
    EXPECT_FALSE(rio.headerArtworkKey().isEmpty());
}

TEST_F(ArtistPageTest, TheRadioButtonFollowsTheSwitchAndTheCoordinator)
{
    library->setTracks(albumOf("Ava Lune", "First", 2));
    FakeRadioCoordinator radio;
    MacNavigationRequests navigation;
    // No notes service is passed, so the radio button is tested apart from the notes. The
    // coordinator is what makes radio() return a button.
    MacAlbumArtistCompanionModel about(albumTitled("First"), aboutServices(nullptr, &radio, &navigation), {});
    ArtistRadioButton &button = *about.radio();
    EXPECT_EQ(button.text(), QStringLiteral("Start Ava Lune Radio"));
    // Building and replenishing both disable the button, but only building shows as such. Idle
    // comes last so that the press below meets an enabled button.
    const struct {
        MacRadioCoordinator::Activity activity;
        bool building;
        bool enabled;
    } cases[] = {{MacRadioCoordinator::Activity::building, true, false},
        {MacRadioCoordinator::Activity::replenishing, false, false},
        {MacRadioCoordinator::Activity::idle, false, true}};
    for (const auto &each : cases) {
        radio.setActivity(each.activity);
        EXPECT_EQ(button.building(), each.building);
        EXPECT_EQ(button.enabled(), each.enabled);
    }
    button.press();
    ASSERT_EQ(radio.started.size(), 1);
    // The source keeps the artist's name as written, while its id is in lower case, so "Ava Lune"
    // becomes "artist:ava lune".
    EXPECT_EQ(radio.started.first().first, MacRadioSource::artist(QStringLiteral("Ava Lune")));
    EXPECT_EQ(radio.started.first().first.id(), QStringLiteral("artist:ava lune"));
    EXPECT_EQ(radio.started.first().second, QStringLiteral("Ava Lune Radio"));
    radio.setErrorText(QStringLiteral("I couldn't build a useful result from your library — try rephrasing."));
    EXPECT_TRUE(button.showsError());

    // Offline: one settings request, with a new id each time.
    online->setEnabled(false);
    EXPECT_EQ(button.text(), QStringLiteral("Set Up Artist Radio…"));
    QSignalSpy posted(&navigation, &MacNavigationRequests::pendingChanged);
    button.press();
    ASSERT_EQ(posted.count(), 1);
    ASSERT_TRUE(navigation.pending().has_value());
    EXPECT_EQ(
        navigation.pending()->destination, MacNavigationDestination::of(MacNavigationDestination::Kind::settings));
    // The id is copied because the second press replaces the pending request. A new id sets the
    // second request apart from the first, although both lead to the settings.
    const QUuid first = navigation.pending()->id;
    button.press();
    EXPECT_NE(navigation.pending()->id, first);
    // Still the one station started while online: neither of the two offline presses reached the
    // coordinator.
    EXPECT_EQ(radio.started.size(), 1);
}
