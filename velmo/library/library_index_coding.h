#pragma once

#include "velmo/library/mac_track.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <QByteArrayView>

#include <functional>
#include <optional>
#include <vector>

// The JSON of the library index, read and written without Qt's JSON DOM,
// which is several times too slow for a library of 100,000 tracks. Records
// read and write exactly as MacTrack::fromJson and MacTrack::toJson do (the
// tests hold the two to each other); the envelope's rules are the store's.
namespace velmo::LibraryIndexCoding {

// Spare capacity after the bytes that lets the parser read them in place.
inline constexpr qsizetype kParsePadding = 64;

// What an index document holds, before the store checks its rules.
struct Document {
    // Moved only: `recordDigests` points into `artworkDigests`.
    Document() = default;
    Document(Document &&) = default;
    Document &operator=(Document &&) = default;
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Set when the top level is an object whose "schemaVersion" is an integer.
    std::optional<qint64> schemaVersion;
    // The envelope: a readable "schemaVersion", "records" and "artwork"
    // (libraryID → digest) of the right types. Unset when the top level is
    // not such an object, or when a record does not decode.
    std::optional<QList<MacTrack>> envelopeRecords;
    // The digests of the envelope's "artwork" (libraryID → digest), and
    // parallel to its records the one each names (null for none).
    std::vector<QString> artworkDigests;
    std::vector<const QString *> recordDigests;
    // Every "artwork" entry names a record.
    bool artworkNamesRecords = true;
    // The oldest shape: a bare array of records.
    std::optional<QList<MacTrack>> arrayRecords;
};

// Nothing when the bytes are not JSON. Only schema versions in
// `readableSchemas` are decoded as envelopes. `padded`: at least
// kParsePadding readable bytes follow the text (else it is copied first).
std::optional<Document> parse(QByteArrayView bytes, bool padded, std::initializer_list<qint64> readableSchemas);
// The same for a QByteArray, padded when its spare capacity allows.
std::optional<Document> parse(const QByteArray &bytes, std::initializer_list<qint64> readableSchemas);

// Receives the encoded text piece by piece; false stops the encoding.
using Sink = std::function<bool(QByteArrayView piece)>;

// The compact envelope {"schemaVersion", "records", "artwork"}, handed to
// `sink` in pieces of about a megabyte; records are written without their
// artwork. False when the sink stopped it.
bool encode(
    qint64 schemaVersion, const QList<MacTrack> &records, const QHash<QString, QString> &artwork, const Sink &sink);
QByteArray encode(qint64 schemaVersion, const QList<MacTrack> &records, const QHash<QString, QString> &artwork);

// One record as MacTrack::toJson writes it, compact; for the tests.
QByteArray encodeRecord(const MacTrack &record);
// One record object as MacTrack::fromJson reads it; for the tests.
std::optional<MacTrack> decodeRecord(const QByteArray &json);

} // namespace velmo::LibraryIndexCoding
