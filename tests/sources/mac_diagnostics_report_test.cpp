/*
 * Builds a diagnostics report from a small library in a temporary home, writes it as JSON and
 * checks what lands on disk. The fixture's members go into makeDiagnosticsReport,
 * writeDiagnosticsReport saves the result, and written() reads the file back, so the counts are
 * judged from the file and not from the report object. Tracks need real files behind them, because
 * the report counts missing sources. The last test looks at the write itself and at what a failure
 * leaves behind.
 */
#include "velmo/sources/mac_diagnostics_report.h"

#include "platform/bookmark.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/library/library_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/unwritable_folder.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>

using namespace velmo;

namespace {

class DiagnosticsReportTest : public test::TempHomeTest {
protected:
    // The order of these members matters: the music library takes the library and the defaults,
    // and the online switch takes the defaults, so both must be constructed before their users and
    // are destroyed after them.
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacLibrary library {std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library")))};
    MusicLibrary intelligence {library, defaults};
    OnlineFeatures online {defaults};

    // A track of `album` whose source is an empty file `name` in the home.
    MacTrack trackOf(int number, const QString &name, const QString &album)
    {
        // The file is written before the bookmark is made from its path. The band name is derived
        // from the album, so tracks of one album share it: Dawn, Dawn and Dusk give two albums and
        // two artists.
        const QString path = home.filePath(QStringLiteral("Music/") + name);
        test::writeFile(path, {});
        MacTrack track = test::makeTrack(number, album, album + QStringLiteral(" Band"));
        track.descriptor.fileName = name;
        track.bookmark = Bookmark::create(path).value();
        return track;
    }

    // A failed write is recorded but does not stop the test; a file that does not parse then gives
    // an empty object, and the caller's checks fail on it.
    QJsonObject written(const MacDiagnosticsReport &report)
    {
        const QString file = home.filePath(QStringLiteral("velmo Diagnostics.json"));
        const Result<void> result = writeDiagnosticsReport(report, file);
        EXPECT_TRUE(result) << result.error().message.toStdString();
        return QJsonDocument::fromJson(test::readFile(file)).object();
    }
};

} // namespace

// The file holds exactly the report's keys. Extensions count in small
// letters, a deleted source counts as missing, and no path, file name or
// title of the library appears.
TEST_F(DiagnosticsReportTest, CountsTheLibraryAndNamesNoneOfIt)
{
    library.setTracks({trackOf(1, QStringLiteral("Intro.MP3"), QStringLiteral("Dawn")),
        trackOf(2, QStringLiteral("Song.mp3"), QStringLiteral("Dawn")),
        trackOf(3, QStringLiteral("Live.flac"), QStringLiteral("Dusk"))});
    // Deleted only now, since trackOf needs the file to make the bookmark. The track stays in the
    // library, so it still counts as a song and as an mp3.
    ASSERT_TRUE(QFile::remove(home.filePath(QStringLiteral("Music/Song.mp3"))));
    library.setFavoriteIDs({library.tracks()[0].libraryID});
    Playlist road;
    road.id = QUuid::createUuid();
    road.name = QStringLiteral("Road Trip");
    intelligence.setUserPlaylists({road});
    online.setEnabled(false);

    // The report's time has whole seconds, so the lower bound is set one second back. A report
    // made at 12:00:00.4 says 12:00:00, which is earlier than the moment the test began but later
    // than 11:59:59.4.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const MacDiagnosticsReport report = makeDiagnosticsReport(library, intelligence, online, true);
    const QJsonObject json = written(report);

    // QJsonObject gives its keys sorted, capitals before small letters, so a new key must go into
    // this list at its sorted place: appVersion comes before appleIntelligenceConfigured.
    EXPECT_EQ(json.keys(),
        QStringList({"albumCount", "appBuild", "appVersion", "appleIntelligenceConfigured", "architecture",
            "artistCount", "formatCounts", "generatedAt", "macOSVersion", "missingSourceCount", "onlineFeaturesEnabled",
            "playlistCount", "receiverRunning", "songCount"}));
    EXPECT_EQ(json["songCount"], 3);
    EXPECT_EQ(json["albumCount"], 2);
    EXPECT_EQ(json["artistCount"], 2);
    // The daily mix and favourites, which the model makes, and the user's.
    EXPECT_EQ(json["playlistCount"], 3);
    EXPECT_EQ(json["missingSourceCount"], 1);
    // Intro.MP3 and the deleted Song.mp3 share one entry, which makes two.
    EXPECT_EQ(json["formatCounts"].toObject(), QJsonObject({{"flac", 1}, {"mp3", 2}}));
    EXPECT_EQ(json["onlineFeaturesEnabled"], false);
    EXPECT_EQ(json["appleIntelligenceConfigured"], true);
    EXPECT_EQ(json["receiverRunning"], true);
    EXPECT_EQ(json["appVersion"], QStringLiteral(VELMO_TEST_VERSION));
    EXPECT_EQ(json["appBuild"], QStringLiteral("unknown"));
    EXPECT_EQ(json["macOSVersion"], QSysInfo::prettyProductName());
    // The tool's output ends in a line break, hence the trim.
    EXPECT_EQ(json["architecture"], QString::fromUtf8(test::runTool("uname", {"-m"}).trimmed()));
    // Two empty texts would pass the comparison above, so emptiness is ruled out separately.
    EXPECT_FALSE(json["architecture"].toString().isEmpty());

    const QString generatedAt = json["generatedAt"].toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(generatedAt)
                    .hasMatch())
        << generatedAt.toStdString();
    // The trailing Z makes this a UTC time, which compares directly with the two UTC bounds.
    const QDateTime at = QDateTime::fromString(generatedAt, Qt::ISODate);
    EXPECT_GE(at, before);
    EXPECT_LE(at, QDateTime::currentDateTimeUtc());

