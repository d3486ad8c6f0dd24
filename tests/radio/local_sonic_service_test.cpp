// The sonic service over files made with ffmpeg, a generated network and a
// temporary home.
#include "platform/bookmark.h"
#include "platform/json_coding.h"
#include "tests/radio/model_file.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/radio/local_sonic_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <cmath>

using namespace velmo;

namespace {

class LocalSonicServiceTest : public test::TempHomeTest {
protected:
    // A service made with default options loads from and saves to this path, so tests can plant a
    // file here beforehand or read the result afterwards.
    QString sonicFile() const { return home.dataHome() + "/app.velmo.mac/sonic.json"; }

    // The fixed seed 3 gives the network the same weights on each run. Call this before making the
    // service; the tests without it expect isAvailable() to be false.
    void installModel() const
    {
        QDir().mkpath(LocalSonicService::modelFolder());
        test::patchNetwork(3).save(LocalSonicService::defaultModelPath());
    }

    // The source list follows ffmpeg's "-i": its first entry is the lavfi graph and further
    // entries are options for the output, such as a codec. The extension in the name picks the
    // file format.
    Track audioTrack(const QString &name, const QStringList &source = {"sine=frequency=440:duration=3"}) const
    {
        const QString path = home.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList {"-v", "error", "-y", "-f", "lavfi", "-i"} + source + QStringList {path});
        ffmpeg.waitForFinished(60000);
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        Track track;
        track.id = QUuid::createUuid();
        track.title = name;
        const auto bookmark = Bookmark::create(path);
        // EXPECT is used because ASSERT cannot return from a function with a result. On failure
        // the track comes back without a bookmark and the test is already marked as failed.
        EXPECT_TRUE(bookmark.ok());
        if (bookmark.ok())
            track.bookmark = *bookmark;
        return track;
    }

    // The tracks differ in format, sound and length. The noise has a fixed seed so that it too is
    // repeatable.
    QList<Track> threeTracks() const
    {
        return {audioTrack("a.flac"), audioTrack("b.wav", {"sine=frequency=880:duration=2"}),
            audioTrack("c.flac", {"anoisesrc=duration=2:seed=4"})};
    }

    // The store is read after the constructor has returned, so a test has to let the event loop
    // run before it relies on the index.
    static void loaded(LocalSonicService &service)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.isLoaded(); }, 10000));
    }

    // Spins the event loop until the pass is finished, so signals sent during the pass reach the
    // test's handlers.
    static void run(QCoro::Task<> pass) { QCoro::waitFor(pass); }

    // Text that is no JSON array gives an empty array, which the callers' size checks then catch.
    static QJsonArray fileArray(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).array();
    }
};

// The least a stored entry needs in these tests. Tempo fields are left out and added by the test
// that wants them; version 1 is the one the service keeps.
QJsonObject signature(const QString &id, QJsonArray embedding, qint64 version = 1)
{
    return {{"trackID", id}, {"embedding", embedding}, {"tagScores", QJsonArray {0.5}}, {"version", version}};
}

} // namespace

TEST_F(LocalSonicServiceTest, APassGivesEveryTrackItsSignatureAndSavesOnce)
{
    installModel();
    LocalSonicService service;
    loaded(service);
    ASSERT_TRUE(service.isAvailable());
    const QList<Track> tracks = threeTracks();

    QList<int> counts;
    QObject::connect(&service, &SonicService::analyzedCountChanged, [&] {
        counts.append(service.analyzedCount());
        // The card follows along while the file waits for the pass's end.
        EXPECT_FALSE(QFile::exists(sonicFile()));
    });
    run(service.analyzeLibrary(tracks, {}));
    // One signal comes per track, each after the count has risen, so the handler sees 1, 2 and 3.
    EXPECT_EQ(counts, (QList<int> {1, 2, 3}));
    EXPECT_FALSE(service.analyzing());

    const QJsonArray saved = fileArray(sonicFile());
    ASSERT_EQ(saved.size(), 3);
    for (const QJsonValue &value : saved) {
        const QJsonObject object = value.toObject();
        const QString id = object["trackID"].toString();
        // The text equals its own upper-case form, so the file holds ids without lower-case hex
        // digits.
        EXPECT_EQ(id, id.toUpper());
        const QJsonArray embedding = object["embedding"].toArray();
        // 200 and 50, checked below for the tags, are the widths of the two dense layers in
        // patchNetwork().
        ASSERT_EQ(embedding.size(), 200);
        double squares = 0;
        for (const QJsonValue &v : embedding)
            squares += v.toDouble() * v.toDouble();
        // The squares add up to 1 because the embedding is stored at unit length; the tolerance
        // covers float rounding.
        EXPECT_NEAR(squares, 1.0, 1e-5);
        EXPECT_EQ(object["tagScores"].toArray().size(), 50);
        EXPECT_EQ(object["version"].toInt(), 1);
        EXPECT_EQ(object["auxVersion"].toInt(), 1);
    }

    // A new service reads them back.
    LocalSonicService again;
    loaded(again);
    EXPECT_EQ(again.analyzedCount(), 3);

    // Nothing left to do: nothing is written.
    ASSERT_TRUE(QFile::remove(sonicFile()));
    QSignalSpy analyzing(&service, &LocalSonicService::analyzingChanged);
    run(service.analyzeLibrary(tracks, {}));
    // The flag still goes on and off once for a pass without work. The file removed above stays
    // away, which shows that no save took place.
    EXPECT_EQ(analyzing.count(), 2);
    EXPECT_FALSE(QFile::exists(sonicFile()));
    EXPECT_EQ(service.analyzedCount(), 3);
}

