#pragma once

#include "velmo/library/album.h"
#include "velmo/library/playlist.h"
#include "velmo/library/track.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <optional>
#include <variant>
#include <vector>

namespace velmo {

struct SiriAlbumEntity;
struct SiriSongEntity;

// An artist as the assistant sees it: identified by the artist text itself.
struct SiriArtistEntity {
    QString id;
    QString name;
    // Always empty.
    std::vector<SiriAlbumEntity> albums;
    std::vector<SiriSongEntity> songs;

    static SiriArtistEntity named(const QString &name);
    QString displayTitle() const { return name; }
};

struct SiriAlbumEntity {
    QUuid id;
    QString title;
    QString artistName;
    QList<SiriArtistEntity> artists;
    // Always empty.
    std::vector<SiriSongEntity> songs;
    std::optional<QString> universalProductCode;

    static SiriAlbumEntity from(const Album &album);
    QString displayTitle() const { return title; }
    QString displaySubtitle() const { return artistName; }
};

struct SiriSongEntity {
    QUuid id;
    QString title;
    QString artistName;
    // Present also when empty.
    std::optional<QString> albumTitle;
    std::optional<QString> composerName;
    std::optional<QString> internationalStandardRecordingCode;
    std::optional<SiriAlbumEntity> album;
    QList<SiriArtistEntity> artists;
    QList<SiriArtistEntity> composers;
    double duration = 0;

    static SiriSongEntity from(const Track &track);
    QString displayTitle() const { return title; }
    QString displaySubtitle() const { return artistName; }
};

// Someone the assistant names as a playlist's owner.
struct SiriIntentPerson {
    QString displayName;
    friend bool operator==(const SiriIntentPerson &, const SiriIntentPerson &) = default;
};

// A playlist's owner: a curator's name or a person. Never filled by Velmo.
struct SiriPlaylistOwner {
    enum class SiriPlaylistOwnerCases { curator, person };
    std::variant<QString, SiriIntentPerson> value;

    static QString rawValue(SiriPlaylistOwnerCases kind);
    // No case for any other text.
    static std::optional<SiriPlaylistOwnerCases> caseFromRawValue(const QString &raw);
    static SiriPlaylistOwner curator(QString name) { return {std::move(name)}; }
    static SiriPlaylistOwner person(SiriIntentPerson person) { return {std::move(person)}; }
    SiriPlaylistOwnerCases kind() const;

    friend bool operator==(const SiriPlaylistOwner &, const SiriPlaylistOwner &) = default;
};

struct SiriPlaylistEntity {
    QUuid id;
    QString title;
    std::optional<SiriPlaylistOwner> owner;
    std::optional<bool> createdByMe;
    std::optional<bool> curatedForMe;
    // Playable tracks only.
    qint64 trackCount = 0;
    double totalDuration = 0;

    static SiriPlaylistEntity from(const Playlist &playlist);
    QString displayTitle() const { return title; }
    QString displaySubtitle() const;
};

// The rules the assistant's entities, queries and intent share.
namespace SiriAudioLibrary {

// The sentence of the one failure: nothing of the entity can be played.
QString unavailableText();

// A track is offered only when its file bookmark is there (an empty blob is
// none: it opens no file).
bool isPlayable(const Track &track);
// The playable tracks, in library order.
QList<Track> playableTracks(const QList<Track> &tracks);

// True when every term of `text` (split at Unicode white space) occurs in
// the fields joined by a space, ignoring case and diacritics; a text without
// terms matches nothing.
bool matches(const QString &text, const QStringList &fields);

} // namespace SiriAudioLibrary

// The entities as D-Bus dictionaries: the fields by name (an absent optional
// left out, ids as upper-case UUID text), plus "displayTitle" and, where the
// entity has one, "displaySubtitle".
QVariantMap toBusMap(const SiriSongEntity &song);
QVariantMap toBusMap(const SiriAlbumEntity &album);
QVariantMap toBusMap(const SiriArtistEntity &artist);
QVariantMap toBusMap(const SiriPlaylistEntity &playlist);

} // namespace velmo
