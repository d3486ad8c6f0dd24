#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmo {
class MacLibrary;
}

namespace velmo::test {

// An album of generated audio files: tagged, with its cover embedded.
struct FixtureAlbum {
    QString title;
    QString artist;
    int year;
    // Two ffmpeg colours of the cover's gradient ("0x1b3a6b:0xe0a458"); empty: no cover.
    QString coverColours;
    QStringList trackTitles;
};

// Three albums of three tracks, by three artists.
QList<FixtureAlbum> standardFixtureAlbums();

// The albums' files (MP3, one second each), made once and shared between
// runs (`makeMedia`).
QStringList makeFixtureFiles(const QList<FixtureAlbum> &albums);

// Imports the albums' files through `importFiles` and waits for the import
// to end; false when it did not end within a minute.
bool importFixtureLibrary(MacLibrary &library, const QList<FixtureAlbum> &albums = standardFixtureAlbums());

} // namespace velmo::test
