// The playlist page's model over a real library of generated MP3s, its
// playlists and the real player on the offline output: what each kind of
// playlist offers, the row menu's own items, marks by dataChanged only and
// the cover button's seam.
#include "tests/browse/menu_world.h"
#include "tests/support/temp_home.h"
#include "velmo/detail/mac_playlist_detail_model.h"
#include "velmo/detail/playlist_cover_generator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Flattens a menu into its entry ids in order, with a bar for each separator, so one list
// comparison checks content, order and grouping together. Each entry gives exactly one item, so a
// position in the list is also the entry's index and can be passed to trigger().
QStringList entryIDs(const ContextMenuModel &menu)
{
    QStringList ids;
    for (const ContextMenuEntry &entry : menu.entries())
        ids << (entry.kind == ContextMenuEntry::Kind::separator ? QStringLiteral("|") : entry.id);
    return ids;
}

// Notes what it was asked to generate and keeps the save action.
class RecordingGenerator : public PlaylistCoverGenerator {
public:
    QString buttonTitle() const override { return QStringLiteral("Make Cover"); }
    // Records title and context joined by a bar and keeps the callback instead of running it, so
    // the test decides when the picture arrives. A second call replaces the kept callback but adds
    // to the list of requests.
    void generateCover(const QString &title, const QString &context, Save save) override
    {
        asked << title + QLatin1Char('|') + context;
        this->save = std::move(save);
    }
    QStringList asked;
    Save save;
};

} // namespace

class PlaylistDetailModelTest : public test::TempHomeTest {
protected:
    std::unique_ptr<test::MenuWorld> world;
    QSet<QString> selection;
    RecordingGenerator generator;

    // Imports one album of three tracks with a cover. The assertion is fatal here, so a failed
    // import stops the test before its body runs on an empty library.
    void SetUp() override
    {
        world = std::make_unique<test::MenuWorld>(home.path());
        ASSERT_TRUE(world->import(test::writeAlbum(home.filePath("music/five"), "Five", "Ava Lune",
            {"One", "Two", "Three"}, "2019", test::makeImage(200, 200))));
    }

    // Builds a model over the fixture's world, with the fixture's own set standing in for the
    // window's selection. A null generator leaves the cover seam empty. The callbacks capture this
    // fixture, so the model must not outlive it; the tests keep it in a local.
    std::unique_ptr<MacPlaylistDetailModel> page(PlaylistCoverGenerator *covers = nullptr)
    {
        MacPlaylistDetailServices services;
        services.library = &world->library;
        services.playlistLibrary = &world->playlists;
        services.player = &world->player;
        services.selectedIDs = [this] { return selection; };
        services.setSelectedIDs = [this](QSet<QString> ids) { selection = std::move(ids); };
        services.menus = &world->services;
        services.coverGenerator = covers;
        return std::make_unique<MacPlaylistDetailModel>(std::move(services));
    }

    // Takes tracks from the front of the library. mid() clamps, so a count larger than the library
    // gives a shorter list and no error.
    QList<Track> tracks(int count) const
    {
        QList<Track> tracks;
        for (const MacTrack &track : world->library.tracks().mid(0, count))
            tracks << Track::fromMacTrack(track);
        return tracks;
    }

    // The playlist as the library serves it now.
    Playlist served(const QUuid &id) const
    {
        for (const Playlist &playlist : world->playlists.playlists()) {
            if (playlist.id == id)
                return playlist;
        }
        // An unknown id gives a default playlist instead of stopping the test, so a lost playlist
        // shows up in the comparison that follows.
        return {};
    }
};

