/*
 * Checks what a playlist derives and what it keeps: its name, subtitle and symbol, its tracks
 * after a refresh against the library, its recorded mix versions, its JSON and its saved file. The
 * helpers build small tracks and recipes, and track lists are compared by stable ID because titles
 * may differ between copies of one track. Most tests work on plain values in memory. The last one
 * writes to a small disk and depends on its order: a good save first, then the full disk, then a
 * fresh load.
 */
#include "velmo/library/playlist.h"

#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"
#include "velmo/library/music_library_store.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The UUID follows from the stable ID, so two calls with one stable ID and different titles give
// the same track in an older and a newer state.
Track track(const QString &stableID, const QString &title = QStringLiteral("Song"))
{
    Track t;
    t.stableID = stableID;
    t.id = Track::stableUUID(stableID);
    t.title = title;
    t.artist = QStringLiteral("Artist");
    t.bookmark = QByteArray("bm");
    return t;
}

QStringList stableIDs(const QList<Track> &tracks)
{
    QStringList ids;
    for (const Track &t : tracks)
        ids.append(t.stableID);
    return ids;
}

// Only the vibe and the time vary, so a test that compares recipes or subtitles sees no other
// difference.
MixRecipe recipe(const QString &vibe, double createdAt = 1000)
{
    return MixRecipe {QStringLiteral("rainy day"), vibe, {MixTrackRequirement::live}, 20, MixAdventure::familiar,
        Date::fromReference(createdAt)};
}

} // namespace