TEST_F(LocalSonicServiceTest, APausedPassWaitsForThePlayerAndACancelledOneKeepsWhatItMade)
{
    installModel();
    // Declared before the service, which holds a pointer to it, so that it is destroyed after the
    // service.
    test::ManualPlayerClock clock;
    LocalSonicService::Options options;
    options.clock = &clock;
    LocalSonicService service(options);
    loaded(service);
    const QList<Track> tracks = threeTracks();

    bool playing = true;
    // The callback reads the local by reference, so changing the variable later changes what the
    // pass is told.
    service.setShouldPauseAnalysis([&] { return playing; });
    // The task is kept instead of being passed to run(), which would block for as long as the
    // player counts as playing.
    QCoro::Task<> pass = service.analyzeLibrary(tracks, {});
    // Clock time and 200 ms of real event loop both go by, enough for a pass that ignored the
    // pause to show itself.
    clock.advance(10);
    QTest::qWait(200);
    EXPECT_EQ(service.analyzedCount(), 0);
    EXPECT_FALSE(pass.isReady());
    playing = false;
    // The clock moves once more after the flag has changed, so that a pass waiting on it can ask
    // again.
    clock.advance(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pass.isReady(); }, 60000));
    EXPECT_EQ(service.analyzedCount(), 3);

    // Cancelled after the second of three: two are saved.
    LocalSonicService::Options other;
    // A separate store keeps the three signatures saved above out of this service. Its count
    // therefore starts at zero and reaches 2 after the second track.
    other.storePath = home.filePath("other.json");
    LocalSonicService cancelled(other);
    loaded(cancelled);
    CancellationSource cancel;
    // Cancelling from inside the signal places it exactly between the second and third track, with
    // no timing involved.
    QObject::connect(&cancelled, &SonicService::analyzedCountChanged, [&] {
        if (cancelled.analyzedCount() == 2)
            cancel.cancel();
    });
    run(cancelled.analyzeLibrary(tracks, cancel.token()));
    EXPECT_EQ(cancelled.analyzedCount(), 2);
    EXPECT_EQ(fileArray(home.filePath("other.json")).size(), 2);
    EXPECT_FALSE(cancelled.analyzing());
}

TEST_F(LocalSonicServiceTest, TheTempoIsFoldedAndNeedsConfidence)
{
    struct Case {
        double bpm;
        double confidence;
        std::optional<double> tempo;
    };
    // Tempos are doubled or halved into the range from 85 up to but not including 170: 84.9
    // becomes 169.8 and 170 becomes 85. A confidence of 0.49 is too low, and a tempo of 0 gives
    // none however confident it is.
    const Case cases[] = {{60, 0.8, 120}, {200, 0.8, 100}, {170, 0.8, 85}, {84.9, 0.8, 169.8},
        {120, 0.49, std::nullopt}, {0, 0.9, std::nullopt}};
    QJsonArray array;
    QList<QUuid> ids;
    for (const Case &c : cases) {
        ids.append(QUuid::createUuid());
        QJsonObject object = signature(Json::uuidText(ids.last()), {1.0});
        object["bpm"] = c.bpm;
        object["bpmConfidence"] = c.confidence;
        array.append(object);
    }
    const QUuid without = QUuid::createUuid();
    // A tempo without any stated confidence must count as unknown, like one with too little.
    QJsonObject noConfidence = signature(Json::uuidText(without), {1.0});
    noConfidence["bpm"] = 120;
    array.append(noConfidence);
    // The folder may not exist yet in the fresh home, and the file has to be in place before the
    // service is made, as that is when it loads.
    QDir().mkpath(QFileInfo(sonicFile()).path());
    test::writeFile(sonicFile(), QJsonDocument(array).toJson());

    LocalSonicService service;
    loaded(service);
    // No model was installed, so the tempos below come from the stored file alone.
    EXPECT_FALSE(service.isAvailable());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const auto tempo = service.tempo(ids[i]);
        // ASSERT stops the test here, so the expected value is read below only when both sides
        // have one.
        ASSERT_EQ(tempo.has_value(), cases[i].tempo.has_value()) << i;
        if (tempo) {
            EXPECT_NEAR(*tempo, *cases[i].tempo, 1e-3) << i;
        }
    }
    EXPECT_FALSE(service.tempo(without).has_value());
    EXPECT_FALSE(service.tempo(QUuid::createUuid()).has_value());
}

