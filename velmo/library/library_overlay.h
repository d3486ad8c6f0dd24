#pragma once

#include "platform/result.h"
#include "velmo/library/transfer_contract.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmo::VelmoTransferContract {

// Metadata and artwork that a sender attaches to a file the receiver already
// holds, addressed by its content hash: the body of "POST /v2/library-overlay".
struct LibraryOverlay {
    static constexpr qsizetype kMaximumTextBytes = 4096;
    static constexpr qsizetype kMaximumArtworkBytes = 16 * 1024 * 1024;

    qint64 schemaVersion = kOverlaySchemaVersion;
    QString contentSHA256;
    QString title;
    QString artist;
    QString album;
    QString albumArtist;
    std::optional<QByteArray> artworkData;

    friend bool operator==(const LibraryOverlay &, const LibraryOverlay &) = default;

    // Schema 1; each text 1 to 4096 bytes of UTF-8; a valid content hash;
    // artwork absent or at most 16 MiB.
    bool isValid() const;

    static Result<LibraryOverlay> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

// The answer to an overlay.
struct LibraryOverlayReceipt {
    qint64 protocolVersion = kProtocolVersion;
    QString contentSHA256;
    bool applied = false;
    QString message;
    std::optional<FailureCode> failureCode;

    friend bool operator==(const LibraryOverlayReceipt &, const LibraryOverlayReceipt &) = default;

    static Result<LibraryOverlayReceipt> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

} // namespace velmo::VelmoTransferContract
