/*
 * Drives the music model over a real library and real files in a temporary home. The library
 * supplies tracks and favourites, the user defaults supply play statistics, and the model keeps
 * playlists, details and enriched-album marks in files of its own. The tests change one of these,
 * then compare what the model serves, what it announces by signal, what lands on disk and how
 * often it rebuilt a list. Playlist files are read after the library's pending writes have
 * finished, since those writes run off the main thread.
 */
#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "tests/library/track_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmo;
using test::makeTrack;

namespace {

QStringList stableIDs(const QList<Track> &tracks)
{
    QStringList ids;
    for (const Track &t : tracks)
        ids.append(t.stableID);
    return ids;
}

QStringList names(const QList<Playlist> &playlists)
{
    QStringList result;
    for (const Playlist &p : playlists)
        result.append(p.name);
    return result;
}

QByteArray pngOf(QRgb colour)
{
    return test::solidImage({64, 64}, QColor(colour));
}

// Four tracks A–D of two albums, by four artists.
QList<MacTrack> fourTracks(std::optional<QByteArray> cover = std::nullopt)
{
    // Only A can carry a cover, so a test that passes one has a single usable image. The tracks of
    // "One" have no album artist and two different artists, yet they still form one album.
    return {
        makeTrack({.id = "A", .title = "Alpha", .artist = "Ann", .album = "One", .number = 1, .artwork = cover}),
        makeTrack({.id = "B", .title = "Bravo", .artist = "Bob", .album = "One", .number = 2}),
        makeTrack({.id = "C", .title = "Charlie", .artist = "Cat", .album = "Two", .albumArtist = "Cat", .number = 1}),
        makeTrack({.id = "D", .title = "Delta", .artist = "Dan", .album = "Two", .albumArtist = "Cat", .number = 2}),
    };
}

} // namespace

// Members are initialised in the order they are declared: the folder path must precede the library
// that opens it. The model comes last and so is destroyed first, while the library, the defaults
// and the clock value it uses still exist.
class MusicLibraryTest : public test::TempHomeTest {
protected:
    QString libraryFolder = home.filePath(QStringLiteral("library"));
    QString modelFolder = home.filePath(QStringLiteral("model"));
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    std::unique_ptr<MacLibrary> library = startLibrary();
    // The model's clock reads this member at each call, so a test moves to another day by
    // assigning to it, without starting the model again.
    QDateTime now = QDateTime(QDate(2025, 1, 1), QTime(9, 0), QTimeZone::utc());
    std::unique_ptr<MusicLibrary> model;

    std::unique_ptr<MacLibrary> startLibrary()
    {
        return std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(libraryFolder));
    }
    // Waits for writes still under way, so that the new model loads finished files. Files meant to
    // be found at start-up must be written before this call. The previous model, if there is one,
    // is destroyed only after the new one has been built.
    MusicLibrary &startModel()
    {
        library->waitForFileWrites();
        model = std::make_unique<MusicLibrary>(*library, defaults, modelFolder);
        model->setClock([this] { return now; });
        return *model;
    }
    // The playlists are written off the main thread: a file is looked at
    // once they have landed.
    QString file(const QString &name) const
    {
        if (library)
            library->waitForFileWrites();
        return QDir(modelFolder).filePath(name);
    }
    QString playlistsFile() const { return file(MusicLibraryStore::kPlaylistsFileName); }
    // Takes the value the model serves now, so the model must be running. An unknown id gives a
    // default Track and not a failure, which a later comparison has to catch.
    Track current(const QString &stableID) const
    {
        for (const Track &t : model->tracks()) {
            if (t.stableID == stableID)
                return t;
        }
        return {};
    }
    // Parses the file itself instead of asking the model, which keeps what was written apart from
    // what is served: a stored list may hold tracks the served one leaves out. A file that is not
    // a JSON array reads as no playlists.
    QList<Playlist> storedOnDisk() const
    {
        QList<Playlist> playlists;
        for (const QJsonValue &item : QJsonDocument::fromJson(test::readFile(playlistsFile())).array())
            playlists.append(Playlist::fromJson(item).value());
        return playlists;
    }
};

TEST_F(MusicLibraryTest, AnEmptyLibraryReadsEmptyAndWritesNothing)
{
    startModel();
    EXPECT_TRUE(model->tracks().isEmpty());
    EXPECT_TRUE(model->albums().isEmpty());
    EXPECT_TRUE(MusicLibrary::artistGroups(model->albums()).isEmpty());
    // Without tracks there is no "Made for You" list either, so the result is really empty.
    EXPECT_TRUE(model->playlists().isEmpty());
    EXPECT_FALSE(model->album(Track::stableUUID(QStringLiteral("A"))));
    EXPECT_TRUE(model->macTracks({Track::fromMacTrack(fourTracks()[0])}).isEmpty());
    EXPECT_TRUE(model->userPlaylists().isEmpty());
    EXPECT_TRUE(model->details().isEmpty());
    EXPECT_TRUE(model->enrichedAlbumIDs().isEmpty());
    // Starting the model and reading from it must not create its folder; that is left to the first
    // write.
    EXPECT_FALSE(QDir(modelFolder).exists());
}

