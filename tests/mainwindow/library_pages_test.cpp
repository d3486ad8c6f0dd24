// The library pages' models without a window: the page rules, the pinned
// strip, the songs list's order, marks, selection and covers, and the
// playlists' text drops, over a real library in a temporary home.
#include "tests/mainwindow/model_services.h"
#include "tests/support/fixture_library.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_home.h"
#include "velmo/browse/library_page_rules.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/library/music_library.h"
#include "velmo/library/music_library_store.h"
#include "velmo/mainwindow/library_pages.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/playback/desktop_player.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;
namespace Rules = velmo::LibraryPageRules;

namespace {

// Builds a track with nothing but the tags that the artwork seed tests read; the library ID is the
// same for every track made here, so these tracks can't stand side by side in a library.
MacTrack trackWith(const QString &albumArtist, const QString &album)
{
    MacTrack track;
    track.libraryID = QStringLiteral("t");
    track.descriptor.albumArtist = albumArtist;
    track.descriptor.album = album;
    return track;
}

// Builds an artist whose albums and tracks are empty shells, because the count texts read only how
// many there are. Zero is allowed: artistWith("Band", 2, 0) has two albums and an empty track
// list.
MacArtistSummary artistWith(const QString &name, int albums, int songs)
{
    MacArtistSummary artist {name, {}, {}};
    for (int i = 0; i < albums; ++i)
        artist.albums.append(MacAlbum {QString::number(i), {}, {}, {}});
    for (int i = 0; i < songs; ++i)
        artist.tracks.append(MacTrack {});
    return artist;
}

// Counts what a list model announces.
struct ModelSpy {
    // Counting starts here, so a test makes its spy after the list has settled and just before the
    // change it wants to measure. Each spy also keeps the arguments of every signal, which lets a
    // test read the row and the roles out of an announcement.
    explicit ModelSpy(QAbstractItemModel *model)
        : resets(model, &QAbstractItemModel::modelReset),
          removed(model, &QAbstractItemModel::rowsRemoved),
          inserted(model, &QAbstractItemModel::rowsInserted),
          changed(model, &QAbstractItemModel::dataChanged)
    { }
    QSignalSpy resets;
    QSignalSpy removed;
    QSignalSpy inserted;
    QSignalSpy changed;
};

} // namespace