TEST(PlaylistTest, NamesAreTrimmedOrNewPlaylist)
{
    // White space includes the no-break space, so a name made only of such characters counts as
    // empty and gets the default.
    const struct {
        QString given;
        QString name;
    } cases[] = {
        {QStringLiteral("  Road  \n"), QStringLiteral("Road")},
        {QStringLiteral("  Late Night Drive \n"), QStringLiteral("Late Night Drive")},
        {QStringLiteral(" \n\t \u00a0"), QStringLiteral("New Playlist")},
        {QString(), QStringLiteral("New Playlist")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizedPlaylistName(c.given), c.name) << c.given.toStdString();
}

TEST(PlaylistTest, SubtitleIsTheVibeElseTheSongCount)
{
    EXPECT_EQ(playlistSubtitle(std::nullopt, 0), QStringLiteral("0 songs"));
    EXPECT_EQ(playlistSubtitle(std::nullopt, 1), QStringLiteral("1 song"));
    EXPECT_EQ(playlistSubtitle(std::nullopt, 2), QStringLiteral("2 songs"));
    // The vibe is not trimmed: a single space still wins over the count of 7, and only an empty
    // vibe falls back to it.
    EXPECT_EQ(playlistSubtitle(recipe(QStringLiteral(" ")), 7), QStringLiteral(" "));
    EXPECT_EQ(playlistSubtitle(recipe(QString()), 7), QStringLiteral("7 songs"));
}

TEST(PlaylistTest, RefreshMatchesTracksAndVersionsToTheLibrary)
{
    const TrackMap library = trackMap({track("A", "A now"), track("B", "B now")});
    Playlist playlist;
    playlist.id = QUuid::createUuid();
    playlist.name = QStringLiteral("Mine");
    playlist.subtitle = QStringLiteral("stale");
    // Traced through the refresh: "A then" is replaced by the library's "A now", B stays, the
    // second A goes as a duplicate and X goes because the library lacks it. Two tracks remain, so
    // "stale" becomes "2 songs".
    playlist.tracks = {track("A", "A then"), track("B"), track("A"), track("X")};
    playlist.mixVersions
        = QList<MixVersion> {{Date::fromReference(5), {track("X"), track("A"), track("X")}, recipe({})}};

    const Playlist refreshed = refreshedPlaylist(playlist, library);
    EXPECT_EQ(stableIDs(refreshed.tracks), (QStringList {"A", "B"}));
    EXPECT_EQ(refreshed.tracks[0].title, QStringLiteral("A now"));
    EXPECT_EQ(refreshed.subtitle, QStringLiteral("2 songs"));
    // A version keeps what the library lost, once.
    EXPECT_EQ(stableIDs(refreshed.mixVersions->first().tracks), (QStringList {"X", "A"}));
    // Inside a version, a track the library still has takes the library's present title, just as
    // in the main list.
    EXPECT_EQ(refreshed.mixVersions->first().tracks[1].title, QStringLiteral("A now"));

    // An empty list of versions and no list at all are different states, and a refresh must not
    // turn one into the other.
    playlist.mixVersions = QList<MixVersion>();
    EXPECT_EQ(refreshedPlaylist(playlist, library).mixVersions, QList<MixVersion>());
    playlist.mixVersions.reset();
    EXPECT_FALSE(refreshedPlaylist(playlist, library).mixVersions);
}

TEST(PlaylistTest, RegeneratingKeepsFiveVersionsNewestFirst)
{
    Playlist mine;
    mine.id = QUuid::createUuid();
    mine.name = QStringLiteral("Road");
    mine.subtitle = QStringLiteral("2 songs");
    mine.tracks = {track("A"), track("B")};
    EXPECT_FALSE(mine.isAIMix());

    // A user playlist becomes a mix, its old state recorded by name.
    Playlist mix = mine.addingMixVersion({track("C")}, recipe(QStringLiteral("sunny")), Date::fromReference(10));
    EXPECT_TRUE(mix.isAIMix());
    EXPECT_EQ(mix.subtitle, QStringLiteral("sunny"));
    EXPECT_EQ(stableIDs(mix.tracks), QStringList {"C"});
    ASSERT_EQ(mix.mixVersions->size(), 1);
    // This refers into the list held by mix, so it must not be used once the loop below assigns to
    // mix.
    const MixVersion &first = mix.mixVersions->first();
    EXPECT_EQ(stableIDs(first.tracks), (QStringList {"A", "B"}));
    // A user playlist has no recipe to record, so one is made from what it has: the name as
    // prompt, the subtitle as vibe and the number of tracks as target count.
    EXPECT_EQ(first.recipe.prompt, QStringLiteral("Road"));
    EXPECT_EQ(first.recipe.vibe, QStringLiteral("2 songs"));
    EXPECT_EQ(first.recipe.adventure, MixAdventure::balanced);
    EXPECT_EQ(first.recipe.targetCount, 2);
    EXPECT_TRUE(first.recipe.requirements.isEmpty());

    // With the version recorded at 10, these five calls make six, at 10 to 60. The limit of five
    // drops the oldest, which leaves 60 first and 20 last.
    for (int i = 2; i <= 6; ++i)
        mix = mix.addingMixVersion({track(QString::number(i))}, recipe(QString(), i), Date::fromReference(10 * i));
    ASSERT_EQ(mix.mixVersions->size(), Playlist::kMaxMixVersions);
    EXPECT_EQ(mix.mixVersions->first().createdAt, Date::fromReference(60));
    EXPECT_EQ(mix.mixVersions->last().createdAt, Date::fromReference(20));
    // An empty vibe keeps the subtitle it had.
    EXPECT_EQ(mix.subtitle, QStringLiteral("sunny"));
}

TEST(PlaylistTest, SymbolNames)
{
    Playlist playlist;
    playlist.id = QUuid::createUuid();
    EXPECT_EQ(playlist.symbolName(), QStringLiteral("music.note.list"));
    playlist.origin = Playlist::Origin::aiMix;
    EXPECT_EQ(playlist.symbolName(), QStringLiteral("music.note.list")); // no recipe: not a mix
    playlist.mixRecipe = recipe({});
    EXPECT_EQ(playlist.symbolName(), QStringLiteral("sparkles"));
    playlist.id = dailyMixPlaylistID;
    EXPECT_EQ(playlist.symbolName(), QStringLiteral("sparkles"));
    // The recipe and origin are still set here, so this shows that the favorites ID takes
    // precedence over being a mix.
    playlist.id = favoritesPlaylistID;
    EXPECT_EQ(playlist.symbolName(), QStringLiteral("heart.fill"));
    // The IDs are spelled out because a playlist saved under one of them would no longer be
    // recognized if the constant changed.
    EXPECT_EQ(dailyMixPlaylistID.toString(QUuid::WithoutBraces).toUpper(),
        QStringLiteral("FA00A17E-0000-4000-A000-000000000004"));
    EXPECT_EQ(favoritesPlaylistID.toString(QUuid::WithoutBraces).toUpper(),
        QStringLiteral("FA00A17E-0000-4000-A000-000000000001"));
}

TEST(PlaylistTest, JsonRoundTripsAndRefusesAnUnknownOrigin)
{
    Playlist mine;
    mine.id = QUuid::createUuid();
    mine.name = QStringLiteral("Road");
    mine.subtitle = QStringLiteral("1 song");
    mine.tracks = {track("A")};
    const QJsonObject plain = mine.toJson();
    // Optional values that are not set are left out of the object, not written as null.
    for (const char *absent : {"artworkImageData", "origin", "mixRecipe", "mixVersions"})
        EXPECT_FALSE(plain.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(Playlist::fromJson(plain).value(), mine);

    const Playlist mix = mine.addingMixVersion({track("B")}, recipe(QStringLiteral("v")), Date::fromReference(3));
    Playlist withCover = mix;
    withCover.artworkImageData = QByteArray("jpeg");
    EXPECT_EQ(Playlist::fromJson(withCover.toJson()).value(), withCover);
    // Equal playlists must hash alike, or a lookup in a QHash or QSet would miss a copy read back
    // from JSON.
    EXPECT_EQ(qHash(Playlist::fromJson(withCover.toJson()).value()), qHash(withCover));

    // An origin with an unknown name fails the whole playlist, while a null origin is read as
    // none.
    QJsonObject imported = plain;
    imported.insert(QStringLiteral("origin"), QStringLiteral("import"));
    EXPECT_FALSE(Playlist::fromJson(imported).ok());
    QJsonObject nullOrigin = plain;
    nullOrigin.insert(QStringLiteral("origin"), QJsonValue::Null);
    EXPECT_FALSE(Playlist::fromJson(nullOrigin)->origin);
}

// A full disk: the save says it failed and the stored playlists stay as they
// were.
TEST(PlaylistStoreTest, AFullDiskFailsTheSaveAndKeepsTheFile)
{
    test::ScopedSmallDisk disk(4 * 1024 * 1024);
    VELMO_SKIP_WITHOUT_SMALL_DISK(disk);
    MusicLibraryStore store(disk.filePath(QStringLiteral("library")));
    Playlist playlist;
    playlist.id = QUuid::createUuid();
    playlist.name = QStringLiteral("Mine");
    playlist.tracks = {track("A")};
    // This save has to succeed, since its bytes are what the failed save is measured against.
    ASSERT_TRUE(store.savePlaylists({playlist}));
    const QString file = QDir(store.directoryPath()).filePath(MusicLibraryStore::kPlaylistsFileName);
    const QByteArray saved = test::readFile(file);

    disk.fill();
    playlist.name = QStringLiteral("Renamed");
    EXPECT_FALSE(store.savePlaylists({playlist}));
    // Comparing raw bytes also catches a file that was cut short or partly rewritten.
    EXPECT_EQ(test::readFile(file), saved);
    disk.release();
    // A second store on the same directory has to read the file, so the result cannot come from
    // anything the first store holds in memory.
    const QList<Playlist> loaded = MusicLibraryStore(store.directoryPath()).loadPlaylists();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first().name, QStringLiteral("Mine"));
}
