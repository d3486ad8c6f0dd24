/*
 * Exercises a settings store that keeps small values in one JSON file, with a backup copy beside
 * it, and large values in files of their own in a subfolder. Most tests write through one
 * UserDefaults, let it go out of scope or synchronize it, and then open a second one on the same
 * path to see what really reached the disk. Others damage files, fill the disk or kill a writing
 * process between those two steps. The fixture's temporary home gives the tests their folder, and
 * its helpers find the store's files there.
 */
#include "platform/user_defaults.h"

#include "tests/support/io_counters.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPoint>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmo;

class UserDefaultsTest : public test::TempHomeTest {
protected:
    QString path() const { return UserDefaults::standardFilePath(); }
    QString folder() const { return QFileInfo(path()).absolutePath(); }
    // Lists the names of damaged files the store has kept. The subfolder is appended to the folder
    // as it stands, so it must start with a slash, as "/defaults.values" does.
    QStringList setAside(const QString &subfolder = QString()) const
    {
        return QDir(folder() + subfolder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
    }

    const QString historyKey = QStringLiteral("mac.listening.events.v1");
    QString valuesFolder() const { return folder() + QStringLiteral("/defaults.values"); }
    // The files the history has (one, unless a copy still names another).
    QStringList historyFiles() const
    {
        QStringList paths;
        // The wildcard allows for a part of the name that differs between saves, so two
        // generations of the same key would both be listed.
        for (const QString &name :
            QDir(valuesFolder()).entryList({QStringLiteral("mac.listening.events.v1.*value")}, QDir::Files))
            paths.append(valuesFolder() + QLatin1Char('/') + name);
        return paths;
    }
    // Gives an empty string when the key has no file, which QFileInfo::exists() reports as not
    // existing.
    QString historyFile() const { return historyFiles().value(0); }
};

TEST_F(UserDefaultsTest, StandardFileLivesInTheXdgConfigHome)
{
    EXPECT_EQ(path(), home.configHome() + QStringLiteral("/app.velmo.mac/defaults.json"));
}

TEST_F(UserDefaultsTest, EveryTypeReadsBackAsWrittenAfterARestart)
{
    const QVariantMap dictionary {{QStringLiteral("a"), qint64(3)}, {QStringLiteral("b"), QVariant(false)}};
    const QVariantList array {QVariant(true), QVariant(2.5), QStringLiteral("x")};
    {
        // Nothing here calls synchronize(): leaving the scope has to bring the values to disk
        // before the second store reads them.
        UserDefaults defaults(path());
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.flag"), false));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.count"), 42));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.big"), qint64(1) << 60));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.ratio"), 0.75));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.name"), QStringLiteral("Beyoncé")));
        // The length is passed because the data starts with a NUL, at which a plain C string would
        // end.
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.blob"), QByteArray("\x00\x01\xff", 3)));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.when"), QVariant::fromValue(Date::fromReference(10.5))));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.list"), array));
        ASSERT_TRUE(defaults.set(QStringLiteral("mac.map"), dictionary));
    }
    UserDefaults reopened(path());
    EXPECT_EQ(reopened.boolValue(QStringLiteral("mac.flag")), false);
    // The stored type must survive too, since a Boolean read back as a number would fail the typed
    // getters.
    EXPECT_EQ(reopened.object(QStringLiteral("mac.flag"))->metaType(), QMetaType::fromType<bool>());
    EXPECT_FALSE(reopened.integerValue(QStringLiteral("mac.flag")).has_value()) << "a Boolean is not a number";
    EXPECT_EQ(reopened.integerValue(QStringLiteral("mac.count")), 42);
    EXPECT_FALSE(reopened.boolValue(QStringLiteral("mac.count")).has_value());
    EXPECT_EQ(reopened.integerValue(QStringLiteral("mac.big")), qint64(1) << 60);
    EXPECT_EQ(reopened.doubleValue(QStringLiteral("mac.ratio")), 0.75);
    // An integer may be read as a double, while neither number nor Boolean stands in for the
    // other.
    EXPECT_EQ(reopened.doubleValue(QStringLiteral("mac.count")), 42.0);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("mac.name")), QStringLiteral("Beyoncé"));
    EXPECT_EQ(reopened.dataValue(QStringLiteral("mac.blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(reopened.dateValue(QStringLiteral("mac.when")), Date::fromReference(10.5));
    EXPECT_EQ(reopened.arrayValue(QStringLiteral("mac.list")), array);
    EXPECT_EQ(reopened.dictionaryValue(QStringLiteral("mac.map")), dictionary);
    // Numeric QVariants compare equal across types, so false equals 0 and the map comparison above
    // would not notice a Boolean that had turned into a number.
    EXPECT_EQ(reopened.dictionaryValue(QStringLiteral("mac.map"))->value(QStringLiteral("b")).metaType(),
        QMetaType::fromType<bool>());
}

TEST_F(UserDefaultsTest, MissingKeyIsNotFalse)
{
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.contains(QStringLiteral("mac.flag")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("mac.flag")).has_value());
    defaults.set(QStringLiteral("mac.flag"), false);
    // Added and removed before synchronize(), the key must be missing both in this store and in a
    // fresh one.
    defaults.remove(QStringLiteral("mac.flag"));
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(UserDefaults(path()).contains(QStringLiteral("mac.flag")));
}

TEST_F(UserDefaultsTest, SignalsOncePerRealChangeOfAKey)
{
    UserDefaults defaults(path());
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.set(QStringLiteral("a"), 1);
    defaults.set(QStringLiteral("a"), 1);
    defaults.set(QStringLiteral("a"), 1.0); // another type is a change
    defaults.set(QStringLiteral("b"), true);
    defaults.remove(QStringLiteral("missing"));
    // Two signals belong to a, for 1 and then 1.0, and one to b. Setting the same 1 again and
    // removing a key that was never there give none.
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(spy.at(2).at(0).toString(), QStringLiteral("b"));
}

// A slider dragged: one change per turn of the event loop. The caller's
// thread writes nothing (a few bytes that wake event loops aside); the
// store's own thread writes at most about once a second, not once per change
// (each time the main file and its copy).
TEST_F(UserDefaultsTest, ChangesAreWrittenOffTheCallersThreadABurstAtATime)
{
    UserDefaults defaults(path());
    // A long value makes the main file several thousand bytes, so one write of it stands out
    // clearly from the few bytes that wake event loops.
    defaults.set(QStringLiteral("mac.name"), QString(4000, QLatin1Char('n')));
    defaults.set(QStringLiteral("mac.volume"), 0.0);
    ASSERT_TRUE(defaults.synchronize());
    // The size of the main file serves as the unit for both limits below. It is taken after
    // synchronize(), so the first save is not counted in the measurement.
    const qint64 oneWrite = QFileInfo(path()).size();
    const qint64 processBefore = test::bytesWrittenByProcess();
    const qint64 threadBefore = test::bytesWrittenByThisThread();
    QElapsedTimer elapsed;
    elapsed.start();
    for (int step = 1; step <= 200; ++step) {
        defaults.set(QStringLiteral("mac.volume"), step / 200.0);
        // Running the event loop after each step gives the store 200 separate turns in which it
        // could write.
        QCoreApplication::processEvents();
    }
    // The last step sets 200 / 200.0 = 1.0, and a fresh store reads the file on each try, so this
    // waits for the final change to be on disk.
    const bool written
        = QTest::qWaitFor([&] { return UserDefaults(path()).doubleValue(QStringLiteral("mac.volume")) == 1.0; }, 10000);
    const qint64 byThread = test::bytesWrittenByThisThread() - threadBefore;
    const qint64 byProcess = test::bytesWrittenByProcess() - processBefore;
    ASSERT_TRUE(written);
    // Even one write of the main file on this thread would be eight times the limit.
    EXPECT_LT(byThread, oneWrite / 8);
    // Each save writes the main file and its copy, hence the factor 2. The integer division counts
    // whole delays: if 2.5 of them have passed, it gives 2, and with 2 added for the first and
    // last save the limit is 4 saves, or 8 file sizes.
    EXPECT_LE(byProcess, 2 * oneWrite * (elapsed.elapsed() / UserDefaults::kWriteDelayMs + 2));
}

TEST_F(UserDefaultsTest, ALargeValueHasAFileOfItsOwnThatSmallChangesLeaveAlone)
{
    const QByteArray history(200 * 1024, 'h');
    {
        UserDefaults defaults(path());
        defaults.set(historyKey, history);
        defaults.set(QStringLiteral("mac.flag"), true);
        // Both values must be on disk before the sizes are looked at and before the byte count
        // starts.
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_TRUE(QFileInfo::exists(historyFile()));
        EXPECT_LT(QFileInfo(path()).size(), 1024);

        const qint64 before = test::bytesWrittenByProcess();
        defaults.set(QStringLiteral("mac.flag"), false);
        ASSERT_TRUE(defaults.synchronize());
        // Both the main file and its copy have to fit into this limit, far below the 200 KiB that
        // rewriting the history would take.
        EXPECT_LT(test::bytesWrittenByProcess() - before, 1024);
    }
    {
        UserDefaults reopened(path());
        EXPECT_EQ(reopened.dataValue(historyKey), history);
        EXPECT_EQ(reopened.boolValue(QStringLiteral("mac.flag")), false);
        // Small again, it goes back into the main file.
        reopened.set(historyKey, QByteArray("short"));
    }
    // The store above saved the short value as it went out of scope, and the old value file has to
    // be gone after that.
    EXPECT_FALSE(QFileInfo::exists(historyFile()));
    EXPECT_EQ(UserDefaults(path()).dataValue(historyKey), QByteArray("short"));
    EXPECT_TRUE(setAside().isEmpty());
}

// A file written when every value lived in the main file: the first write
// gives its large value a file of its own.
TEST_F(UserDefaultsTest, ALargeValueOfAOneFileStoreMovesOutAtTheFirstWrite)
{
    const QByteArray history(200 * 1024, 'h');
    // In the stored form each value is an object whose single name gives its type, with byte data
    // as base64. The path is written directly, before any store has opened it.
    test::writeFile(path(),
        R"({"version":1,"values":{"mac.listening.events.v1":{"data":")" + history.toBase64()
            + R"("},"mac.flag":{"bool":true}}})");
    {
        UserDefaults defaults(path());
        EXPECT_EQ(defaults.dataValue(historyKey), history);
        // Changing an unrelated key is enough to cause the save that moves the history out.
        defaults.set(QStringLiteral("mac.flag"), false);
    }
    EXPECT_TRUE(QFileInfo::exists(historyFile()));
    EXPECT_LT(QFileInfo(path()).size(), 1024);
    UserDefaults reopened(path());
    EXPECT_EQ(reopened.dataValue(historyKey), history);
    EXPECT_EQ(reopened.boolValue(QStringLiteral("mac.flag")), false);
}

