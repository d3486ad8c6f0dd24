/*
 * Checks the values built from library records: how a track or album gets its stable ID, which
 * fields it takes from tags, edits and tracks, and how it is written to JSON and read back. Data
 * runs from a MacTrack or MacAlbum to a Track or Album, then to JSON and back, where the result
 * must equal the start and hash alike. The IDs tie the tests together, as they are derived from
 * text alone and must come out the same each time.
 */
#include "platform/json_coding.h"
#include "tests/library/track_fixture.h"
#include "velmo/library/album.h"
#include "velmo/library/artist_group.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/track.h"

#include <gtest/gtest.h>

using namespace velmo;
using test::makeTrack;
using test::TrackFields;

namespace {

// Malformed text gives an empty object and no error, so a typing mistake in the constant below
// would show only as a failed decode.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A complete track that the JSON tests start from. Its bookmark is the Base64 form of "bm", and
// the key "extra" is there to show that a surplus key does not fail the decode.
const char *const kTrackJson = R"({"id":"4B574105-19A2-1FE7-27F9-B6CC2D99F802","stableID":"abc","title":"T",)"
                               R"("artist":"A","albumTitle":"L","trackNumber":3,"discNumber":1,"year":2001,)"
                               R"("durationSeconds":200,"moods":["calm"],"bookmark":"Ym0=","extra":1})";

} // namespace

