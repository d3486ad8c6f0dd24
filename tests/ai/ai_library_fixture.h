/*
 * Gives the AI tests a real music library: audio files are generated, tagged and imported, and an
 * AIService over them talks to a fake Gemini. SetUp() loads the key store and saves a test key. A
 * test then calls useLibrary() before it touches model or ai, sets the fake's answer, and waits
 * for the run through finish(). Row numbers for those answers come from rows(), while sent() and
 * sentRows() take a recorded request apart again. Phase changes collect in one shared list, which
 * has to be cleared before a run to describe that run alone.
 */
#pragma once

// A library of generated files with its AI service, the Gemini key in the
// test Secret Service, and the fake Gemini on loopback.
#include "platform/keyring/keyring_credential_store.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/gemini_rig.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/ai/keyring_ai_config.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velmo::test {

using Curation = AIService::Curation;
using Phase = AIService::Phase;

struct AlbumSpec {
    QString title;
    QString artist;
    int year;
    QStringList tracks;
    // Each track's length; other than 1, a silent FLAC file of exactly that
    // length.
    int seconds = 1;
};

// 38 tracks by six artists; ten are live recordings, among them two live
// takes of "Open Water", which is also on a studio album.
inline QList<AlbumSpec> fullLibrary()
{
    // 38 files but 35 different songs, since "Open Water" comes in three takes and "Tidal" in two.
    // Ten rows count as live: the five of "Live at Leeds" through the album title alone, and five
    // more with "(Live)" in their own. Tests rely on these counts.
    return {
        {"Harbour Lights", "Nova Lane", 2019, {"Open Water", "Lantern Song", "Slow Rise", "Harbour", "Tidal"}},
        {"Live at Leeds", "Nova Lane", 2021, {"Open Water", "Tidal", "Undertow", "Encore", "Breakwater"}},
        {"Singles", "Nova Lane", 2022, {"Open Water (Live)", "Wire", "Glass"}},
        {"Night Drives", "Orchard", 2015, {"Neon (Live)", "Highway", "Static (Live)", "Dusk", "Motorway"}},
        {"Sessions", "Blue Orchard", 2012, {"Morning (Live)", "Evening (Live)", "Noon", "Midnight", "Dawn"}},
        {"Paper Boats", "\u00c9lan Vital", 2010, {"Fold", "Crease", "Float", "Sink", "Shore"}},
        {"Quiet Rooms", "Marsh", 2008, {"Hall", "Attic", "Cellar", "Porch", "Stairs"}},
        {"Field Notes", "Birchwood", 2005, {"Meadow", "Hedge", "Brook", "Stile", "Copse"}},
    };
}

// Skips the first five albums, which hold the live recordings, and leaves 15 studio tracks by
// three artists.
inline QList<AlbumSpec> studioLibrary()
{
    return fullLibrary().mid(5);
}

// Counts only a service already running on the bus; one that D-Bus could merely start on demand
// gives false. The connection is checked before its interface is used.
inline bool hasSecretService()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

// The album is part of the name because titles repeat: "Open Water" and "Tidal" are each on two
// albums. rows() builds its keys in the same form.
inline QStringList titles(const QList<Track> &tracks)
{
    QStringList list;
    for (const Track &t : tracks)
        list.append(t.title + QStringLiteral(" / ") + t.albumTitle);
    return list;
}

inline QString rowsJSON(const QList<qint64> &rows)
{
    QStringList numbers;
    for (const qint64 row : rows)
        numbers.append(QString::number(row));
    return QLatin1Char('[') + numbers.join(u',') + QLatin1Char(']');
}

// What the fake Gemini was sent: the system instruction, the user text and
// the body as sent.
struct SentRequest {
    QString instructions;
    QString user;
    QByteArray body;
    QJsonObject generationConfig;
};

