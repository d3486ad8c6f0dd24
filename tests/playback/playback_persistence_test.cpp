// The stored playback state: its JSON, its keys, and what damaged values read as.
#include "platform/json_coding.h"
#include "platform/user_defaults.h"
#include "tests/playback/listening_history_fixture.h"
#include "tests/support/io_counters.h"
#include "tests/support/temp_home.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>

using namespace velmo;

namespace {

// Both stores work on the one settings file in the test's own home folder. Tests either save
// through a store and look at the raw value, or plant a raw value and load it, so each direction
// is checked without leaning on the other. defaults is declared first because the stores are built
// from it.
class PlaybackPersistence : public test::TempHomeTest {
protected:
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferencesStore {defaults};

    QJsonObject storedObject(const QString &key) const
    {
        // An absent key, or text that is not a JSON object, gives an empty object.
        return QJsonDocument::fromJson(defaults.dataValue(key).value_or(QByteArray())).object();
    }
};

// Every optional member is set, so a round trip covers them all. The fractional 12.75 is exact in
// binary, which allows comparison with ==.
MacPlaybackSession session()
{
    MacPlaybackSession s;
    s.queueIDs = {"a", "b", "c"};
    s.currentTrackID = "b";
    s.elapsed = 12.75;
    s.duration = 200;
    s.queueTitle = QStringLiteral("Blue Hour");
    s.shuffleEnabled = true;
    s.unshuffledQueueIDs = QStringList {"c", "b", "a"};
    s.playCounted = true;
    s.savedAt = Date::fromReference(60);
    return s;
}

// The number is padded to twelve decimal digits, so event(7) has an id ending in 000000000007. Id,
// track and time all depend on n, which lets a single comparison tell which event stands at a
// position.
MacListeningEvent event(int n)
{
    return {QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'))),
        QStringLiteral("track-%1").arg(n), QStringLiteral("Song"), QStringLiteral("Artist"), QStringLiteral("Album"),
        201, Date::fromReference(700000000.5 + n)};
}

} // namespace

TEST_F(PlaybackPersistence, SessionIsWrittenWithItsOwnMemberNames)
{
    persistence.saveSession(session());
    const QJsonObject json = storedObject(MacPlaybackPersistence::kSessionKey);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical, not in the order
    // of the members.
    EXPECT_EQ(json.keys(),
        QStringList({"currentTrackID", "duration", "elapsed", "playCounted", "queueIDs", "queueTitle", "savedAt",
            "shuffleEnabled", "unshuffledQueueIDs"}));
    EXPECT_EQ(json["savedAt"].toDouble(), 60); // 2001-01-01 00:01:00 UTC
    EXPECT_EQ(json["elapsed"].toDouble(), 12.75);
    EXPECT_EQ(persistence.load().session, session());

    // Absent optionals are left out and read back absent.
    MacPlaybackSession thin = session();
    thin.queueTitle.reset();
    thin.unshuffledQueueIDs.reset();
    persistence.saveSession(thin);
    EXPECT_FALSE(storedObject(MacPlaybackPersistence::kSessionKey).contains("unshuffledQueueIDs"));
    EXPECT_EQ(persistence.load().session, thin);

    // Saving no session removes the key rather than storing an empty value.
    persistence.saveSession(std::nullopt);
    EXPECT_FALSE(defaults.contains(MacPlaybackPersistence::kSessionKey));
    EXPECT_FALSE(persistence.load().session);
}

TEST_F(PlaybackPersistence, ASessionLackingARequiredMemberIsNoSession)
{
    // Each round starts from a complete session, so the removed member is the only reason for the
    // refusal.
    for (const char *member : {"playCounted", "queueIDs", "savedAt", "currentTrackID"}) {
        QJsonObject json = session().toJson();
        json.remove(member);
        defaults.set(MacPlaybackPersistence::kSessionKey, Json::compact(json));
        EXPECT_FALSE(persistence.load().session) << member;
    }
    // Text cut off in the middle must read as no session too.
    defaults.set(MacPlaybackPersistence::kSessionKey, QByteArray("{\"queueIDs\":"));
    EXPECT_FALSE(persistence.load().session);
}

