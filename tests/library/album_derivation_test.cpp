/*
 * Pins down how AlbumDerivation turns tracks into albums, artist lists and sorted track lists.
 * Tests describe tracks by a few fields, makeTrack fills in the rest, and results are reduced to
 * ids and names for comparison. Two kinds of equality run through the expectations: albums are
 * grouped by a folded key that ignores case and accents, while artist names stay apart unless they
 * are the same canonical text. The library order is compared with a plain reference sort, and the
 * inference of compilation artists is checked by its marks and by the number of albums that
 * follow.
 */
#include "velmo/library/album_derivation.h"

#include "platform/text_folding.h"
#include "tests/library/track_fixture.h"
#include "velmo/library/library_track_order.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmo;
using velmo::test::makeTrack;
using velmo::test::TrackFields;

namespace {

const QString kLocale = QStringLiteral("en_US");
const QString kVarious = QStringLiteral("Various Artists");

// The title and artist are overridden with fixed texts, so an edited track is recognisable in sort
// texts. An album artist that is left out stays nullopt; like a blank one, it makes the track's
// own tag count again, even where an inferred album artist exists.
MacTrack::MetadataOverride edit(const QString &album, std::optional<QString> albumArtist = std::nullopt)
{
    return {QStringLiteral("Edited"), QStringLiteral("Edited Artist"), album, albumArtist, std::nullopt};
}

QList<MacTrack> tracksOf(const QList<TrackFields> &fieldsList)
{
    QList<MacTrack> tracks;
    for (const TrackFields &fields : fieldsList)
        tracks.append(makeTrack(fields));
    return tracks;
}

QStringList idsOf(const QList<MacTrack> &tracks)
{
    QStringList ids;
    for (const MacTrack &track : tracks)
        ids.append(track.libraryID);
    return ids;
}

// An album as the tests expect it: title, artist and track ids in album order.
struct ExpectedAlbum {
    QString title;
    QString artist;
    QStringList ids;
    friend bool operator==(const ExpectedAlbum &, const ExpectedAlbum &) = default;
    // googletest finds this by argument-dependent lookup and prints the album on a mismatch in
    // place of raw bytes.
    friend void PrintTo(const ExpectedAlbum &album, std::ostream *out)
    {
        *out << album.title.toStdString() << " / " << album.artist.toStdString() << " ["
             << album.ids.join(QLatin1Char(',')).toStdString() << "]";
    }
};

std::vector<ExpectedAlbum> summarize(const QList<MacAlbum> &albums)
{
    std::vector<ExpectedAlbum> result;
    for (const MacAlbum &album : albums)
        result.push_back({album.title, album.artist, idsOf(album.tracks)});
    return result;
}

// The library track order by its definition: a stable sort by the whole sort texts.
QList<MacTrack> referenceLibraryOrder(QList<MacTrack> tracks)
{
    const Text::StandardCollator collator(kLocale);
    // Builds both sort texts anew for a comparison: slow, but plain enough to serve as the
    // yardstick for libraryTrackOrder. Stability matters, because tracks with equal texts must
    // keep their input order.
    std::stable_sort(tracks.begin(), tracks.end(), [&](const MacTrack &a, const MacTrack &b) {
        return collator.compare(LibraryTrackOrder::sortText(a), LibraryTrackOrder::sortText(b)) < 0;
    });
    return tracks;
}

} // namespace

