#pragma once

#include "platform/result.h"
#include "velmo/library/transfer_contract.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmo {

// Trims Unicode white space and line breaks at both ends; nothing when
// nothing is left. Every tag and user text that enters the library goes
// through this.
std::optional<QString> trimmedNonEmpty(const QString &text);

namespace VelmoTransferContract {

// The portable description of one audio file: its tags, numbers, file facts,
// content hash and replacement policy. The library record embeds one; the
// phone link sends and receives them.
struct TrackDescriptor {
    qint64 schemaVersion = kDescriptorSchemaVersion;
    // 36 lowercase hexadecimal digits in groups 8-4-4-4-12; see computedIdentifier().
    QString id;
    QString title;
    QString artist;
    QString album;
    QString albumArtist;
    // 0 or less: no position on the disc.
    qint64 trackNumber = 0;
    qint64 discNumber = 1;
    // 0: no year.
    qint64 year = 0;
    qint64 durationSeconds = 0;
    // Extension included.
    QString fileName;
    qint64 byteCount = 0;
    std::optional<qint64> sampleRateHz;
    std::optional<qint64> bitrateKbps;
    std::optional<bool> isLossless;
    // Stored as received; not validated here.
    std::optional<QString> contentSHA256;
    std::optional<ReplacementPolicy> replacementPolicy;

    friend bool operator==(const TrackDescriptor &, const TrackDescriptor &) = default;

    // Fills the defaults of older and thinner objects (schema version 1, disc
    // 1, year 0, album artist from the artist, id from the tags) and fails for
    // a missing required key, a null in one or a value of the wrong type.
    static Result<TrackDescriptor> fromJson(const QJsonValue &value);
    // Absent optional fields are left out.
    QJsonObject toJson() const;

    // The identifier of this descriptor's tags (what `id` is when the JSON
    // carries none, and what new descriptors are given).
    QString computedIdentifier() const;

    // At least one of the lossless flag, sample rate and bit rate is known.
    bool isDescribed() const;
    // Whether this encoding ranks strictly below `than`. A held copy is
    // replaced only when it is lower than the incoming one.
    bool isLowerQuality(const TrackDescriptor &than) const;

    TrackDescriptor withContentSHA256(std::optional<QString> hash) const;
};

size_t qHash(const TrackDescriptor &descriptor, size_t seed = 0);

// The key of one tag value: folded for case and diacritics under en_US_POSIX,
// then letters, marks and digits only ("Night-Owls!" gives "nightowls").
QString identityComponent(const QString &text);

// The track-level part of the identity: "position|disc|track|title" when the
// track has a position, else "metadata|title|artist|duration".
QString duplicateKey(
    const QString &title, const QString &artist, qint64 discNumber, qint64 trackNumber, qint64 durationSeconds);

// "albumartist|album|" followed by the duplicate key.
QString identityText(const QString &albumArtist, const QString &album, const QString &title, const QString &artist,
    qint64 discNumber, qint64 trackNumber, qint64 durationSeconds);

// The identity digest of the text as 36 lowercase characters.
QString stableIdentifier(const QString &text);

} // namespace VelmoTransferContract
} // namespace velmo
