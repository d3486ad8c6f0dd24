#pragma once

#include "platform/audio/offline_audio_output.h"
#include "platform/user_defaults.h"
#include "tests/library/import_fixtures.h"
#include "velmo/browse/context_menu_actions.h"
#include "velmo/browse/file_revealer.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QDir>
#include <QTest>

namespace velmo::test {

// Answers each question with the next scripted answer (false when none is
// left) and notes what it was asked.
class ScriptedPresenter : public ConfirmationPresenter {
public:
    QList<bool> answers;
    QList<ConfirmationRequest> asked;

    void present(const ConfirmationRequest &request, Answer answer) override
    {
        asked << request;
        answer(answers.isEmpty() ? false : answers.takeFirst());
    }
};

// A real library in `folder` with its playlists and the player on an offline
// output, and the menus' services over them; the later subsystems' actions
// are left unset.
struct MenuWorld {
    explicit MenuWorld(const QString &folder)
        : defaults(QDir(folder).filePath(QStringLiteral("defaults.json"))),
          library(std::make_shared<MacLibraryStore>(QDir(folder).filePath(QStringLiteral("library")))),
          playlists(library, defaults),
          persistence(defaults),
          preferences(defaults),
          player(std::make_unique<AudioEngine>(output), persistence, preferences),
          removal(presenter)
    {
        services.library = &library;
        services.playlistLibrary = &playlists;
        services.player = &player;
        services.removal = &removal;
        services.revealer = &revealer;
        services.accent = [] { return AppearanceColor {QColor(0xff, 0x6b, 0x3d), QColor(0xff, 0x80, 0x5a)}; };
    }

    // Imports the files and waits for the import to end.
    bool import(const QStringList &paths)
    {
        library.importFiles(paths);
        return QTest::qWaitFor([&] { return !library.isImporting(); }, 60000) && !library.tracks().isEmpty();
    }

    UserDefaults defaults;
    MacLibrary library;
    MusicLibrary playlists;
    OfflineAudioOutput output;
    MacPlaybackPersistence persistence;
    MacPlaybackPreferencesStore preferences;
    DesktopPlayer player;
    ScriptedPresenter presenter;
    RemovalConfirmation removal;
    FileRevealer revealer;
    ContextMenuServices services;
};

// Tagged MP3s of one album in `folder`, in track order: "<n> <title>.mp3".
inline QStringList writeAlbum(const QString &folder, const QString &album, const QString &artist,
    const QStringList &titles, const QString &year = QStringLiteral("1999"), const QByteArray &cover = {})
{
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < titles.size(); ++i) {
        const QString path = QDir(folder).filePath(QString::number(i + 1) + QLatin1Char(' ') + titles[i] + ".mp3");
        writeMp3(path,
            {.title = titles[i],
                .artist = artist,
                .album = album,
                .albumArtist = artist,
                .track = QString::number(i + 1),
                .year = year,
                .cover = cover});
        paths << path;
    }
    return paths;
}

} // namespace velmo::test
