#pragma once

#include "platform/cancellation.h"
#include "velmo/library/mac_track.h"
#include "velmo/library/receipt.h"
#include "velmo/library/transfer_contract.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <variant>

namespace velmo {

// Why one upload failed, with the sentence shown for its track.
struct TransferFailure {
    VelmoTransferContract::FailureCode code = VelmoTransferContract::FailureCode::networkInterrupted;
    QString detail;
    // The receiver's receipt was read (it refused the file, or the overlay
    // after a verified receipt failed): what became of the bytes is known.
    bool receiptRead = false;

    friend bool operator==(const TransferFailure &, const TransferFailure &) = default;
};

// The upload was cancelled.
struct UploadCancelled {
    friend bool operator==(const UploadCancelled &, const UploadCancelled &) = default;
};

// How one upload ended.
using UploadResult = std::variant<VelmoTransferContract::Receipt, TransferFailure, UploadCancelled>;

// A step of one upload, reported in this order; `uploading` repeatedly, with
// the fraction sent.
struct UploadPhase {
    enum class Case { hashing, connecting, uploading, awaitingReceipt };

    UploadPhase(Case kind = Case::hashing, double fraction = 0) : kind(kind), fraction(fraction) { }
    static UploadPhase uploading(double fraction) { return {Case::uploading, fraction}; }

    Case kind;
    double fraction; // uploading only

    friend bool operator==(const UploadPhase &, const UploadPhase &) = default;
};

// Sends one track's file to a receiver; one object serves a whole batch.
class TransferUploading {
public:
    // Called on the main thread before the upload goes on.
    using PhaseCallback = std::function<void(const UploadPhase &)>;

    virtual ~TransferUploading() = default;

    // Uploads `filePath`, the original bytes of `track`; runs on the main
    // thread and ends cancelled soon after `cancel` is.
    virtual QCoro::Task<UploadResult> upload(
        MacTrack track, QString filePath, PhaseCallback onPhase, CancellationToken cancel)
        = 0;
};

} // namespace velmo
