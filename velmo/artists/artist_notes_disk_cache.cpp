/*
 * Keeps a biography and a photo file name per key in one JSON document, with the photos as
 * separate files in the same folder. The first info or save parses the document into m_notes, and
 * later calls work on that map. save changes the map and then writes the whole of it back, so an
 * entry the map lacks is gone from the document after the next successful write.
 */
#include "velmo/artists/artist_notes_disk_cache.h"

#include "platform/atomic_file.h"
#include "platform/json_coding.h"
#include "velmo/artists/artist_notes_sources.h"
#include "velmo/library/name_keys.h"

#include <QDir>
#include <QJsonObject>

namespace velmo {

ArtistNotesDiskCache::ArtistNotesDiskCache(QString directory)
    : m_directory(std::move(directory)), m_file(QDir(m_directory).filePath(kNotesFileName))
{ }

QString ArtistNotesDiskCache::photoFileName(const QString &key)
{
    return stableFileKey(key) + QStringLiteral(".jpg");
}

QHash<QString, DiskNote> &ArtistNotesDiskCache::notes()
{
    if (m_notes)
        return *m_notes;
    // The map exists, still empty, before the file is read, so the early returns below leave an
    // empty cache and the file is not parsed again.
    m_notes.emplace();
    const std::optional<QJsonDocument> document = m_file.read();
    if (!document)
        return *m_notes;
    if (!document->isObject()) {
        m_file.markDamaged();
        return *m_notes;
    }
    const QJsonObject object = document->object();
    // Notes gather in a local map that moves over only after the last one has decoded, so a bad
    // third note does not leave the first two in m_notes.
    QHash<QString, DiskNote> read;
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        Json::ObjectReader reader = Json::ObjectReader::of(member.value());
        DiskNote note;
        note.bio = reader.optionalString(QStringLiteral("bio"));
        note.imageFile = reader.optionalString(QStringLiteral("imageFile"));
        if (!member.value().isObject() || !reader.ok()) {
            // One bad note makes the file unreadable, as a decoder would.
            m_file.markDamaged();
            return *m_notes;
        }
        read.insert(member.key(), note);
    }
    *m_notes = std::move(read);
    return *m_notes;
}

std::optional<ArtistInfo> ArtistNotesDiskCache::info(const QString &key)
{
    const auto note = notes().constFind(key);
    if (note == notes().constEnd())
        return std::nullopt;
    ArtistInfo info;
    info.bio = note->bio;
    // Only a plain name inside the folder is read.
    if (note->imageFile && !note->imageFile->isEmpty() && !note->imageFile->contains(QLatin1Char('/'))
        && *note->imageFile != QLatin1String("..")) {
        const Result<QByteArray> bytes = AtomicFile::read(QDir(m_directory).filePath(*note->imageFile));
        if (bytes && ArtistNotesSources::holdsImage(*bytes))
            info.imageData = *bytes;
    }
    return info;
}

void ArtistNotesDiskCache::save(
    const QString &key, const std::optional<QByteArray> &imageData, const std::optional<QString> &bio)
{
    QDir().mkpath(m_directory);
    DiskNote note;
    note.bio = bio;
    if (imageData) {
        const QString name = photoFileName(key);
        // The photo goes to disk before the note that names it, and the name is set only when that
        // write succeeded.
        if (AtomicFile::write(QDir(m_directory).filePath(name), *imageData))
            note.imageFile = name;
    }
    QHash<QString, DiskNote> &all = notes();
    // This replaces the key's whole note: passing no photo or no biography drops the one held.
    // ArtistNotesService merges both halves before it calls save.
    all.insert(key, note);
    QJsonObject object;
    for (auto entry = all.cbegin(); entry != all.cend(); ++entry) {
        QJsonObject member;
        Json::insertIfPresent(member, QStringLiteral("bio"), entry->bio);
        Json::insertIfPresent(member, QStringLiteral("imageFile"), entry->imageFile);
        object.insert(entry.key(), member);
    }
    m_file.write(Json::compact(object));
}

} // namespace velmo
