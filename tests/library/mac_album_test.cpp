/*
 * Checks what an album derives from its track list: year, summary text, latest date, first
 * artwork, equality and hash. Each album is built by albumOf from a few track fields, and the
 * order of those fields is the order of the tracks, on which several of the results depend. Empty
 * albums are included, as each derived value needs an answer without tracks.
 */
#include "velmo/library/mac_album.h"

#include "tests/library/track_fixture.h"

#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::makeTrack;
using velmo::test::TrackFields;

namespace {

// Key, title and artist are the same for each album built here, so two of them differ in their
// tracks alone.
MacAlbum albumOf(std::initializer_list<TrackFields> fieldsList)
{
    MacAlbum album {QStringLiteral("artist\u001falbum"), QStringLiteral("Album"), QStringLiteral("Artist"), {}};
    for (const TrackFields &fields : fieldsList)
        album.tracks.append(makeTrack(fields));
    return album;
}

} // namespace

// Zero and negative years are passed over, and 0 is the answer when no positive year is left.
TEST(MacAlbumTest, YearIsTheFirstPositiveOne)
{
    struct Case {
        MacAlbum album;
        qint64 year;
    } cases[] = {
        {albumOf({{.year = 0}, {.year = -3}}), 0},
        {albumOf({{.year = 0}, {.year = 1999}, {.year = 2004}}), 1999},
        {albumOf({}), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.album.year(), c.year);
}

// Seconds are summed before dividing: 45 + 45 = 90 gives 1 minute, and 3599 + 1 + 119 = 3719 gives
// 61. A total of 59 still shows 1 minute; only the empty album shows 0.
TEST(MacAlbumTest, SummaryTextCountsSongsAndWholeMinutes)
{
    struct Case {
        MacAlbum album;
        QString text;
    } cases[] = {
        {albumOf({{.duration = 59}}), QStringLiteral("1 song \u00b7 1 min")},
        {albumOf({}), QStringLiteral("0 songs \u00b7 0 min")},
        {albumOf({{.duration = 45}, {.duration = 45}}), QStringLiteral("2 songs \u00b7 1 min")},
        {albumOf({{.duration = 3599}, {.duration = 1}, {.duration = 119}}), QStringLiteral("3 songs \u00b7 61 min")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.album.summaryText(), c.text);

    EXPECT_EQ(songCountText(0), QStringLiteral("0 songs"));
    // The length of the list counts, not its contents: a single 7 is one song.
    EXPECT_EQ(songCountText(QList<int> {7}), QStringLiteral("1 song"));
    EXPECT_EQ(songCountText(QStringList {QString(), QString()}), QStringLiteral("2 songs"));
}

TEST(MacAlbumTest, DateAddedIsTheLatestAndArtworkTheFirstPresent)
{
    const MacAlbum album = albumOf({{.added = 500}, {.artwork = QByteArray("second"), .added = 900},
        {.artwork = QByteArray("third"), .added = 700}});
    EXPECT_EQ(album.dateAdded(), Date::fromReference(900));
    EXPECT_EQ(album.artworkData(), QByteArray("second"));

    const MacAlbum empty = albumOf({});
    EXPECT_EQ(empty.dateAdded(), Date::distantPast());
    EXPECT_EQ(empty.dateAdded().sinceReference(), -63114076800.0);
    EXPECT_FALSE(empty.artworkData());

    // One track without artwork. albumArtworks has to pass over such albums and take the first
    // cover in album order.
    const MacAlbum bare = albumOf({{}});
    EXPECT_FALSE(albumArtworks({bare, empty}));
    EXPECT_EQ(albumArtworks({bare, album, albumOf({{.artwork = QByteArray("later")}})}), QByteArray("second"));
}

TEST(MacAlbumTest, EqualityAndHashCoverEveryField)
{
    const MacAlbum album = albumOf({{.title = QStringLiteral("One")}, {.title = QStringLiteral("Two")}});
    MacAlbum same = album;
    EXPECT_EQ(same, album);
    EXPECT_EQ(qHash(same), qHash(album));
    EXPECT_EQ(same.id(), album.key);

    // The same tracks in another order make a different album.
    same.tracks.swapItemsAt(0, 1);
    EXPECT_NE(same, album);
    same = album;
    same.title = QStringLiteral("album");
    EXPECT_NE(same, album);
}
