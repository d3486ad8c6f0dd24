/*
 * Checks the plain values that navigation and browsing pass around: the texts that stand for
 * sections, search scopes and album sorts, the equality of browse destinations, and the orderings
 * of albums and artist names. Parsing is tested against literals and then as a round trip through
 * rawValue. The ordering test builds a small library in memory with album() and compares only the
 * titles that come back. No window, player or stored library takes part, and the tests share
 * nothing but constants and helpers, so they can run in any order.
 */
#include "tests/library/track_fixture.h"
#include "velmo/mainwindow/mac_album_sort.h"
#include "velmo/mainwindow/mac_browse_destination.h"
#include "velmo/mainwindow/mac_search_scope.h"
#include "velmo/navigation/mac_library_section.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The same visible word in two encodings: one code point for the last letter here, a plain e
// followed by a combining accent below. QString's own == finds them different, so they match only
// where canonical equivalence is applied.
const QString kCafeComposed = QStringLiteral("Caf\u00e9");
const QString kCafeDecomposed = QStringLiteral("Cafe\u0301");

} // namespace

// Raw values parse exactly: another letter case, the case name, a trailing
// blank or nothing give no value; composed and decomposed spellings are one.
TEST(NavigationValues, RawValuesParseExactly)
{
    EXPECT_EQ(macLibrarySectionFromRawValue(QStringLiteral("Shelf")), MacLibrarySection::shelf);
    EXPECT_EQ(macLibrarySectionFromRawValue(QStringLiteral("Favorites")), MacLibrarySection::favorites);
    EXPECT_EQ(macSearchScopeFromRawValue(QStringLiteral("This Computer")), MacSearchScope::localLibrary);
    EXPECT_EQ(macSearchScopeFromRawValue(QStringLiteral("Apple Music")), MacSearchScope::appleMusic);
    EXPECT_EQ(macAlbumSortFromRawValue(QStringLiteral("Recently Added")), MacAlbumSort::recentlyAdded);
    for (const char *text : {"shelf", "favorites", "Shelf ", " Songs", "", "SONGS"})
        EXPECT_FALSE(macLibrarySectionFromRawValue(QString::fromLatin1(text))) << text;
    for (const char *text : {"This Mac", "this computer", "localLibrary", "Apple Music "})
        EXPECT_FALSE(macSearchScopeFromRawValue(QString::fromLatin1(text))) << text;
    for (const char *text : {"recentlyAdded", "title", "Year ", ""})
        EXPECT_FALSE(macAlbumSortFromRawValue(QString::fromLatin1(text))) << text;
    // The round trip also catches two sections sharing one text, since the text could parse back
    // to only one of them.
    for (MacLibrarySection section : kMacLibrarySections)
        EXPECT_EQ(macLibrarySectionFromRawValue(rawValue(section)), section);
    for (MacAlbumSort sort : kMacAlbumSorts)
        EXPECT_EQ(macAlbumSortFromRawValue(rawValue(sort)), sort);
}

// Destinations are equal in kind and payload; texts as canonically
// equivalent, case-sensitive.
TEST(NavigationValues, DestinationsCompareByKindAndPayload)
{
    using D = MacBrowseDestination;
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(D::artist(kCafeComposed), D::artist(kCafeDecomposed));
    EXPECT_NE(D::artist(QStringLiteral("Night Owls")), D::artist(QStringLiteral("night owls")));
    EXPECT_EQ(D::album(QStringLiteral("k")), D::album(QStringLiteral("k")));
    // The key alone does not decide equality: an album destination that also names an artist is a
    // different one.
    EXPECT_NE(D::album(QStringLiteral("k")), D::album(QStringLiteral("k"), QStringLiteral("Night Owls")));
    EXPECT_EQ(D::album(QStringLiteral("k"), kCafeComposed), D::album(QStringLiteral("k"), kCafeDecomposed));
    EXPECT_EQ(D::playlist(id), D::playlist(id));
    EXPECT_NE(D::playlist(id), D::playlist(QUuid::createUuid()));
    EXPECT_NE(D::connections(), D::librarian());
    // Neither side carries a name here, so the kind has to tell them apart.
    EXPECT_NE(D::connections(), D::artist(QString()));
    EXPECT_NE(D::artist(QStringLiteral("k")), D::album(QStringLiteral("k")));
}

