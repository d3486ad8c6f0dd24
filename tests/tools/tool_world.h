#pragma once

#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/scripted_credit_lookup.h"
#include "velmo/ai/ai_service.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"
#include "velmo/radio/sonic_service.h"
#include "velmo/tools/tool_window_services.h"

#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <chrono>

namespace velmo::test {

// A measured tempo per track, as the analysis would store it.
class FakeTempo : public SonicService {
public:
    std::optional<double> tempo(const QUuid &trackID) const override
    {
        const auto found = tempos.constFind(trackID);
        return found == tempos.cend() ? std::nullopt : std::optional<double>(*found);
    }
    void store(const QUuid &trackID, double bpm)
    {
        tempos.insert(trackID, bpm);
        Q_EMIT analyzedCountChanged();
    }
    QHash<QUuid, double> tempos;
};

// The tool windows' services over a fresh home (make it after the temporary
// home): a real library and shared model, the test's lookup and tempo.
struct ToolWorld {
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    MacLibrary ownLibrary {std::make_shared<MacLibraryStore>(QDir::home().filePath(QStringLiteral("library")))};
    MacLibrary &library;
    MusicLibrary music {library, defaults};
    FakeTempo sonic;
    ScriptedCreditLookup ai {music};
    ToolWindowServices services;

    explicit ToolWorld(MacLibrary *shared = nullptr) : library(shared ? *shared : ownLibrary)
    {
        services.library = &library;
        services.intelligenceLibrary = &music;
        services.online = &online;
        services.sonic = &sonic;
        services.ai = &ai;
    }

    // Imports copies in the home's music folder (a test may move them), in
    // order, and answers the records in library order.
    QList<MacTrack> import(const QStringList &files)
    {
        QStringList copies;
        QDir().mkpath(QDir::home().filePath("Music"));
        for (const QString &file : files) {
            const QString copy = QDir::home().filePath("Music/" + QFileInfo(file).fileName());
            EXPECT_TRUE(QFile::copy(file, copy));
            copies << copy;
        }
        bool finished = false;
        library.importFiles(copies, false, [&finished] { finished = true; });
        EXPECT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 60000));
        return library.tracks();
    }

    MacTrack titled(const QString &title) const
    {
        for (const MacTrack &track : library.tracks())
            if (track.descriptor.title == title)
                return track;
        ADD_FAILURE() << "no track " << title.toStdString();
        return {};
    }
};

// A one-second tagged MP3.
inline QString taggedMp3(
    const QString &title, const QString &artist, const QString &album, const QString &albumArtist, int trackNumber = 1)
{
    return makeMedia(QStringLiteral("tools-%1-%2-%3.mp3").arg(title, artist, album).replace(' ', '_'),
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-metadata", "title=" + title,
            "-metadata", "artist=" + artist, "-metadata", "album=" + album, "-metadata", "album_artist=" + albumArtist,
            "-metadata", QStringLiteral("track=%1").arg(trackNumber), "-c:a", "libmp3lame", "-b:a", "128k"});
}

} // namespace velmo::test