TEST_F(PlaybackPersistence, ASessionThatCannotBeWrittenLeavesNoOlderOneBehind)
{
    persistence.saveSession(session());
    MacPlaybackSession broken = session();
    // JSON has no NaN, so this session cannot be encoded. The key must then go: keeping it would
    // bring back the earlier session as if it were the latest.
    broken.elapsed = std::nan("");
    persistence.saveSession(broken);
    EXPECT_FALSE(defaults.contains(MacPlaybackPersistence::kSessionKey));
}

TEST_F(PlaybackPersistence, RepeatModeReadsOnlyItsOwnNames)
{
    // QVariant keeps the stored type, so the last case is a real bool and not the text "true".
    // Names are matched by exact case, and whatever is not recognised falls back to off.
    const std::pair<QVariant, DesktopRepeatMode> cases[] = {
        {QStringLiteral("all"), DesktopRepeatMode::all},
        {QStringLiteral("one"), DesktopRepeatMode::one},
        {QStringLiteral("ONE"), DesktopRepeatMode::off},
        {QStringLiteral("shuffle"), DesktopRepeatMode::off},
        {QVariant(true), DesktopRepeatMode::off},
    };
    for (const auto &[stored, expected] : cases) {
        defaults.set(MacPlaybackPersistence::kRepeatModeKey, stored);
        EXPECT_EQ(persistence.load().repeatMode, expected) << stored.toString().toStdString();
    }
    persistence.saveRepeatMode(DesktopRepeatMode::one);
    EXPECT_EQ(defaults.stringValue(MacPlaybackPersistence::kRepeatModeKey), QStringLiteral("one"));
}

