/*
 * Gives the Siri tests a library, a model over it and stored defaults in a temporary home, with
 * helpers that make records and find the model's tracks for them.
 */
#pragma once

#include "platform/user_defaults.h"
#include "tests/library/track_fixture.h"
#include "tests/support/temp_home.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"

#include <QDir>

#include <memory>

namespace velmo::test {

// A real library and shared model over records in a temporary home.
class SiriLibraryTest : public TempHomeTest {
protected:
    // Order matters: members are initialised as declared, and the model takes the defaults and the
    // library, so it must come last and is destroyed first.
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    std::unique_ptr<MacLibrary> library = makeLibrary();
    std::unique_ptr<MusicLibrary> model = std::make_unique<MusicLibrary>(*library, defaults, modelFolder());

    QString modelFolder() const { return home.filePath(QStringLiteral("model")); }
    std::unique_ptr<MacLibrary> makeLibrary() const
    {
        // Calls share one folder, so a second library is set on the same place as the first.
        return std::make_unique<MacLibrary>(
            std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library"))));
    }

    // A record whose file can be opened, or (bookmark empty) cannot.
    static MacTrack record(const QString &id, const QString &title, const QString &artist = QStringLiteral("Artist"),
        const QString &album = QStringLiteral("Album"), bool playable = true)
    {
        MacTrack track = makeTrack({.id = id, .title = title, .artist = artist, .album = album});
        if (!playable)
            track.bookmark.clear();
        return track;
    }

    Track trackOf(const QString &id) const
    {
        for (const Track &track : model->tracks()) {
            if (track.stableID == id)
                return track;
        }
        // An unknown id gives a default Track, not a failure.
        return {};
    }
};

} // namespace velmo::test