TEST_F(UserDefaultsTest, ADamagedValueFileIsSetAsideAndReadsAsMissing)
{
    {
        UserDefaults defaults(path());
        defaults.set(historyKey, QByteArray(200 * 1024, 'h'));
        defaults.set(QStringLiteral("mac.flag"), true);
    }
    // The first store is closed by now, so it cannot write over the damage. The main file stays
    // intact and still names this value file.
    test::writeFile(historyFile(), "{not json");
    {
        UserDefaults defaults(path());
        // Only the damaged value is lost; keys in the main file read as before.
        EXPECT_FALSE(defaults.contains(historyKey));
        EXPECT_EQ(defaults.boolValue(QStringLiteral("mac.flag")), true);
        const QStringList aside = setAside(QStringLiteral("/defaults.values"));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(test::readFile(folder() + QStringLiteral("/defaults.values/") + aside.first()), "{not json");
        // This change makes the store save again, now without an entry for the lost value.
        defaults.set(QStringLiteral("mac.flag"), false);
    }
    // The main file no longer names it.
    EXPECT_FALSE(test::readFile(path()).contains("mac.listening.events.v1"));
    EXPECT_FALSE(UserDefaults(path()).contains(historyKey));
}

TEST_F(UserDefaultsTest, RefusesUnsupportedTypes)
{
    UserDefaults defaults(path());
    // set() reports the refusal by returning false, and the key must not appear in the store
    // either.
    EXPECT_FALSE(defaults.set(QStringLiteral("k"), QVariant::fromValue(QPoint(1, 2))));
    EXPECT_FALSE(defaults.contains(QStringLiteral("k")));
}