TEST(AlbumDerivationTest, AlbumKeyFoldsTheEffectiveAlbumArtistAndAlbum)
{
    // A key is the folded album artist, U+001F and the folded album, so "BEYONCE" with "LEMONADE"
    // and "Beyoncé" with "Lemonade" share one key. Spaces in tags stay, as "Café " becomes "cafe
    // ". From an edit the album artist is trimmed but the album is not: "Blue Hour " keeps its
    // last space. Without an edit an inferred album artist goes before the tag; with one, a blank
    // or absent edited album artist falls back to the tag and skips the inferred one.
    struct Case {
        const char *name;
        TrackFields fields;
        QString key;
    } cases[] = {
        {"diacritics and case", {.album = QStringLiteral("Lemonade"), .albumArtist = QStringLiteral("Beyoncé")},
            QStringLiteral("beyonce\u001flemonade")},
        {"upper case", {.album = QStringLiteral("LEMONADE"), .albumArtist = QStringLiteral("BEYONCE")},
            QStringLiteral("beyonce\u001flemonade")},
        {"decomposed", {.album = QStringLiteral("Lemonade"), .albumArtist = QStringLiteral("Beyonce\u0301")},
            QStringLiteral("beyonce\u001flemonade")},
        {"empty album artist", {.album = QStringLiteral("Live"), .albumArtist = QString()},
            QStringLiteral("\u001flive")},
        {"nothing trimmed", {.album = QStringLiteral("Café "), .albumArtist = QStringLiteral(" The Rivers")},
            QStringLiteral(" the rivers\u001fcafe ")},
        {"inferred album artist",
            {.album = QStringLiteral("Hits"), .albumArtist = QStringLiteral("Ana"), .automatic = kVarious},
            QStringLiteral("various artists\u001fhits")},
        {"edited album artist trimmed",
            {.album = QStringLiteral("Hits"),
                .albumArtist = QStringLiteral("Ana"),
                .edit = edit(QStringLiteral("Blue Hour "), QStringLiteral("  Night Owls \n"))},
            QStringLiteral("night owls\u001fblue hour ")},
        {"blank edited album artist: the tag's, not the inferred",
            {.albumArtist = QStringLiteral("Ana"),
                .edit = edit(QStringLiteral("Hits"), QStringLiteral("  ")),
                .automatic = kVarious},
            QStringLiteral("ana\u001fhits")},
        {"edit without album artist: the tag's",
            {.albumArtist = QStringLiteral("Ana"), .edit = edit(QStringLiteral("Hits")), .automatic = kVarious},
            QStringLiteral("ana\u001fhits")},
    };
    for (const Case &c : cases) {
        const MacTrack track = makeTrack(c.fields);
        EXPECT_EQ(AlbumDerivation::albumKey(track, kLocale), c.key) << c.name;
        // Grouping sees what the user sees.
        const auto effective = track.effectiveDescriptor();
        // The single-field functions must agree with effectiveDescriptor(), otherwise a track
        // could be grouped under a name other than the one it shows.
        EXPECT_EQ(AlbumDerivation::effectiveAlbumArtist(track), effective.albumArtist) << c.name;
        EXPECT_EQ(AlbumDerivation::effectiveAlbum(track), effective.album) << c.name;
        EXPECT_EQ(AlbumDerivation::effectiveTitle(track), effective.title) << c.name;
    }
    // The user's locale decides the folding.
    const MacTrack turkish = makeTrack({.album = QStringLiteral("ISTANBUL"), .albumArtist = QString()});
    EXPECT_EQ(AlbumDerivation::albumKey(turkish, QStringLiteral("tr_TR")), QStringLiteral("\u001f\u0131stanbul"));
}

// One row of the parameterised test. Its name becomes the suffix of the test name, where
// googletest accepts letters, digits and underscores, hence the underscores in place of spaces.
struct GroupingCase {
    const char *name;
    QList<TrackFields> tracks;
    std::vector<ExpectedAlbum> albums;
    friend void PrintTo(const GroupingCase &c, std::ostream *out) { *out << c.name; }
};

class AlbumGroupingTest : public testing::TestWithParam<GroupingCase> { };

TEST_P(AlbumGroupingTest, GroupsTracksIntoAlbums)
{
    EXPECT_EQ(summarize(AlbumDerivation::albums(tracksOf(GetParam().tracks), kLocale)), GetParam().albums);
}

