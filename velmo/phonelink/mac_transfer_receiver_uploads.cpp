// The upload routes of the transfer receiver: a file streamed to a temporary
// file while it is hashed, verified, and handed to the importer.
#include "velmo/phonelink/mac_transfer_receiver.h"

#include "platform/next_emission.h"
#include "velmo/library/receipt.h"
#include "velmo/phonelink/mac_transfer_importing.h"
#include "velmo/phonelink/transfer_upload_file.h"
#include "velmo/phonelink/transfer_upload_request.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>

#include <sys/stat.h>

namespace velmo {

using namespace VelmoTransferContract;

namespace {

const QString kDuplicateMessage = QStringLiteral("These exact audio bytes are already in this library.");

// Refusals made before any body is read leave byteCount at 0 and the digest absent. A body cut
// short passes the bytes counted so far, and a hash mismatch passes both.
Receipt refusal(const TransferUploadRequest &upload, FailureCode code, QString message, qint64 byteCount = 0,
    std::optional<QString> digest = std::nullopt)
{
    Receipt receipt;
    receipt.protocolVersion = kProtocolVersion;
    receipt.outcome = Outcome::rejected;
    receipt.displayName = upload.fileName;
    receipt.contentSHA256 = std::move(digest);
    receipt.byteCount = byteCount;
    receipt.message = std::move(message);
    receipt.libraryAction = LibraryAction::rejected;
    receipt.failureCode = code;
    return receipt;
}

// A legacy receipt when the upload asked for one, else the current form.
QJsonObject receiptFor(const TransferUploadRequest &upload, const Receipt &receipt)
{
    // Rejections go out in the current form even to a legacy upload, so the legacy dispositions
    // below cover accepted results alone.
    if (!upload.legacyTrackID || receipt.outcome == Outcome::rejected)
        return receipt.toJson();
    LegacyV1Receipt legacy;
    legacy.trackID = *upload.legacyTrackID;
    legacy.message = receipt.message;
    // Tested before the outcome, so a result that replaced a track is reported as replaced even if
    // its outcome is duplicate.
    if (receipt.libraryAction == LibraryAction::replacedExisting)
        legacy.disposition = LegacyV1Disposition::replaced;
    else if (receipt.outcome == Outcome::duplicate)
        legacy.disposition = LegacyV1Disposition::duplicate;
    else
        legacy.disposition = LegacyV1Disposition::accepted;
    return legacy.toJson();
}

HttpResponse receiptReply(int status, const QJsonObject &receipt)
{
    return {status, {{"Content-Type", "application/json; charset=utf-8"}},
        QJsonDocument(receipt).toJson(QJsonDocument::Compact)};
}

// The status goes into the HTTP reply, while the code and message go into the receipt.
struct BodyRefusal {
    int status;
    FailureCode code;
    QString message;
};

// Why a body did not arrive whole: too large, not storable here, or cut off.
BodyRefusal bodyRefusal(const TransferUploadFile &file)
{
    // The size limit is asked first, so a file that crossed it gets 413 whatever the write state
    // says.
    if (file.crossedLimit())
        return {413, FailureCode::rejected, QStringLiteral("This file is too large for a local Velmo transfer.")};
    switch (file.writeFailure()) {
    case TransferUploadFile::WriteFailure::none:
        // No limit crossed and no write error leaves a body that stopped early, answered with the
        // 400 below.
        break;
    case TransferUploadFile::WriteFailure::noSpace:
        return {507, FailureCode::stagingFailed, QStringLiteral("Not enough space on this computer.")};
    case TransferUploadFile::WriteFailure::other:
        return {500, FailureCode::stagingFailed, QStringLiteral("This computer could not store the file.")};
    }
    return {400, FailureCode::incompleteUpload, QStringLiteral("The connection ended before the file arrived.")};
}

// The folder exists and only its owner may enter it.
bool preparePrivateFolder(const QString &path)
{
    // mkpath also succeeds for a folder that already exists, so the chmod below tightens an old
    // folder too. Parents created on the way keep their default mode.
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace

// Ends the row and sends the reply together, so the sheet and the sender get the same outcome.
// Requests that began a row end here unless the receiver has gone.
void MacTransferReceiver::answerUpload(const std::shared_ptr<HttpExchange> &exchange, const QUuid &id, int status,
    Outcome outcome, const QString &message, const QJsonObject &receipt)
{
    finishActivity(id, outcome, message);
    exchange->respond(receiptReply(status, receipt));
}

// The checks that need just the request's head run first, so a request that fails one is refused
// before streamBody is called and before a temporary file exists.
void MacTransferReceiver::serveUpload(const std::shared_ptr<HttpExchange> &exchange)
{
    const HttpRequest &request = exchange->request();
    // Read before the pairing check because even that refusal's receipt carries the file name.
    const TransferUploadRequest upload = TransferUploadRequest::read(request);
    // A request refused for its code leaves no row and joins no batch: any
    // web page can send one, and a flood of them must not push the real rows
    // out or move a batch's progress.
    if (!isPairingCodeValid(request)) {
        countRefusal();
        const QString message = QStringLiteral("Enter the pairing code shown on this Mac.");
        exchange->respond(receiptReply(401, refusal(upload, FailureCode::pairingRejected, message).toJson()));
        return;
    }
    // The batch comes before the row, since the row is begun with the value registerBatch returns.
    const std::optional<QString> batch = registerBatch(upload.batch, upload.total);
    const QUuid id = beginActivity(upload.fileName, batch);
    // Captures by reference, which holds because it is called only within this function. The
    // streaming callbacks below must not use it.
    const auto refuse = [&](int status, FailureCode code, const QString &message) {
        answerUpload(exchange, id, status, Outcome::rejected, message, refusal(upload, code, message).toJson());
    };

    // This must stay ahead of the path built below, which puts the extension into a file name.
    if (!acceptedExtensions().contains(upload.extension)) {
        const QString extension = upload.extension.isEmpty() ? QStringLiteral("unknown") : upload.extension;
        refuse(415, FailureCode::unsupportedFormat, QStringLiteral("Unsupported audio type .%1.").arg(extension));
        return;
    }
    // An upload that is not v2 may omit the hash. It is still hashed, but uploadBodyEnded then has
    // nothing to compare with.
    if (upload.hashClaim == TransferUploadRequest::HashClaim::missing && upload.isV2) {
        refuse(422, FailureCode::missingContentHash,
            QStringLiteral("This v2 upload is missing its original-byte SHA-256."));
        return;
    }
    if (upload.hashClaim == TransferUploadRequest::HashClaim::malformed) {
        refuse(422, FailureCode::invalidContentHash,
            QStringLiteral("The supplied content hash is not lowercase SHA-256."));
        return;
    }
    const std::optional<qint64> declared = request.declaredLength;
    // A length equal to the limit passes. Without a declared length the upload goes on, and the
    // same limit given to the file below applies while bytes arrive.
    if (declared && *declared > m_maximumUploadBytes) {
        refuse(413, FailureCode::rejected, QStringLiteral("This file is too large for a local Velmo transfer."));
        return;
    }

    // Named after the row's id, not the sender's file name, so two uploads of the same name do not
    // share a file.
    const QString path = QDir(m_temporaryDirectory)
                             .filePath(kTemporaryFilePrefix + id.toString(QUuid::WithoutBraces).toUpper()
                                 + QLatin1Char('.') + upload.extension);
    // A folder that cannot be prepared and a file that cannot be created both end as null and get
    // the same 500.
    const std::shared_ptr<TransferUploadFile> file
        = preparePrivateFolder(m_temporaryDirectory) ? TransferUploadFile::create(path, m_maximumUploadBytes) : nullptr;
    if (!file) {
        refuse(500, FailureCode::stagingFailed, QStringLiteral("This computer could not store the file."));
        return;
    }
    m_uploadFiles.push_back(file);

    const QPointer<MacTransferReceiver> self(this);
    // The callbacks may run after this function has returned, so they hold copies and shared
    // pointers. The QPointer turns null if the receiver is destroyed meanwhile.
    exchange->streamBody(
        file,
        [self, id, declared](qint64 received) {
            if (self)
                self->updateReceivingProgress(id, received, declared);
        },
        [self, exchange, upload, id, file](HttpBodyEnd end, qint64) {
            // With the receiver gone there is no row to finish, but the file must still be removed
            // and the sender answered.
            if (!self) {
                file->remove();
                exchange->respond(HttpResponse::empty(503));
                return;
            }
            self->uploadBodyEnded(exchange, upload, id, file, end);
        });
}

void MacTransferReceiver::uploadBodyEnded(const std::shared_ptr<HttpExchange> &exchange,
    const TransferUploadRequest &upload, const QUuid &id, const std::shared_ptr<TransferUploadFile> &file,
    HttpBodyEnd end)
{
    // Called whatever the end was, so the file is finished before it is removed or given to the
    // importer.
    const QString digest = file->finish();
    const qint64 received = file->countedBytes();
    if (end != HttpBodyEnd::complete) {
        file->remove();
        const BodyRefusal why = bodyRefusal(*file);
        // The row gets its byte count before answerUpload finishes it.
        changeActivity(id, [received](Activity &activity) { activity.byteCount = received; });
        answerUpload(exchange, id, why.status, Outcome::rejected, why.message,
            refusal(upload, why.code, why.message, received).toJson());
        return;
    }
    changeActivity(id, [received](Activity &activity) { activity.byteCount = received; });
    // Compared only when the sender claimed a hash. The receipt for a mismatch carries the
    // computed digest, so the sender can see what arrived.
    if (upload.hashClaim == TransferUploadRequest::HashClaim::present && upload.expectedHash != digest) {
        file->remove();
        const QString message = QStringLiteral("Content verification failed; send this file again.");
        answerUpload(exchange, id, 422, Outcome::rejected, message,
            refusal(upload, FailureCode::hashMismatch, message, received, digest).toJson());
        return;
    }
    // The task is not awaited: the import goes on by itself after this function returns.
    importUpload(exchange, upload, id, file, digest);
}

// The parameters are taken by value because the coroutine outlives its caller. References would
// dangle after the first suspension.
QCoro::Task<> MacTransferReceiver::importUpload(std::shared_ptr<HttpExchange> exchange, TransferUploadRequest upload,
    QUuid id, std::shared_ptr<TransferUploadFile> file, QString digest)
{
    const QPointer<MacTransferReceiver> self(this);
    Receipt receipt;
    receipt.protocolVersion = kProtocolVersion;
    receipt.displayName = upload.fileName;
    receipt.contentSHA256 = digest;
    receipt.byteCount = file->countedBytes();

    // The same bytes already on their way into the library: their import
    // decides. Once it has ended, the library holds them or this one tries.
    if (m_inFlightHashes.contains(digest)) {
        markImporting(id);
        // The signal also fires for other hashes, so each wake-up checks again. If uploads B and C
        // wait for A and A is rejected, B may insert the hash first, and C then finds it present
        // and waits on.
        while (m_inFlightHashes.contains(digest)) {
            NextEmission released(this, &MacTransferReceiver::inFlightHashesChanged);
            co_await released;
        }
    }
    // Asked after the wait, so an import that has just succeeded makes this upload a duplicate,
    // answered with 200.
    if (m_importer.containsContent(digest)) {
        file->remove();
        receipt.outcome = Outcome::duplicate;
        receipt.candidateMatch = CandidateMatch::exactContent;
        receipt.libraryAction = LibraryAction::keptExisting;
        receipt.message = kDuplicateMessage;
        answerUpload(exchange, id, 200, receipt.outcome, receipt.message, receiptFor(upload, receipt));
        co_return;
    }

    // The coroutine does not suspend between the last look at the set and this insert. A co_await
    // placed between them would let two uploads of the same bytes both import.
    m_inFlightHashes.insert(digest);
    Q_EMIT inFlightHashesChanged();
    markImporting(id);
    // Awaited by name: g++ 12 destroys the temporaries of a co_await
    // expression twice.
    QCoro::Task<MacTransferImportResult> importing = m_importer.importVerifiedFile(file->path(), digest);
    const MacTransferImportResult result = co_await importing;
    // The importer was given the path, so the file has to stay until the import has ended. It is
    // then removed whatever the result.
    file->remove();
    // Checked before any member is touched, since the receiver may have been destroyed during the
    // import.
    if (!self) {
        exchange->respond(HttpResponse::empty(503));
        co_return;
    }
    receipt.outcome = result.outcome;
    receipt.candidateMatch = result.candidateMatch;
    receipt.libraryAction = result.libraryAction;
    receipt.failureCode = result.failureCode;
    receipt.message = result.message;
    answerUpload(exchange, id, result.outcome == Outcome::rejected ? 422 : 200, receipt.outcome, receipt.message,
        receiptFor(upload, receipt));
    // Reached for a rejected import too. Otherwise uploads waiting for this digest would wait on
    // without end.
    releaseInFlightHash(digest);
}

} // namespace velmo