TEST_F(UserDefaultsTest, UnreadableFileIsMovedAsideNotOverwritten)
{
    test::writeFile(path(), "{not json");
    UserDefaults defaults(path());
    // With no backup copy to fall back on, the store opens empty.
    EXPECT_TRUE(defaults.keys().isEmpty());
    defaults.set(QStringLiteral("k"), true);
    ASSERT_TRUE(defaults.synchronize());
    const QStringList aside = setAside();
    // Saving the new value must not touch the unreadable file, whose bytes are kept under the new
    // name.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside.first().startsWith(QStringLiteral("defaults.damaged-")));
    EXPECT_EQ(test::readFile(folder() + QLatin1Char('/') + aside.first()), "{not json");
}

// A full disk: the save fails, the files on disk stay as they were, and the
// changes stay pending until there is room again.
TEST_F(UserDefaultsTest, AFullDiskFailsTheSaveAndKeepsTheFiles)
{
    test::ScopedSmallDisk disk(4 * 1024 * 1024);
    VELMO_SKIP_WITHOUT_SMALL_DISK(disk);
    const QString file = disk.filePath(QStringLiteral("config/defaults.json"));
    const QString flag = QStringLiteral("mac.flag");
    UserDefaults defaults(file);
    defaults.set(flag, true);
    defaults.set(historyKey, QByteArray(200 * 1024, 'h'));
    ASSERT_TRUE(defaults.synchronize());
    // The main file as the last good save left it, for comparison after the failed ones.
    const QByteArray before = test::readFile(file);

    disk.fill();
    defaults.set(flag, false);
    // This value is as long as the old one but has other bytes, so saving it needs fresh room for
    // 200 KiB while the old file must stay.
    defaults.set(historyKey, QByteArray(200 * 1024, 'i'));
    EXPECT_FALSE(defaults.synchronize());
    // A change made after a failed save joins those still pending, and the second attempt fails as
    // well.
    defaults.set(QStringLiteral("mac.other"), 1);
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(test::readFile(file), before);
    {
        // A second store reads the files only, so it must still see the old flag and the old
        // history, although the first store already holds newer values in memory.
        const UserDefaults onDisk(file);
        EXPECT_EQ(onDisk.boolValue(flag), true);
        EXPECT_EQ(onDisk.dataValue(historyKey), QByteArray(200 * 1024, 'h'));
    }

    disk.release();
    // No value is set again after room is freed, so this save can only succeed with the changes
    // kept from before.
    ASSERT_TRUE(defaults.synchronize());
    const UserDefaults after(file);
    EXPECT_EQ(after.boolValue(flag), false);
    EXPECT_EQ(after.dataValue(historyKey), QByteArray(200 * 1024, 'i'));
    EXPECT_EQ(after.integerValue(QStringLiteral("mac.other")), 1);
}