// Spelling and order have different sources. In "written_as_on_the_first_track" the album is
// called "Cafe" after id 1, first in the input, while its tracks run 2, 1 by their numbers 1 and
// 3. A leading space is part of the key, so " Blue" and "Blue" are two albums. In the last case
// the edit on track 2 names no album artist, which brings back its tag "Ben"; tracks 1 and 3 stay
// under the inferred Various Artists. Both albums are titled "Album", so their keys decide and
// "ben" comes before "various artists".
INSTANTIATE_TEST_SUITE_P(Cases, AlbumGroupingTest,
    testing::Values(
        GroupingCase {"case_and_diacritics",
            {{.id = QStringLiteral("b"),
                 .album = QStringLiteral("Lemonade"),
                 .albumArtist = QStringLiteral("BEYONCE"),
                 .number = 2},
                {.id = QStringLiteral("a"),
                    .album = QStringLiteral("lemonade"),
                    .albumArtist = QStringLiteral("Beyoncé")}},
            {{QStringLiteral("Lemonade"), QStringLiteral("BEYONCE"), {QStringLiteral("a"), QStringLiteral("b")}}}},
        GroupingCase {"composed_and_decomposed_titles",
            {{.id = QStringLiteral("1"), .album = QStringLiteral("Caf\u00e9"), .albumArtist = QStringLiteral("Rivers")},
                {.id = QStringLiteral("2"),
                    .album = QStringLiteral("Cafe\u0301"),
                    .albumArtist = QStringLiteral("Rivers"),
                    .number = 2}},
            {{QStringLiteral("Caf\u00e9"), QStringLiteral("Rivers"), {QStringLiteral("1"), QStringLiteral("2")}}}},
        GroupingCase {"written_as_on_the_first_track",
            {{.id = QStringLiteral("1"),
                 .album = QStringLiteral("Cafe"),
                 .albumArtist = QStringLiteral("the rivers"),
                 .number = 3},
                {.id = QStringLiteral("2"),
                    .album = QStringLiteral("Café"),
                    .albumArtist = QStringLiteral("The Rivers"),
                    .number = 1}},
            {{QStringLiteral("Cafe"), QStringLiteral("the rivers"), {QStringLiteral("2"), QStringLiteral("1")}}}},
        GroupingCase {"spaces_in_tags_make_another_album",
            {{.id = QStringLiteral("1"), .album = QStringLiteral("Blue")},
                {.id = QStringLiteral("2"), .album = QStringLiteral(" Blue")}},
            {{QStringLiteral(" Blue"), QStringLiteral("Artist"), {QStringLiteral("2")}},
                {QStringLiteral("Blue"), QStringLiteral("Artist"), {QStringLiteral("1")}}}},
        GroupingCase {"edited_compilation_track_leaves_the_compilation",
            {{.id = QStringLiteral("1"), .albumArtist = QStringLiteral("Ana"), .automatic = kVarious},
                {.id = QStringLiteral("2"),
                    .albumArtist = QStringLiteral("Ben"),
                    .number = 2,
                    .edit = edit(QStringLiteral("Album")),
                    .automatic = kVarious},
                {.id = QStringLiteral("3"), .albumArtist = QStringLiteral("Cleo"), .number = 3, .automatic = kVarious}},
            {{QStringLiteral("Album"), QStringLiteral("Ben"), {QStringLiteral("2")}},
                {QStringLiteral("Album"), kVarious, {QStringLiteral("1"), QStringLiteral("3")}}}}),
    [](const testing::TestParamInfo<GroupingCase> &info) { return std::string(info.param.name); });

