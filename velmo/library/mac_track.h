#pragma once

#include "platform/date.h"
#include "platform/result.h"
#include "velmo/library/artwork_data.h"
#include "velmo/library/track_descriptor.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// The library's record of one track: the descriptor read from the file, how
// to reach the file again, its cover, when it arrived, the other content
// hashes it has absorbed, and the user's edits (which never touch the file).
struct MacTrack {
    // The user's edits of the descriptive fields.
    struct MetadataOverride {
        QString title;
        QString artist;
        QString album;
        std::optional<QString> albumArtist;
        // Stored with the edit; only carried here.
        std::optional<QString> recordingID;

        friend bool operator==(const MetadataOverride &, const MetadataOverride &) = default;

        static Result<MetadataOverride> fromJson(const QJsonValue &value);
        QJsonObject toJson() const;
    };

    // Unique within the library; also the record's identity.
    QString libraryID;
    VelmoTransferContract::TrackDescriptor descriptor;
    // Made by Bookmark::create.
    QByteArray bookmark;
    // Shared, not copied, between the records of one album.
    std::optional<ArtworkData> artworkData;
    Date dateAdded;
    // Hashes of earlier or other copies of the file, as stored.
    QStringList contentSHA256Aliases;
    std::optional<MetadataOverride> metadataOverride;
    // Inferred by the library; only used while there is no override.
    std::optional<QString> automaticAlbumArtist;

    const QString &id() const { return libraryID; }

    friend bool operator==(const MacTrack &, const MacTrack &) = default;

    // A missing or mistyped required key (in the descriptor or the override
    // too) fails the record, and with it the document that holds it.
    static Result<MacTrack> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    // The descriptor as the user sees the track: title, artist, album and
    // album artist after the user's edit, or the inferred album artist.
    VelmoTransferContract::TrackDescriptor effectiveDescriptor() const;
    // The placeholder colours' seed: the tag's album artist and album, folded
    // and kept to letters, marks and digits, joined by "|". Edits never
    // change it, so a renamed album keeps its colours.
    QString artworkSeed() const;
    // Every valid content hash of the record: its aliases and its descriptor's.
    QSet<QString> contentIdentities() const;
    // This record, its aliases rebuilt from the valid `identities` other than
    // the descriptor's own hash, sorted.
    MacTrack withContentAliases(const QSet<QString> &identities) const;
    // The record that replaces this one when `newer` is a new copy of the same
    // track: tags, location and (when it has one) cover from `newer`; identity,
    // date added and the user's and the library's additions from this one.
    MacTrack upgraded(const MacTrack &newer, const QSet<QString> &identities) const;
};

size_t qHash(const MacTrack::MetadataOverride &metadataOverride, size_t seed = 0);
size_t qHash(const MacTrack &track, size_t seed = 0);

} // namespace velmo
