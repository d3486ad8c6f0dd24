// The playlist page's rules on values: kinds, summaries, the moves of the
// menu and of drops, and how rows find their places in a stored list that
// still names a track the library lost; and what "Choose Artwork…" reads.
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "velmo/detail/playlist_artwork_chooser.h"
#include "velmo/detail/playlist_page_rules.h"
#include "velmo/library/mac_album.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::PlaylistPageRules;

namespace {

// The default of 200 seconds makes three songs exactly 600 seconds, which the summary test expects
// as 10 minutes.
MacTrack song(const QString &id, qint64 seconds = 200)
{
    MacTrack track;
    track.libraryID = id;
    track.descriptor.durationSeconds = seconds;
    return track;
}

// Makes one track for each character, so a string such as "ABCDE" spells out the rows in order.
QList<MacTrack> songs(const QString &ids)
{
    QList<MacTrack> tracks;
    for (const QChar id : ids)
        tracks << song(QString(id));
    return tracks;
}

// Only the stable id is filled in, since that is what a stored track shares with the library id of
// a row.
Track stored(const QString &id)
{
    Track track;
    track.stableID = id;
    return track;
}

// The rows' ids after a move, as the library carries it out.
QString moved(const QString &ids, RowMove move)
{
    QString result = ids;
    const QChar item = result[move.from];
    result.remove(move.from, 1);
    // The offset is a gap in the list before the item is taken out, so a downward move shifts it
    // back by one. For {0, 2} on ABCDE, A leaves BCDE and goes in at 1, giving BACDE.
    result.insert(move.offset - (move.from < move.offset ? 1 : 0), item);
    return result;
}

} // namespace

TEST(PlaylistPageRulesTest, KindLabelsAndWhoOwnsThePlaylist)
{
    Playlist daily;
    daily.id = dailyMixPlaylistID;
    Playlist favorites;
    favorites.id = favoritesPlaylistID;
    Playlist handMade;
    handMade.id = QUuid::createUuid();
    Playlist mix = handMade;
    // The copy brought the handmade playlist's id along, so it gets its own to keep the two apart.
    mix.id = QUuid::createUuid();
    mix.origin = Playlist::Origin::aiMix;
    mix.mixRecipe = MixRecipe {};
    mix.mixRecipe->prompt = QStringLiteral("rainy sunday");
    // Has the AI origin but no recipe. It must read as a plain playlist, so the AI label needs
    // more than the origin.
    Playlist originOnly = handMade;
    originOnly.origin = Playlist::Origin::aiMix;

    EXPECT_EQ(kindLabel(daily), "LOCAL MIX");
    EXPECT_EQ(kindLabel(mix), "AI MIX");
    EXPECT_EQ(kindLabel(handMade), "PLAYLIST");
    EXPECT_EQ(kindLabel(favorites), "PLAYLIST");
    EXPECT_EQ(kindLabel(originOnly), "PLAYLIST");

    // Ownership is judged against the list passed in; the daily mix and favorites are not in it
    // and so are refused.
    const QList<Playlist> owned {mix, handMade};
    EXPECT_TRUE(isUserPlaylist(mix, owned));
    EXPECT_TRUE(isUserPlaylist(handMade, owned));
    EXPECT_FALSE(isUserPlaylist(daily, owned));
    EXPECT_FALSE(isUserPlaylist(favorites, owned));

    // Set only now, as the handmade playlist has no prompt: a mix gives its prompt as cover
    // context, the handmade one its subtitle.
    handMade.subtitle = QStringLiteral("3 songs");
    EXPECT_EQ(coverContext(mix), "rainy sunday");
    EXPECT_EQ(coverContext(handMade), "3 songs");
}

TEST(PlaylistPageRulesTest, SummaryCountsSongsAndWholeMinutes)
{
    EXPECT_EQ(songListSummaryText({song("a", 59)}), QStringLiteral("1 song \u00b7 1 min"));
    EXPECT_EQ(songListSummaryText({song("a", 36)}), QStringLiteral("1 song \u00b7 1 min"));
    // The seconds are added up before they become minutes: 30 and 30 make 60, so 1 minute.
    // Rounding each song up first would give 2.
    EXPECT_EQ(songListSummaryText({song("a", 30), song("b", 30)}), QStringLiteral("2 songs \u00b7 1 min"));
    EXPECT_EQ(songListSummaryText({}), QStringLiteral("0 songs \u00b7 0 min"));
    EXPECT_EQ(songListSummaryText({song("a"), song("b"), song("c")}), QStringLiteral("3 songs \u00b7 10 min"));
}