TEST_F(LocalSonicServiceTest, NeighboursComeBestFirstFromTheFile)
{
    const QString seed = "0A0A0A0A-0000-0000-0000-000000000001";
    // The number is padded to twelve digits to make a full id. The letters in the first group
    // matter: they let toLower() below spell the same id differently.
    const auto id = [](int n) { return QString("0A0A0A0A-0000-0000-0000-%1").arg(n, 12, 10, QChar('0')); };
    // Against the seed (1, 0) the products are 0.8 for 4, 0.7 for 7, 0 for 6 and -0.6 for the
    // later entry of 2. Had the first entry of 2 counted, its 0.6 would have put it ahead of 6.
    QJsonArray array {
        signature(seed, {1.0, 0.0}),
        signature(id(2), {0.6, 0.8}),
        signature(id(3), {1.0}), // another length: last
        signature(id(4), {0.8, 0.6}),
        signature(id(5), {0.99, 0.1}, 2), // version 2: dropped
        signature(id(6), {0.0, 1.0}), // removed from the library
        signature(id(2).toLower(), {-0.6, -0.8}), // repeated: the later one counts
        signature(id(7), {0.7, 0.7}),
    };
    QDir().mkpath(QFileInfo(sonicFile()).path());
    test::writeFile(sonicFile(), QJsonDocument(array).toJson());

    LocalSonicService service;
    loaded(service);
    // Eight entries less the version 2 one and less the repeated id leave six.
    EXPECT_EQ(service.analyzedCount(), 6);
    const auto uuid = [](const QString &text) { return QUuid::fromString(text); };
    // Five of the six come back, as the seed is not its own neighbour.
    EXPECT_EQ(service.similarTrackIDs(uuid(seed), 10),
        (QList<QUuid> {uuid(id(4)), uuid(id(7)), uuid(id(6)), uuid(id(2)), uuid(id(3))}));
    EXPECT_EQ(service.similarTrackIDs(uuid(seed), 2), (QList<QUuid> {uuid(id(4)), uuid(id(7))}));
    EXPECT_TRUE(service.similarTrackIDs(uuid(seed), 0).isEmpty());
    // Entry 5 was dropped on loading, so as a seed it is unknown and has no neighbours.
    EXPECT_TRUE(service.similarTrackIDs(uuid(id(5)), 10).isEmpty());

    QList<Track> tracks;
    // The library list leaves out 6, which is in the index, so its place in the ranking must close
    // up. The seed is in the list and must still not be returned.
    for (const int n : {1, 2, 3, 4, 7}) {
        Track track;
        track.id = uuid(n == 1 ? seed : id(n));
        track.title = QString::number(n);
        tracks.append(track);
    }
    QStringList titles;
    for (const Track &track : service.similarTracks(uuid(seed), 10, tracks))
        titles.append(track.title);
    EXPECT_EQ(titles, (QStringList {"4", "7", "2", "3"}));

    // The next save drops version 2 and keeps the rest.
    ASSERT_TRUE(SonicStore(sonicFile()).save(service.index().all()));
    EXPECT_EQ(fileArray(sonicFile()).size(), 6);
}

TEST_F(LocalSonicServiceTest, WithoutAModelNothingIsAnalysed)
{
    const QList<Track> tracks {audioTrack("a.flac")};
    LocalSonicService service;
    loaded(service);
    EXPECT_FALSE(service.isAvailable());
    run(service.analyzeLibrary(tracks, {}));
    // Both kinds of pass have to end by themselves without a network and leave no file behind.
    run(service.backfillTempo(tracks, {}));
    EXPECT_EQ(service.analyzedCount(), 0);
    EXPECT_FALSE(QFile::exists(sonicFile()));
}

TEST_F(LocalSonicServiceTest, ALoudFloatFileGivesNoSignatureAndOthersAreStillSaved)
{
    installModel();
    LocalSonicService service;
    loaded(service);
    // The square wave reaches 10 times full scale, and the 32-bit float format keeps such samples
    // where an integer format would clip them. The loud track comes first, so a signature for the
    // second proves that the pass went on.
    const QList<Track> tracks {
        audioTrack("loud.wav", {"aevalsrc=10*sgn(sin(2*PI*200*t)):s=44100:d=2", "-c:a", "pcm_f32le"}),
        audioTrack("a.flac")};
    run(service.analyzeLibrary(tracks, {}));
    EXPECT_FALSE(service.index().signatures.contains(tracks[0].id));
    EXPECT_TRUE(service.index().signatures.contains(tracks[1].id));
    EXPECT_EQ(fileArray(sonicFile()).size(), 1);
}
