#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace velmo {

struct HttpRequest;

// What an upload request says about its file before a byte of the body is
// read: which route it came by, the file's name and type, the batch it
// belongs to and the hash it claims.
struct TransferUploadRequest {
    static inline const QString kV2Path = QStringLiteral("/v2/upload");
    static inline const QString kLegacyPath = QStringLiteral("/upload");

    // How the claimed hash reads.
    enum class HashClaim { present, missing, malformed };

    bool isV2 = true;
    // The last piece of the sender's name or path; "upload" when none.
    QString fileName;
    // Lower case, without the dot; empty when the name has none.
    QString extension;
    // What a legacy receipt echoes; only for "schema=1" legacy uploads.
    std::optional<QString> legacyTrackID;
    std::optional<QString> batch;
    std::optional<qint64> total;
    HashClaim hashClaim = HashClaim::missing;
    // Only when `hashClaim` is present.
    QString expectedHash;

    static TransferUploadRequest read(const HttpRequest &request);

    // The last piece of `name` split at "/" (no empty pieces, no "." or
    // ".."), or "upload".
    static QString sanitizedFileName(const std::optional<QString> &name);
};

// A base-10 whole number with an optional sign and nothing else.
std::optional<qint64> readDecimalInteger(QStringView text);

} // namespace velmo