// Missing or malformed JSON gives empty strings here, so a wrong request shows up as a text
// mismatch. Only the first part of the first content is read.
inline SentRequest sent(const test::RecordedRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    return {body[QStringLiteral("systemInstruction")][QStringLiteral("parts")][0][QStringLiteral("text")].toString(),
        body[QStringLiteral("contents")][0][QStringLiteral("parts")][0][QStringLiteral("text")].toString(),
        request.body, body[QStringLiteral("generationConfig")].toObject()};
}

// The catalogue rows the user text carries, as tracks of their title and
// album.
inline QList<Track> sentRows(const QString &user)
{
    QList<Track> rows;
    const QStringList lines = user.split(u'\n');
    const qsizetype header = lines.indexOf(QRegularExpression(QStringLiteral("^id\tartist\ttitle\t.*")));
    // Every line after the header counts as a row, so the catalogue has to end the text, without a
    // final line break. With no header the loop does not run and the list stays empty.
    for (qsizetype i = header + 1; header >= 0 && i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(u'\t');
        Track row;
        row.title = cells.value(2);
        row.albumTitle = cells.value(3);
        rows.append(row);
    }
    return rows;
}

class GeminiLibraryTest : public test::TempHomeTest, protected test::GeminiRig {
protected:
    void SetUp() override
    {
        // A machine without the service skips the tests, unless VELMO_REQUIRE_KEYRING turns the
        // skip into a failure so that it cannot go unnoticed. Both macros return before config
        // exists, and TearDown() still runs, hence its null check.
        if (!hasSecretService()) {
            if (!qEnvironmentVariableIsEmpty("VELMO_REQUIRE_KEYRING"))
                FAIL() << "no Secret Service on the session bus";
            GTEST_SKIP() << "no Secret Service on the session bus";
        }
        defaults.set(OnlineFeatures::kEnabledKey, true);
        defaults.set(AIConfig::kGeminiEnabledKey, true);
        // A keyring item of this test's own, so that parallel tests do not
        // share the key.
        const QString service = AIConfig::kCredentialService + QStringLiteral(".test.")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        config = std::make_unique<KeyringAIConfig>(std::make_shared<KeyringCredentialStore>(service), defaults);
        // The config may be loaded already, and then there is no signal left to wait for;
        // otherwise the event loop runs for up to ten seconds. The key is stored only after that.
        QSignalSpy loaded(config.get(), &KeyringAIConfig::loaded);
        ASSERT_TRUE(config->isLoaded() || loaded.wait(10000));
        storeKey();
    }

    void TearDown() override
    {
        if (config)
            QCoro::waitFor(config->removeKey());
    }

    void storeKey()
    {
        QCoro::waitFor(config->applyKey(QStringLiteral("test-key")));
        ASSERT_TRUE(config->hasKey());
    }

