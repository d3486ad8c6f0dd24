#pragma once

#include "platform/bookmark.h"
#include "platform/user_defaults.h"
#include "tests/playback/fake_playback_engine.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmo::test {

// Counts the saves on their way to the real store.
class CountingPreferencesStore final : public MacPlaybackPreferencesPersisting {
public:
    explicit CountingPreferencesStore(UserDefaults &defaults) : store(defaults) { }
    MacPlaybackPreferences load() override { return store.load(); }
    void save(const MacPlaybackPreferences &preferences) override
    {
        ++saves;
        store.save(preferences);
    }
    MacPlaybackPreferencesStore store;
    int saves = 0;
};

// A player over the fake engine, the real stores in a fresh settings file
// and a clock moved by hand. Tracks are empty files named by their id, so
// that their bookmarks resolve; the fake engine never reads them.
class PlayerTest : public TempHomeTest {
public:
    PlayerTest() { QDir().mkpath(home.filePath(QStringLiteral("music"))); }

    // A track "ID" titled "Song ID" of 200 s, its file created.
    MacTrack track(const QString &id, double duration = 200)
    {
        const QString path = filePath(id);
        if (!QFile::exists(path)) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        MacTrack track;
        track.libraryID = id;
        track.descriptor.title = QStringLiteral("Song ") + id;
        track.descriptor.artist = QStringLiteral("Artist");
        track.descriptor.album = QStringLiteral("Album");
        track.descriptor.durationSeconds = qint64(duration);
        track.descriptor.fileName = id + QStringLiteral(".flac");
        track.bookmark = Bookmark::create(path).value();
        return track;
    }
    QList<MacTrack> tracks(const QString &ids)
    {
        QList<MacTrack> result;
        for (const QString &id : ids.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            result.append(track(id));
        return result;
    }
    QString filePath(const QString &id) const { return home.filePath(QStringLiteral("music/%1.flac").arg(id)); }

    // The player, made from what the stores hold now.
    DesktopPlayer &makePlayer()
    {
        player.reset();
        auto fake = std::make_unique<FakePlaybackEngine>();
        engine = fake.get();
        player = std::make_unique<DesktopPlayer>(std::move(fake), persistence, preferences, reversed, clock);
        return *player;
    }

    // Lets the player's posted steps (the hand-over to the engine, engine
    // events) run.
    static void settle()
    {
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
    }

    // Plays `ids` from `start` and lets the engine take the file.
    void playing(const QString &ids, const QString &start, const std::optional<QString> &title = std::nullopt)
    {
        const QList<MacTrack> queue = tracks(ids);
        player->play(track(start), queue, title);
        settle();
        ASSERT_TRUE(player->isPlaying());
    }

    // The queue's libraryIDs, joined by blanks.
    static QString ids(const QList<MacTrack> &tracks)
    {
        QStringList result;
        for (const MacTrack &track : tracks)
            result << track.libraryID;
        return result.join(QLatin1Char(' '));
    }
    QString queueIDs() const { return ids(player->queue()); }
    QString currentID() const { return player->currentTrack() ? player->currentTrack()->libraryID : QString(); }
    std::optional<MacPlaybackSession> storedSession() { return persistence.load().session; }

    // Reverses: a shuffle whose result a test can predict.
    static QList<MacTrack> reversed(QList<MacTrack> tracks)
    {
        std::reverse(tracks.begin(), tracks.end());
        return tracks;
    }

    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacPlaybackPersistence persistence {defaults};
    CountingPreferencesStore preferences {defaults};
    std::shared_ptr<ManualPlayerClock> clock = std::make_shared<ManualPlayerClock>();
    FakePlaybackEngine *engine = nullptr;
    std::unique_ptr<DesktopPlayer> player;
};

} // namespace velmo::test