TEST(AlbumDerivationTest, AlbumTrackOrderIsDiscNumberThenTitleByCodePoint)
{
    // The disc is compared first, so d2t1 goes last in spite of its number 1; the others are on
    // makeTrack's default disc. Numbers compare by value, 2 before 10, and 0 goes in front. At
    // number 5 "Banana" precedes "apple" because B is U+0042 and a is U+0061: no locale takes
    // part.
    const QList<MacTrack> tracks = tracksOf({
        {.id = QStringLiteral("d2t1"), .disc = 2, .number = 1},
        {.id = QStringLiteral("t10"), .number = 10},
        {.id = QStringLiteral("a"), .title = QStringLiteral("apple"), .number = 5},
        {.id = QStringLiteral("t2"), .number = 2},
        {.id = QStringLiteral("B"), .title = QStringLiteral("Banana"), .number = 5},
        {.id = QStringLiteral("e-nfd"), .title = QStringLiteral("Cafe\u0301"), .number = 7},
        {.id = QStringLiteral("f"), .title = QStringLiteral("Caff"), .number = 7},
        {.id = QStringLiteral("e-nfc"), .title = QStringLiteral("Caf\u00e9"), .number = 7},
        {.id = QStringLiteral("none"), .number = 0},
    });
    // Composed, é (U+00E9) sorts after f, although its decomposed spelling
    // starts with a plain e; its two spellings are one title and keep their order.
    EXPECT_EQ(idsOf(AlbumDerivation::albumTrackOrder(tracks)),
        (QStringList {QStringLiteral("none"), QStringLiteral("t2"), QStringLiteral("B"), QStringLiteral("a"),
            QStringLiteral("f"), QStringLiteral("e-nfd"), QStringLiteral("e-nfc"), QStringLiteral("t10"),
            QStringLiteral("d2t1")}));
}

TEST(AlbumDerivationTest, AlbumOrderComparesTitlesLikeTheFileManager)
{
    // Digits are compared by value, so "Disc 2" precedes "Disc 10". The accent weighs less than
    // the letters: "Échos" goes before "Ecstasy" because h comes before s. "abc" and "ABC" compare
    // equal, which leaves the choice to the artists x and y.
    const std::pair<const char *, const char *> albums[] = {{"Volume 10", "a"}, {"Disc 10", "a"}, {"ABC", "y"},
        {"Disc 2", "a"}, {"abc", "x"}, {"Volume 2", "a"}, {"Échos", "a"}, {"Ecstasy", "a"}};
    QList<MacTrack> tracks;
    for (const auto &[title, albumArtist] : albums)
        tracks.append(makeTrack({.album = QString::fromUtf8(title), .albumArtist = QString::fromUtf8(albumArtist)}));
    // Titles that compare equal go by key: "x\x1fabc" before "y\x1fabc", whatever the input order.
    const QStringList expected {QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("Disc 2"),
        QStringLiteral("Disc 10"), QStringLiteral("Échos"), QStringLiteral("Ecstasy"), QStringLiteral("Volume 2"),
        QStringLiteral("Volume 10")};
    for (int pass = 0; pass < 2; ++pass) {
        QStringList titles;
        for (const MacAlbum &album : AlbumDerivation::albums(tracks, kLocale))
            titles.append(album.title);
        EXPECT_EQ(titles, expected);
        std::reverse(tracks.begin(), tracks.end());
    }
}

