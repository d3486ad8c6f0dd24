/*
 * Exercises the Siri entity queries and the audio search on a real library and model. A test puts
 * records into the library, after which the model shows them without a further call, then asks by
 * text, by id or for suggestions and compares the titles that come back. Look-ups by id keep the
 * order and repeats of the request. Playlist ownership and text matching are checked on plain
 * values, without the model.
 */
#include "platform/json_coding.h"
#include "tests/integration/siri_fixture.h"
#include "velmo/integration/siri_entity_queries.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

template<typename Entity> QStringList titles(const QList<Entity> &entities)
{
    QStringList list;
    for (const Entity &entity : entities)
        list.append(entity.displayTitle());
    return list;
}

QStringList titles(const QList<SiriAudioEntity> &values)
{
    QStringList list;
    for (const SiriAudioEntity &value : values) {
        list.append(std::visit(
            [](const auto &entity) {
                // The kind goes in front of the title so that order and kind show in one
                // comparison; what is not a song counts as a playlist.
                const bool song = std::is_same_v<std::decay_t<decltype(entity)>, SiriSongEntity>;
                return (song ? QStringLiteral("song ") : QStringLiteral("playlist ")) + entity.title;
            },
            value));
    }
    return list;
}

} // namespace

class SiriEntitiesTest : public test::SiriLibraryTest { };

// A record whose file cannot be opened is no song, no artist, no suggestion
// and counts in no playlist; its album is still found.
TEST_F(SiriEntitiesTest, ATrackWithoutABookmarkAppearsNowhere)
{
    // Both titles contain "Road" and both records share the album "Lost", so it is the bookmark
    // that decides what the queries below leave out.
    library->setTracks({record("A", "Open Road", "Ann", "Lost"), record("B", "Lost Road", "Bob", "Lost", false)});
    const Track open = trackOf("A");
    const Track closed = trackOf("B");
    const Playlist mix = model->createPlaylist(QStringLiteral("Road Mix"), {closed, open, closed});

    EXPECT_EQ(titles(SiriSongQuery::entitiesMatching(*model, "road")), QStringList {"Open Road"});
    EXPECT_EQ(titles(SiriSongQuery::suggestedEntities(*model)), QStringList {"Open Road"});
    EXPECT_TRUE(SiriSongQuery::entities(*model, {closed.id}).isEmpty());
    EXPECT_EQ(SiriArtistQuery::artistNames(*model), QStringList {"Ann"});
    EXPECT_TRUE(SiriArtistQuery::entities(*model, {"Bob"}).isEmpty());
    EXPECT_EQ(titles(SiriAlbumQuery::entitiesMatching(*model, "lost")), QStringList {"Lost"});

    const QList<SiriPlaylistEntity> playlists = SiriPlaylistQuery::entities(*model, {mix.id});
    ASSERT_EQ(playlists.size(), 1);
    // Of the three entries given, the openable one is counted, and its length of 200 is the whole
    // duration.
    EXPECT_EQ(playlists[0].trackCount, 1);
    EXPECT_EQ(playlists[0].totalDuration, 200.0);
    EXPECT_EQ(playlists[0].displaySubtitle(), "1 tracks");
    const QVariantMap map = toBusMap(playlists[0]);
    EXPECT_EQ(map.value("trackCount").toLongLong(), 1);
    EXPECT_EQ(map.value("id").toString(), Json::uuidText(mix.id));
    EXPECT_FALSE(map.contains("owner"));
}

