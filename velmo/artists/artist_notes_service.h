#pragma once

#include "velmo/library/name_keys.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

// The setting that switches artist notes on and off (true when unset).
inline const QString kArtistNotesEnabledKey = QStringLiteral("artist.notesEnabled");

// What is known of an artist: a photo and a biography, either may be missing.
struct ArtistInfo {
    std::optional<QByteArray> imageData;
    std::optional<QString> bio;

    // No photo bytes and no biography, or an empty one.
    bool isEmpty() const { return (!imageData || imageData->isEmpty()) && (!bio || bio->isEmpty()); }

    friend bool operator==(const ArtistInfo &, const ArtistInfo &) = default;
};

// The artist notes: photos and biographies from public sources, cached in
// memory and on disk, one download per artist at a time. The views hold it
// as an optional reference: without a service they show no notes at all.
class ArtistNotesService {
public:
    virtual ~ArtistNotesService() = default;

    // The name as the caches key it: trimmed of white space and line
    // breaks, lower-cased.
    static QString cacheKey(const QString &artist) { return artist.trimmed().toLower(); }

    // False for names that stand for no one: empty, "unknown artist",
    // "various artists" (after trimming and lower-casing). Pure.
    static bool canLookUp(const QString &artist) { return canLookUpArtist(artist); }

    // The artist's photo: cached, else downloaded when the network is
    // allowed; nothing unless `lookUpAllowed` and canLookUp hold.
    virtual QCoro::Task<std::optional<QByteArray>> photo(QString artist, bool networkAllowed, bool lookUpAllowed) = 0;
    // The artist's biography: cached, else downloaded when the network is
    // allowed.
    virtual QCoro::Task<std::optional<QString>> biography(QString artist, bool networkAllowed) = 0;
    // What the caches hold under `key` (see cacheKey).
    virtual QCoro::Task<std::optional<ArtistInfo>> cachedInfo(QString key) = 0;
};

} // namespace velmo