namespace {

// Each pair becomes one track, year first and then date added; an empty list gives an album
// without tracks.
MacAlbum album(const QString &title, const QString &artist, QList<std::pair<qint64, double>> yearsAndDates)
{
    MacAlbum made;
    // The separator keeps artist and title apart, so that "AB" with "C" and "A" with "BC" get
    // different keys.
    made.key = artist + QChar(0x1f) + title;
    made.title = title;
    made.artist = artist;
    for (const auto &[year, added] : yearsAndDates) {
        MacTrack track = test::makeTrack({.title = title, .artist = artist, .album = title});
        track.descriptor.year = year;
        track.dateAdded = Date::fromReference(added);
        made.tracks.append(track);
    }
    return made;
}

// Titles in the test library are unique, so they are enough to identify an order.
QStringList titles(const QList<MacAlbum> &albums)
{
    QStringList result;
    for (const MacAlbum &album : albums)
        result << album.title;
    return result;
}

} // namespace

// The four orders, each stable over the title order the library gives.
TEST(NavigationValues, AlbumOrdersAreStableSortsOfTheirKeys)
{
    // Must stay in title order, with 2 before 10, because ties in the other sorts fall back on it.
    // Years of 0 and below stand for undated tracks.
    const QList<MacAlbum> library {
        album(QStringLiteral("Alpha"), QStringLiteral("Mu Band"), {{0, 50}, {-3, 60}}),
        album(QStringLiteral("Empty"), QStringLiteral("Nobody"), {}),
        album(QStringLiteral("Mu"), QStringLiteral("Zeta Band"), {{0, 10}, {1999, 20}, {2001, 90}}),
        album(QStringLiteral("Volume 2"), QStringLiteral("alpha band"), {{2001, 90}}),
        album(QStringLiteral("Volume 10"), QStringLiteral("Alpha Band"), {{1999, 40}}),
        album(QStringLiteral("Zeta"), QStringLiteral("Mu Band"), {{0, 70}}),
    };
    struct Case {
        MacAlbumSort sort;
        QStringList expected;
    };
    // An album's newest track sets its date: Mu has 10, 20 and 90 and counts as 90, Alpha has 50
    // and 60 and falls behind Zeta's 70. By year the newest album leads, and Mu precedes Volume 10
    // because both count as 1999.
    const Case cases[] = {
        // Ties at 90 keep the incoming order; no tracks: the oldest.
        {MacAlbumSort::recentlyAdded, {"Mu", "Volume 2", "Zeta", "Alpha", "Volume 10", "Empty"}},
        {MacAlbumSort::title, {"Alpha", "Empty", "Mu", "Volume 2", "Volume 10", "Zeta"}},
        // Case-insensitive ties keep their order: "alpha band" before "Alpha Band".
        {MacAlbumSort::artist, {"Volume 2", "Volume 10", "Alpha", "Zeta", "Empty", "Mu"}},
        // 0, 1999, 2001 counts as 1999; undated albums last, in title order.
        {MacAlbumSort::year, {"Volume 2", "Mu", "Volume 10", "Alpha", "Empty", "Zeta"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(AlbumOrdering::sorted(library, c.sort)), c.expected) << qPrintable(rawValue(c.sort));
    EXPECT_TRUE(AlbumOrdering::sorted({}, MacAlbumSort::title).isEmpty());

    // Numbers compare by value and letters without regard to case; by code units, "Track 10" would
    // precede "Track 2" and "alpha" would follow both. The parentheses around the expected list
    // keep the macro from splitting it at its commas.
    EXPECT_EQ(sortedArtistNames({QStringLiteral("zeta"), QStringLiteral("Track 10"), QStringLiteral("Alpha"),
                  QStringLiteral("Track 2"), QStringLiteral("alpha")}),
        (QStringList {QStringLiteral("Alpha"), QStringLiteral("alpha"), QStringLiteral("Track 2"),
            QStringLiteral("Track 10"), QStringLiteral("zeta")}));
}