TEST(SharedValuesTest, StableIdentifiersOfTheWorkedTexts)
{
    // Fixed results, so a change in the derivation shows even if it stays consistent with itself.
    // The third text is the one an album with the key "abc" is expected to use below.
    const struct {
        QString text;
        const char *uuid;
    } cases[] = {
        {QStringLiteral("abc"), "4B574105-19A2-1FE7-27F9-B6CC2D99F802"},
        {QString(), "25232284-E49C-F2CB-4FB0-86E3711381D0"},
        {QStringLiteral("album|abc"), "B0F9A29D-F585-E507-666E-01087CB6356B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uuid);
        EXPECT_EQ(Json::uuidText(Track::stableUUID(c.text)), QLatin1String(c.uuid));
    }
    // Composed and decomposed spellings are different texts here.
    EXPECT_NE(Track::stableUUID(QStringLiteral("Caf\u00e9")), Track::stableUUID(QStringLiteral("Cafe\u0301")));

    // An album's id is that of "album|" and its key.
    MacAlbum album {QStringLiteral("abc"), QStringLiteral("T"), QStringLiteral("A"), {makeTrack({.id = "x"})}};
    EXPECT_EQ(Json::uuidText(Album::fromMacAlbum(album).id), QLatin1String("B0F9A29D-F585-E507-666E-01087CB6356B"));
}

TEST(SharedValuesTest, TrackFromRecordTakesTheEditWholeAndTheNumbersFromTheTags)
{
    const MacTrack plain = makeTrack({.id = "lib-1",
        .title = "Tag Title",
        .artist = "Track Artist",
        .album = "Tag Album",
        .albumArtist = "Album Artist",
        .number = 7,
        .year = 1999,
        .duration = 241});
    const Track fromTags = Track::fromMacTrack(plain);
    EXPECT_EQ(fromTags.id, Track::stableUUID(QStringLiteral("lib-1")));
    EXPECT_EQ(fromTags.stableID, QStringLiteral("lib-1"));
    EXPECT_EQ(fromTags.title, QStringLiteral("Tag Title"));
    EXPECT_EQ(fromTags.artist, QStringLiteral("Track Artist")); // never the album artist
    EXPECT_EQ(fromTags.albumTitle, QStringLiteral("Tag Album"));
    EXPECT_EQ(fromTags.trackNumber, 7);
    EXPECT_EQ(fromTags.year, 1999);
    EXPECT_EQ(fromTags.durationSeconds, 241);
    EXPECT_TRUE(fromTags.moods.isEmpty());
    EXPECT_EQ(fromTags.bookmark, plain.bookmark);
    // Converting the same record twice gives equal values, so nothing random or time-dependent
    // enters a track.
    EXPECT_EQ(Track::fromMacTrack(plain), fromTags);

    MacTrack edited = plain;
    edited.metadataOverride = MacTrack::MetadataOverride {"New Title", "", "New Album", "Other", std::nullopt};
    const Track fromEdit = Track::fromMacTrack(edited);
    EXPECT_EQ(fromEdit.title, QStringLiteral("New Title"));
    EXPECT_EQ(fromEdit.artist, QString()); // the edit's empty artist wins
    EXPECT_EQ(fromEdit.albumTitle, QStringLiteral("New Album"));
    EXPECT_EQ(fromEdit.trackNumber, 7);
    // Same record before and after an edit: one identity, two values.
    EXPECT_NE(fromEdit, fromTags);
    EXPECT_EQ(fromEdit.id, fromTags.id);
    EXPECT_EQ(fromEdit.stableID, fromTags.stableID);

    // Without a second record, an ID that was the same for all tracks would pass the checks above.
    EXPECT_NE(Track::fromMacTrack(makeTrack({.id = "lib-2"})).id, fromTags.id);
}

TEST(SharedValuesTest, TrackJsonRoundTripsAndWritesMoodsAndBookmark)
{
    const auto decoded = Track::fromJson(parsed(kTrackJson));
    // Stops the test on failure, because the lines below read the decoded value.
    ASSERT_TRUE(decoded.ok()) << decoded.error().message.toStdString();
    EXPECT_EQ(decoded->moods, QStringList {QStringLiteral("calm")});
    EXPECT_EQ(decoded->bookmark, QByteArray("bm"));
    EXPECT_EQ(Track::fromJson(decoded->toJson()).value(), *decoded);

    const QJsonObject written = Track::fromMacTrack(makeTrack({.id = "x"})).toJson();
    // An empty list of moods is still written, since reading refuses a track without that key, as
    // the next test shows.
    EXPECT_EQ(written.value(QStringLiteral("moods")), QJsonArray());
    EXPECT_TRUE(written.contains(QStringLiteral("bookmark")));
    // UUIDs are written in upper case.
    EXPECT_EQ(written.value(QStringLiteral("id")).toString(),
        Track::stableUUID(QStringLiteral("x")).toString(QUuid::WithoutBraces).toUpper());

    // The bookmark, unlike the moods, may be missing: the track is then read without one.
    QJsonObject withoutBookmark = written;
    withoutBookmark.remove(QStringLiteral("bookmark"));
    EXPECT_FALSE(Track::fromJson(withoutBookmark)->bookmark);
}

TEST(SharedValuesTest, TrackJsonFailsForMissingOrMistypedKeys)
{
    const QJsonObject good = parsed(kTrackJson);
    // Each case changes one key in a fresh copy of a good object, so the failure can come only
    // from that key. Numbers must be whole (2.5 fails) and must not be text ("2001" fails). A
    // bookmark that is present but not valid Base64 fails too, although a null one is accepted
    // below.
    const struct {
        const char *key;
        QJsonValue value; // undefined: the key is removed
    } cases[] = {
        {"moods", QJsonValue::Undefined},
        {"id", QJsonValue::Undefined},
        {"id", QStringLiteral("not-a-uuid")},
        {"trackNumber", 2.5},
        {"year", QStringLiteral("2001")},
        {"bookmark", QStringLiteral("%%%")},
        {"title", QJsonValue::Null},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject object = good;
        if (c.value.isUndefined())
            object.remove(QLatin1String(c.key));
        else
            object.insert(QLatin1String(c.key), c.value);
        EXPECT_FALSE(Track::fromJson(object).ok());
    }
    // A null bookmark is no bookmark.
    QJsonObject nullBookmark = good;
    nullBookmark.insert(QStringLiteral("bookmark"), QJsonValue::Null);
    EXPECT_FALSE(Track::fromJson(nullBookmark)->bookmark);
}

TEST(SharedValuesTest, AlbumFromLibraryAlbum)
{
    const QByteArray cover("cover");
    // The tracks are laid out so that each album value has one source: the first has no usable
    // year, only the second has a cover, and the latest date is in the middle, so taking the first
    // or last track's values would fail.
    MacAlbum library {QStringLiteral("artist\u001falbum"), QStringLiteral("Album"), QStringLiteral("Artist"),
        {makeTrack({.id = "1", .number = 1, .year = 0, .added = 50}),
            makeTrack({.id = "2", .number = 2, .year = 2004, .artwork = cover, .added = 90}),
            makeTrack({.id = "3", .number = 3, .year = 2010, .added = 70})}};
    const Album album = Album::fromMacAlbum(library);
    EXPECT_EQ(album.stableID, library.key);
    EXPECT_EQ(album.title, QStringLiteral("Album"));
    EXPECT_EQ(album.artist, QStringLiteral("Artist"));
    // Year 0 counts as no year, so the first track is passed over and the second gives 2004, not
    // the third's 2010.
    EXPECT_EQ(album.year, 2004);
    EXPECT_EQ(album.artworkImageData, cover);
    // The latest of 50, 90 and 70, whatever the track order.
    EXPECT_EQ(album.dateAdded, Date::fromReference(90));
    ASSERT_EQ(album.tracks.size(), 3);
    // Tracks keep their order and go through the same conversion as a single track.
    EXPECT_EQ(album.tracks[2], Track::fromMacTrack(library.tracks[2]));
    EXPECT_EQ(Album::fromJson(album.toJson()).value(), album);

    // No cover anywhere: no key at all.
    for (MacTrack &track : library.tracks)
        track.artworkData.reset();
    const Album bare = Album::fromMacAlbum(library);
    EXPECT_FALSE(bare.artworkImageData);
    EXPECT_FALSE(bare.toJson().contains(QStringLiteral("artworkImageData")));
    // The cover may be missing from the JSON, but the list of tracks is required.
    QJsonObject withoutTracks = bare.toJson();
    withoutTracks.remove(QStringLiteral("tracks"));
    EXPECT_FALSE(Album::fromJson(withoutTracks).ok());
}

TEST(SharedValuesTest, EqualValuesHashAlike)
{
    const Album album = Album::fromMacAlbum(
        MacAlbum {QStringLiteral("k"), QStringLiteral("T"), QStringLiteral("A"), {makeTrack({.id = "1"})}});
    const ArtistGroup group {QStringLiteral("A"), {album}};
    // The copy comes by way of JSON, so the hash must depend on the contents and not on shared
    // storage.
    EXPECT_EQ(qHash(Album::fromJson(album.toJson()).value()), qHash(album));
    EXPECT_EQ(qHash(ArtistGroup(group)), qHash(group));
    ArtistGroup renamed = group;
    // Group names are compared with case, so "A" and "a" differ. Their hashes are not compared, as
    // unequal values may collide.
    renamed.name = QStringLiteral("a");
    EXPECT_NE(renamed, group);
}