    const QString text = QString::fromUtf8(test::readFile(home.filePath(QStringLiteral("velmo Diagnostics.json"))));
    // The search is case-sensitive, so the key songCount does not count as the title Song.
    for (const QString &secret : {home.path(), QStringLiteral("Intro"), QStringLiteral("Song"), QStringLiteral("Dawn"),
             QStringLiteral("Band"), QStringLiteral("Road")})
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
}

// An empty library counts nothing; an empty format map is still an object.
TEST_F(DiagnosticsReportTest, AnEmptyLibraryCountsNothing)
{
    // Each test gets a new fixture and home, so nothing set in the test above is left here.
    const QJsonObject json = written(makeDiagnosticsReport(library, intelligence, online, false));
    for (const char *key : {"songCount", "albumCount", "artistCount", "missingSourceCount"})
        EXPECT_EQ(json[QLatin1String(key)], 0) << key;
    EXPECT_TRUE(json["formatCounts"].isObject());
    EXPECT_TRUE(json["formatCounts"].toObject().isEmpty());
    // Nothing has called setEnabled in this test, so this is the value without a stored choice.
    EXPECT_EQ(json["onlineFeaturesEnabled"], true);
    EXPECT_EQ(json["receiverRunning"], false);
}

// A report replaces the file that is there whole; one that cannot be written
// leaves it as it was and says why.
TEST_F(DiagnosticsReportTest, AFailedWriteKeepsTheFormerFile)
{
    const QString folder = home.filePath(QStringLiteral("Reports"));
    const QString file = QDir(folder).filePath(QStringLiteral("velmo Diagnostics.json"));
    // Far longer than a report: if the write only covered the start of the file, the rest of the x
    // bytes would follow the JSON and the parse below would fail.
    test::writeFile(file, QByteArray(10000, 'x'));
    MacDiagnosticsReport report = makeDiagnosticsReport(library, intelligence, online, false);
    ASSERT_TRUE(writeDiagnosticsReport(report, file));
    const QByteArray former = test::readFile(file);
    EXPECT_EQ(QJsonDocument::fromJson(former).object(), report.toJson());

    // Changes the report so that a write which went through after all would give other bytes than
    // the former ones.
    report.songCount = 7;
    test::ScopedUnwritableFolder unwritable(folder);
    // Folder permissions do not bind every user, root for example; without them the write would
    // succeed and the checks below would mean nothing.
    if (!unwritable.active())
        GTEST_SKIP() << "the folder stays writable here";
    const Result<void> failed = writeDiagnosticsReport(report, file);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message.contains(QLatin1String("velmo Diagnostics.json")));
    EXPECT_EQ(test::readFile(file), former);
}