TEST_F(MusicLibraryTest, WithoutAFolderTheStoresLiveBesideTheLibraryIndex)
{
    MusicLibrary defaulted(*library, defaults);
    EXPECT_EQ(defaulted.storageDirectory(), AppPaths::applicationSupportDirectory());
    // The default location must resolve inside the temporary home, or the playlist created below
    // would land among the user's real files.
    EXPECT_TRUE(defaulted.storageDirectory().startsWith(home.dataHome()));
    EXPECT_TRUE(QDir(defaulted.storageDirectory()).exists());
    defaulted.createPlaylist(QStringLiteral("Here"));
    library->waitForFileWrites();
    EXPECT_TRUE(QFile::exists(QDir(home.dataHome()).filePath(QStringLiteral("app.velmo.mac/mac-ai-playlists.json"))));
}

TEST_F(MusicLibraryTest, QueriesFollowTheLibrary)
{
    library->setTracks(fourTracks());
    startModel();
    EXPECT_EQ(stableIDs(model->tracks()), (QStringList {"A", "B", "C", "D"}));
    ASSERT_EQ(model->albums().size(), 2);
    EXPECT_EQ(model->albums()[0].title, QStringLiteral("One"));

    const Track a = current(QStringLiteral("A"));
    const Track c = current(QStringLiteral("C"));
    // A copy of A under ids the library does not hold. Both ids change together, so a lookup by
    // either one has to miss.
    Track x = a;
    x.stableID = QStringLiteral("X");
    x.id = Track::stableUUID(x.stableID);
    const auto libraryIDs = [](const QList<MacTrack> &records) {
        QStringList ids;
        for (const MacTrack &r : records)
            ids.append(r.libraryID);
        return ids;
    };
    EXPECT_EQ(libraryIDs(model->macTracks({c, a})), (QStringList {"C", "A"}));
    // Unknown tracks are dropped and repeats collapse to the first: a, x, a gives one record. The
    // line above shows that the order asked for is kept, not the library's.
    EXPECT_EQ(libraryIDs(model->macTracks({a, x, a})), QStringList {"A"});

    Track stale = a;
    stale.title = QStringLiteral("Old title");
    // Matching goes by identity and returns the library's value. The stale copy and A itself are
    // therefore one track, served once with its present title.
    EXPECT_EQ(model->currentTracks({stale, x, a}), QList<Track> {a});
    EXPECT_TRUE(model->currentTracks({}).isEmpty());

    // The lookup takes the id of a track and finds the album that holds it; an id made from the
    // album's own stable id, as tried below, finds nothing.
    EXPECT_EQ(model->album(c.id)->title, QStringLiteral("Two"));
    EXPECT_FALSE(model->album(x.id));
    EXPECT_FALSE(model->album(Track::stableUUID(QStringLiteral("album|") + model->albums()[0].stableID)));
}

TEST_F(MusicLibraryTest, ArtistGroupsByExactTextInFileManagerOrder)
{
    const auto album = [](const char *artist, const char *title) {
        Album a;
        a.artist = QString::fromUtf8(artist);
        a.title = QString::fromUtf8(title);
        return a;
    };
    // The two spellings of the last artist, one with a precomposed letter and one with a combining
    // accent, are canonically equal and share a group, which keeps the name met first. "Artist 10"
    // appears twice, apart from each other, and its titles must still come out in input order: x,
    // then w.
    const QList<Album> albums {album("Artist 10", "x"), album("artist 2", "y"), album("Artist 2", "z"),
        album("Caf\u00e9", "nfc"), album("Artist 10", "w"), album("Cafe\u0301", "nfd")};
    QStringList seen;
    for (const ArtistGroup &group : MusicLibrary::artistGroups(albums)) {
        QStringList titles;
        for (const Album &a : group.albums)
            titles.append(a.title);
        seen.append(group.name + QLatin1Char(':') + titles.join(QLatin1Char(',')));
    }
    // Case makes two groups; the sort ignores case and is stable; digits compare as numbers.
    EXPECT_EQ(seen, (QStringList {"artist 2:y", "Artist 2:z", "Artist 10:x,w", "Caf\u00e9:nfc,nfd"}));
}

