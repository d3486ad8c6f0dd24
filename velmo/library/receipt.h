#pragma once

#include "platform/result.h"
#include "velmo/library/transfer_contract.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmo::VelmoTransferContract {

// What a receiver did with one uploaded file: the reply to "POST /v2/upload".
// Reading also takes the answer of the older route; writing always gives
// the current form.
struct Receipt {
    qint64 protocolVersion = kProtocolVersion;
    Outcome outcome = Outcome::imported;
    QString displayName = QStringLiteral("Audio file");
    std::optional<QString> contentSHA256;
    qint64 byteCount = 0;
    QString message;
    std::optional<CandidateMatch> candidateMatch;
    std::optional<LibraryAction> libraryAction;
    std::optional<FailureCode> failureCode;

    friend bool operator==(const Receipt &, const Receipt &) = default;

    static Result<Receipt> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

// The answer of the older "POST /upload" route.
struct LegacyV1Receipt {
    qint64 schemaVersion = kLegacyReceiptSchemaVersion;
    QString trackID;
    LegacyV1Disposition disposition = LegacyV1Disposition::accepted;
    std::optional<QString> message;

    friend bool operator==(const LegacyV1Receipt &, const LegacyV1Receipt &) = default;

    static Result<LegacyV1Receipt> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

} // namespace velmo::VelmoTransferContract