TEST(PlaylistPageRulesTest, MoveUpAndDownAreOffAtTheEnds)
{
    struct Case {
        qsizetype row;
        qsizetype count;
        std::optional<RowMove> up;
        std::optional<RowMove> down;
    };
    // Offsets are gaps before the move. The gap right after a row is its own place, so moving down
    // needs row + 2, and row 3 of 5 goes to 5, the end of the list. Moving up needs row - 1.
    const Case cases[] = {
        {0, 5, std::nullopt, RowMove {0, 2}},
        {4, 5, RowMove {4, 3}, std::nullopt},
        {2, 5, RowMove {2, 1}, RowMove {2, 4}},
        {3, 5, RowMove {3, 2}, RowMove {3, 5}},
        {0, 1, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " of " << c.count);
        EXPECT_EQ(moveUp(c.row, c.count), c.up);
        EXPECT_EQ(moveDown(c.row, c.count), c.down);
    }
    // D leaves ABCE, and offset 5 shifted back by one puts it in at 4, after E.
    EXPECT_EQ(moved("ABCDE", *moveDown(3, 5)), "ABCED");
    EXPECT_EQ(moved("ABCDE", *moveUp(1, 5)), "BACDE");
}

TEST(PlaylistPageRulesTest, ADroppedRowEndsWhereItsTargetStood)
{
    const QList<MacTrack> rows = songs("ABCDE");
    struct Case {
        const char *payload;
        qsizetype target;
        bool user;
        std::optional<QString> result;
    };
    // A dropped on row 3 ends on index 3, with D shifted up; E dropped on row 1 pushes B down. A
    // row dropped on itself is still a move, one that changes nothing. Of a payload with several
    // lines the first counts. An unknown or empty id, or a playlist the user does not own, gives
    // no move.
    const Case cases[] = {
        {"A", 3, true, QStringLiteral("BCDAE")},
        {"E", 1, true, QStringLiteral("AEBCD")},
        {"C", 2, true, QStringLiteral("ABCDE")},
        {"E\nA", 0, true, QStringLiteral("EABCD")},
        {"Z", 1, true, std::nullopt},
        {"", 1, true, std::nullopt},
        {"A", 3, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        const std::optional<RowMove> move = dropMove(c.user, rows, QString::fromUtf8(c.payload), c.target);
        ASSERT_EQ(move.has_value(), c.result.has_value());
        if (move)
            EXPECT_EQ(moved("ABCDE", *move), *c.result);
    }
}

TEST(PlaylistPageRulesTest, RowsFindTheirStoredPlacesPastALostTrack)
{
    // X's file left the library: the rows skip it, the stored list keeps it.
    const QList<Track> list {stored("A"), stored("B"), stored("X"), stored("C"), stored("D"), stored("E")};
    const QList<MacTrack> rows = songs("ABCDE");
    EXPECT_EQ(storedPosition(list, rows, 0), 0);
    // C is row 2 but sits at stored index 3, because X stands before it in the stored list.
    EXPECT_EQ(storedPosition(list, rows, 2), 3);
    EXPECT_EQ(storedPosition(list, rows, 4), 5);
    EXPECT_EQ(storedOffset(list, rows, 4), 5);
    // One past the last row is a valid place to insert, so it maps to the end of the stored list,
    // 6. The next check asks for a row at the same index and gets nothing, since no track stands
    // there.
    EXPECT_EQ(storedOffset(list, rows, 5), 6);
    EXPECT_EQ(storedPosition(list, rows, 5), std::nullopt);
    // A row whose track the stored list no longer holds edits nothing.
    EXPECT_EQ(storedPosition({stored("A"), stored("C")}, rows, 1), std::nullopt);
}

class PlaylistArtworkFileTest : public test::TempHomeTest { };

TEST_F(PlaylistArtworkFileTest, OnlyARegularImageFileWithinTheLimitIsRead)
{
    // Returns the path of the new file. The file object closes when the lambda ends, which flushes
    // the bytes before anything reads them.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(home.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString png = write("cover.png", test::solidImage({300, 300}, Qt::darkCyan));
    const QString tiny = write("tiny.png", test::solidImage({20, 20}, Qt::darkCyan));
    // The name ends in .png but the bytes are no image, so the content has to decide and not the
    // suffix.
    const QString text = write("notes.png", "not an image");
    // A valid image with a tail that takes it past 32 MiB.
    QString huge = write("huge.png", test::solidImage({300, 300}, Qt::darkCyan));
    // One byte over the limit. The front of the file remains the valid image written above, so it
    // is the size that refuses it.
    QFile(huge).resize(PlaylistArtworkChooser::kMaxFileBytes + 1);
    const QString fifo = home.filePath(QStringLiteral("fifo.png"));
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const std::optional<QByteArray> artwork = PlaylistArtworkChooser::artworkFromFile(png);
    ASSERT_TRUE(artwork);
    EXPECT_FALSE(artwork->isEmpty());
    for (const QString &refused : {tiny, text, huge, fifo, home.filePath(QStringLiteral("missing.png"))}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_FALSE(PlaylistArtworkChooser::artworkFromFile(refused));
    }
}