// A damaged main file: every setting comes from its last good copy, and the
// damaged file is kept aside.
TEST_F(UserDefaultsTest, ADamagedMainFileReadsItsLastGoodCopy)
{
    // Each entry turns the bytes of a good main file into damaged ones: the first half only,
    // nothing at all, or zero bytes of the same length.
    const QList<std::pair<const char *, std::function<QByteArray(const QByteArray &)>>> damages {
        {"truncated", [](const QByteArray &bytes) { return bytes.left(bytes.size() / 2); }},
        {"emptied", [](const QByteArray &) { return QByteArray(); }},
        {"overwritten", [](const QByteArray &bytes) { return QByteArray(bytes.size(), '\0'); }},
    };
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        // Each round starts without files from the one before, or the count of files set aside
        // below would grow.
        QDir(folder()).removeRecursively();
        {
            UserDefaults defaults(path());
            defaults.set(QStringLiteral("mac.flag"), true);
            defaults.set(historyKey, QByteArray(200 * 1024, 'h'));
            ASSERT_TRUE(defaults.synchronize());
            // Saved after the synchronize() above, when the scope ends. Reading 7 back later shows
            // that the copy is as new as the main file and not one save behind.
            defaults.set(QStringLiteral("mac.count"), 7);
        }
        const QByteArray good = test::readFile(path());
        test::writeFile(path(), damage(good));
        {
            UserDefaults defaults(path());
            EXPECT_EQ(defaults.boolValue(QStringLiteral("mac.flag")), true);
            EXPECT_EQ(defaults.integerValue(QStringLiteral("mac.count")), 7);
            EXPECT_EQ(defaults.dataValue(historyKey), QByteArray(200 * 1024, 'h'));
            // Only the main file was damaged, so it alone is set aside.
            EXPECT_EQ(setAside().size(), 1);
            defaults.set(QStringLiteral("mac.other"), 1);
        }
        // After the next save the recovered values must still be there, including the history,
        // whose file the new main file has to name again.
        const UserDefaults reopened(path());
        EXPECT_EQ(reopened.integerValue(QStringLiteral("mac.count")), 7);
        EXPECT_EQ(reopened.dataValue(historyKey), QByteArray(200 * 1024, 'h'));
    }
    // A main file the user removed starts afresh: the copy is not read.
    QFile::remove(path());
    EXPECT_TRUE(UserDefaults(path()).keys().isEmpty());
}

