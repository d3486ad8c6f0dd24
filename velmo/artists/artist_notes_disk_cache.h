#pragma once

#include "velmo/artists/artist_notes_service.h"
#include "velmo/library/lenient_json_file.h"

#include <QHash>
#include <QString>

#include <optional>

namespace velmo {

// What notes.json keeps of one artist; either may be missing.
struct DiskNote {
    std::optional<QString> bio;
    // The photo's file name inside the cache folder.
    std::optional<QString> imageFile;

    friend bool operator==(const DiskNote &, const DiskNote &) = default;
};

// The artist notes on disk: notes.json, one DiskNote per notes key, and one
// photo file per artist beside it, as downloaded. It keeps the parsed
// notes.json, being its only writer. A damaged notes.json reads as empty and
// is put aside before it is replaced. Not thread-safe: one worker owns it.
class ArtistNotesDiskCache {
public:
    static inline const QString kNotesFileName = QStringLiteral("notes.json");

    explicit ArtistNotesDiskCache(QString directory);

    // stableFileKey(key) + ".jpg".
    static QString photoFileName(const QString &key);

    // The note of `key` with its photo; a photo file that is missing, empty
    // or no image is no photo. Nothing without a note.
    std::optional<ArtistInfo> info(const QString &key);
    // Writes the photo (when given) and the key's note; failures are ignored
    // and leave the old files.
    void save(const QString &key, const std::optional<QByteArray> &imageData, const std::optional<QString> &bio);

private:
    QHash<QString, DiskNote> &notes();

    QString m_directory;
    LenientJsonFile m_file;
    std::optional<QHash<QString, DiskNote>> m_notes;
};

} // namespace velmo
