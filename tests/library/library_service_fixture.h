#pragma once

// A library service over a fresh folder, with records of real files, for the
// tests of the operations that change its tracks.
#include "platform/bookmark.h"
#include "tests/library/track_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"

#include <QDir>

#include <memory>

namespace velmo::test {

inline const QString kSaveFailed
    = QStringLiteral("The library index couldn't be saved and is now protected from overwrite: ");

inline QString contentHash(char digit)
{
    return QString(64, QLatin1Char(digit));
}

class LibraryServiceTest : public TempHomeTest {
protected:
    QString folder = home.filePath(QStringLiteral("library"));
    QString music = home.filePath(QStringLiteral("Music"));
    std::unique_ptr<MacLibrary> library = open();
    int newTracksCallbacks = 0;

    // Another library over the folder, as after a restart: it reads what the
    // running one has written (its favourites are written off the main
    // thread).
    std::unique_ptr<MacLibrary> start()
    {
        if (library)
            library->waitForFileWrites();
        return open();
    }

    std::unique_ptr<MacLibrary> open()
    {
        auto started = std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(folder));
        started->setOnNewTracksAdded([this] { ++newTracksCallbacks; });
        return started;
    }

    // A file below the music folder and its record.
    MacTrack fileTrack(const QString &name, const TrackFields &fields, std::optional<QString> hash = std::nullopt)
    {
        const QString path = musicPath(name);
        writeFile(path, name.toUtf8());
        MacTrack track = makeTrack(fields);
        track.descriptor.contentSHA256 = std::move(hash);
        track.bookmark = Bookmark::create(path).value();
        return track;
    }
    QString musicPath(const QString &name) const { return QDir(music).filePath(name); }

    // The library holds these records, saved.
    void hold(const QList<MacTrack> &tracks)
    {
        library->setTracks(AlbumDerivation::libraryTrackOrder(tracks));
        ASSERT_TRUE(library->persist());
    }

    const MacTrack *find(const QString &libraryID) const
    {
        for (const MacTrack &track : library->tracks()) {
            if (track.libraryID == libraryID)
                return &track;
        }
        return nullptr;
    }

    QByteArray fileOf(const QString &name) const { return readFile(QDir(folder).filePath(name)); }
};

} // namespace velmo::test
