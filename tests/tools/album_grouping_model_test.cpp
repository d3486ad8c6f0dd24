// The album grouping window's model over a real library of ffmpeg files:
// grouping a split compilation and restoring it, a conflict with an
// unselected track, and what typing lists and enables.
#include "tests/support/temp_home.h"
#include "tests/tools/tool_world.h"
#include "velmo/library/album_derivation.h"
#include "velmo/tools/album_grouping_model.h"

using namespace velmo;

namespace {

class AlbumGroupingModelTest : public test::TempHomeTest {
protected:
    test::ToolWorld world;

    QList<MacTrack> tracksOfAlbum(const QString &album) const
    {
        QList<MacTrack> tracks;
        for (const MacTrack &track : world.library.tracks())
            if (AlbumDerivation::effectiveAlbum(track) == album)
                tracks << track;
        return tracks;
    }
    QStringList albumArtists() const
    {
        QStringList artists;
        for (const MacTrack &track : world.library.tracks())
            artists << AlbumDerivation::effectiveAlbumArtist(track);
        return artists;
    }
    QStringList albums() const
    {
        QStringList titles;
        for (const MacAlbum &album : world.library.albums())
            titles << album.title + " by " + album.artist;
        return titles;
    }
};

} // namespace

// Three "Mix" tracks by A, B and C: grouped as one "Mix" by "Various
// Artists", then restored to their own album artists.
TEST_F(AlbumGroupingModelTest, GroupsASplitAlbumAndRestoresIt)
{
    world.import({test::taggedMp3("One", "A", "Mix", "A", 1), test::taggedMp3("Two", "B", "Mix", "B", 2),
        test::taggedMp3("Three", "C", "Mix", "C", 3)});
    ASSERT_EQ(world.library.albums().size(), 3);

    // The first album's track seeds the window: every "Mix" is offered.
    AlbumGroupingModel model({world.titled("One")}, world.library);
    EXPECT_EQ(model.candidateIDs().size(), 3);
    EXPECT_EQ(model.album(), "Mix");
    EXPECT_EQ(model.albumArtist(), "A");
    EXPECT_TRUE(model.compilationAlbum());
    EXPECT_EQ(model.countText(), "1 of 3 tracks selected");
    EXPECT_FALSE(model.selectionDiffersFromSource());
    const auto &rows = model.visibleTracks()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].numberAndTitle, "2. Two");
    EXPECT_EQ(rows[1].artist, "B");
    EXPECT_EQ(rows[1].albumArtistLine, "Album Artist: B");
    EXPECT_FALSE(rows[1].selected);

    model.selectAll();
    EXPECT_EQ(model.countText(), "3 of 3 tracks selected");
    ASSERT_TRUE(model.canGroup());
    ASSERT_TRUE(model.group());
    EXPECT_EQ(model.message(), AlbumGroupingModel::kGrouped);
    EXPECT_EQ(albums(), QStringList {"Mix by Various Artists"});
    // The list follows the library at once; the fields stay as they were.
    EXPECT_EQ(model.visibleTracks()->rows()[0].albumArtistLine, "Album Artist: Various Artists");
    EXPECT_EQ(model.album(), "Mix");
    EXPECT_TRUE(model.selectionDiffersFromSource());

    ASSERT_TRUE(model.restoreSource());
    EXPECT_EQ(model.message(), AlbumGroupingModel::kRestored);
    EXPECT_EQ(albumArtists(), (QStringList {"A", "B", "C"}));
    EXPECT_EQ(world.titled("Two").metadataOverride->title, "Two");
    EXPECT_FALSE(model.selectionDiffersFromSource());
}

// A fourth "Mix" by "Various Artists" left unchecked: the library's conflict
// text, nothing changed.
TEST_F(AlbumGroupingModelTest, AnUncheckedTrackWithTheSameAlbumConflicts)
{
    world.import({test::taggedMp3("One", "A", "Mix", "A", 1), test::taggedMp3("Two", "B", "Mix", "B", 2),
        test::taggedMp3("Three", "C", "Mix", "C", 3), test::taggedMp3("Four", "D", "MIX", "various artists", 4)});
    const QList<MacTrack> before = world.library.tracks();
    AlbumGroupingModel model({world.titled("One"), world.titled("Two"), world.titled("Three")}, world.library);
    EXPECT_EQ(model.countText(), "3 of 4 tracks selected");
    EXPECT_FALSE(model.group());
    EXPECT_EQ(model.message(),
        "Unselected tracks already use this album name and album artist. Include them in your selection, or "
        "choose a different album artist.");
    EXPECT_EQ(world.library.tracks(), before);
    EXPECT_EQ(model.countText(), "3 of 4 tracks selected");
}

// Typing lists another album's tracks unselected; blanks disable grouping;
// what restoring without a library track says.
TEST_F(AlbumGroupingModelTest, TypingListsAndEnables)
{
    world.import({test::taggedMp3("One", "A", "Mix", "A", 0), test::taggedMp3("Other", "E", "Élan", "E", 1)});
    AlbumGroupingModel model({world.titled("One")}, world.library);
    EXPECT_EQ(model.visibleIDs(), QStringList {world.titled("One").libraryID});
    EXPECT_EQ(model.visibleTracks()->rows()[0].numberAndTitle, "0. One");

    model.setAlbum("  elan ");
    EXPECT_EQ(model.visibleIDs().size(), 2);
    EXPECT_EQ(model.countText(), "1 of 2 tracks selected");
    model.setSelected(world.titled("Other").libraryID, true);
    model.setAlbum("Something else");
    // A selected track stays listed whatever is typed.
    EXPECT_EQ(model.visibleIDs().size(), 2);

    const struct {
        QString album;
        bool compilation;
        QString albumArtist;
        bool canGroup;
    } cases[] = {
        {"Mix", true, "", true},
        {"   ", true, "A", false},
        {"", true, "A", false},
        {"Mix", false, " \n", false},
        {"Mix", false, "A", true},
    };
    for (const auto &c : cases) {
        model.setAlbum(c.album);
        model.setCompilationAlbum(c.compilation);
        model.setAlbumArtist(c.albumArtist);
        EXPECT_EQ(model.canGroup(), c.canGroup) << c.album.toStdString() << "/" << c.albumArtist.toStdString();
    }
    model.setCompilationAlbum(true);
    EXPECT_EQ(model.albumArtistToApply(), "Various Artists");
    model.deselectAll();
    EXPECT_FALSE(model.canGroup());
    EXPECT_FALSE(model.restoreSource());
    EXPECT_EQ(model.message(), AlbumGroupingModel::kNotRestored);
    EXPECT_FALSE(model.group());
    EXPECT_EQ(model.message(), "Select available tracks and enter an album name and album artist.");
}