TEST_F(PlaybackPersistence, ListeningHistoryRoundTripsAndOneBadValueEmptiesItsMap)
{
    const PlayCountMap counts {{"a", 3}, {"b", 1}};
    const LastPlayedMap lastPlayed {{"a", Date::fromUnix(1700000000.25)}};
    persistence.saveListening(counts, lastPlayed, {event(1), event(2)});
    // Last-played times are stored as seconds since 1970, unlike a session's savedAt, which counts
    // from 2001.
    EXPECT_EQ(defaults.dictionaryValue(MacPlaybackPersistence::kLastPlayedKey)->value("a"), 1700000000.25);
    MacPlaybackStoredState state = persistence.load();
    EXPECT_EQ(state.playCounts, counts);
    EXPECT_EQ(state.lastPlayed, lastPlayed);
    EXPECT_EQ(state.listeningEvents, QList<MacListeningEvent>({event(1), event(2)}));
    const QJsonObject first = QJsonDocument::fromJson(*defaults.dataValue(MacPlaybackPersistence::kListeningEventsKey))
                                  .array()[0]
                                  .toObject();
    // The id is stored in lower case and without braces.
    EXPECT_EQ(first["id"].toString(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(
        first.keys(), QStringList({"albumTitle", "artist", "durationSeconds", "id", "playedAt", "title", "trackID"}));

    // The shared library model reads what the player writes.
    MacLibrary library(std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library"))));
    // The model gets the same defaults object, so both sides must agree on keys and number
    // formats.
    MusicLibrary model(library, defaults, home.filePath(QStringLiteral("library")));
    Track a;
    a.stableID = "a";
    EXPECT_EQ(model.playCount(a), 3);
    EXPECT_EQ(model.lastPlayed(a), Date::fromUnix(1700000000.25));

    // One value of the wrong type, the text "2" or the bool true, must empty its whole map, the
    // good entry for "a" included.
    defaults.set(MacPlaybackPersistence::kPlayCountsKey, QVariantMap {{"a", 3}, {"b", QStringLiteral("2")}});
    defaults.set(MacPlaybackPersistence::kLastPlayedKey, QVariantMap {{"a", 1.5}, {"b", true}});
    state = persistence.load();
    EXPECT_TRUE(state.playCounts.isEmpty());
    EXPECT_TRUE(state.lastPlayed.isEmpty());
    // The two events from the first save are still there, since only the maps were overwritten.
    EXPECT_EQ(state.listeningEvents.size(), 2); // the parts stand alone
}

TEST_F(PlaybackPersistence, ListeningEventsKeepTheNewest25000)
{
    QList<MacListeningEvent> events;
    for (int n = 0; n < 30000; ++n)
        events.append(event(n));
    persistence.saveListening({}, {}, events);
    QList<MacListeningEvent> loaded = persistence.load().listeningEvents;
    ASSERT_EQ(loaded.size(), 25000);
    // 30000 events less the 25000 kept drop numbers 0 to 4999 from the front, so 5000 is now the
    // oldest.
    EXPECT_EQ(loaded.first(), event(5000));
    EXPECT_EQ(loaded.last(), event(29999));

    // 25,001 stored by someone else read as the last 25,000.
    QJsonArray stored;
    for (int n = 0; n < 25001; ++n)
        stored.append(event(n).toJson());
    // Set directly, past the trimming in saveListening, so the limit must hold on loading as well:
    // of 25001 events only number 0 is dropped.
    defaults.set(MacPlaybackPersistence::kListeningEventsKey, Json::compact(stored));
    loaded = persistence.load().listeningEvents;
    ASSERT_EQ(loaded.size(), 25000);
    EXPECT_EQ(loaded.first(), event(1));

    // One event without its id spoils the whole list.
    QJsonObject broken = event(7).toJson();
    broken.remove("id");
    defaults.set(MacPlaybackPersistence::kListeningEventsKey, Json::compact(QJsonArray {event(1).toJson(), broken}));
    EXPECT_TRUE(persistence.load().listeningEvents.isEmpty());
}

TEST_F(PlaybackPersistence, PreferencesAreSanitisedOnTheWayInAndOut)
{
    // change edits the JSON of default preferences before it is stored; check gets what load makes
    // of it.
    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> change;
        std::function<void(const MacPlaybackPreferences &)> check;
    };
    // Two outcomes are told apart. A value out of range is pulled to the nearest limit, so a
    // crossfade of 1 becomes 3 and one of 60 becomes 12. An object that cannot be decoded reads as
    // plain defaults altogether.
    const Case cases[] = {
        {"9 gains",
            [](auto &j) {
                // Ten bands are needed; a shorter list is replaced by zeros as a whole, not
                // padded.
                j["equalizerGains"] = QJsonArray {1, 2, 3, 4, 5, 6, 7, 8, 9};
            },
            [](auto &p) { EXPECT_EQ(p.equalizerGains, QList<float>(10, 0.0f)); }},
        {"a gain of 20",
            [](auto &j) {
                // Ten values, so the list stands and just its ends are limited, 20 to 12 and -30
                // to -12.
                j["equalizerGains"] = QJsonArray {20, 0, 0, 0, 0, 0, 0, 0, 0, -30};
            },
            [](auto &p) {
                EXPECT_EQ(p.equalizerGains, QList<float>({12, 0, 0, 0, 0, 0, 0, 0, 0, -12}));
            }},
        {"crossfade 1", [](auto &j) { j["crossfadeDuration"] = 1; },
            [](auto &p) { EXPECT_EQ(p.crossfadeDuration, 3); }},
        {"crossfade 60", [](auto &j) { j["crossfadeDuration"] = 60; },
            [](auto &p) { EXPECT_EQ(p.crossfadeDuration, 12); }},
        {"volume 1.5", [](auto &j) { j["volume"] = 1.5; }, [](auto &p) { EXPECT_EQ(p.volume, 1.0); }},
        {"preamp -40", [](auto &j) { j["equalizerPreamp"] = -40; }, [](auto &p) { EXPECT_EQ(p.equalizerPreamp, -12); }},
        {"no matchSourceSampleRate",
            [](auto &j) {
                // This valid volume must be lost too, since a missing member discards the whole
                // object.
                j["volume"] = 0.3;
                j.remove("matchSourceSampleRate");
            },
            [](auto &p) { EXPECT_EQ(p, MacPlaybackPreferences()); }},
        {"a gain beyond a 32-bit number",
            [](auto &j) {
                // 1e40 exceeds the largest float, about 3.4e38. It counts as undecodable and is
                // not limited to 12 as the gain of 20 is.
                j["equalizerGains"] = QJsonArray {1e40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            },
            [](auto &p) { EXPECT_EQ(p, MacPlaybackPreferences()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject json = MacPlaybackPreferences().toJson();
        json["gaplessEnabled"] = false;
        c.change(json);
        // Stored past save(), so that load() has to do the sanitising.
        defaults.set(MacPlaybackPreferencesStore::kPreferencesKey, Json::compact(json));
        c.check(preferencesStore.load());
    }

    // Written sanitised: a crossfade of 20 as 12, eleven gains as ten zeros.
    MacPlaybackPreferences unsanitised;
    unsanitised.crossfadeDuration = 20;
    unsanitised.equalizerGains = QList<float>(11, 4.0f);
    unsanitised.volume = std::nan("");
    preferencesStore.save(unsanitised);
    // The raw JSON is read here, because load() would sanitise again and hide what save() wrote.
    const QJsonObject json = storedObject(MacPlaybackPreferencesStore::kPreferencesKey);
    EXPECT_EQ(json["crossfadeDuration"].toDouble(), 12);
    EXPECT_EQ(json["equalizerGains"].toArray(), QJsonArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(json["volume"].toDouble(), 1);
    EXPECT_EQ(json.size(), 9);
}

TEST_F(PlaybackPersistence, PreferencesWriteSinglePrecisionValuesAsSet)
{
    MacPlaybackPreferences preferences;
    // Widened to double, 0.6f is 0.6000000238418579. The file must hold the short 0.6 instead,
    // which still becomes the same float when it is read and narrowed, as the last check confirms.
    preferences.equalizerGains = {0.6f, -7.2f, 0.1f, 0, 0, 0, 0, 0, 0, 3.3f};
    preferences.equalizerPreamp = 1.1f;
    preferencesStore.save(preferences);
    const QByteArray text = *defaults.dataValue(MacPlaybackPreferencesStore::kPreferencesKey);
    EXPECT_TRUE(text.contains("\"equalizerGains\":[0.6,-7.2,0.1,0,0,0,0,0,0,3.3]")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"equalizerPreamp\":1.1")) << text.toStdString();
    EXPECT_EQ(preferencesStore.load(), preferences);
}

// A session saved every 5 s of playback beside a full listening history: the
// main thread writes no file, and a save costs kilobytes, not the history.
TEST_F(PlaybackPersistence, SessionSavesBesideAFullHistoryWriteKilobytesOffTheMainThread)
{
    persistence.saveListening(test::playCounts(0), test::lastPlayed(0), test::listeningEvents(0));
    // The full history has to be on disk before counting starts, or its bytes would be charged to
    // the session saves.
    ASSERT_TRUE(defaults.synchronize());

    const qint64 mainThreadBefore = test::bytesWrittenByThisThread();
    for (int step = 1; step <= 50; ++step) {
        persistence.saveSession(test::sessionAt(step));
        QCoreApplication::processEvents();
    }
    // A fresh UserDefaults on the same path sees just what has reached the disk, not the values
    // held by defaults. The step is read from elapsed; -1 stands for no stored session.
    const auto storedStep = [this] {
        UserDefaults reopened(defaults.filePath());
        const std::optional<MacPlaybackSession> stored = MacPlaybackPersistence(reopened).load().session;
        return stored ? int(stored->elapsed) : -1;
    };
    // The saves are written in the background, so the last step may take a while to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedStep() == 50; }, 10000));
    // A few bytes that wake event loops aside.
    EXPECT_LT(test::bytesWrittenByThisThread() - mainThreadBefore, QFileInfo(defaults.filePath()).size() / 8);

    // Each save written on its own, as one a second apart would be.
    for (int step = 51; step <= 100; ++step) {
        // Counted for the whole process, since the writing need not happen on this thread.
        const qint64 before = test::bytesWrittenByProcess();
        persistence.saveSession(test::sessionAt(step));
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_LT(test::bytesWrittenByProcess() - before, 64 * 1024) << "save " << step;
    }
    UserDefaults reopened(defaults.filePath());
    const MacPlaybackStoredState stored = MacPlaybackPersistence(reopened).load();
    // The newest session must be there and the history still that of step 0, untouched by a
    // hundred session saves.
    EXPECT_EQ(stored.session, test::sessionAt(100));
    EXPECT_EQ(stored.listeningEvents, test::listeningEvents(0));
}

// Killed at a random moment while it saves, the writer leaves every key
// whole: each reads back as one of the values it wrote, nothing is damaged.
TEST_F(PlaybackPersistence, EveryKeyReadsBackWholeAfterAKillAtARandomMoment)
{
    // The mode is passed on to the writer program. "later" waits longer, as that writer leaves it
    // to the store when to write.
    struct Round {
        const char *mode;
        int fromMs, toMs; // when the kill comes after the writer is ready
    };
    int round = 0;
    for (const Round &r : {Round {"now", 100, 900}, Round {"later", 800, 2000}}) {
        const QString mode = QString::fromLatin1(r.mode);
        SCOPED_TRACE(r.mode);
        // Each round has its own folder, killed-1 and killed-2, so nothing left by one writer can
        // be taken for the other's.
        const QString folder = home.filePath(QStringLiteral("killed-%1").arg(++round));
        const QString file = folder + QStringLiteral("/defaults.json");
        QProcess writer;
        writer.start(QStringLiteral(VELMO_PLAYBACK_STORE_WRITER), {file, mode});
        // The writer prints "ready" only after step 0 has been synchronised. From then on every
        // key has a value on disk, which is why a missing session below is a failure.
        ASSERT_TRUE(writer.waitForReadyRead(60000)) << writer.readAllStandardError().toStdString();
        ASSERT_EQ(writer.readLine().trimmed(), "ready");
        // The upper bound is exclusive: "now" is killed after 100 to 899 ms.
        QThread::msleep(QRandomGenerator::global()->bounded(r.fromMs, r.toMs));
        ::kill(pid_t(writer.processId()), SIGKILL);
        // The file is opened only once the process is gone, so no write can overlap the reading.
        ASSERT_TRUE(writer.waitForFinished(10000));

        QDirIterator files(folder, {QStringLiteral("*.damaged-*")}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(files.hasNext()) << "set aside: " << files.next().toStdString();
        UserDefaults reopened(file);
        const MacPlaybackStoredState stored = MacPlaybackPersistence(reopened).load();
        ASSERT_TRUE(stored.session);
        // Session and history are saved by separate calls, so a kill may leave them at different
        // steps. Each key therefore names its own step and is compared with the fixture's value
        // for that step: a session of step 7 beside a history of step 6 passes, a mixture within
        // one key does not.
        const int sessionStep = int(stored.session->elapsed);
        EXPECT_EQ(*stored.session, test::sessionAt(sessionStep));
        // Stops the test before first() is called on an empty list.
        ASSERT_EQ(stored.listeningEvents.size(), MacPlaybackPersistence::kListeningEventLimit);
        // The first event's number is the step: mid(5) cuts "Song " from "Song 12" and leaves 12.
        const int eventsStep = stored.listeningEvents.first().title.mid(5).toInt();
        EXPECT_EQ(stored.listeningEvents, test::listeningEvents(eventsStep));
        const int countsStep = int(stored.playCounts.value(QStringLiteral("track-0")));
        EXPECT_EQ(stored.playCounts, test::playCounts(countsStep));
        // track-0 was played at 1.6e9 plus the step, so 1600000012 gives step 12.
        const int lastPlayedStep = int(stored.lastPlayed.value(QStringLiteral("track-0")).sinceUnix() - 1.6e9);
        EXPECT_EQ(stored.lastPlayed, test::lastPlayed(lastPlayedStep));
        std::printf("[ killed  ] %s: session of step %d, history of step %d\n", r.mode, sessionStep, eventsStep);
    }
}