TEST_F(SiriEntitiesTest, SongsCarryTheirFieldsAndKeepTheirIdsAcrossLoads)
{
    const QList<MacTrack> records {record("A", "Untitled", "", "")};
    library->setTracks(records);
    const SiriSongEntity song = SiriSongQuery::suggestedEntities(*model).value(0);
    // An empty tag is still a value: the album title is set but empty, and the empty artist name
    // gives one artist with an empty id.
    ASSERT_TRUE(song.albumTitle);
    EXPECT_EQ(*song.albumTitle, QString());
    ASSERT_EQ(song.artists.size(), 1);
    EXPECT_EQ(song.artists[0].id, QString());
    EXPECT_TRUE(song.composers.isEmpty());
    EXPECT_FALSE(song.album || song.composerName || song.internationalStandardRecordingCode);
    EXPECT_EQ(song.duration, 200.0);

    const QVariantMap map = toBusMap(song);
    // In the map a set but empty field keeps its key, while an unset one leaves no key.
    EXPECT_EQ(map.value("albumTitle"), QVariant(QString()));
    EXPECT_FALSE(map.contains("composerName"));
    EXPECT_EQ(map.value("id").toString(), song.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(map.value("displayTitle").toString(), "Untitled");

    auto again = makeLibrary();
    again->setTracks(records);
    // This model gets a folder of its own, so an equal id cannot come from the first model's
    // folder; it has to follow from the records.
    MusicLibrary secondModel(*again, defaults, home.filePath(QStringLiteral("second")));
    EXPECT_EQ(SiriSongQuery::suggestedEntities(secondModel).value(0).id, song.id);
}

TEST_F(SiriEntitiesTest, PlaylistOwnershipFollowsItsKind)
{
    struct Row {
        const char *name;
        QUuid id;
        bool aiMix;
        bool createdByMe;
        bool curatedForMe;
    };
    // The first two rows use fresh ids, so the origin decides: an AI mix counts as both created by
    // and curated for the user. The last two are recognised by their fixed ids, since their origin
    // is left at its default.
    const QList<Row> rows {
        {"user playlist", QUuid::createUuid(), false, true, false},
        {"AI mix", QUuid::createUuid(), true, true, true},
        {"Favorites", favoritesPlaylistID, false, false, true},
        {"daily mix", dailyMixPlaylistID, false, false, true},
    };
    for (const Row &row : rows) {
        Playlist playlist;
        playlist.id = row.id;
        playlist.name = QString::fromLatin1(row.name);
        if (row.aiMix) {
            playlist.origin = Playlist::Origin::aiMix;
            playlist.mixRecipe = MixRecipe {};
        }
        const SiriPlaylistEntity entity = SiriPlaylistEntity::from(playlist);
        EXPECT_EQ(entity.createdByMe, row.createdByMe) << row.name;
        EXPECT_EQ(entity.curatedForMe, row.curatedForMe) << row.name;
        EXPECT_FALSE(entity.owner) << row.name;
        EXPECT_EQ(entity.displaySubtitle(), "0 tracks");
    }
    using Cases = SiriPlaylistOwner::SiriPlaylistOwnerCases;
    EXPECT_EQ(SiriPlaylistOwner::caseFromRawValue("curator"), Cases::curator);
    EXPECT_EQ(SiriPlaylistOwner::caseFromRawValue("person"), Cases::person);
    // Raw values are matched with their case, so a capital letter gives no case at all.
    EXPECT_FALSE(SiriPlaylistOwner::caseFromRawValue("Curator"));
    EXPECT_EQ(SiriPlaylistOwner::person({"Ann"}).kind(), Cases::person);
}

TEST_F(SiriEntitiesTest, TextMatchesEveryTermIgnoringCaseAndAccents)
{
    struct Row {
        QString text;
        QStringList fields;
        bool matches;
    };
    // Blank text matches nothing, and the em space U+2003 counts as blank. Terms may be found in
    // different fields: "ROAD abbey" takes "road" from the third field and "abbey" from the first.
    // "road x" fails because "x" is in no field, and "bey" succeeds because part of a word is
    // enough.
    const QList<Row> rows {
        {"", {"Anything"}, false},
        {" \t\n\u2003", {"Anything"}, false},
        {"ROAD abbey", {"Abbey Lane", "Band", "Road"}, true},
        {"ETE", {"L'été indien"}, true},
        {"abbey\nroad", {"Abbey Road"}, true},
        {"road x", {"Abbey Road"}, false},
        {"bey", {"Abbey"}, true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SiriAudioLibrary::matches(row.text, row.fields), row.matches) << row.text.toStdString();
}

TEST_F(SiriEntitiesTest, QueriesFindByTextInLibraryOrder)
{
    // One name in composed and decomposed form. QString compares code units, so the two are
    // unequal strings and the expectations below show which spelling is returned.
    const QString nfc = QStringLiteral("\u00C9mile");
    const QString nfd = QStringLiteral("E\u0301mile");
    library->setTracks({record("A", "Abbey Lane", "beta", "Road"), record("B", "Summer", "Beta", "L'été"),
        record("C", "Winter", nfc, "Cold"), record("D", "Spring", nfd, "Cold")});

    EXPECT_EQ(titles(SiriSongQuery::entitiesMatching(*model, "ROAD abbey")), QStringList {"Abbey Lane"});
    // The term is found in the album "L'été", so the song search covers the album as well as the
    // title.
    EXPECT_EQ(titles(SiriSongQuery::entitiesMatching(*model, "ETE")), QStringList {"Summer"});
    EXPECT_TRUE(SiriSongQuery::entitiesMatching(*model, "   ").isEmpty());
    // Names that differ in case stay two artists, while the two spellings of Émile are one,
    // written as on record C, which comes first.
    EXPECT_EQ(SiriArtistQuery::artistNames(*model), QStringList({"Beta", "beta", nfc}));
    EXPECT_EQ(titles(SiriArtistQuery::entitiesMatching(*model, "BETA")), QStringList({"Beta", "beta"}));
    // An unknown name is left out, a repeated one is answered twice, and the name comes back in
    // the spelling that was asked for.
    EXPECT_EQ(
        titles(SiriArtistQuery::entities(*model, {nfd, "beta", "Gamma", "beta"})), QStringList({nfd, "beta", "beta"}));
    // "ARTIST" matches the album artist: record() sets none, so makeTrack's default "Artist"
    // stands.
    EXPECT_EQ(titles(SiriAlbumQuery::entitiesMatching(*model, "cold ARTIST")), QStringList {"Cold"});
}

TEST_F(SiriEntitiesTest, LookUpsKeepTheGivenOrderAndSuggestionsStopAtTwenty)
{
    QList<MacTrack> records;
    for (int number = 1; number <= 25; ++number)
        records.append(record(QStringLiteral("T%1").arg(number), QStringLiteral("Song %1").arg(number)));
    library->setTracks(records);
    const Playlist first = model->createPlaylist(QStringLiteral("First"));
    const Playlist second = model->createPlaylist(QStringLiteral("Second"));

    const QList<SiriSongEntity> suggested = SiriSongQuery::suggestedEntities(*model);
    ASSERT_EQ(suggested.size(), 20);
    EXPECT_EQ(suggested.first().title, "Song 1");
    EXPECT_EQ(suggested.last().title, "Song 20");
    // Every playlist in the model's order: the daily mix, then the user's.
    QStringList every;
    for (const Playlist &playlist : model->playlists())
        every.append(playlist.name);
    EXPECT_EQ(every.size(), 3);
    EXPECT_EQ(titles(SiriPlaylistQuery::suggestedEntities(*model)), every);

    const QUuid unknown = QUuid::createUuid();
    // An unknown id is skipped without leaving a gap, and a repeated id gives its entity again.
    EXPECT_EQ(titles(SiriSongQuery::entities(*model, {trackOf("T3").id, unknown, trackOf("T1").id, trackOf("T3").id})),
        QStringList({"Song 3", "Song 1", "Song 3"}));
    EXPECT_EQ(titles(SiriPlaylistQuery::entities(*model, {second.id, unknown, first.id, second.id})),
        QStringList({"Second", "First", "Second"}));
    const QUuid album = model->albums().value(0).id;
    EXPECT_EQ(titles(SiriAlbumQuery::entities(*model, {unknown, album, album})), QStringList({"Album", "Album"}));
}

TEST_F(SiriEntitiesTest, TheAudioSearchGivesPlaylistsBeforeSongs)
{
    QList<MacTrack> records {record("A", "Night Drive"), record("B", "Day Trip")};
    for (int number = 1; number <= 22; ++number)
        records.append(record(QStringLiteral("T%1").arg(number), QStringLiteral("Filler %1").arg(number)));
    library->setTracks(records);
    model->createPlaylist(QStringLiteral("Night Moves"));
    model->createPlaylist(QStringLiteral("Morning"));

    using Criteria = SiriAudioSearch::Criteria;
    EXPECT_EQ(titles(SiriAudioSearch::values(*model, Criteria::searchQuery, "night")),
        QStringList({"playlist Night Moves", "song Night Drive"}));
    // With no criterion stated the text does not narrow the list: 20 values come back although two
    // match, and a song leads instead of the playlist.
    const QList<SiriAudioEntity> unspecified = SiriAudioSearch::values(*model, Criteria::unspecified, "night");
    EXPECT_EQ(unspecified.size(), 20);
    EXPECT_EQ(titles(unspecified).first(), "song Night Drive");
    EXPECT_TRUE(SiriAudioSearch::values(*model, Criteria::other, "night").isEmpty());
}
