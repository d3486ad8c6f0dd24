#pragma once

#include "velmo/library/capabilities.h"
#include "velmo/library/track_descriptor.h"
#include "velmo/phonelink/transfer_transport.h"
#include "velmo/phonelink/transfer_uploading.h"

#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace velmo {

// How long an uploader's requests may go without a byte moving.
struct UploaderTimeouts {
    std::chrono::milliseconds capabilities {15000};
    std::chrono::milliseconds upload {600000};
    std::chrono::milliseconds overlay {60000};
};

// The sending end of the Wi-Fi transfer wire, for one receiver: asks what it
// supports, streams the file unchanged, checks the receipt against the
// file's own hash and, where the receiver takes them, sends the track's
// shown metadata and artwork. Keeps no state between uploads; makes no
// retries (the receiver recognises bytes it already holds).
class Uploader final : public TransferUploading {
public:
    using Timeouts = UploaderTimeouts;

    static inline const QByteArray kPairingHeader = QByteArrayLiteral("X-Velmo-Pairing-Code");
    static inline const QByteArray kTrackHeader = QByteArrayLiteral("X-Velmo-Track");
    // A longer track header is left out: receivers ignore it, and request
    // headers must stay well within their limit.
    static constexpr qsizetype kMaximumTrackHeaderBytes = 8 * 1024;
    // Larger artwork is re-encoded: in base64 it must stay within the
    // receiver's overlay limit.
    static constexpr qsizetype kMaximumArtworkBytes = 12 * 1024 * 1024;
    static constexpr int kArtworkJpegQuality = 86;

    // `host` is a host name or an IP literal, without brackets.
    Uploader(QString host, int port, QString pairingCode, std::shared_ptr<TransferTransport> transport,
        Timeouts timeouts = {});

    QCoro::Task<UploadResult> upload(
        MacTrack track, QString filePath, PhaseCallback onPhase, CancellationToken cancel) override;

    // "http://host:port" + `path` with the query's values percent-encoded
    // ("+" too); none when the host or port cannot make one.
    std::optional<QUrl> url(const QString &path, const QList<QPair<QString, QString>> &query = {}) const;
    // Base64 of the descriptor's JSON; none when that passes 8 KiB.
    static std::optional<QByteArray> trackHeader(const VelmoTransferContract::TrackDescriptor &descriptor);
    // The artwork as sent: unchanged up to 12 MiB, else decoded and written
    // as JPEG; none when it cannot be brought within 12 MiB.
    static std::optional<QByteArray> preparedArtwork(const QByteArray &artwork);
    // The receipt of an upload's answer, or the failure it reports.
    static UploadResult receiptOf(const TransferExchange &answer, bool native, const QString &digest,
        const VelmoTransferContract::TrackDescriptor &descriptor);

private:
    using Capabilities = VelmoTransferContract::Capabilities;
    // The capabilities, none for a legacy receiver, or the upload's end.
    using Probe = std::variant<std::optional<Capabilities>, TransferFailure, UploadCancelled>;

    QCoro::Task<Probe> fetchCapabilities(CancellationToken cancel) const;
    // Nothing when the receiver confirmed the overlay.
    QCoro::Task<std::optional<UploadResult>> sendLibraryOverlay(
        MacTrack track, QString digest, CancellationToken cancel) const;

    QString m_host;
    int m_port;
    QString m_pairingCode;
    std::shared_ptr<TransferTransport> m_transport;
    Timeouts m_timeouts;
};

} // namespace velmo
