#pragma once

#include "platform/result.h"
#include "velmo/library/transfer_contract.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo::VelmoTransferContract {

// What a receiver can do: the reply to "GET /v2/capabilities".
struct Capabilities {
    qint64 protocolVersion = kProtocolVersion;
    QString deviceName;
    QString deviceKind;
    QStringList acceptedExtensions;
    // Name of the content hash the receiver identifies files by.
    QString contentIdentity;
    bool preservesEmbeddedMetadataAndArtwork = false;
    std::optional<qint64> descriptorSchemaVersion;
    std::optional<bool> supportsReplacementReceipts;
    std::optional<bool> requiresContentSHA256ForNativeUploads;
    std::optional<bool> supportsLibraryOverlays;
    std::optional<bool> requiresPairingCode;

    friend bool operator==(const Capabilities &, const Capabilities &) = default;

    // What this desktop's receiver announces.
    static Capabilities desktopReceiver(const QString &deviceName);

    // A sender talks only to receivers of protocol 2 or later that identify
    // content by SHA-256 (the name compared without regard to case).
    bool isCompatible() const;

    static Result<Capabilities> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

} // namespace velmo::VelmoTransferContract