TEST_F(MusicLibraryTest, PlayStatisticsReadThePlayersWholeEntry)
{
    library->setTracks(fourTracks());
    startModel();
    const Track a = current(QStringLiteral("A"));
    const Track b = current(QStringLiteral("B"));
    EXPECT_EQ(model->playCount(a), 0);
    EXPECT_FALSE(model->lastPlayed(a));

    // The entries are keyed by stable id and set after the model has started, so the model must
    // look them up when asked and not just once at start-up.
    defaults.set(MusicLibrary::kPlayCountsKey, QVariantMap {{"A", qint64(3)}});
    // Times count seconds from 1970 and may be stored as a real or as an integer. Zero is a valid
    // time, the start of 1970, and must not be taken for "not played".
    defaults.set(MusicLibrary::kLastPlayedKey, QVariantMap {{"A", 0.0}, {"B", qint64(86400)}});
    EXPECT_EQ(model->playCount(a), 3);
    EXPECT_EQ(model->playCount(b), 0);
    EXPECT_EQ(model->lastPlayed(a)->toDateTime(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(model->lastPlayed(b), Date::fromUnix(86400));

    // One value of the wrong kind spoils the whole entry.
    defaults.set(MusicLibrary::kPlayCountsKey, QVariantMap {{"A", qint64(3)}, {"B", 2.5}});
    defaults.set(MusicLibrary::kLastPlayedKey, QVariantMap {{"A", 0.0}, {"B", QStringLiteral("yesterday")}});
    // A's own count of 3 is valid, but the 2.5 stored for B makes the whole entry unusable, so A
    // reads 0 like a track without a count.
    EXPECT_EQ(model->playCount(a), 0);
    EXPECT_FALSE(model->lastPlayed(a));
    defaults.set(MusicLibrary::kPlayCountsKey, QStringLiteral("not a dictionary"));
    EXPECT_EQ(model->playCount(a), 0);
}

TEST_F(MusicLibraryTest, ANewPlaylistFromTracksSurvivesARestartWithoutTheTracksThatLeft)
{
    library->setTracks(fourTracks());
    startModel();
    const Track a = current(QStringLiteral("A"));
    const Track b = current(QStringLiteral("B"));
    Track x = a;
    x.stableID = QStringLiteral("X");
    x.id = Track::stableUUID(x.stableID);

    // The name is trimmed at both ends, and the tracks a, b, a, x become A, B: the repeat and the
    // track unknown to the library are left out before the subtitle is counted.
    const Playlist road = model->createPlaylist(QStringLiteral("  Road  \n"), {a, b, a, x});
    EXPECT_EQ(road.name, QStringLiteral("Road"));
    EXPECT_EQ(road.subtitle, QStringLiteral("2 songs"));
    EXPECT_EQ(stableIDs(road.tracks), (QStringList {"A", "B"}));
    EXPECT_FALSE(road.id.isNull());

    const QJsonArray written = QJsonDocument::fromJson(test::readFile(playlistsFile())).array();
    ASSERT_EQ(written.size(), 1);
    const QJsonObject object = written[0].toObject();
    EXPECT_EQ(object.value(QStringLiteral("id")).toString(), road.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(object.value(QStringLiteral("tracks")).toArray().size(), 2);

    // A leaves the library; both services start again from their files.
    QList<MacTrack> remaining = library->tracks();
    remaining.removeFirst();
    library->setTracks(remaining);
    // The new library starts from its files, so the removal of A has to be on disk before the old
    // one goes.
    ASSERT_TRUE(library->persist());
    // The model works on the library object, so it has to go before the next line replaces and
    // destroys that object.
    model.reset();
    library = startLibrary();
    startModel();
    // The built-in list comes first, so the stored playlist is the last one served.
    const Playlist served = model->playlists().last();
    EXPECT_EQ(served.id, road.id);
    EXPECT_EQ(stableIDs(served.tracks), QStringList {"B"});
    EXPECT_EQ(served.subtitle, QStringLiteral("1 song"));
    // The file keeps A until the next playlist change rewrites it.
    EXPECT_EQ(stableIDs(storedOnDisk().first().tracks), (QStringList {"A", "B"}));
}

TEST_F(MusicLibraryTest, ACorruptEntryLoadsAsEmptyAndIsSetAsideBeforeTheNextWrite)
{
    library->setTracks(fourTracks());
    Playlist good;
    good.id = QUuid::createUuid();
    good.name = QStringLiteral("Keep me");
    good.subtitle = QStringLiteral("1 song");
    good.tracks = {Track::fromMacTrack(fourTracks()[1])};
    QJsonObject bad = good.toJson();
    // An origin that does not parse spoils just this entry; the entry beside it is valid. The
    // store must still load as empty, because the file is accepted or refused as a whole.
    bad.insert(QStringLiteral("origin"), QStringLiteral("import"));
    const QByteArray damaged = QJsonDocument(QJsonArray {good.toJson(), bad}).toJson(QJsonDocument::Compact);
    test::writeFile(playlistsFile(), damaged);
    test::writeFile(file(MusicLibraryStore::kDetailsFileName), R"({"B":{"songwriters":["S"],"producers":[]}})");
    test::writeFile(file(MusicLibraryStore::kEnrichedAlbumsFileName), R"(["k1"])");

    startModel();
    EXPECT_TRUE(model->userPlaylists().isEmpty());
    // The other stores load by themselves.
    EXPECT_EQ(model->details().value(QStringLiteral("B")).songwriters, QStringList {"S"});
    EXPECT_EQ(model->enrichedAlbumIDs(), QSet<QString> {"k1"});
    // Loading leaves the damaged file as it was. It is moved aside when the next write would
    // replace it, so a session that changes no playlist loses nothing.
    EXPECT_EQ(test::readFile(playlistsFile()), damaged);

    model->createPlaylist(QStringLiteral("New"));
    library->waitForFileWrites();
    const QStringList aside = QDir(modelFolder).entryList({"mac-ai-playlists.damaged-*.json"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::readFile(QDir(modelFolder).filePath(aside.first())), damaged);
    EXPECT_EQ(names(storedOnDisk()), QStringList {"New"});

    // Set aside once: later writes replace the new file.
    model->createPlaylist(QStringLiteral("Newer"));
    library->waitForFileWrites();
    EXPECT_EQ(QDir(modelFolder).entryList({"mac-ai-playlists.damaged-*.json"}, QDir::Files).size(), 1);
    EXPECT_EQ(names(storedOnDisk()), (QStringList {"Newer", "New"}));
}

TEST_F(MusicLibraryTest, EveryDamagedStoreIsSetAsideBeforeItsFirstWrite)
{
    library->setTracks(fourTracks());
    // Each row damages one store in its own way: cut-off JSON, a required key missing, a number
    // among strings. Each change makes the model write that store. Deleting a null id and updating
    // with no details alter no data, which shows that even an empty change has to save the damaged
    // file first.
    const struct {
        QString fileName;
        QByteArray damaged;
        std::function<void(MusicLibrary &)> change;
    } cases[] = {
        {MusicLibraryStore::kPlaylistsFileName, "[{\"id\":", [](MusicLibrary &m) { m.deletePlaylist({}); }},
        {MusicLibraryStore::kDetailsFileName, R"({"A":{"songwriters":[]}})",
            [](MusicLibrary &m) { m.updateDetails({}); }},
        {MusicLibraryStore::kEnrichedAlbumsFileName, R"(["k1",2])",
            [](MusicLibrary &m) { m.markAlbumEnriched(m.albums()[0]); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        // Clears the files of the previous case, so the pattern below can match just the copy set
        // aside in this one.
        QDir(modelFolder).removeRecursively();
        test::writeFile(file(c.fileName), c.damaged);
        // The model loads the damaged file as it starts, and the change then triggers its first
        // write.
        c.change(startModel());
        library->waitForFileWrites();
        const QString pattern = QFileInfo(c.fileName).completeBaseName() + QStringLiteral(".damaged-*.json");
        const QStringList aside = QDir(modelFolder).entryList({pattern}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(test::readFile(QDir(modelFolder).filePath(aside.first())), c.damaged);
        // Text that does not parse gives a null document, which is neither object nor array, so
        // this shows that the new file holds well-formed JSON.
        EXPECT_TRUE(QJsonDocument::fromJson(test::readFile(file(c.fileName))).isObject()
            || QJsonDocument::fromJson(test::readFile(file(c.fileName))).isArray());
    }
}

TEST_F(MusicLibraryTest, TheServedListPutsTheBuiltInPlaylistsFirst)
{
    library->setTracks({fourTracks()[0]});
    startModel();
    ASSERT_EQ(model->playlists().size(), 1);
    const Playlist dailyMix = model->playlists().first();
    EXPECT_EQ(dailyMix.id, MusicLibrary::dailyMixPlaylistID);
    EXPECT_EQ(dailyMix.name, QStringLiteral("Made for You"));
    EXPECT_EQ(dailyMix.subtitle, QStringLiteral("Fresh local mix \u00b7 updates daily"));
    EXPECT_EQ(stableIDs(dailyMix.tracks), QStringList {"A"});
    EXPECT_FALSE(dailyMix.origin || dailyMix.mixRecipe || dailyMix.mixVersions);
    // With no favourites there is no list at all, rather than an empty one.
    EXPECT_FALSE(model->favoritesPlaylist());

    library->setTracks(fourTracks());
    model->createPlaylist(QStringLiteral("Older"));
    model->createPlaylist(QStringLiteral("Newer"));
    // The second round changes the favourites after the list has been served once, so a list kept
    // from the first round would fail on its subtitle.
    for (const auto &[favorites, subtitle] :
        {std::pair {QSet<QString> {"C"}, "1 song"}, std::pair {QSet<QString> {"D", "A", "C"}, "3 songs"}}) {
        library->setFavoriteIDs(favorites);
        EXPECT_EQ(names(model->playlists()), (QStringList {"Made for You", "Favorites", "Newer", "Older"}));
        const Playlist favoritesList = model->playlists()[1];
        EXPECT_EQ(favoritesList.id, MusicLibrary::favoritesPlaylistID);
        EXPECT_EQ(favoritesList.subtitle, QLatin1String(subtitle));
        EXPECT_FALSE(favoritesList.artworkImageData);
        EXPECT_EQ(model->favoritesPlaylist(), favoritesList);
    }
    // Favourites are a set without an order; the list takes its order from the library, so D, A, C
    // is served as A, C, D.
    EXPECT_EQ(stableIDs(model->playlists()[1].tracks), (QStringList {"A", "C", "D"}));
    EXPECT_EQ(model->playlists().first().tracks.size(), 4);
}

TEST_F(MusicLibraryTest, MovingTracksInAStoredPlaylist)
{
    library->setTracks(fourTracks());
    startModel();
    // The destination is a position in the list before anything is taken out. Moving 0 and 2 to 4
    // lifts out A and C, leaves B and D, and inserts at 4 - 2 = 2, giving B, D, A, C. Offsets 9
    // and -1 are ignored, and a destination of 99 means the end.
    const struct {
        QSet<qsizetype> offsets;
        qsizetype destination;
        QStringList order;
    } cases[] = {
        {{0, 2}, 4, {"B", "D", "A", "C"}},
        {{3}, 0, {"D", "A", "B", "C"}},
        {{1, 9, -1}, 3, {"A", "C", "B", "D"}},
        {{2}, 99, {"A", "B", "D", "C"}},
        {{0, 1, 2, 3}, 2, {"A", "B", "C", "D"}},
    };
    for (const auto &c : cases) {
        // A new playlist goes to the front, so first() below is the one made for this case and not
        // one left by an earlier case.
        const Playlist playlist = model->createPlaylist(QStringLiteral("P"), model->tracks());
        model->moveTracks(playlist.id, c.offsets, c.destination);
        EXPECT_EQ(stableIDs(model->userPlaylists().first().tracks), c.order) << c.order.join(' ').toStdString();
        EXPECT_EQ(stableIDs(storedOnDisk().first().tracks), c.order);
    }

    // Nothing in range: nothing announced or written.
    const Playlist untouched = model->createPlaylist(QStringLiteral("P"), model->tracks());
    // Asking for the path waits for the write from createPlaylist. Without that wait, a late write
    // could bring the file back after its removal and look like one made by the moves.
    QFile::remove(playlistsFile());
    QSignalSpy changes(model.get(), &MusicLibrary::userPlaylistsChanged);
    model->moveTracks(untouched.id, {4, -2}, 0);
    model->moveTracks(QUuid::createUuid(), {0}, 2);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(QFile::exists(playlistsFile()));
}

TEST_F(MusicLibraryTest, AStoredListThatIsCurrentIsServedItselfAndAMoveKeepsItSo)
{
    library->setTracks(fourTracks());
    startModel();
    const auto t = [this](const char *id) { return current(QString::fromLatin1(id)); };
    Track staleB = t("B");
    staleB.title = QStringLiteral("Stale");
    // "current" holds exactly the library's values. "stale" differs in one title and "repeated"
    // holds A twice, so their served lists differ from the stored ones and have to be built
    // separately.
    const struct {
        const char *name;
        QList<Track> stored;
        bool current;
        QStringList served;
        QStringList afterMove;
    } cases[] = {
        {"current", model->tracks(), true, {"A", "B", "C", "D"}, {"B", "A", "C", "D"}},
        {"stale", {t("A"), staleB, t("C")}, false, {"A", "B", "C"}, {"B", "A", "C"}},
        {"repeated", {t("A"), t("B"), t("A")}, false, {"A", "B"}, {"B", "A"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Playlist playlist;
        playlist.id = QUuid::createUuid();
        playlist.name = QString::fromLatin1(c.name);
        playlist.tracks = c.stored;
        // Assigning keeps the list as given, stale and repeated tracks included; createPlaylist
        // and upsertPlaylist would match the tracks to the library first.
        model->setUserPlaylists({playlist});
        const auto served = [&] { return model->playlists().last(); };
        ASSERT_EQ(served().id, playlist.id);
        EXPECT_EQ(stableIDs(served().tracks), c.served);
        // A current list is not copied track by track.
        EXPECT_EQ(served().tracks.isSharedWith(model->userPlaylists().first().tracks), c.current);

        // Read after the list has been served, so that whatever is added later belongs to the move
        // and the reads that follow it.
        const int rebuilds = model->rebuilds().playlists;
        model->moveTracks(playlist.id, {0}, 2);
        EXPECT_EQ(stableIDs(served().tracks), c.afterMove);
        EXPECT_EQ(served().tracks.isSharedWith(model->userPlaylists().first().tracks), c.current);
        EXPECT_EQ(served().tracks[0].title, t("B").title);
        EXPECT_EQ(served().subtitle, songCountText(c.afterMove.size()));
        // Moved without matching the list to the library again.
        EXPECT_EQ(model->rebuilds().playlists, rebuilds + (c.current ? 0 : 1));
        // Compares the first two entries alone, since the stored list may hold repeats that the
        // served one leaves out.
        EXPECT_EQ(stableIDs(storedOnDisk().first().tracks).mid(0, 2), (QStringList {"B", "A"}));
    }
}

TEST_F(MusicLibraryTest, AddingRemovingAndCoversOfAStoredPlaylist)
{
    library->setTracks(fourTracks());
    startModel();
    const Playlist playlist = model->createPlaylist(QStringLiteral("P"), {current(QStringLiteral("A"))});
    QSignalSpy changes(model.get(), &MusicLibrary::userPlaylistsChanged);

    // Held already, or not in the library: nothing happens.
    QFile::remove(playlistsFile());
    // Only the stable id changes while the id remains that of B, so a check by id alone would
    // wrongly let this track in.
    Track gone = current(QStringLiteral("B"));
    gone.stableID = QStringLiteral("gone");
    model->addTracks(current(QStringLiteral("A")), playlist.id);
    model->addTracks(gone, playlist.id);
    model->addTracks(current(QStringLiteral("B")), QUuid::createUuid());
    model->setArtwork(QByteArray("img"), QUuid::createUuid());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(QFile::exists(playlistsFile()));

    // The library's value is appended, not the one given.
    Track staleB = current(QStringLiteral("B"));
    staleB.title = QStringLiteral("Stale");
    model->addTracks(staleB, playlist.id);
    EXPECT_EQ(model->userPlaylists().first().tracks.last(), current(QStringLiteral("B")));
    EXPECT_EQ(model->userPlaylists().first().subtitle, QStringLiteral("2 songs"));

    model->setArtwork(QByteArray("img"), playlist.id);
    EXPECT_EQ(storedOnDisk().first().artworkImageData, QByteArray("img"));
    model->removeArtwork(playlist.id);
    EXPECT_FALSE(storedOnDisk().first().artworkImageData);

    model->removeTracks({0, 1}, playlist.id);
    EXPECT_EQ(model->userPlaylists().first().subtitle, QStringLiteral("0 songs"));
    // Only out-of-range offsets: still announced and written.
    QFile::remove(playlistsFile());
    // Unlike moveTracks, which does nothing when no offset is in range, removeTracks announces and
    // writes even if it removed no track.
    const qsizetype before = changes.count();
    model->removeTracks({5}, playlist.id);
    EXPECT_EQ(changes.count(), before + 1);
    EXPECT_TRUE(QFile::exists(playlistsFile()));
}

TEST_F(MusicLibraryTest, SavingMixesUpsertingAndDeleting)
{
    library->setTracks(fourTracks());
    startModel();
    const MixRecipe recipe {QStringLiteral("rain"), QStringLiteral("Grey and warm"), {}, 10, MixAdventure::balanced,
        Date::fromReference(7)};
    const Playlist mix = model->saveMix(QStringLiteral(" Rain "), model->tracks(), recipe, QByteArray("cover"));
    EXPECT_EQ(mix.name, QStringLiteral("Rain"));
    // A mix shows the vibe of its recipe as its subtitle, where a plain playlist shows its song
    // count.
    EXPECT_EQ(mix.subtitle, QStringLiteral("Grey and warm"));
    EXPECT_TRUE(mix.isAIMix());
    EXPECT_EQ(mix.artworkImageData, QByteArray("cover"));
    EXPECT_EQ(storedOnDisk(), QList<Playlist> {mix});

    const Playlist other = model->createPlaylist(QStringLiteral("Other"));
    // An existing id stays where it is; its tracks are matched to the library.
    Playlist regenerated = mix.addingMixVersion(
        {current(QStringLiteral("C")), current(QStringLiteral("C"))}, recipe, Date::fromReference(9));
    model->upsertPlaylist(regenerated);
    EXPECT_EQ(names(model->userPlaylists()), (QStringList {"Other", "Rain"}));
    EXPECT_EQ(stableIDs(model->userPlaylists()[1].tracks), QStringList {"C"});
    EXPECT_EQ(model->userPlaylists()[1].mixVersions->size(), 1);
    // A new id goes first.
    Playlist imported = other;
    // With a fresh id the copy counts as a new playlist, although the rest of its content comes
    // from "Other".
    imported.id = QUuid::createUuid();
    imported.name = QStringLiteral("Imported");
    model->upsertPlaylist(imported);
    EXPECT_EQ(names(model->userPlaylists()), (QStringList {"Imported", "Other", "Rain"}));

    // Deleting a built-in id changes nothing but still writes.
    QFile::remove(playlistsFile());
    model->deletePlaylist(MusicLibrary::favoritesPlaylistID);
    EXPECT_EQ(names(storedOnDisk()), (QStringList {"Imported", "Other", "Rain"}));
    model->deletePlaylist(other.id);
    EXPECT_EQ(names(storedOnDisk()), (QStringList {"Imported", "Rain"}));
}

// Stored playlists and their versions are served with the library's current
// tracks: a renamed one reads its new title; one that left is dropped from
// the playlist and kept as stored in a version.
TEST_F(MusicLibraryTest, StoredPlaylistsAreServedWithTheLibrarysCurrentTracks)
{
    library->setTracks(fourTracks());
    startModel();
    const MixRecipe recipe {
        QStringLiteral("rain"), QStringLiteral("Grey"), {}, 2, MixAdventure::balanced, Date::fromReference(7)};
    const Playlist mix = model->saveMix(
        QStringLiteral("Rain"), {current(QStringLiteral("A")), current(QStringLiteral("B"))}, recipe, std::nullopt);
    // C is now the playlist's track, while A and B live on in its one version. The edits below can
    // thus tell the two rules apart.
    model->upsertPlaylist(mix.addingMixVersion({current(QStringLiteral("C"))}, recipe, Date::fromReference(9)));

    QList<MacTrack> edited = library->tracks();
    edited[1].descriptor.title = QStringLiteral("Renamed");
    edited[2].descriptor.title = QStringLiteral("Charlie Two");
    // Comes after the edits by index: removing A first would shift B and C down by one, and the
    // new titles would go to the wrong tracks.
    edited.removeFirst();
    library->setTracks(edited);
    const Playlist served = model->playlists().last();
    ASSERT_EQ(stableIDs(served.tracks), QStringList {"C"});
    EXPECT_EQ(served.tracks[0].title, QStringLiteral("Charlie Two"));
    ASSERT_EQ(served.mixVersions->size(), 1);
    const QList<Track> &version = served.mixVersions->first().tracks;
    ASSERT_EQ(stableIDs(version), (QStringList {"A", "B"}));
    // A has left the library, so there is no current value to serve and the version keeps the
    // stored title; B beside it is still there and shows its new one.
    EXPECT_EQ(version[0].title, QStringLiteral("Alpha"));
    EXPECT_EQ(version[1].title, QStringLiteral("Renamed"));
}

TEST_F(MusicLibraryTest, DetailsAndEnrichedAlbumMarks)
{
    library->setTracks(fourTracks());
    startModel();
    const Track a = current(QStringLiteral("A"));
    QSignalSpy detailChanges(model.get(), &MusicLibrary::detailsChanged);
    // The path is fetched once, before any change, so later reads through it do not wait for
    // pending writes. updateDetails must have the file in place when it returns.
    const QString detailsFile = file(MusicLibraryStore::kDetailsFileName);

    // Only unknown ids: nothing stored or announced, the file written anyway.
    model->updateDetails({{QUuid::createUuid(), TrackDetails {QStringLiteral("Jazz"), {}, {}, {}}}});
    EXPECT_EQ(detailChanges.count(), 0);
    EXPECT_EQ(test::readFile(detailsFile), QByteArray("{}"));
    EXPECT_FALSE(model->details(a));

    model->updateDetails({{a.id, TrackDetails {QStringLiteral("Jazz"), {"Writer"}, {}, {}}}});
    model->updateDetails({{a.id, TrackDetails {std::nullopt, {}, {"Producer"}, {}}}});
    EXPECT_EQ(detailChanges.count(), 2);
    // Replaced whole: the genre is gone.
    EXPECT_EQ(model->details(a), (TrackDetails {std::nullopt, {}, {"Producer"}, {}}));
    // A second model over the same folder loads the details from disk, so equality here shows that
    // the replacement was stored and not just held in memory.
    MusicLibrary reloaded(*library, defaults, modelFolder);
    EXPECT_EQ(reloaded.details(a), model->details(a));

    QSignalSpy markChanges(model.get(), &MusicLibrary::enrichedAlbumIDsChanged);
    const QString marksFile = file(MusicLibraryStore::kEnrichedAlbumsFileName);
    model->markAlbumEnriched(model->albums()[0]);
    EXPECT_EQ(QJsonDocument::fromJson(test::readFile(marksFile)).array(), QJsonArray {model->albums()[0].stableID});
    QFile::remove(marksFile);
    // Marking an album again is still announced, hence two signals, but it leaves the file alone,
    // which is why the file stays missing.
    model->markAlbumEnriched(model->albums()[0]);
    EXPECT_EQ(markChanges.count(), 2);
    EXPECT_FALSE(QFile::exists(marksFile));
}

TEST_F(MusicLibraryTest, AssigningAStoreAnnouncesRealChangesAndWritesNothing)
{
    library->setTracks(fourTracks());
    startModel();
    QSignalSpy changes(model.get(), &MusicLibrary::userPlaylistsChanged);
    // The model has no stored playlists yet, so assigning an empty list changes nothing and must
    // stay silent.
    model->setUserPlaylists({});
    EXPECT_EQ(changes.count(), 0);
    Playlist playlist;
    playlist.id = QUuid::createUuid();
    playlist.name = QStringLiteral("Assigned");
    model->setUserPlaylists({playlist});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(names(model->playlists()), (QStringList {"Made for You", "Assigned"}));
    // Assigning replaces the list in memory only; the edit methods are what write the file.
    EXPECT_FALSE(QFile::exists(playlistsFile()));
}

TEST_F(MusicLibraryTest, ServedListsAreBuiltOncePerChange)
{
    library->setTracks(fourTracks(pngOf(qRgb(200, 0, 0))));
    startModel();
    QSignalSpy trackChanges(model.get(), &MusicLibrary::tracksChanged);
    QSignalSpy albumChanges(model.get(), &MusicLibrary::albumsChanged);
    // Taken after the start, so the checks below count rebuilds from here and do not depend on how
    // many lists the start itself builds.
    const MusicLibrary::Rebuilds start = model->rebuilds();

    const QList<Album> first = model->albums();
    EXPECT_EQ(model->albums(), first);
    EXPECT_EQ(model->rebuilds().albums, start.albums + 1);
    model->tracks();
    model->tracks();
    // The track list was already built at the start, so reading it adds nothing, whereas the
    // albums are built when first asked for.
    EXPECT_EQ(model->rebuilds().tracks, start.tracks);

    const auto cover = model->playlists().first().artworkImageData;
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->startsWith("\xff\xd8")); // one usable image: its normalised JPEG
    model->playlists();
    // Two requests for the playlists, the one for the cover and the one just above, share a single
    // build.
    EXPECT_EQ(model->rebuilds().playlists, start.playlists + 1);
    EXPECT_EQ(model->rebuilds().dailyMixCovers, start.dailyMixCovers + 1);

    // A stored playlist's edit and a favourite change their lists alone: the
    // daily mix is neither picked again nor given a new cover, and after a
    // favourite the stored playlists stay.
    const int dailyMixes = model->rebuilds().dailyMixes;
    Playlist trip;
    trip.id = QUuid::createUuid();
    trip.name = QStringLiteral("Trip");
    model->setUserPlaylists({trip});
    const QList<Playlist> beforeFavorite = model->playlists();
    EXPECT_EQ(names(beforeFavorite), (QStringList {"Made for You", "Trip"}));
    EXPECT_EQ(model->rebuilds().dailyMixes, dailyMixes);
    library->setFavoriteIDs({"B"});
    const QList<Playlist> afterFavorite = model->playlists();
    EXPECT_EQ(names(afterFavorite), (QStringList {"Made for You", "Favorites", "Trip"}));
    EXPECT_EQ(afterFavorite[0], beforeFavorite[0]);
    EXPECT_EQ(afterFavorite[1].tracks.size(), 1);
    EXPECT_EQ(afterFavorite[2], beforeFavorite[1]);
    // Three builds so far: the first request, the one after "Trip" was assigned and the one after
    // the favourite was set. The daily mix was carried over each time, which the unchanged
    // counters below confirm.
    EXPECT_EQ(model->rebuilds().playlists, start.playlists + 3);
    EXPECT_EQ(model->rebuilds().dailyMixes, dailyMixes);
    EXPECT_EQ(model->rebuilds().dailyMixCovers, start.dailyMixCovers + 1);
    library->setFavoriteIDs({});
    EXPECT_EQ(names(model->playlists()), (QStringList {"Made for You", "Trip"}));

    // The next day: a new selection and a new cover.
    now = now.addDays(1);
    EXPECT_EQ(model->playlists().first().tracks.size(), 4);
    EXPECT_EQ(model->rebuilds().dailyMixCovers, start.dailyMixCovers + 2);
    // The key starts with the start of the day in seconds: 757382400 for the 1st plus 86400 gives
    // 757468800. A cover made for one day therefore cannot match the next.
    EXPECT_TRUE(model->dailyMixArtworkCache()->key.startsWith(QStringLiteral("757468800.0|")));

    // A change of the library's tracks rebuilds each list once more.
    QList<MacTrack> edited = library->tracks();
    edited[1].descriptor.title = QStringLiteral("Renamed");
    library->setTracks(edited);
    EXPECT_EQ(trackChanges.count(), 1);
    EXPECT_EQ(albumChanges.count(), 1);
    EXPECT_EQ(model->albums()[0].tracks[1].title, QStringLiteral("Renamed"));
    EXPECT_EQ(model->albums(), model->albums());
    // The second build comes from the changed tracks. The playlist, favourite and date changes in
    // between must not have touched the albums.
    EXPECT_EQ(model->rebuilds().albums, start.albums + 2);
    EXPECT_EQ(current(QStringLiteral("B")).title, QStringLiteral("Renamed"));
    EXPECT_EQ(model->rebuilds().tracks, start.tracks + 1);
}
