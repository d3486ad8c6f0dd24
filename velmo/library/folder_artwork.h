#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace velmo {

class ArtworkVerdicts;

// The cover image that lies beside an audio file: scanned albums keep their
// front cover as "cover.jpg" or "folder.png" next to the tracks.
class FolderArtwork {
public:
    FolderArtwork() = delete;

    // Lower-case extensions of the images that are considered.
    static const QSet<QString> &imageExtensions();

    // How much a file name (without its extension) sounds like a front cover:
    // 100 for a whole name such as "cover" or "album art", 50 more for a
    // front word among its words, and -80 for a word of another side ("back",
    // "cd"), which ends the scoring.
    static int folderArtworkScore(const QString &forName);

    // The best usable image among the regular files directly in the audio
    // file's folder (hidden files left out): the highest score, on equal
    // scores the first name in the file manager's order. Files that are not
    // regular or are larger than any usable artwork are never read.
    // `verdicts` remembers the images tested, for the next file of the folder.
    static std::optional<QByteArray> folderArtwork(const QString &nextTo, ArtworkVerdicts &verdicts);
    static std::optional<QByteArray> folderArtwork(const QString &nextTo);
};

} // namespace velmo
