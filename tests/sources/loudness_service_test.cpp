/*
 * Runs the analysis pass over small libraries of generated audio and checks what it stores, in
 * memory and in its two JSON files. A test copies audio into the home, reads it into tracks, and
 * waits for analyzeLibrary() while the service's signals and predicates are recorded. The tests
 * cover repeated, paused, narrowed and cancelled passes, damaged files and the switch that turns
 * the gain off. A service reads its stored values when it is built, so files and defaults have to
 * be prepared before that.
 */
#include "tests/sources/source_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include "platform/app_paths.h"
#include "platform/json_coding.h"
#include "platform/user_defaults.h"
#include "velmo/library/track_reader.h"
#include "velmo/sources/loudness_analyzer.h"
#include "velmo/sources/loudness_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

class LoudnessServiceTest : public test::TempHomeTest {
protected:
    // A library track over a copy of `source` in the home's music folder.
    Track libraryTrack(const QString &source, const QString &name)
    {
        const QString path = home.filePath(QStringLiteral("music/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QFile::copy() does not overwrite, so each track in a test needs a name of its own.
        EXPECT_TRUE(QFile::copy(source, path));
        const std::optional<MacTrack> record = TrackReader::read(path, false);
        EXPECT_TRUE(record) << name.toStdString();
        return record ? Track::fromMacTrack(*record) : Track {};
    }

    static QString supportFile(const char *name)
    {
        return QDir(AppPaths::applicationSupportDirectory()).filePath(QString::fromLatin1(name));
    }

    // A missing or unreadable file gives an empty object, so a comparison fails with a clear
    // difference and the test does not crash.
    static QJsonObject fileObject(const char *name)
    {
        const std::optional<QJsonDocument> document = Json::parse(test::readFile(supportFile(name)));
        return document ? document->object() : QJsonObject();
    }

    // waitFor() runs an event loop until the pass has ended, so timers and queued signals are
    // served while the test waits.
    static void run(LoudnessService &service, const QList<Track> &tracks, const CancellationToken &cancel = {})
    {
        QCoro::waitFor(service.analyzeLibrary(tracks, cancel));
    }

    // `home` belongs to the base class and so exists before this initialiser uses it.
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
};

// The parameter is the number of files measured at once. The same expectations hold for 1 and 3,
// so the outcome may not depend on it.
class LoudnessPass : public LoudnessServiceTest, public ::testing::WithParamInterface<int> { };

} // namespace

// Measured tracks are stored under their upper-case id with the rule's gain;
// silent, missing and unbookmarked ones get nothing and are tried again,
// but a pass that changes nothing leaves both files alone.
TEST_P(LoudnessPass, StoresTheRuleGainOfEachMeasuredTrack)
{
    const Track sine = libraryTrack(test::quietSine(), QStringLiteral("sine.flac"));
    const Track silent = libraryTrack(test::silence(), QStringLiteral("silent.flac"));
    // The track is read while its file still exists and the file is removed afterwards, which
    // leaves a complete record that points to nothing.
    Track gone = libraryTrack(test::quietSine(), QStringLiteral("gone.flac"));
    QFile::remove(home.filePath(QStringLiteral("music/gone.flac")));
    // Same audio but a new id: if this track were measured after all, it would show up as a second
    // key in the maps.
    Track unbookmarked = sine;
    unbookmarked.id = QUuid::createUuid();
    unbookmarked.bookmark.reset();
    // The silent track comes first, so a track without a result must not end the pass for those
    // behind it.
    const QList<Track> tracks {silent, sine, gone, unbookmarked};

    LoudnessService service(defaults, {.concurrentMeasurements = GetParam()});
    QSignalSpy analyzing(&service, &LoudnessService::analyzingChanged);
    QSignalSpy gains(&service, &LoudnessService::gainsChanged);
    run(service, tracks);

    const QString key = Json::uuidText(sine.id);
    ASSERT_EQ(key, key.toUpper());
    // Measured once more, directly from the source. The library's copy has the same bytes, which
    // is why the values below can be compared exactly.
    const std::optional<LoudnessAnalyzer::Result> measured = LoudnessAnalyzer::measure(test::quietSine());
    ASSERT_TRUE(measured);
    const double expectedGain = LoudnessAnalyzer::normalisationGain(*measured);
    // The sine lies near -20 LUFS, and -14 - (-20) gives 6 dB.
    EXPECT_NEAR(expectedGain, 6.0, 0.1);
    EXPECT_EQ(service.gains(), (LoudnessMap {{key, expectedGain}}));
    EXPECT_EQ(service.lufs(), (LoudnessMap {{key, measured->lufs}}));
    EXPECT_EQ(service.gain(sine.id), float(expectedGain));
    EXPECT_EQ(service.gain(silent.id), 0.0f);
    EXPECT_FALSE(service.analyzing());
    // One change when the pass begins and one when it ends.
    EXPECT_EQ(analyzing.count(), 2);
    // Four tracks but one signal, since only one of them got a gain.
    EXPECT_EQ(gains.count(), 1);

    // Compact JSON, read back by the next start.
    EXPECT_EQ(fileObject(LoudnessService::kGainsFileName), (QJsonObject {{key, expectedGain}}));
    EXPECT_EQ(fileObject(LoudnessService::kLufsFileName), (QJsonObject {{key, measured->lufs}}));
    EXPECT_FALSE(test::readFile(supportFile(LoudnessService::kGainsFileName)).contains(' '));
    EXPECT_EQ(LoudnessService(defaults).gains(), service.gains());

    // The silent track is measured again, in vain: neither file is written.
    ASSERT_TRUE(QFile::remove(supportFile(LoudnessService::kGainsFileName)));
    ASSERT_TRUE(QFile::remove(supportFile(LoudnessService::kLufsFileName)));
    run(service, tracks);
    EXPECT_FALSE(QFile::exists(supportFile(LoudnessService::kGainsFileName)));
    EXPECT_FALSE(QFile::exists(supportFile(LoudnessService::kLufsFileName)));
    // Two more changes show that the second pass really ran, so the missing files are not owed to
    // a pass that never started.
    EXPECT_EQ(analyzing.count(), 4);
    EXPECT_EQ(service.gains().size(), 1);
}

// Looking a large library over leaves the main thread free: the call comes
// back with the pass under way, and a library whose files are gone measures
// nothing.
TEST_F(LoudnessServiceTest, ALargeLibraryIsLookedOverOffTheMainThread)
{
    const Track gone = libraryTrack(test::quietSine(), QStringLiteral("gone.flac"));
    ASSERT_TRUE(QFile::remove(home.filePath(QStringLiteral("music/gone.flac"))));
    // All 20,000 tracks share one record whose file is missing; the new ids below make them
    // separate tracks, each of which has to be looked up.
    QList<Track> tracks(20000, gone);
    for (Track &track : tracks)
        track.id = QUuid::createUuid();

    LoudnessService service(defaults);
    QCoro::Task<> pass = service.analyzeLibrary(tracks);
    // A QCoro task starts at once and runs to its first suspension. That it is not ready here
    // means the call came back with work still to do.
    EXPECT_FALSE(pass.isReady());
    EXPECT_TRUE(service.analyzing());
    QCoro::waitFor(pass);
    EXPECT_FALSE(service.analyzing());
    EXPECT_TRUE(service.gains().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Measurements, LoudnessPass, ::testing::Values(1, 3),
    [](const auto &info) { return std::to_string(info.param) + "AtOnce"; });

TEST_F(LoudnessServiceTest, NormalisationSwitchReadsOnlyABooleanAndIsWrittenOnEveryAssignment)
{
    const QUuid stored = QUuid::createUuid();
    const QUuid unknown = QUuid::createUuid();
    // Written before the loop, as each service below reads its gains from this file when it is
    // built.
    test::writeFile(
        supportFile(LoudnessService::kGainsFileName), Json::compact(QJsonObject {{Json::uuidText(stored), 4.5}}));
    struct Case {
        const char *name;
        std::optional<QVariant> value;
        bool enabled;
    };
    // Anything but a Boolean leaves normalisation on: the string "no" and the number 0 are not
    // read as false.
    const Case cases[] = {
        {"missing", std::nullopt, true},
        {"false", QVariant(false), false},
        {"true", QVariant(true), true},
        {"a string", QVariant(QStringLiteral("no")), true},
        {"a number", QVariant(qint64(0)), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults are shared by all cases, so the value written at the end of the last one
        // has to go first.
        defaults.remove(QString::fromLatin1(LoudnessService::kEnabledKey));
        if (c.value)
            defaults.set(QString::fromLatin1(LoudnessService::kEnabledKey), *c.value);
        LoudnessService service(defaults);
        EXPECT_EQ(service.enabled(), c.enabled);
        EXPECT_EQ(service.gain(stored), c.enabled ? 4.5f : 0.0f);
        EXPECT_EQ(service.gain(unknown), 0.0f);

        // The unchanged value is written back too, as a Boolean.
        QSignalSpy changed(&service, &LoudnessService::enabledChanged);
        service.setEnabled(c.enabled);
        EXPECT_EQ(defaults.boolValue(QString::fromLatin1(LoudnessService::kEnabledKey)), c.enabled);
        service.setEnabled(!c.enabled);
        // Switching off hides the stored gain and does not delete it: 4.5 is back as soon as the
        // switch is on.
        EXPECT_EQ(service.gain(stored), c.enabled ? 0.0f : 4.5f);
        // Two assignments but one signal: the first repeated the current value, which is written
        // but not announced.
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST_F(LoudnessServiceTest, DamagedFilesReadAsEmptyAndAreKeptAsideWhenReplaced)
{
    // Two kinds of damage: this text breaks off and is no JSON at all, while the next one parses
    // but holds a string where a number belongs.
    test::writeFile(supportFile(LoudnessService::kGainsFileName), "{\"A\": 1.5,");
    test::writeFile(supportFile(LoudnessService::kLufsFileName), R"({"A":"loud"})");
    LoudnessService service(defaults);
    EXPECT_TRUE(service.gains().isEmpty());
    EXPECT_TRUE(service.lufs().isEmpty());

    const Track sine = libraryTrack(test::quietSine(), QStringLiteral("sine.flac"));
    run(service, {sine});
    EXPECT_EQ(fileObject(LoudnessService::kGainsFileName).keys(), QStringList {Json::uuidText(sine.id)});
    EXPECT_EQ(fileObject(LoudnessService::kLufsFileName).keys(), QStringList {Json::uuidText(sine.id)});
    const QStringList asides = QDir(AppPaths::applicationSupportDirectory())
                                   .entryList({QStringLiteral("loudness*.damaged-*")}, QDir::Files, QDir::Name);
    // The lufs file comes first because '-' sorts before '.'.
    ASSERT_EQ(asides.size(), 2);
    EXPECT_TRUE(asides[0].startsWith(QLatin1String("loudness-lufs.damaged-")));
    EXPECT_TRUE(asides[1].startsWith(QLatin1String("loudness.damaged-")));
}

// Nothing is opened while the player plays; the pass asks again two seconds
// later and goes on at the first "no".
TEST_F(LoudnessServiceTest, APausedPassWaitsAndGoesOnWhenThePredicateLetsGo)
{
    const Track sine = libraryTrack(test::quietSine(), QStringLiteral("sine.flac"));
    LoudnessService service(defaults);
    QElapsedTimer clock;
    QList<qint64> askedAt;
    QList<qsizetype> storedWhenAsked;
    bool secondPassReturnedAtOnce = false;
    service.setShouldPauseAnalysis([&] {
        askedAt.append(clock.elapsed());
        storedWhenAsked.append(service.gains().size());
        // The current call is already in the list, so a size of 1 means the first question. It is
        // answered with a pause, and each later one lets the pass go on.
        if (askedAt.size() == 1) {
            // A pass while one runs returns at once and changes nothing.
            QCoro::Task<> second = service.analyzeLibrary({sine});
            secondPassReturnedAtOnce = second.isReady();
            return true;
        }
        return false;
    });
    clock.start();
    run(service, {sine});

    EXPECT_TRUE(secondPassReturnedAtOnce);
    ASSERT_EQ(askedAt.size(), 2);
    // The wait is two seconds; the bound allows 5 % less, the margin Qt gives its coarse timers.
    EXPECT_GE(askedAt[1] - askedAt[0], 1900);
    // Nothing was stored at the second question either, so no result came in during the pause.
    EXPECT_EQ(storedWhenAsked, (QList<qsizetype> {0, 0}));
    EXPECT_EQ(service.gains().keys(), QStringList {Json::uuidText(sine.id)});
}

// While the application is in use the pass measures one file at a time, and
// widens again as soon as it is left alone.
TEST_F(LoudnessServiceTest, ANarrowedPassMeasuresOneFileAtATime)
{
    QList<Track> tracks;
    for (int i = 0; i < 4; ++i)
        tracks << libraryTrack(test::quietSine(), QStringLiteral("sine-%1.flac").arg(i));
    LoudnessService narrowed(defaults, {.concurrentMeasurements = 3});
    int asked = 0;
    // Says yes each time and counts the questions; the four expected below mean one for each file.
    narrowed.setShouldNarrowAnalysis([&] { return ++asked > 0; });
    run(narrowed, tracks);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(narrowed.widestRun(), 1);
    EXPECT_EQ(narrowed.gains().size(), 4);

    // A folder of its own keeps this service from finding the gains that the first one stored,
    // which would leave it nothing to measure.
    LoudnessService idle(defaults, {.directory = home.filePath(QStringLiteral("idle")), .concurrentMeasurements = 3});
    idle.setShouldNarrowAnalysis([] { return false; });
    run(idle, tracks);
    EXPECT_EQ(idle.widestRun(), 3);
    EXPECT_EQ(idle.gains(), narrowed.gains());
}

TEST_F(LoudnessServiceTest, CancellingDuringALongFileKeepsWhatCameBeforeAndStillWrites)
{
    const Track sine = libraryTrack(test::quietSine(), QStringLiteral("sine.flac"));
    // Twenty minutes of audio, so that cancelling 100 ms after the first gain falls within its
    // measurement.
    const Track longTrack = libraryTrack(test::soxStereo(QStringLiteral("sine-20min.flac"),
                                             {QStringLiteral("synth"), QStringLiteral("1200"), QStringLiteral("sine"),
                                                 QStringLiteral("500"), QStringLiteral("gain"), QStringLiteral("-12")}),
        QStringLiteral("long.flac"));
    LoudnessService service(defaults);
    CancellationSource cancel;
    // Once the short track is in, the long one is being measured.
    QObject::connect(&service, &LoudnessService::gainsChanged, &service,
        [&] { QTimer::singleShot(100, &service, [&] { cancel.cancel(); }); });
    run(service, {sine, longTrack}, cancel.token());

    const QStringList expected {Json::uuidText(sine.id)};
    EXPECT_EQ(service.gains().keys(), expected);
    EXPECT_EQ(service.lufs().keys(), expected);
    // The files are written although the pass was cancelled, and the long track leaves no partial
    // value in them.
    EXPECT_EQ(fileObject(LoudnessService::kGainsFileName).keys(), expected);
    EXPECT_EQ(fileObject(LoudnessService::kLufsFileName).keys(), expected);
    EXPECT_FALSE(service.analyzing());
}