    // A library of the albums' files, and the service over it.
    void useLibrary(const QList<AlbumSpec> &albums)
    {
        // ai refers to model and model to source, so they are taken down in that order before
        // source is replaced. This lets a test call the method more than once.
        ai.reset();
        model.reset();
        const QString folder = home.filePath(QStringLiteral("library%1").arg(++libraries));
        source = std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(folder));
        QStringList files;
        for (const AlbumSpec &album : albums) {
            for (qsizetype i = 0; i < album.tracks.size(); ++i) {
                const QStringList tags {QStringLiteral("-metadata"), QStringLiteral("title=") + album.tracks[i],
                    QStringLiteral("-metadata"), QStringLiteral("artist=") + album.artist, QStringLiteral("-metadata"),
                    QStringLiteral("album_artist=") + album.artist, QStringLiteral("-metadata"),
                    QStringLiteral("album=") + album.title, QStringLiteral("-metadata"),
                    QStringLiteral("track=%1").arg(i + 1), QStringLiteral("-metadata"),
                    QStringLiteral("date=%1").arg(album.year)};
                // The usual track is a one-second MP3 tone. Longer ones are silence at 8000 Hz in
                // mono, which keeps even an hour small as FLAC.
                if (album.seconds == 1)
                    files << test::makeMedia(QStringLiteral("%1.mp3").arg(i + 1),
                        QStringList {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"),
                            QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("32k"),
                            QStringLiteral("-id3v2_version"), QStringLiteral("3")}
                            + tags);
                else
                    files << test::makeMedia(QStringLiteral("%1.flac").arg(i + 1),
                        QStringList {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("anullsrc=r=8000:cl=mono"), QStringLiteral("-t"),
                            QString::number(album.seconds), QStringLiteral("-c:a"), QStringLiteral("flac")}
                            + tags);
            }
        }
        if (!files.isEmpty()) {
            bool imported = false;
            source->importFiles(files, false, [&imported] { imported = true; });
            ASSERT_TRUE(QTest::qWaitFor([&imported] { return imported; }, 60000));
        }
        model = std::make_unique<MusicLibrary>(*source, defaults, folder + QStringLiteral("-model"));
        // Checks that no file was lost or merged: repeated songs stay separate tracks, and the row
        // numbers and counts in the tests build on that.
        ASSERT_EQ(model->tracks().size(), files.size());
        ai = std::make_unique<AIService>(*model, GeminiAccess {defaults, *config, transport});
        QObject::connect(ai.get(), &AIService::phaseChanged, [this] { phases.append(ai->phase()); });
    }

    // Waits for the run without moving the clock; one that has not ended
    // within 30 s fails the test.
    template<typename T> AIResult<T> finish(QCoro::Task<AIResult<T>> task)
    {
        // The slot is shared with the wrapping task, and running holds that task past this call,
        // so a run that outlives the wait does not write into a dead local.
        const auto result = std::make_shared<std::optional<AIResult<T>>>();
        running = test::detail::keepResult(std::move(task), result);
        if (!QTest::qWaitFor([&] { return result->has_value(); }, 30000)) {
            // A fatal assertion cannot be used in a function that returns a value. The made-up
            // failure lets the caller's own check of ok() end the test.
            ADD_FAILURE() << "the run did not end";
            return AIFailure(Error::failure(QStringLiteral("did not end")));
        }
        return std::move(**result);
    }

    AIResult<Curation> curate(const QString &prompt, qint64 count)
    {
        phases.clear();
        return finish(ai->curateMix(prompt, count, MixAdventure::balanced));
    }

    // The catalogue the service builds for these exclusions and
    // requirements, its row numbers by "title / album".
    QHash<QString, qint64> rows(
        const QSet<MixTrackRequirement> &requirements, const QSet<QUuid> &ids = {}, const QSet<QString> &songs = {})
    {
        const auto result = std::make_shared<std::optional<TrackCatalogue>>();
        QCoro::Task<> building
            = test::detail::keepResult(ai->trackCatalogue(ids, songs, QString(), requirements, std::nullopt), result);
        EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 15000));
        // Turns the catalogue's map from number to track into name to number. Two tracks with the
        // same title and album would share a key; the libraries above have none. After a timeout
        // the hash is empty.
        QHash<QString, qint64> byName;
        if (result->has_value()) {
            for (auto it = (*result)->map.cbegin(); it != (*result)->map.cend(); ++it)
                byName.insert(it->title + QStringLiteral(" / ") + it->albumTitle, it.key());
        }
        return byName;
    }

    const Track &libraryTrack(const QString &title, const QString &album) const
    {
        for (const Track &t : model->tracks()) {
            if (t.title == title && t.albumTitle == album)
                return t;
        }
        static const Track none;
        ADD_FAILURE() << "no track " << title.toStdString();
        return none;
    }

    // The service uses the model and this config, and the model uses the source. Members are
    // destroyed in reverse order, so each user goes before what it uses.
    std::unique_ptr<KeyringAIConfig> config;
    int libraries = 0;
    std::unique_ptr<MacLibrary> source;
    std::unique_ptr<MusicLibrary> model;
    std::unique_ptr<AIService> ai;
    QList<Phase> phases;
    QCoro::Task<> running;
};

inline const QString kNote = QStringLiteral("Processed with Google Gemini. Your request and selected library "
                                            "metadata were sent to Google; audio and file locations were not.");

} // namespace velmo::test
