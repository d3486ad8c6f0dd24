// The artist notes service over the real sources and a temporary home: its
// memory, its disk cache and its shared lookups.
#include "tests/artists/artist_notes_fixture.h"

#include "platform/atomic_file.h"
#include "velmo/artists/artist_notes_disk_cache.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/library/name_keys.h"

#include <QDir>

using namespace velmo;
using test::FakeHttpResponse;

namespace {

class ArtistNotesServiceTest : public test::ArtistNotesFixture {
protected:
    // Every service made here works on the same folder, so replacing the current one acts as a
    // restart: the memory is lost and the disk cache stays. The look-ups go through the fixture's
    // sources and so reach the fake server.
    std::unique_ptr<ArtistNotesService> makeService()
    {
        return std::make_unique<ArtistNotesService>(
            ArtistNotesService::Options {ArtistNotesService::standardDirectory(),
                [this](QString artist) { return sources.fetchDeezerPhoto(artist); },
                [this](QString artist) { return sources.fetchWikipediaBiography(artist); }});
    }

    // Empty when there is no standard folder.
    QString folder() const { return ArtistNotesService::standardDirectory().value_or(QString()); }
    QString notesFile() const { return QDir(folder()).filePath(QStringLiteral("notes.json")); }
    // A file that is missing or cannot be read gives an empty object, the same as a file without
    // notes.
    QJsonObject notesJson() const
    {
        const Result<QByteArray> bytes = AtomicFile::read(notesFile());
        return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    }
    // A photo look-up that goes out sends one Deezer search, so this counts look-ups, whether they
    // found something or not.
    int searches() const { return int(paths().count("/search/artist")); }