TEST_F(PlaylistDetailModelTest, EachKindOfPlaylistOffersItsOwnActions)
{
    // Gives the favorites playlist one track. Without it the hasTracks() assertion and the menu of
    // row 0 below would fail for that case.
    world->library.toggleFavorite(world->library.tracks().first());
    // Built by hand with the well-known id. Its name differs from the label expected for it, so
    // the label cannot have come from the name.
    Playlist daily;
    daily.id = dailyMixPlaylistID;
    daily.name = QStringLiteral("Made for You");
    daily.tracks = tracks(2);
    const Playlist mix = world->playlists.saveMix(QStringLiteral("Rain"), tracks(2), MixRecipe {}, std::nullopt);
    const Playlist handMade = world->playlists.createPlaylist(QStringLiteral("Road"), tracks(2));
    struct Case {
        Playlist playlist;
        QString kind;
        bool owned;
    };
    // Favorites carries the same label as a handmade playlist yet is not owned, so the label alone
    // cannot tell what may be edited.
    const Case cases[] = {
        {daily, QStringLiteral("LOCAL MIX"), false},
        {served(mix.id), QStringLiteral("AI MIX"), true},
        {served(handMade.id), QStringLiteral("PLAYLIST"), true},
        {served(favoritesPlaylistID), QStringLiteral("PLAYLIST"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.playlist.name.toStdString());
        // Runs each playlist without and with a generator. The casts give both items one pointer
        // type, which the braced list needs to deduce its element type.
        for (PlaylistCoverGenerator *covers :
            {static_cast<PlaylistCoverGenerator *>(nullptr), static_cast<PlaylistCoverGenerator *>(&generator)}) {
            auto model = page(covers);
            model->setPlaylist(c.playlist);
            ASSERT_TRUE(model->hasTracks());
            EXPECT_EQ(model->kindLabel(), c.kind);
            EXPECT_EQ(model->isUserPlaylist(), c.owned);
            EXPECT_EQ(model->seed(), c.playlist.id.toString(QUuid::WithoutBraces).toUpper());
            // The empty seam hides the cover button everywhere.
            EXPECT_EQ(model->showsCoverButton(), c.owned && covers);
            // The call reports whether a menu was opened, and it does so only for owned playlists;
            // that is why the entries are read only in the owned case.
            EXPECT_EQ(model->openActionsMenu(), c.owned);
            if (c.owned)
                EXPECT_EQ(entryIDs(*model->actionsMenu()), QStringList({"chooseArtwork", "|", "deletePlaylist"}));
            ASSERT_TRUE(model->openTrackMenu(0));
            const QStringList ids = entryIDs(*model->trackMenu());
            EXPECT_EQ(ids.first(), "play");
            EXPECT_EQ(ids.contains("moveUp"), c.owned);
            EXPECT_EQ(ids.contains("removeFromPlaylist"), c.owned);
        }
    }
}

TEST_F(PlaylistDetailModelTest, MoveItemsAreOffAtTheEndsAndEditTheStoredList)
{
    const Playlist road = world->playlists.createPlaylist(QStringLiteral("Road"), tracks(3));
    const Playlist single = world->playlists.createPlaylist(QStringLiteral("One"), tracks(1));
    auto model = page();
    // Opens the row's menu afresh for each question, so the answer belongs to that row and the
    // current list. An id the menu does not hold reads the same as a disabled entry.
    const auto enabled = [&](int row, const char *id) {
        EXPECT_TRUE(model->openTrackMenu(row));
        const ContextMenuEntry *entry = model->trackMenu()->entry(QString::fromLatin1(id));
        return entry && entry->enabled;
    };

    model->setPlaylist(served(single.id));
    // A lone row is first and last at once, so both directions are off.
    EXPECT_FALSE(enabled(0, "moveUp"));
    EXPECT_FALSE(enabled(0, "moveDown"));

    model->setPlaylist(served(road.id));
    EXPECT_FALSE(enabled(0, "moveUp"));
    EXPECT_TRUE(enabled(0, "moveDown"));
    EXPECT_TRUE(enabled(2, "moveUp"));
    EXPECT_FALSE(enabled(2, "moveDown"));
    // A disabled item run anyway changes nothing.
    model->moveDown(2);
    model->moveUp(0);
    EXPECT_EQ(served(road.id).tracks, road.tracks);

    ASSERT_TRUE(model->openTrackMenu(0));
    // The entry is found by id, so the test does not depend on how many items come before it in
    // the menu.
    model->trackMenu()->trigger(int(entryIDs(*model->trackMenu()).indexOf("moveDown")));
    const QList<Track> before = road.tracks;
    EXPECT_EQ(served(road.id).tracks, QList<Track>({before[1], before[0], before[2]}));
    // The page shows it once the window hands it the new value.
    model->setPlaylist(served(road.id));
    EXPECT_EQ(model->rows()[0].libraryID, before[1].stableID);
    // The page now shows the swapped list, whose row 2 is still the third original track; removing
    // it leaves the swapped pair.
    model->removeFromPlaylist(2);
    EXPECT_EQ(served(road.id).tracks, QList<Track>({before[1], before[0]}));
}

TEST_F(PlaylistDetailModelTest, AMoveMovesItsRowWithoutAReset)
{
    // A second album brings the library to five tracks, enough for moves that touch neither end.
    ASSERT_TRUE(
        world->import(test::writeAlbum(home.filePath("music/two"), "Two", "Ava Lune", {"Four", "Five"}, "2020")));
    const Playlist road = world->playlists.createPlaylist(QStringLiteral("Road"), tracks(5));
    auto model = page();
    // As the window does: the library's new value reaches the page at once.
    bool handsOver = true;
    // The model is the connection's context object, so the connection ends with it. Clearing the
    // flag lets edits reach the library while the page keeps its old value.
    QObject::connect(&world->playlists, &MusicLibrary::userPlaylistsChanged, model.get(), [&] {
        if (handsOver)
            model->setPlaylist(served(road.id));
    });
    model->setPlaylist(served(road.id));
    SongListModel &rows = *model->tracks();
    const auto shownIDs = [&] {
        QStringList ids;
        for (const MacTrack &track : rows.tracks())
            ids << track.libraryID;
        return ids;
    };
    const auto servedIDs = [&] {
        QStringList ids;
        for (const Track &track : served(road.id).tracks)
            ids << track.stableID;
        return ids;
    };
    // The spies start after the first setPlaylist(), so filling the empty model is not counted as
    // a reset.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&rows, &QAbstractItemModel::rowsMoved);

    // The destination is the row the item goes in front of, counted before the move: row 1 moved
    // down goes before row 3 and ends on row 2. The cases run in turn on one list, and the lambdas
    // read the rows only when called, so the dropped id is the one then on row 3.
    const struct {
        const char *name;
        std::function<void()> edit;
        int from;
        int destination;
    } cases[] = {
        {"down", [&] { model->moveDown(1); }, 1, 3},
        {"up", [&] { model->moveUp(4); }, 4, 3},
        {"dropped", [&] { model->dropOnRow(0, rows.tracks()[3].libraryID); }, 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString moved = rows.tracks()[c.from].libraryID;
        // The click stores the id through the selection callback; selectionDidChange() then has
        // the model read the selection again, as it would after a change in the window.
        model->clickRow(c.from);
        model->selectionDidChange();
        ASSERT_TRUE(rows.data(rows.index(c.from), SongListModel::selectedRole).toBool());
        moves.clear();
        c.edit();
        ASSERT_EQ(moves.size(), 1);
        // The arguments of rowsMoved are source parent, first row, last row, destination parent
        // and destination row, hence the indexes 1 and 4.
        EXPECT_EQ(moves.first()[1].toInt(), c.from);
        EXPECT_EQ(moves.first()[4].toInt(), c.destination);
        EXPECT_EQ(shownIDs(), servedIDs());
        const int now = int(shownIDs().indexOf(moved));
        // Its selection mark went with it.
        EXPECT_TRUE(rows.data(rows.index(now), SongListModel::selectedRole).toBool());
        EXPECT_FALSE(rows.data(rows.index(c.from), SongListModel::selectedRole).toBool());
    }
    EXPECT_EQ(resets.size(), 0);

    // Two edits before the page sees either: the second is not taken for the
    // only one.
    handsOver = false;
    // One after the other these swap rows 0 and 1, then rows 2 and 3, an order no single row move
    // can produce. The check is therefore only that the page ends up equal to the library, and the
    // reset count was taken before this step.
    model->moveDown(0);
    model->moveDown(2);
    model->setPlaylist(served(road.id));
    EXPECT_EQ(shownIDs(), servedIDs());
}

TEST_F(PlaylistDetailModelTest, MarksChangeByDataChangedAndTheSameListNeverResets)
{
    const Playlist road = world->playlists.createPlaylist(QStringLiteral("Road"), tracks(3));
    auto model = page();
    model->setPlaylist(served(road.id));
    SongListModel &rows = *model->tracks();
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);

    world->library.toggleFavorite(rows.tracks()[1]);
    // One toggle must give one signal, for that row and with the favorite role alone, so views
    // refresh a single mark and not the whole row.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first()[0].toModelIndex().row(), 1);
    EXPECT_EQ(changes.first()[2].value<QList<int>>(), QList<int> {SongListModel::favoriteRole});
    EXPECT_TRUE(rows.data(rows.index(1), SongListModel::favoriteRole).toBool());
    model->setPlaylist(served(road.id));
    EXPECT_EQ(resets.size(), 0);

    model->clickRow(2);
    EXPECT_EQ(selection, QSet<QString> {rows.tracks()[2].libraryID});
    // Playing from a row queues the whole playlist and starts at that row: three tracks in the
    // queue, with the second one current.
    model->doubleClickRow(1);
    ASSERT_TRUE(world->player.currentTrack());
    EXPECT_EQ(world->player.currentTrack()->libraryID, rows.tracks()[1].libraryID);
    EXPECT_EQ(world->player.queue().size(), 3);
    EXPECT_EQ(world->player.queueTitle(), std::nullopt);
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(PlaylistDetailModelTest, TheCoverButtonSavesTheGeneratedImageAsTheArtwork)
{
    MixRecipe recipe;
    // The recipe's prompt is what the generator receives as its context, next to the playlist's
    // name.
    recipe.prompt = QStringLiteral("rainy sunday");
    const Playlist mix = world->playlists.saveMix(QStringLiteral("Rain"), tracks(2), recipe, std::nullopt);
    auto model = page(&generator);
    model->setPlaylist(served(mix.id));
    EXPECT_EQ(model->coverButtonTitle(), "Make Cover");
    model->generateCover();
    ASSERT_EQ(generator.asked, QStringList {"Rain|rainy sunday"});
    const QByteArray image = test::makeImage(300, 300);
    // Running the kept callback stands for the picture arriving after the request has returned.
    // The bytes must reach the library unchanged.
    generator.save(image);
    EXPECT_EQ(served(mix.id).artworkImageData, image);

    // The page works on the value it was given, so it needs the updated playlist before its menu
    // can offer to remove the artwork.
    model->setPlaylist(served(mix.id));
    ASSERT_TRUE(model->openActionsMenu());
    EXPECT_EQ(entryIDs(*model->actionsMenu()), QStringList({"chooseArtwork", "removeArtwork", "|", "deletePlaylist"}));
    // Index 1 is "removeArtwork" in the list just checked.
    model->actionsMenu()->trigger(1);
    EXPECT_EQ(served(mix.id).artworkImageData, std::nullopt);
}
