/*
 * Reads and writes the replies to an upload in two JSON forms. Receipt::fromJson takes either form
 * and chooses by whether "outcome" is present, turning an older answer's disposition into the
 * current outcome, match and action, while Receipt::toJson writes the current keys only.
 * LegacyV1Receipt keeps the older form as it is in both directions. Both readers return their
 * value only after a final check of the ObjectReader, so a reply with a failed field comes back as
 * an error and not half filled.
 */
#include "velmo/library/receipt.h"

namespace velmo::VelmoTransferContract {

namespace {

namespace Key {
const QString protocolVersion = QStringLiteral("protocolVersion");
const QString schemaVersion = QStringLiteral("schemaVersion");
const QString outcome = QStringLiteral("outcome");
const QString displayName = QStringLiteral("displayName");
const QString contentSHA256 = QStringLiteral("contentSHA256");
const QString byteCount = QStringLiteral("byteCount");
const QString message = QStringLiteral("message");
const QString candidateMatch = QStringLiteral("candidateMatch");
const QString libraryAction = QStringLiteral("libraryAction");
const QString failureCode = QStringLiteral("failureCode");
const QString trackID = QStringLiteral("trackID");
const QString disposition = QStringLiteral("disposition");
} // namespace Key

// Equal to the initial value of Receipt::displayName, so a reply without a name reads the same as
// a receipt that was never given one.
const QString kDefaultDisplayName = QStringLiteral("Audio file");

} // namespace

Result<Receipt> Receipt::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    Receipt r;
    // The older answers carried their version as "schemaVersion".
    std::optional<qint64> version = reader.optionalInteger(Key::protocolVersion);
    if (!version)
        version = reader.optionalInteger(Key::schemaVersion);
    // With neither key the version is 1, not the kProtocolVersion that a new Receipt starts with.
    r.protocolVersion = version.value_or(1);
    r.contentSHA256 = reader.optionalString(Key::contentSHA256);
    r.byteCount = reader.optionalInteger(Key::byteCount).value_or(0);
    r.message = reader.optionalString(Key::message).value_or(QString());
    r.failureCode = readOptionalEnum<FailureCode>(reader, Key::failureCode);

    // A reply without "outcome" is read as the older form, but only while the reader is still ok:
    // after a failed read the older keys are not tried and the error is returned below.
    if (const auto outcome = readOptionalEnum<Outcome>(reader, Key::outcome)) {
        r.outcome = *outcome;
        r.displayName = reader.optionalString(Key::displayName).value_or(kDefaultDisplayName);
        r.candidateMatch = readOptionalEnum<CandidateMatch>(reader, Key::candidateMatch);
        r.libraryAction = readOptionalEnum<LibraryAction>(reader, Key::libraryAction);
    } else if (reader.ok()) {
        const auto disposition = readEnum(reader, Key::disposition, LegacyV1Disposition::accepted);
        // The older form has no display name, so its track ID stands in for one.
        r.displayName = reader.optionalString(Key::trackID).value_or(kDefaultDisplayName);
        switch (disposition) {
        case LegacyV1Disposition::accepted:
            r.outcome = Outcome::imported;
            r.libraryAction = LibraryAction::imported;
            break;
        case LegacyV1Disposition::duplicate:
            r.outcome = Outcome::duplicate;
            r.libraryAction = LibraryAction::keptExisting;
            break;
        // A replacement spreads over three fields: the file was imported, it matched as another
        // encoding, and it took the existing one's place. The other two dispositions leave
        // candidateMatch unset.
        case LegacyV1Disposition::replaced:
            r.outcome = Outcome::imported;
            r.candidateMatch = CandidateMatch::alternateEncoding;
            r.libraryAction = LibraryAction::replacedExisting;
            break;
        }
    }
    if (!reader.ok())
        return Error::failure(QStringLiteral("Receipt: ") + reader.error());
    return r;
}

QJsonObject Receipt::toJson() const
{
    QJsonObject object {
        {Key::protocolVersion, protocolVersion},
        {Key::outcome, toText(outcome)},
        {Key::displayName, displayName},
        {Key::byteCount, byteCount},
        {Key::message, message},
    };
    Json::insertIfPresent(object, Key::contentSHA256, contentSHA256);
    if (candidateMatch)
        object.insert(Key::candidateMatch, toText(*candidateMatch));
    if (libraryAction)
        object.insert(Key::libraryAction, toText(*libraryAction));
    if (failureCode)
        object.insert(Key::failureCode, toText(*failureCode));
    return object;
}

Result<LegacyV1Receipt> LegacyV1Receipt::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    LegacyV1Receipt r;
    // Version, track ID and disposition are required here, whereas Receipt::fromJson fills in a
    // version or a name that is missing.
    r.schemaVersion = reader.integer(Key::schemaVersion);
    r.trackID = reader.string(Key::trackID);
    r.disposition = readEnum(reader, Key::disposition, LegacyV1Disposition::accepted);
    r.message = reader.optionalString(Key::message);
    if (!reader.ok())
        return Error::failure(QStringLiteral("Legacy receipt: ") + reader.error());
    return r;
}

QJsonObject LegacyV1Receipt::toJson() const
{
    QJsonObject object {
        {Key::schemaVersion, schemaVersion},
        {Key::trackID, trackID},
        {Key::disposition, toText(disposition)},
    };
    Json::insertIfPresent(object, Key::message, message);
    return object;
}

} // namespace velmo::VelmoTransferContract
