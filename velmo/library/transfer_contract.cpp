/*
 * Holds the accepted file extensions and turns the contract's enumerations into text and back.
 * Each enumeration has one table of names in the order of its enumerators: toText() uses the value
 * as the index, and fromText() searches the table and makes the position found a value again.
 * Since both directions share the table, a text written by one is read back as the same value by
 * the other.
 */
#include "velmo/library/transfer_contract.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <iterator>

namespace velmo::VelmoTransferContract {

namespace {

// A name must stand at its enumerator's position. Two names swapped still compile, but change the
// text that travels.
constexpr std::array kReplacementPolicyNames {"keepExisting", "preferHigherQuality"};
constexpr std::array kOutcomeNames {"imported", "duplicate", "rejected"};
constexpr std::array kCandidateMatchNames {"newContent", "exactContent", "alternateEncoding"};
constexpr std::array kLibraryActionNames {"imported", "keptExisting", "replacedExisting", "rejected"};
constexpr std::array kDispositionNames {"accepted", "duplicate", "replaced"};
constexpr std::array kFailureCodeNames {"phoneUnavailable", "receiverNotOpen", "unreadableFile", "unsupportedFormat",
    "incompatibleReceiver", "missingContentHash", "invalidContentHash", "hashMismatch", "incompleteUpload",
    "stagingFailed", "importFailed", "rejected", "networkInterrupted", "invalidResponse", "libraryOverlayFailed",
    "pairingRequired", "pairingRejected", "cancelled"};
// Compares each table's length with the last enumerator's value plus one: FailureCode::cancelled
// is 17, so 18 names are needed. This checks the number of names, not their order. An enumerator
// appended at the end must also take the old last one's place here.
static_assert(kReplacementPolicyNames.size() == size_t(ReplacementPolicy::preferHigherQuality) + 1);
static_assert(kOutcomeNames.size() == size_t(Outcome::rejected) + 1);
static_assert(kCandidateMatchNames.size() == size_t(CandidateMatch::alternateEncoding) + 1);
static_assert(kLibraryActionNames.size() == size_t(LibraryAction::rejected) + 1);
static_assert(kDispositionNames.size() == size_t(LegacyV1Disposition::replaced) + 1);
static_assert(kFailureCodeNames.size() == size_t(FailureCode::cancelled) + 1);

template<typename Enum, size_t N> QString nameOf(const std::array<const char *, N> &names, Enum value)
{
    // The value is the index as it stands, so it must be a declared enumerator.
    return QString::fromLatin1(names[size_t(value)]);
}

template<typename Enum, size_t N>
std::optional<Enum> valueOf(const std::array<const char *, N> &names, QStringView text)
{
    // The match is exact, case included: "duplicate" is found at position 1 of kOutcomeNames and
    // gives Outcome::duplicate, while "Duplicate" gives nothing.
    const auto it
        = std::find_if(names.begin(), names.end(), [&](const char *name) { return text == QLatin1String(name); });
    if (it == names.end())
        return std::nullopt;
    return Enum(std::distance(names.begin(), it));
}

} // namespace

const QSet<QString> &acceptedExtensions()
{
    // Entries must be lower case, because isAcceptedFile() lower-cases the extension before it
    // looks here.
    static const QSet<QString> extensions {QStringLiteral("flac"), QStringLiteral("alac"), QStringLiteral("m4a"),
        QStringLiteral("mp3"), QStringLiteral("aac"), QStringLiteral("wav"), QStringLiteral("aiff"),
        QStringLiteral("aif"), QStringLiteral("opus"), QStringLiteral("ogg"), QStringLiteral("caf")};
    return extensions;
}

QStringList sortedAcceptedExtensions()
{
    // A QSet has no dependable order; the sort makes the list come out the same each time.
    QStringList list = acceptedExtensions().values();
    list.sort();
    return list;
}

bool isAcceptedFile(const QString &path)
{
    // suffix() is what follows the last dot, so "a.b.flac" gives "flac"; a name without a dot
    // gives an empty text and is refused.
    const QString extension = QFileInfo(path).suffix();
    return !extension.isEmpty() && acceptedExtensions().contains(extension.toLower());
}

QString toText(ReplacementPolicy value)
{
    return nameOf(kReplacementPolicyNames, value);
}
QString toText(Outcome value)
{
    return nameOf(kOutcomeNames, value);
}
QString toText(CandidateMatch value)
{
    return nameOf(kCandidateMatchNames, value);
}
QString toText(LibraryAction value)
{
    return nameOf(kLibraryActionNames, value);
}
QString toText(LegacyV1Disposition value)
{
    return nameOf(kDispositionNames, value);
}
QString toText(FailureCode value)
{
    return nameOf(kFailureCodeNames, value);
}

template<> std::optional<ReplacementPolicy> fromText(QStringView text)
{
    return valueOf<ReplacementPolicy>(kReplacementPolicyNames, text);
}
template<> std::optional<Outcome> fromText(QStringView text)
{
    return valueOf<Outcome>(kOutcomeNames, text);
}
template<> std::optional<CandidateMatch> fromText(QStringView text)
{
    return valueOf<CandidateMatch>(kCandidateMatchNames, text);
}
template<> std::optional<LibraryAction> fromText(QStringView text)
{
    return valueOf<LibraryAction>(kLibraryActionNames, text);
}
template<> std::optional<LegacyV1Disposition> fromText(QStringView text)
{
    return valueOf<LegacyV1Disposition>(kDispositionNames, text);
}
template<> std::optional<FailureCode> fromText(QStringView text)
{
    return valueOf<FailureCode>(kFailureCodeNames, text);
}

} // namespace velmo::VelmoTransferContract