    // Built after the base fixture and destroyed before it, so the sources its callbacks use exist
    // for as long as it does.
    std::unique_ptr<ArtistNotesService> service = makeService();
};

// Starts all ten calls before it awaits the first. QCoro tasks begin to run when they are called,
// so the calls overlap. Awaiting each one inside the first loop would run them in turn and prove
// nothing about sharing.
QCoro::Task<std::vector<std::optional<QByteArray>>> tenPhotos(ArtistNotesService &service)
{
    std::vector<QCoro::Task<std::optional<QByteArray>>> calls;
    // The two spellings differ in case and in a leading blank but mean the same key. Call 0 uses
    // "Nova Lane", so that is the spelling that starts the look-up. The two flags are online and
    // look-up allowed.
    for (int i = 0; i < 10; ++i)
        calls.push_back(service.photo(i % 2 ? QStringLiteral(" nova lane") : QStringLiteral("Nova Lane"), true, true));
    std::vector<std::optional<QByteArray>> photos;
    for (QCoro::Task<std::optional<QByteArray>> &call : calls) {
        std::optional<QByteArray> photo = co_await call;
        photos.push_back(std::move(photo));
    }
    co_return photos;
}

TEST_F(ArtistNotesServiceTest, FoundNotesAreKeptOnDiskAndAnsweredOfflineAfterARestart)
{
    serveNovaLanePhoto();
    serveNovaLaneBiography();
    EXPECT_EQ(run(service->photo(QStringLiteral("Nova Lane"), true, true)), photo);
    EXPECT_EQ(run(service->biography(QStringLiteral("Nova Lane"), true)), novaLaneExtract);
    // The file name comes from the folded key, not from the spelling asked for, so another
    // spelling finds the same photo.
    const QString photoFile = stableFileKey(QStringLiteral("nova lane")) + QStringLiteral(".jpg");
    EXPECT_EQ(notesJson(),
        (QJsonObject {{QStringLiteral("nova lane"),
            QJsonObject {{QStringLiteral("bio"), novaLaneExtract}, {QStringLiteral("imageFile"), photoFile}}}}));
    EXPECT_EQ(AtomicFile::read(QDir(folder()).filePath(photoFile)).valueOr(QByteArray()), photo);

    // The new service is asked offline and in other spellings. The request count must not move,
    // which shows that the answers come from disk.
    const qsizetype seen = server.requests().size();
    service = makeService();
    EXPECT_EQ(run(service->photo(QStringLiteral("NOVA LANE "), false, true)), photo);
    EXPECT_EQ(run(service->biography(QStringLiteral("nova lane"), false)), novaLaneExtract);
    EXPECT_EQ(run(service->cachedInfo(QStringLiteral("nova lane"))), (ArtistInfo {photo, novaLaneExtract}));
    EXPECT_EQ(server.requests().size(), seen);
}

TEST_F(ArtistNotesServiceTest, OneLookupServesEveryConcurrentCallerOfAKey)
{
    serveNovaLanePhoto();
    const std::vector<std::optional<QByteArray>> photos = run(tenPhotos(*service));
    ASSERT_EQ(photos.size(), 10u);
    for (const std::optional<QByteArray> &each : photos)
        EXPECT_EQ(each, photo);
    // Ten calls cost one search and one picture download.
    EXPECT_EQ(searches(), 1);
    EXPECT_EQ(paths().count("/images/artist/abc/1000x1000.jpg"), 1);
    // The search carries the first caller's spelling, not the lower-case key under which the calls
    // are joined.
    const QUrlQuery query(QUrl(QString::fromLatin1(server.requests().first().target)).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("Nova Lane"));
    // Found once, answered from memory after.
    EXPECT_EQ(run(service->photo(QStringLiteral("nova lane"), true, true)), photo);
    EXPECT_EQ(searches(), 1);
}

TEST_F(ArtistNotesServiceTest, AMissWritesNothingAndTheNextCallAsksAgain)
{
    // The search answers with an empty list here, while both Wikipedia paths have no answer and
    // give a 404. Either way the result is a plain miss.
    deezerFinds({});
    EXPECT_EQ(run(service->photo(QStringLiteral("Nova Lane"), true, true)), std::nullopt);
    EXPECT_EQ(run(service->biography(QStringLiteral("Nova Lane"), true)), std::nullopt);
    run(service->settle());
    EXPECT_FALSE(QFileInfo::exists(notesFile()));
    EXPECT_EQ(run(service->photo(QStringLiteral("Nova Lane"), true, true)), std::nullopt);
    // One search per call: the first miss was not remembered in memory either.
    EXPECT_EQ(searches(), 2);
    // Offline, placeholder names and a look-up not allowed ask nothing.
    const qsizetype seen = server.requests().size();
    EXPECT_EQ(run(service->photo(QStringLiteral("Nova Lane"), false, true)), std::nullopt);
    EXPECT_EQ(run(service->photo(QStringLiteral("Nova Lane"), true, false)), std::nullopt);
    // The leading blank shows that the name is tidied before it is compared with the placeholder
    // names.
    EXPECT_EQ(run(service->photo(QStringLiteral(" Various Artists"), true, true)), std::nullopt);
    EXPECT_EQ(server.requests().size(), seen);
}

TEST_F(ArtistNotesServiceTest, APhotoAndABiographyFoundApartAreMerged)
{
    serveNovaLaneBiography();
    EXPECT_EQ(run(service->biography(QStringLiteral("Nova Lane"), true)), novaLaneExtract);
    // Served only now, so that the photo arrives in a look-up of its own, after the biography was
    // stored.
    serveNovaLanePhoto();
    EXPECT_EQ(run(service->photo(QStringLiteral("Nova Lane"), true, true)), photo);
    EXPECT_EQ(run(service->cachedInfo(QStringLiteral("nova lane"))), (ArtistInfo {photo, novaLaneExtract}));
    // The file is checked besides the service's answer, since a save of the photo that dropped the
    // biography would show only after a restart.
    const QJsonObject note = notesJson().value(QStringLiteral("nova lane")).toObject();
    EXPECT_EQ(note.value(QStringLiteral("bio")).toString(), novaLaneExtract);
    // The note holds just the file's name; the image bytes lie in a file beside it.
    EXPECT_EQ(note.value(QStringLiteral("imageFile")).toString(),
        ArtistNotesDiskCache::photoFileName(QStringLiteral("nova lane")));
}

TEST_F(ArtistNotesServiceTest, ADamagedNotesFileIsPutAsideAndReplaced)
{
    ASSERT_TRUE(AtomicFile::write(notesFile(), "{ not json"));
    // Notes that cannot be parsed count as no notes, and the call ends normally.
    EXPECT_EQ(run(service->cachedInfo(QStringLiteral("nova lane"))), std::nullopt);
    serveNovaLaneBiography();
    EXPECT_EQ(run(service->biography(QStringLiteral("Nova Lane"), true)), novaLaneExtract);
    // The new file starts afresh with the one artist just found.
    EXPECT_EQ(notesJson().keys(), QStringList {QStringLiteral("nova lane")});
    // The part after "damaged-" is matched by a wildcard because it is not fixed. The old bytes
    // must survive unchanged, so that nothing the user had is lost.
    const QStringList aside = QDir(folder()).entryList({QStringLiteral("notes.damaged-*.json")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(AtomicFile::read(QDir(folder()).filePath(aside.first())).valueOr(QByteArray()), "{ not json");
}

TEST_F(ArtistNotesServiceTest, AStoredPhotoThatIsEmptyOrNoImageIsNoPhoto)
{
    const QString photoFile = ArtistNotesDiskCache::photoFileName(QStringLiteral("nova lane"));
    ASSERT_TRUE(AtomicFile::write(notesFile(),
        QJsonDocument(
            QJsonObject {{QStringLiteral("nova lane"), QJsonObject {{QStringLiteral("imageFile"), photoFile}}}})
            .toJson()));
    // One file of zero bytes and one holding text: both exist under the right name, and neither
    // may be shown as a photo.
    for (const QByteArray &stored : {QByteArray(), QByteArray("<html>")}) {
        ASSERT_TRUE(AtomicFile::write(QDir(folder()).filePath(photoFile), stored));
        // A new service for each round, so that the answer comes from the file just written and
        // not from what the last round left in memory.
        service = makeService();
        // Asked offline, so a look-up cannot cover for the bad file.
        EXPECT_EQ(run(service->photo(QStringLiteral("Nova Lane"), false, true)), std::nullopt);
        const std::optional<ArtistInfo> info = run(service->cachedInfo(QStringLiteral("nova lane")));
        // The note itself exists, so there is a value, but one with neither photo nor biography.
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->isEmpty());
    }
    // The seam's rule holds: zero photo bytes count as none.
    EXPECT_TRUE((ArtistInfo {QByteArray(), std::nullopt}).isEmpty());
}

TEST_F(ArtistNotesServiceTest, WithoutAFolderNotesLiveInMemoryOnly)
{
    // No folder and no biography look-up are given. The service has to cope with both being
    // absent.
    service = std::make_unique<ArtistNotesService>(ArtistNotesService::Options {
        std::nullopt, [this](QString artist) { return sources.fetchDeezerPhoto(artist); }, {}});
    serveNovaLanePhoto();
    EXPECT_EQ(run(service->photo(QStringLiteral("Nova Lane"), true, true)), photo);
    // Offline and without a folder, so only the memory can answer.
    EXPECT_EQ(run(service->photo(QStringLiteral("Nova Lane"), false, true)), photo);
    // With an empty callback a biography is simply not found, even online.
    EXPECT_EQ(run(service->biography(QStringLiteral("Nova Lane"), true)), std::nullopt);
    // Nothing may create the standard folder on the side.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST(ArtistNotesBiography, LongBiographiesAreClipped)
{
    const auto letters = [](int count) { return QString(count, QLatin1Char('a')); };
    QString withStop = letters(500);
    // Index 299 is the 300th character. The clipped text ends with this stop, so it has 300
    // characters and gets no ellipsis.
    withStop[299] = QLatin1Char('.');
    struct Case {
        const char *what;
        QString text;
        QString expected;
    };
    // The limit is 420 characters, and the ellipsis comes on top: 421 letters become 420 and the
    // ellipsis. A flag is two code points, or four UTF-16 units, so 421 flags are 1684 units.
    // Cutting by units would keep only 105 of them.
    const QList<Case> cases {
        {"420 stay whole", letters(420), letters(420)},
        {"421 without a stop", letters(421), letters(420) + QChar(0x2026)},
        {"500 with a stop at 300", withStop, withStop.left(300)},
        {"trimmed first", QStringLiteral("  Short.\n"), QStringLiteral("Short.")},
        // Characters, not code units: 421 flags are cut to 420.
        {"grapheme clusters", QStringLiteral("🇬🇧").repeated(421), QStringLiteral("🇬🇧").repeated(420) + QChar(0x2026)},
    };
    for (const Case &each : cases)
        EXPECT_EQ(ArtistNotesService::clippedBiography(each.text), each.expected) << each.what;
}

} // namespace
