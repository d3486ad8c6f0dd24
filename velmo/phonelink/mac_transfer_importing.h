#pragma once

#include "velmo/library/library_overlay.h"
#include "velmo/library/transfer_contract.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

// What became of one verified upload, as its receipt reports it.
struct MacTransferImportResult {
    VelmoTransferContract::Outcome outcome = VelmoTransferContract::Outcome::rejected;
    std::optional<VelmoTransferContract::CandidateMatch> candidateMatch;
    std::optional<VelmoTransferContract::LibraryAction> libraryAction;
    std::optional<VelmoTransferContract::FailureCode> failureCode;
    QString message;

    friend bool operator==(const MacTransferImportResult &, const MacTransferImportResult &) = default;
};

// The library side of the transfer receiver, on the main thread.
class MacTransferImporting {
public:
    virtual ~MacTransferImporting() = default;

    // Whether the library holds content with this hash.
    virtual bool containsContent(const QString &sha256) const = 0;
    // Takes a verified file (its path and hash) into the library. The file
    // is copied, never moved: it stays the caller's.
    virtual QCoro::Task<MacTransferImportResult> importVerifiedFile(QString filePath, QString sha256) = 0;
    // Applies metadata and artwork that the sender attaches to a file.
    virtual VelmoTransferContract::LibraryOverlayReceipt applyLibraryOverlay(
        const VelmoTransferContract::LibraryOverlay &overlay)
        = 0;
};

} // namespace velmo
