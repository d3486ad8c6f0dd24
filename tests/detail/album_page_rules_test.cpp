// The album page's texts, numbers, tooltips and its choice of the track the
// inspector shows, over album values made in code.
#include "velmo/detail/album_page_rules.h"
#include "velmo/detail/mac_album_companion_mode.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The id doubles as the title. A year of 0 stands for a track without one, as the "Release year
// unavailable" case relies on.
MacTrack track(const QString &id, qint64 number, qint64 seconds, qint64 year = 0, const QString &artist = "Ava Lune")
{
    MacTrack track;
    track.libraryID = id;
    track.descriptor.title = id;
    track.descriptor.artist = artist;
    track.descriptor.trackNumber = number;
    track.descriptor.durationSeconds = seconds;
    track.descriptor.year = year;
    return track;
}

// The album's artist is fixed to the default artist of track(), so a test changes the track's
// artist to make the two differ.
MacAlbum album(QList<MacTrack> tracks)
{
    return {QStringLiteral("ava lune|five"), QStringLiteral("Five"), QStringLiteral("Ava Lune"), std::move(tracks)};
}

} // namespace

TEST(AlbumPageRules, InfoLineAndFooter)
{
    struct Case {
        const char *name;
        MacAlbum album;
        QString info;
        QString footer;
    };
    // The minutes are whole ones: 30 s gives 1, 1000 + 1000 + 900 = 2900 s (48.3 min) gives 48,
    // and 60 + 61 = 121 s gives 2. A missing year is spelled out in the footer but left out of the
    // info line.
    const QList<Case> cases {
        {"one short track without a year", album({track("a", 1, 30)}), "1 song · 1 min",
            "Release year unavailable · 1 song · 1 min · Stored locally in Velmo"},
        {"three tracks of 2019", album({track("a", 1, 1000, 2019), track("b", 0, 1000), track("c", 3, 900)}),
            "2019 · 3 songs · 48 min", "2019 · 3 songs · 48 min · Stored locally in Velmo"},
        {"the first positive year, whichever track has it", album({track("a", 1, 60), track("b", 2, 61, 1987)}),
            "1987 · 2 songs · 2 min", "1987 · 2 songs · 2 min · Stored locally in Velmo"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AlbumPageRules::infoLine(c.album), c.info) << c.name;
        EXPECT_EQ(AlbumPageRules::footerText(c.album), c.footer) << c.name;
    }
}

TEST(AlbumPageRules, RowNumbersAndArtistLines)
{
    // A number of zero or below gives way to the row's index plus one, so 0 at index 2 reads "3"
    // and -4 at index 0 reads "1". A positive number wins wherever the row stands, as 7 does at
    // index 11.
    EXPECT_EQ(AlbumPageRules::rowNumber(track("a", 0, 1), 2), "3");
    EXPECT_EQ(AlbumPageRules::rowNumber(track("a", -4, 1), 0), "1");
    EXPECT_EQ(AlbumPageRules::rowNumber(track("a", 7, 1), 0), "7");
    EXPECT_EQ(AlbumPageRules::rowNumber(track("a", 7, 1), 11), "7");

    // The artists are compared without regard to case. An empty track artist counts as different,
    // so its line is shown.
    EXPECT_FALSE(AlbumPageRules::showsArtistLine(track("a", 1, 1, 0, "AVA lune"), "Ava Lune"));
    EXPECT_TRUE(AlbumPageRules::showsArtistLine(track("a", 1, 1, 0, "Ava Lune feat. Rio"), "Ava Lune"));
    EXPECT_TRUE(AlbumPageRules::showsArtistLine(track("a", 1, 1, 0, ""), "Ava Lune"));
    MacTrack edited = track("a", 1, 1, 0, "Someone Else");
    // The override's artist is compared in place of the descriptor's "Someone Else", and it
    // matches but for case.
    edited.metadataOverride = MacTrack::MetadataOverride {"Title", "ava LUNE", "Five", std::nullopt, std::nullopt};
    EXPECT_FALSE(AlbumPageRules::showsArtistLine(edited, "Ava Lune"));
}

TEST(AlbumPageRules, InspectorToggleAndModes)
{
    EXPECT_EQ(AlbumPageRules::inspectorToggleTitle(true), "Hide Inspector");
    EXPECT_EQ(AlbumPageRules::inspectorToggleTitle(false), "Show Inspector");
    // When the inspector is open the tooltip is the same text for any mode; when closed it names
    // the mode that would come back.
    EXPECT_EQ(AlbumPageRules::inspectorToggleTooltip(true, MacAlbumCompanionMode::details),
        "Hide Lyrics, Details and About (Ctrl+Alt+I)");
    EXPECT_EQ(AlbumPageRules::inspectorToggleTooltip(false, MacAlbumCompanionMode::lyrics), "Show Lyrics (Ctrl+Alt+I)");
    EXPECT_EQ(AlbumPageRules::inspectorToggleTooltip(false, MacAlbumCompanionMode::about), "Show About (Ctrl+Alt+I)");
    EXPECT_EQ(AlbumPageRules::companionKey(MacAlbumCompanionMode::details, "t-1"), "details|t-1");

    // Each mode must survive the trip to text and back. The match is exact: a capital, a leading
    // space or an empty text gives no mode.
    for (const MacAlbumCompanionMode mode : allAlbumCompanionModes())
        EXPECT_EQ(albumCompanionModeFromText(toText(mode)), mode);
    for (const char *text : {"Lyrics", "", " lyrics", "queue"})
        EXPECT_EQ(albumCompanionModeFromText(text), std::nullopt) << text;
}

TEST(AlbumPageRules, TheInspectedTrack)
{
    const MacAlbum five = album({track("a", 1, 60), track("b", 2, 60), track("c", 3, 60)});
    struct Case {
        const char *name;
        MacAlbum album;
        QString clicked;
        QSet<QString> selected;
        QString playing;
        QString expected;
    };
    // The order of choice is clicked, selected, playing, then the first track. An ID that isn't in
    // the album is passed over in favour of the next source.
    const QList<Case> cases {
        {"the clicked one over the selection and the player", five, "b", {"c"}, "a", "b"},
        {"a clicked one gone from the album: the selection", five, "gone", {"c"}, "a", "c"},
        {"a selection from elsewhere: the player", five, "", {"elsewhere"}, "b", "b"},
        {"nothing of this album: the first", five, "", {"elsewhere"}, "other-album", "a"},
        {"nothing at all: the first", five, "", {}, "", "a"},
        {"no tracks: none", album({}), "a", {"a"}, "a", ""},
    };
    for (const Case &c : cases) {
        const std::optional<MacTrack> inspected
            = AlbumPageRules::inspectedTrack(c.album, c.clicked, c.selected, c.playing);
        // No track is turned into a null QString, which compares equal to the empty text expected
        // for the empty album.
        EXPECT_EQ(inspected ? inspected->libraryID : QString(), c.expected) << c.name;
    }
    // Only the set's first member is tried.
    const QSet<QString> two {"elsewhere", "c"};
    // A QSet has no fixed order, so the test reads which member comes first. If it is "elsewhere",
    // "c" is not tried and the choice falls through to the first track, "a".
    const QString first = *two.cbegin();
    const std::optional<MacTrack> inspected = AlbumPageRules::inspectedTrack(five, {}, two, {});
    EXPECT_EQ(inspected->libraryID, first == "c" ? "c" : "a");
}