TEST(LibraryPageRules, GridColumnsDurationsAndTexts)
{
    using Columns = Rules::GridColumns;
    // Columns come from the width plus one gap, divided by the smallest tile plus its gap. For 904
    // that is 928 / 196, so 4 columns of (904 - 3 * 24) / 4 = 208. One pixel decides between 367
    // and 368: 391 / 196 stays at one column, capped at 230, while 392 / 196 gives exactly two of
    // 172. At 100 there is still one column, narrower than the minimum.
    const struct {
        double width;
        Columns expected;
    } grids[]
        = {{904, {4, 208}}, {172, {1, 172}}, {100, {1, 100}}, {367, {1, 230}}, {368, {2, 172}}, {1996, {10, 178}}};
    for (const auto &row : grids)
        EXPECT_EQ(Rules::adaptiveColumns(row.width, 172, 230, 24), row.expected) << row.width;

    // The pairs sit on both sides of the hour. 3599 seconds still reads as minutes and seconds,
    // 3600 gains an hour part, and from there the minutes are padded to two digits, as in 1:02:05.
    const std::pair<qint64, const char *> durations[]
        = {{0, "0:00"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {7200, "2:00:00"}};
    for (const auto &[seconds, text] : durations)
        EXPECT_EQ(Rules::durationText(seconds), QLatin1String(text)) << seconds;

    // The seed folds the tags' album artist and album to letters, marks and
    // digits; an edit of the album changes nothing.
    MacTrack renamed = trackWith(QStringLiteral("Sigur Rós"), QStringLiteral("( ) 2002!"));
    renamed.metadataOverride = MacTrack::MetadataOverride {QStringLiteral("T"), QStringLiteral("A"),
        QStringLiteral("Another Album"), QStringLiteral("Someone"), std::nullopt};
    EXPECT_EQ(renamed.artworkSeed(), QStringLiteral("sigurros|2002"));
    // Tags made only of punctuation fold to nothing on both sides, and the separator alone
    // remains.
    EXPECT_EQ(trackWith(QStringLiteral("!!"), QStringLiteral("...")).artworkSeed(), QStringLiteral("|"));
    // The accent falls away from the Latin letter while the Chinese characters stay, since they
    // are letters too. The percent sign, the space and the dot are dropped, so "%1 Vol.2" becomes
    // 1vol2.
    EXPECT_EQ(trackWith(QStringLiteral("Ōtake 大竹"), QStringLiteral("%1 Vol.2")).artworkSeed(),
        QStringLiteral("otake大竹|1vol2"));

    EXPECT_EQ(Rules::artistCountsText(artistWith(QStringLiteral("Solo"), 1, 1)), QStringLiteral("1 album · 1 song"));
    EXPECT_EQ(Rules::artistCountsText(artistWith(QStringLiteral("Band"), 2, 0)), QStringLiteral("2 albums · 0 songs"));
    // The artist's name holds a %1 of its own, which has to come out unchanged: a label filled in
    // by chained arg() calls would put a count in its place.
    EXPECT_EQ(Rules::artistAccessibleLabel(artistWith(QStringLiteral("%1 Solo"), 1, 1)),
        QStringLiteral("%1 Solo, 1 albums, 1 song"));

    Playlist playlist;
    playlist.id = QUuid(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
    // The seed is the playlist's ID in upper case without braces, although QUuid writes lower case
    // itself. A change of case would give a different seed string for the same playlist.
    EXPECT_EQ(Rules::playlistSeed(playlist), QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    // Without a subtitle the tile shows the song count, and zero takes the plural. Once a subtitle
    // is set it replaces the count altogether, so the 3 passed below leaves no trace.
    EXPECT_EQ(Rules::playlistSubtitleText(playlist, 0), QStringLiteral("0 songs"));
    playlist.subtitle = QStringLiteral("Rainy vibe");
    EXPECT_EQ(Rules::playlistSubtitleText(playlist, 3), QStringLiteral("Rainy vibe"));

    // One ID per line: the spaces and the carriage return around "a" are trimmed, and the blank
    // line and the trailing newline add no empty entries.
    EXPECT_EQ(Rules::droppedLibraryIDs(QStringLiteral(" a \r\n\nb\n")), (QStringList {"a", "b"}));
    // A name counts once something other than white space is in it. The last case is the
    // ideographic space, which is blank as well although it lies outside ASCII.
    const std::pair<const char *, bool> names[]
        = {{"", false}, {" \t\n ", false}, {"  Road  ", true}, {"R", true}, {"\u3000", false}};
    for (const auto &[name, submittable] : names)
        EXPECT_EQ(Rules::isSubmittablePlaylistName(QString::fromUtf8(name)), submittable) << name;
}

namespace {

// The pages over the model over a service container in a temporary home:
// the real library, playlists and player on the fake engine.
class LibraryPagesTest : public test::TempHomeTest {
protected:
    test::RecordingServices recording;
    // The container is built with the fixture and outlives the model and the pages, which both
    // work on objects it owns.
    std::unique_ptr<MacAppServices> services = std::make_unique<MacAppServices>(recording.factories());
    MacArtworkImageCache cache;
    std::unique_ptr<MainWindowModel> model;
    std::unique_ptr<LibraryPages> pages;

    MacLibrary &library() { return services->library(); }
    MusicLibrary &playlists() { return services->intelligenceLibrary(); }
    DesktopPlayer &player() { return services->player(); }

    void SetUp() override
    {
        // The base class goes first, and the library is filled before the model and the pages are
        // built over it, so both start with the fixture's albums and songs in place.
        test::TempHomeTest::SetUp();
        ASSERT_TRUE(test::importFixtureLibrary(library()));
        model = std::make_unique<MainWindowModel>(test::requiredModelServices(*services));
        pages = std::make_unique<LibraryPages>(*model, &cache);
    }

    void TearDown() override
    {
        // Taken down in reverse order: the pages refer to the model and the model to the services,
        // so neither may outlive what it reads.
        pages.reset();
        model.reset();
        test::TempHomeTest::TearDown();
    }

    // Reads one role from every row, top to bottom, so that a whole list can be compared in a
    // single expectation, order included.
    QStringList titles(const QAbstractItemModel &list, int role)
    {
        QStringList texts;
        for (int row = 0; row < list.rowCount(); ++row)
            texts << list.index(row, 0).data(role).toString();
        return texts;
    }

    // Turns rows of the songs list into library IDs, the form in which the window keeps its
    // selection. The rows mean whatever the list shows at the time of the call.
    QSet<QString> ids(std::initializer_list<int> rows)
    {
        QSet<QString> result;
        for (int row : rows)
            result.insert(pages->songs()->libraryID(row));
        return result;
    }
};

} // namespace

TEST_F(LibraryPagesTest, APinMovesOneTileBetweenTheGridAndTheStripWithoutAReset)
{
    model->selectSection(MacLibrarySection::albums);
    AlbumTilesModel &grid = *pages->albums()->albums();
    AlbumTilesModel &strip = *pages->albums()->pinned();
    const QStringList all = titles(grid, AlbumTilesModel::titleRole);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(strip.count(), 0);

    ModelSpy gridSpy(&grid);
    ModelSpy stripSpy(&strip);
    // Copied before the toggle: once the album is pinned, the grid no longer has it at this place,
    // and the same copy is used again to unpin it.
    const MacAlbum middle = model->filteredAlbums()[1];
    library().togglePin(middle);
    EXPECT_EQ(titles(strip, AlbumTilesModel::titleRole), QStringList {middle.title});
    EXPECT_EQ(titles(grid, AlbumTilesModel::titleRole), (QStringList {all[0], all[2]}));
    // One row leaves the grid and one enters the strip. A reset on either side would make a view
    // drop and rebuild its tiles, so the two counts are added and must come to zero.
    EXPECT_EQ(gridSpy.removed.size(), 1);
    EXPECT_EQ(stripSpy.inserted.size(), 1);
    EXPECT_EQ(gridSpy.resets.size() + stripSpy.resets.size(), 0);

    // A search that leaves the pinned album out hides it from both.
    model->setSearch(all[0]);
    EXPECT_EQ(strip.count(), 0);
    EXPECT_EQ(titles(grid, AlbumTilesModel::titleRole), QStringList {all[0]});
    model->setSearch(QString());

    library().togglePin(middle);
    // Unpinned, the album returns to its old place in the middle and not to the end. The reset
    // count below also covers the search set and cleared in between.
    EXPECT_EQ(titles(grid, AlbumTilesModel::titleRole), all);
    EXPECT_EQ(strip.count(), 0);
    EXPECT_EQ(gridSpy.resets.size() + stripSpy.resets.size(), 0);
}

TEST_F(LibraryPagesTest, AClickSelectsTheAlbumAndADoubleClickAlsoPlaysIt)
{
    model->selectSection(MacLibrarySection::albums);
    AlbumTilesModel &grid = *pages->albums()->albums();
    const MacAlbum first = model->filteredAlbums().first();
    pages->albums()->select(first.key);
    // Selecting an album means selecting its tracks. The tile's mark is worked out from that set
    // and shows only when the set is exactly the album's own.
    EXPECT_EQ(model->selectedTrackIDs(), Rules::trackIDs(first.tracks));
    EXPECT_TRUE(grid.index(0, 0).data(AlbumTilesModel::selectedRole).toBool());
    EXPECT_FALSE(grid.index(1, 0).data(AlbumTilesModel::selectedRole).toBool());

    // A selection holding one more track marks no tile.
    QSet<QString> more = model->selectedTrackIDs();
    more.insert(model->filteredAlbums()[1].tracks.first().libraryID);
    model->setSelectedTrackIDs(more);
    EXPECT_FALSE(grid.index(0, 0).data(AlbumTilesModel::selectedRole).toBool());

    pages->albums()->activateAndPlay(first.key);
    EXPECT_EQ(model->selectedTrackIDs(), Rules::trackIDs(first.tracks));
    ASSERT_TRUE(model->selectedAlbum());
    EXPECT_EQ(model->selectedAlbum()->key, first.key);
    ASSERT_TRUE(player().currentTrack());
    EXPECT_EQ(player().currentTrack()->libraryID, first.tracks.first().libraryID);
    // Playing from a tile queues the whole album in its order and starts at the first track.
    EXPECT_EQ(player().queue(), first.tracks);
}

TEST_F(LibraryPagesTest, SongsKeepTheCallersOrderAndMarkOnlyTheRowsConcerned)
{
    model->selectSection(MacLibrarySection::songs);
    SongListModel &songs = *pages->songs();
    ASSERT_EQ(songs.count(), library().tracks().size());
    for (int row = 0; row < songs.count(); ++row)
        EXPECT_EQ(songs.libraryID(row), library().tracks()[row].libraryID);
    EXPECT_EQ(pages->songsTitle(), QStringLiteral("Songs"));

    ModelSpy spy(&songs);
    library().toggleFavorite(library().tracks()[4]);
    ASSERT_EQ(spy.changed.size(), 1);
    // A favourite toggled on row 4 is announced as one change, for that row and for the favourite
    // role alone, so the other rows and roles need no repaint.
    EXPECT_EQ(spy.changed[0][0].toModelIndex().row(), 4);
    EXPECT_EQ(spy.changed[0][2].value<QList<int>>(), QList<int> {SongListModel::favoriteRole});
    EXPECT_TRUE(songs.index(4, 0).data(SongListModel::favoriteRole).toBool());

    spy.changed.clear();
    // Playing a second song has to take the current mark off the first as well as set the new one,
    // and neither may reset the list. The queue is the full list even though playback starts at
    // row 6.
    songs.play(2);
    songs.play(6);
    EXPECT_TRUE(songs.index(6, 0).data(SongListModel::currentRole).toBool());
    EXPECT_FALSE(songs.index(2, 0).data(SongListModel::currentRole).toBool());
    EXPECT_EQ(spy.resets.size(), 0);
    EXPECT_EQ(player().queue(), library().tracks());

    // Favorites: the listed favourites only, from the clicked one on.
    library().toggleFavorite(library().tracks()[1]);
    library().toggleFavorite(library().tracks()[7]);
    model->selectSection(MacLibrarySection::favorites);
    EXPECT_EQ(pages->songsTitle(), QStringLiteral("Favorites"));
    ASSERT_EQ(songs.count(), 3);
    songs.play(1);
    // The favourites were marked in the order 4, 1, 7 but are listed in library order. Row 1 of
    // this page is therefore library track 4, and the queue still holds track 1 in front of it.
    const QList<MacTrack> favorites {library().tracks()[1], library().tracks()[4], library().tracks()[7]};
    EXPECT_EQ(player().queue(), favorites);
    EXPECT_EQ(player().currentTrack()->libraryID, library().tracks()[4].libraryID);
}

TEST_F(LibraryPagesTest, SelectionFollowsClicksAndKeysAndLivesInTheWindow)
{
    model->selectSection(MacLibrarySection::songs);
    SongListModel &songs = *pages->songs();
    // Asks the rows and not the window's set, so the steps below check what the list shows. Rows
    // are gathered from the top, which is why the expected lists ascend.
    const auto selected = [&songs] {
        QList<int> rows;
        for (int row = 0; row < songs.count(); ++row) {
            if (songs.index(row, 0).data(SongListModel::selectedRole).toBool())
                rows << row;
        }
        return rows;
    };
    // Each step starts from the selection, anchor and cursor the one before left, so their order
    // matters. Ctrl-click on 2 removes that row but leaves the anchor there, and shift-click on 3
    // then spans 2 to 3 and drops 5. Plain down moves the cursor from 4 to 5 and sets a new
    // anchor, from which two shifted steps up reach 3.
    const struct {
        const char *gesture;
        std::function<void()> act;
        QList<int> rows;
    } steps[] = {
        {"click 2", [&] { songs.click(2, Qt::NoModifier); }, {2}},
        {"ctrl-click 5", [&] { songs.click(5, Qt::ControlModifier); }, {2, 5}},
        {"ctrl-click 2", [&] { songs.click(2, Qt::ControlModifier); }, {5}},
        // From the anchor the last click left.
        {"shift-click 3", [&] { songs.click(3, Qt::ShiftModifier); }, {2, 3}},
        {"shift+down", [&] { songs.moveCursor(1, true); }, {2, 3, 4}},
        {"down", [&] { songs.moveCursor(1, false); }, {5}},
        {"shift+up twice", [&] { songs.moveCursor(-1, true), songs.moveCursor(-1, true); }, {3, 4, 5}},
        {"select all", [&] { songs.selectAll(); }, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(selected(), step.rows) << step.gesture;
    }
    EXPECT_EQ(model->selectedTrackIDs().size(), 9);

    // The window's selection, set elsewhere, shows in the rows.
    model->setSelectedTrackIDs(ids({0, 8}));
    EXPECT_EQ(selected(), (QList<int> {0, 8}));

    // An album clicked on the Albums page shows as its songs back on Songs.
    model->selectSection(MacLibrarySection::albums);
    const MacAlbum album = model->filteredAlbums().first();
    pages->albums()->select(album.key);
    model->selectSection(MacLibrarySection::songs);
    // Compared as IDs, because an album's songs may sit at any rows of the songs list.
    QSet<QString> shown;
    for (int row : selected())
        shown.insert(songs.libraryID(row));
    EXPECT_EQ(shown, Rules::trackIDs(album.tracks));
}

TEST_F(LibraryPagesTest, RowsFindTheirAlbumsCoverThroughOneIndexPerLibraryChange)
{
    model->selectSection(MacLibrarySection::songs);
    SongListModel &songs = *pages->songs();
    // The rows' own covers are dropped, so that every row needs its album's.
    const auto bareTracks = [this] {
        // Works on a copy of the list, so the library's own tracks keep their covers and the
        // albums can still supply one.
        QList<MacTrack> bare = library().tracks();
        for (MacTrack &track : bare)
            track.artworkData.reset();
        return bare;
    };
    const QList<MacTrack> bare = bareTracks();
    songs.setTracks(bare);
    QSet<QString> keys;
    // Two passes over nine rows ask for eighteen keys, yet the index is built once. The three
    // distinct keys are one for each album, and none is empty, so every row found a cover.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < songs.count(); ++row)
            keys.insert(songs.index(row, 0).data(SongListModel::artworkKeyRole).toString());
    }
    EXPECT_EQ(songs.artworkIndex().builds(), 1);
    EXPECT_EQ(keys.size(), 3);
    EXPECT_FALSE(keys.contains(QString()));

    // The album name is passed back unchanged, so the songs stay grouped as they were. The edit
    // still counts as a library change, and the two reads after it share one new build.
    ASSERT_TRUE(library().applyMetadataOverride(
        bare.first().libraryID, QStringLiteral("New"), QStringLiteral("A"), bare.first().descriptor.album));
    songs.setTracks(bareTracks());
    songs.index(0, 0).data(SongListModel::artworkKeyRole);
    songs.index(1, 0).data(SongListModel::artworkKeyRole);
    EXPECT_EQ(songs.artworkIndex().builds(), 2);
}

TEST_F(LibraryPagesTest, APlaylistTakesDroppedSongsOnceAndRefusesWhatIsNoSong)
{
    const Playlist road = playlists().createPlaylist(QStringLiteral("Road"));
    model->selectSection(MacLibrarySection::playlists);
    PlaylistTilesModel &tiles = *pages->playlists();
    const QString id = road.id.toString(QUuid::WithoutBraces);
    // A tile must exist for the playlist first, since the drops and the subtitle check address it
    // by this ID.
    ASSERT_GE(tiles.rowOf(id), 0);
    const QString song = library().tracks()[3].libraryID;

    EXPECT_TRUE(tiles.dropText(id, song));
    // The same ID twice in one text, and already in the playlist from the drop before: the drop is
    // accepted all the same, but nothing is added.
    EXPECT_TRUE(tiles.dropText(id, song + QStringLiteral("\n") + song));
    const auto stored = [&] {
        for (const Playlist &playlist : playlists().userPlaylists()) {
            if (playlist.id == road.id)
                return playlist.tracks;
        }
        // An unknown playlist gives an empty list, so the size check stops the test before first()
        // is called on nothing.
        return QList<Track> {};
    };
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first().stableID, song);
    EXPECT_EQ(
        tiles.index(tiles.rowOf(id), 0).data(PlaylistTilesModel::subtitleRole).toString(), QStringLiteral("1 song"));

    // The playlists are written off the main thread.
    playlists().source().waitForFileWrites();
    QFile file(playlists().storageDirectory() + QLatin1Char('/') + MusicLibraryStore::kPlaylistsFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // Closed so that the same QFile can be opened again below; open() fails on a file that is
    // already open.
    file.close();
    EXPECT_FALSE(tiles.dropText(id, QStringLiteral("not-an-id")));
    // The daily mix is served, not stored: it takes nothing.
    EXPECT_FALSE(tiles.dropText(dailyMixPlaylistID.toString(QUuid::WithoutBraces), song));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(stored().size(), 1);
}