TEST(AlbumDerivationTest, SortTextJoinsThePartsWithPaddedNumbers)
{
    // Disc is padded to three places and number to four, with a minus sign taking one of them: -1
    // becomes -01 and -12 becomes -012. Wider numbers are kept whole, as with 1234 and 56789. In
    // contrast to the album key the text keeps its case. In the last row " E " is trimmed to "E",
    // the title is the edited one, and the default disc and number 1 become 001 and 0001.
    struct Case {
        TrackFields fields;
        QString text;
    } cases[] = {
        {{.title = QStringLiteral("Lanterns"),
             .album = QStringLiteral("Blue Hour"),
             .albumArtist = QStringLiteral("Night Owls"),
             .number = 3},
            QStringLiteral("Night Owls\u001fBlue Hour\u001f001\u001f0003\u001fLanterns")},
        {{.title = QStringLiteral("T"), .album = QString(), .albumArtist = QString(), .disc = 1234, .number = 56789},
            QStringLiteral("\u001f\u001f1234\u001f56789\u001fT")},
        {{.title = QStringLiteral("T"),
             .album = QStringLiteral("B"),
             .albumArtist = QStringLiteral("A"),
             .disc = -1,
             .number = -12},
            QStringLiteral("A\u001fB\u001f-01\u001f-012\u001fT")},
        {{.title = QStringLiteral("T"),
             .albumArtist = QStringLiteral("A"),
             .edit = edit(QStringLiteral("Edited Album"), QStringLiteral(" E "))},
            QStringLiteral("E\u001fEdited Album\u001f001\u001f0001\u001fEdited")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LibraryTrackOrder::sortText(makeTrack(c.fields)), c.text);
}

TEST(AlbumDerivationTest, LibraryTrackOrderIsTheStableSortOfTheSortTexts)
{
    // Cases where comparing whole texts differs from comparing part by part,
    // and numbers, titles and duplicates that only the sort text orders.
    QList<TrackFields> fieldsList;
    // Ids count up in the order of adding, so they record the input order that a stable sort must
    // keep for equal texts.
    int next = 0;
    auto add = [&](TrackFields fields) {
        fields.id = QString::number(next++);
        fieldsList.append(fields);
    };
    // Seven spellings with four numbers give 28 tracks. Disc is number % 2 + 1, so 3 and 1 land on
    // disc 2 and 12 and 2 on disc 1; number 12 therefore precedes number 1 within an album.
    for (const char *album : {"Live", "Live 2", "Live 10", "Café", "Cafe", "cafe", "CAFÉ"}) {
        for (qint64 number : {3, 1, 12, 2})
            add({.album = QString::fromUtf8(album),
                .albumArtist = QStringLiteral("Rivers"),
                .disc = number % 2 + 1,
                .number = number});
    }
    // AB with C and A with BC read the same without the separator, as do "Vol 1" with "9" and an
    // empty artist with "Vol 19".
    add({.album = QStringLiteral("C"), .albumArtist = QStringLiteral("AB")});
    add({.album = QStringLiteral("BC"), .albumArtist = QStringLiteral("A")});
    add({.album = QStringLiteral("9"), .albumArtist = QStringLiteral("Vol 1")});
    add({.album = QStringLiteral("Vol 19"), .albumArtist = QString()});
    // The title "a" appears twice with otherwise equal fields, ids 34 and 37, so these two have
    // equal sort texts.
    for (const char *title : {"b", "B", "a", "Á", "A", "a"})
        add({.title = QString::fromUtf8(title), .number = 4});
    for (qint64 number : {-5, -1, 0, 7, 12345})
        add({.album = QStringLiteral("Numbers"), .disc = number < 0 ? -1 : 1000, .number = number});
    add({.albumArtist = QStringLiteral("Zed"), .edit = edit(QStringLiteral("Album"), QStringLiteral("Artist"))});
    add({.albumArtist = QStringLiteral("Artist"), .automatic = QStringLiteral("artist")});
    const QList<MacTrack> tracks = tracksOf(fieldsList);

    QList<MacTrack> shuffled = tracks;
    QRandomGenerator random(3);
    // Fisher-Yates from the end: bounded(i + 1) gives an index from 0 to i, so an element may also
    // stay where it is. The fixed seed repeats the same shuffle in later runs.
    for (qsizetype i = shuffled.size() - 1; i > 0; --i)
        std::swap(shuffled[i], shuffled[random.bounded(i + 1)]);
    const QList<MacTrack> sorted = referenceLibraryOrder(tracks);
    // A few tracks out of place in a sorted list, as after an edit.
    QList<MacTrack> nearlySorted = sorted;
    // The calls above added 45 tracks, so positions 30 and 40 exist.
    nearlySorted.move(3, 30);
    nearlySorted.move(40, 0);
    QList<MacTrack> reversed = sorted;
    std::reverse(reversed.begin(), reversed.end());

    // The reference is sorted anew from the same input, because equal texts keep the order of that
    // input: the two "a" tracks come out as 34, 37 from the original list but as 37, 34 from the
    // reversed one.
    for (const QList<MacTrack> &input : {tracks, shuffled, sorted, nearlySorted, reversed})
        EXPECT_EQ(idsOf(AlbumDerivation::libraryTrackOrder(input, kLocale)), idsOf(referenceLibraryOrder(input)));
    EXPECT_TRUE(AlbumDerivation::libraryTrackOrder({}, kLocale).isEmpty());
}

TEST(AlbumDerivationTest, ArtistSummariesListAlbumsUnderTheirFirstTracksSpelling)
{
    const QList<MacTrack> tracks = tracksOf({
        {.id = QStringLiteral("e1"), .album = QStringLiteral("Nuit"), .albumArtist = QStringLiteral("Étoile")},
        {.id = QStringLiteral("e2"),
            .album = QStringLiteral("Nuit"),
            .albumArtist = QStringLiteral("etoile"),
            .number = 2},
        {.id = QStringLiteral("e3"), .album = QStringLiteral("Jour"), .albumArtist = QStringLiteral("E\u0301toile")},
        {.id = QStringLiteral("z"), .album = QStringLiteral("Zen"), .albumArtist = QStringLiteral("ABBA")},
        {.id = QStringLiteral("y"), .album = QStringLiteral("Yes"), .albumArtist = QStringLiteral("abba")},
        {.id = QStringLiteral("n"), .album = QStringLiteral("Loose"), .albumArtist = QString()},
    });
    // Albums are grouped by folded key while summaries go by name, so "Nuit" holds e1 and e2 under
    // the artist "Étoile" although e2 is tagged "etoile".
    const QList<MacAlbum> albums = AlbumDerivation::albums(tracks, kLocale);
    const QList<MacArtistSummary> summaries = AlbumDerivation::artistSummaries(tracks, albums, kLocale);

    struct Expected {
        QString name;
        QStringList tracks;
        QStringList albums;
    };
    // An album is listed under the spelling of its first track. That is why "etoile" has the track
    // e2 but no album: "Nuit" is written "Étoile" after e1. The empty name goes first, and "ABBA"
    // and "abba" remain two artists. Tracks follow the library order, so e3 from "Jour" precedes
    // e1 from "Nuit".
    const std::vector<Expected> expected {
        {QString(), {QStringLiteral("n")}, {QStringLiteral("Loose")}},
        {QStringLiteral("ABBA"), {QStringLiteral("z")}, {QStringLiteral("Zen")}},
        {QStringLiteral("abba"), {QStringLiteral("y")}, {QStringLiteral("Yes")}},
        {QStringLiteral("etoile"), {QStringLiteral("e2")}, {}},
        // Composed and decomposed spellings are one name, written as first met.
        {QStringLiteral("Étoile"), {QStringLiteral("e3"), QStringLiteral("e1")},
            {QStringLiteral("Jour"), QStringLiteral("Nuit")}},
    };
    ASSERT_EQ(summaries.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const MacArtistSummary &summary = summaries.at(qsizetype(i));
        EXPECT_EQ(summary.name, expected[i].name);
        EXPECT_EQ(idsOf(summary.tracks), expected[i].tracks) << summary.name.toStdString();
        QStringList titles;
        for (const MacAlbum &album : summary.albums)
            titles.append(album.title);
        EXPECT_EQ(titles, expected[i].albums) << summary.name.toStdString();
    }

    QStringList names;
    for (const Expected &e : expected)
        names.append(e.name);
    EXPECT_EQ(AlbumDerivation::artistNames(tracks, kLocale), names);
    EXPECT_EQ(AlbumDerivation::artistOrder(
                  {QStringLiteral("abba"), QStringLiteral("Étoile"), QString(), QStringLiteral("ABBA")}, kLocale),
        (QStringList {QString(), QStringLiteral("ABBA"), QStringLiteral("abba"), QStringLiteral("Étoile")}));
}

TEST(AlbumDerivationTest, OneArtistsSummaryMatchesTheNameExactly)
{
    const QList<MacTrack> tracks = tracksOf({
        {.id = QStringLiteral("r2"),
            .album = QStringLiteral("Delta"),
            .albumArtist = QStringLiteral("The Rivers"),
            .number = 2},
        {.id = QStringLiteral("r1"), .album = QStringLiteral("Delta"), .albumArtist = QStringLiteral("The Rivers")},
        {.id = QStringLiteral("e1"), .album = QStringLiteral("Nuit"), .albumArtist = QStringLiteral("Étoile")},
        {.id = QStringLiteral("e2"),
            .album = QStringLiteral("Nuit"),
            .albumArtist = QStringLiteral("etoile"),
            .number = 2},
    });
    const QList<MacAlbum> albums = AlbumDerivation::albums(tracks, kLocale);

    // An unknown name gives an empty optional, and so does a known one written in another case:
    // the name is not folded.
    EXPECT_FALSE(AlbumDerivation::artistSummary(tracks, QStringLiteral("Nobody"), albums, kLocale));
    EXPECT_FALSE(AlbumDerivation::artistSummary(tracks, QStringLiteral("the rivers"), albums, kLocale));

    const auto rivers = AlbumDerivation::artistSummary(tracks, QStringLiteral("The Rivers"), albums, kLocale);
    ASSERT_TRUE(rivers);
    EXPECT_EQ(idsOf(rivers->tracks), (QStringList {QStringLiteral("r1"), QStringLiteral("r2")}));
    ASSERT_EQ(rivers->albums.size(), 1);
    EXPECT_EQ(rivers->albums.first().title, QStringLiteral("Delta"));

    // The album is found through its folded key although its artist is written "Étoile".
    const auto etoile = AlbumDerivation::artistSummary(tracks, QStringLiteral("etoile"), albums, kLocale);
    ASSERT_TRUE(etoile);
    EXPECT_EQ(idsOf(etoile->tracks), QStringList {QStringLiteral("e2")});
    // Here "etoile" gets the album "Nuit", whereas the list from artistSummaries() shows that name
    // without albums, so the two functions are not interchangeable.
    ASSERT_EQ(etoile->albums.size(), 1);
    EXPECT_EQ(etoile->albums.first().artist, QStringLiteral("Étoile"));

    // A decomposed spelling of the name is the same name.
    EXPECT_EQ(idsOf(AlbumDerivation::tracksForAlbumArtist(tracks, QStringLiteral("E\u0301toile"), kLocale)),
        QStringList {QStringLiteral("e1")});
}

TEST(AlbumDerivationTest, GroupingsKeyByCanonicalTextInOrderOfAppearance)
{
    const QList<MacTrack> tracks = tracksOf({
        {.id = QStringLiteral("1"), .albumArtist = QStringLiteral("E\u0301toile")},
        {.id = QStringLiteral("2"), .albumArtist = QStringLiteral("Ana")},
        {.id = QStringLiteral("3"), .albumArtist = QStringLiteral("\u00c9toile")},
        {.id = QStringLiteral("4"), .albumArtist = QStringLiteral("etoile")},
    });
    const auto groups = AlbumDerivation::albumArtistGroups(tracks);
    ASSERT_EQ(groups.size(), 3);
    // Tracks 1 and 3 are one group whose key keeps the decomposed spelling met first; folding is
    // not applied, so "etoile" is a third group.
    EXPECT_EQ(groups[0].key, QStringLiteral("E\u0301toile"));
    EXPECT_EQ(idsOf(groups[0].members), (QStringList {QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(groups[1].key, QStringLiteral("Ana"));
    EXPECT_EQ(groups[2].key, QStringLiteral("etoile"));

    // Folding joins the three spellings here, so four tracks give two groups. Track 1 appears
    // first and its group leads, although "ana" would sort before "etoile".
    const auto byKey = AlbumDerivation::albumGroups(tracks, kLocale);
    ASSERT_EQ(byKey.size(), 2);
    EXPECT_EQ(byKey[0].key, QStringLiteral("etoile\u001falbum"));
    EXPECT_EQ(idsOf(byKey[0].members), (QStringList {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}));

    // These groups follow the album list, which is already sorted: both titles are "Album", the
    // keys decide, and Ana moves to the front.
    const auto byArtist = AlbumDerivation::albumsByArtist(AlbumDerivation::albums(tracks, kLocale));
    ASSERT_EQ(byArtist.size(), 2);
    EXPECT_EQ(byArtist[0].key, QStringLiteral("Ana"));
    EXPECT_EQ(byArtist[1].key, QStringLiteral("E\u0301toile"));
}

TEST(AlbumDerivationTest, InferenceMarksCompilationTracksOnly)
{
    const QByteArray cover("summer cover");
    // Tracks differ in artist but share album and cover, and the album artist equals the track
    // artist, so without a mark three artists make three albums.
    auto hit = [&](const char *id, const char *artist, qint64 number) {
        return TrackFields {.id = QString::fromUtf8(id),
            .title = QStringLiteral("Hit %1").arg(number),
            .artist = QString::fromUtf8(artist),
            .album = QStringLiteral("Summer Hits"),
            .albumArtist = QString::fromUtf8(artist),
            .number = number,
            .artwork = cover};
    };
    // The marks change the album count. Three hits by three artists are marked and become one
    // album; two hits stay two. The edited fourth hit stays outside under its own tag "Dana",
    // which makes two albums. Without artwork nothing is marked and three albums remain, while a
    // shared Various Artists tag yields one album with no mark.
    struct Case {
        const char *name;
        QList<TrackFields> tracks;
        // Ids that carry the Various Artists mark after the inference, including marks that were
        // there before.
        QStringList marked;
        // Marked or tagged alike, a release is one album.
        qsizetype albums;
    } cases[] = {
        {"three tracks by three artists", {hit("1", "Ana", 1), hit("2", "Ben", 2), hit("3", "Cleo", 3)},
            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, 1},
        {"two tracks are not enough", {hit("1", "Ana", 1), hit("2", "Ben", 2)}, {}, 2},
        {"an edited track takes no part",
            {hit("1", "Ana", 1), hit("2", "Ben", 2), hit("3", "Cleo", 3),
                [&] {
                    TrackFields edited = hit("4", "Dana", 4);
                    edited.edit = edit(QStringLiteral("Summer Hits"));
                    return edited;
                }()},
            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, 2},
        {"an earlier mark stays",
            [&] {
                TrackFields earlier = hit("1", "Ana", 1);
                // Two tracks would not earn a mark, so this one shows that an existing mark is not
                // taken back.
                earlier.automatic = kVarious;
                return QList<TrackFields> {earlier, hit("2", "Ben", 2)};
            }(),
            {QStringLiteral("1")}, 2},
        {"a track-level Various Artists album artist",
            [&] {
                QList<TrackFields> fieldsList {hit("1", "Ana", 1), hit("2", "Ben", 2), hit("3", "Cleo", 3)};
                for (TrackFields &fields : fieldsList)
                    fields.albumArtist = kVarious;
                return fieldsList;
            }(),
            {}, 1},
        {"tracks without artwork",
            [&] {
                QList<TrackFields> fieldsList {hit("1", "Ana", 1), hit("2", "Ben", 2), hit("3", "Cleo", 3)};
                for (TrackFields &fields : fieldsList)
                    fields.artwork = QByteArray();
                return fieldsList;
            }(),
            {}, 3},
        {"an empty list", {}, {}, 0},
    };
    for (const Case &c : cases) {
        const QList<MacTrack> tracks = tracksOf(c.tracks);
        const QList<MacTrack> inferred = AlbumDerivation::inferAutomaticAlbumArtists(tracks);
        // The same ids in the same order are required before the loop pairs the two lists by
        // index.
        ASSERT_EQ(idsOf(inferred), idsOf(tracks)) << c.name;
        QStringList marked;
        for (qsizetype i = 0; i < inferred.size(); ++i) {
            if (inferred[i].automaticAlbumArtist == kVarious)
                marked.append(inferred[i].libraryID);
            // Nothing else changes.
            MacTrack unmarked = inferred[i];
            // Puts the old mark back so that the comparison of whole tracks covers the other
            // fields.
            unmarked.automaticAlbumArtist = tracks[i].automaticAlbumArtist;
            EXPECT_EQ(unmarked, tracks[i]) << c.name;
        }
        EXPECT_EQ(marked, c.marked) << c.name;
        EXPECT_EQ(AlbumDerivation::albums(inferred, kLocale).size(), c.albums) << c.name;
    }
}
