#pragma once

#include "platform/json_coding.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// What the library index and the phone link share: version numbers, the
// accepted file types and the enumerations of the transfer records. The
// records themselves live beside this (track_descriptor.h, capabilities.h,
// receipt.h, library_overlay.h).
namespace velmo::VelmoTransferContract {

inline constexpr qint64 kProtocolVersion = 2;
inline constexpr qint64 kDescriptorSchemaVersion = 2;
inline constexpr qint64 kOverlaySchemaVersion = 1;
inline constexpr qint64 kLegacyReceiptSchemaVersion = 1;

// Lower-case file name extensions, without the dot.
const QSet<QString> &acceptedExtensions();
// The same, sorted ascending, as a receiver announces them.
QStringList sortedAcceptedExtensions();
// Whether the path's extension, lower-cased, is accepted ("Track.FLAC" is).
bool isAcceptedFile(const QString &path);

// How a receiver weighs an incoming file that is another encoding of a track
// it already holds.
enum class ReplacementPolicy { keepExisting, preferHigherQuality };
enum class Outcome { imported, duplicate, rejected };
enum class CandidateMatch { newContent, exactContent, alternateEncoding };
enum class LibraryAction { imported, keptExisting, replacedExisting, rejected };
enum class LegacyV1Disposition { accepted, duplicate, replaced };
enum class FailureCode {
    phoneUnavailable,
    receiverNotOpen,
    unreadableFile,
    unsupportedFormat,
    incompatibleReceiver,
    missingContentHash,
    invalidContentHash,
    hashMismatch,
    incompleteUpload,
    stagingFailed,
    importFailed,
    rejected,
    networkInterrupted,
    invalidResponse,
    libraryOverlayFailed,
    pairingRequired,
    pairingRejected,
    cancelled,
};

// Each case travels as the text of its name; no other text reads.
QString toText(ReplacementPolicy value);
QString toText(Outcome value);
QString toText(CandidateMatch value);
QString toText(LibraryAction value);
QString toText(LegacyV1Disposition value);
QString toText(FailureCode value);

template<typename Enum> std::optional<Enum> fromText(QStringView text);
template<> std::optional<ReplacementPolicy> fromText(QStringView text);
template<> std::optional<Outcome> fromText(QStringView text);
template<> std::optional<CandidateMatch> fromText(QStringView text);
template<> std::optional<LibraryAction> fromText(QStringView text);
template<> std::optional<LegacyV1Disposition> fromText(QStringView text);
template<> std::optional<FailureCode> fromText(QStringView text);

// Reads an enumeration the way the records' decoders read any other key: an
// unknown text, like a wrong type, fails the record.
template<typename Enum> std::optional<Enum> readOptionalEnum(Json::ObjectReader &reader, const QString &key)
{
    const std::optional<QString> text = reader.optionalString(key);
    if (!text)
        return std::nullopt;
    const std::optional<Enum> value = fromText<Enum>(*text);
    if (!value)
        reader.fail(QStringLiteral("key \"%1\" has the unknown value \"%2\"").arg(key, *text));
    return value;
}

template<typename Enum> Enum readEnum(Json::ObjectReader &reader, const QString &key, Enum fallback)
{
    if (!reader.has(key)) {
        reader.fail(QStringLiteral("missing key \"%1\"").arg(key));
        return fallback;
    }
    return readOptionalEnum<Enum>(reader, key).value_or(fallback);
}

} // namespace velmo::VelmoTransferContract