// Main file and copy both damaged: the values kept in their own files are
// recovered by the key their header names, and survive the next save.
TEST_F(UserDefaultsTest, BothCopiesDamagedStillRecoverTheValuesInTheirOwnFiles)
{
    const QByteArray history(200 * 1024, 'h');
    {
        UserDefaults defaults(path());
        defaults.set(QStringLiteral("mac.flag"), true);
        // An older value is saved first and the final one afterwards, so recovery must come up
        // with the later of the two.
        defaults.set(historyKey, QByteArray(100 * 1024, 'o'));
        ASSERT_TRUE(defaults.synchronize());
        defaults.set(historyKey, history);
    }
    test::writeFile(path(), "{not json");
    test::writeFile(folder() + QStringLiteral("/defaults.backup.json"), "");
    {
        UserDefaults defaults(path());
        EXPECT_EQ(defaults.dataValue(historyKey), history);
        // A small value lives only in the main file and its copy, so with both gone it cannot be
        // recovered.
        EXPECT_FALSE(defaults.contains(QStringLiteral("mac.flag")));
        defaults.set(QStringLiteral("mac.flag"), false);
    }
    // The main file and its copy are each set aside.
    EXPECT_EQ(setAside().size(), 2);
    const UserDefaults reopened(path());
    EXPECT_EQ(reopened.dataValue(historyKey), history);
    EXPECT_EQ(reopened.boolValue(QStringLiteral("mac.flag")), false);
    // The save after the recovery leaves one file for the key and no second generation.
    EXPECT_EQ(historyFiles().size(), 1);
}

// Keys saved together reach the disk together: a save killed at any moment
// never leaves one key from a later save than another, and the next save
// clears what the killed ones left.
TEST_F(UserDefaultsTest, AKilledSaveNeverMixesKeysOfDifferentSaves)
{
    const QString playCounts = QStringLiteral("mac.play.counts");
    const QString lastPlayed = QStringLiteral("mac.last.played");
    // Writes one number into three keys, so that a reader can work out from the small one what the
    // two large ones must hold. With n = 1007 each large value is "1007" repeated 20000 times, or
    // 80000 bytes.
    const auto saveAll = [&](UserDefaults &defaults, qint64 n) {
        const QByteArray value = QByteArray::number(n).repeated(20000);
        defaults.set(historyKey, value);
        defaults.set(playCounts, value);
        defaults.set(lastPlayed, n);
        return defaults.synchronize();
    };
    {
        // Saved whole once, however slowly the children start.
        UserDefaults defaults(path());
        ASSERT_TRUE(saveAll(defaults, -1));
    }
    QRandomGenerator random(11);
    for (int round = 0; round < 25; ++round) {
        // A forked child has only the thread that called fork, while a store writes on a thread of
        // its own. So no store is open in the parent at this point, and the child makes its own.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            UserDefaults defaults(path());
            // The child saves without end until it is killed and never returns into the test. Each
            // round starts at its own thousand, so round 3 begins with 3000.
            for (qint64 n = round * 1000;; ++n)
                (void)saveAll(defaults, n);
        }
        ::usleep(useconds_t(random.bounded(5000, 60000)));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it has ended before its files are read.
        int status = 0;
        ::waitpid(child, &status, 0);
        const UserDefaults defaults(path());
        // The key has been on disk since the first whole save, so it may be old but never missing.
        ASSERT_TRUE(defaults.contains(lastPlayed)) << "round " << round;
        // If the small key reads 3004, both large values must be "3004" repeated; anything else
        // would come from another save.
        const QByteArray expected = QByteArray::number(*defaults.integerValue(lastPlayed)).repeated(20000);
        ASSERT_EQ(defaults.dataValue(historyKey), expected) << "round " << round;
        ASSERT_EQ(defaults.dataValue(playCounts), expected) << "round " << round;
    }
    {
        UserDefaults defaults(path());
        // One undisturbed save has to clear away what the killed ones left, which the checks below
        // look for.
        ASSERT_TRUE(saveAll(defaults, -2));
    }
    const auto hidden = [](const QString &where) {
        // The names start with a dot, so QDir lists them only when asked for hidden files.
        return QDir(where).entryList({QStringLiteral(".*.new")}, QDir::Files | QDir::Hidden);
    };
    EXPECT_EQ(hidden(folder()), QStringList());
    EXPECT_EQ(hidden(valuesFolder()), QStringList());
    EXPECT_EQ(historyFiles().size(), 1);
    EXPECT_TRUE(setAside().isEmpty());
}
