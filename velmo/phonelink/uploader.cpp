/*
 * Runs one upload as a coroutine that passes through hashing, a capabilities probe, the file
 * transfer and, for some receivers, a metadata overlay. The SHA-256 taken in the first step ties
 * the rest together: it goes into the descriptor and the upload URL, then is compared with the
 * receipt and with the overlay's confirmation. The probe decides between the native /v2 routes and
 * the legacy /upload route, and with that how strictly receiptOf() judges the answer. Failures
 * travel as values of UploadResult or Probe, and the first one ends the upload. Cancellation is
 * checked again after the long waits, so a stopped upload does not move on to its next step.
 */
#include "velmo/phonelink/uploader.h"

#include "platform/async.h"
#include "velmo/library/content_hash.h"
#include "velmo/library/library_overlay.h"
#include "velmo/phonelink/transfer_endpoint.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>

namespace velmo {

using namespace VelmoTransferContract;

namespace {

const QString kInvalidAddress = QStringLiteral("The selected device address is invalid.");
const QString kInvalidResponse = QStringLiteral("The receiver returned an invalid response.");
const QString kReceiverNotOpen
    = QStringLiteral("Open Transfer over Wi-Fi in Velmo on the receiving device and keep it visible.");
const QString kOverlayNotPrepared = QStringLiteral("The library metadata and artwork sidecar could not be prepared.");
const QString kOverlayNotConfirmed
    = QStringLiteral("The audio arrived, but its Velmo metadata or artwork was not confirmed. Retry is safe.");

// Leaves `receiptRead` false unless the caller passes it, so a failure claims to know what became
// of the bytes only where a receipt was decoded.
TransferFailure failure(FailureCode code, QString detail, bool receiptRead = false)
{
    return {code, std::move(detail), receiptRead};
}

// Accepts a JSON object and nothing else: an empty body, malformed text and a top-level array all
// give nothing, so callers have a single case to handle.
std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// A failed exchange of the upload, receipt or overlay steps; the title names
// the track.
UploadResult exchangeFailure(const TransferExchange &exchange, const QString &title, bool receiptRead)
{
    // Callers come here only when `failure` is not `none`, so the default branch stands for an
    // interrupted exchange. A cancel carries no `receiptRead`, even when it happens during the
    // overlay step after a verified receipt.
    switch (exchange.failure) {
    case TransferExchange::Failure::cancelled:
        return UploadCancelled {};
    case TransferExchange::Failure::cannotConnect:
        return failure(FailureCode::receiverNotOpen, kReceiverNotOpen, receiptRead);
    default:
        return failure(FailureCode::networkInterrupted,
            QStringLiteral("The transfer of %1 was interrupted: %2").arg(title, exchange.errorDescription),
            receiptRead);
    }
}

} // namespace

// Takes the address as given. It is first checked in url(), so a bad host or port shows up as a
// failed upload and not at construction.
Uploader::Uploader(
    QString host, int port, QString pairingCode, std::shared_ptr<TransferTransport> transport, Timeouts timeouts)
    : m_host(std::move(host)),
      m_port(port),
      m_pairingCode(std::move(pairingCode)),
      m_transport(std::move(transport)),
      m_timeouts(timeouts)
{ }

std::optional<QUrl> Uploader::url(const QString &path, const QList<QPair<QString, QString>> &query) const
{
    // Port 0 and anything above 65535 are refused here, before QUrl sees them.
    if (m_host.isEmpty() || m_port < 1 || m_port > 65535)
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // Strict mode makes QUrl reject a malformed host instead of repairing it; the host is then
    // empty and the check at the end returns nothing.
    url.setHost(m_host, QUrl::StrictMode);
    url.setPort(m_port);
    url.setPath(path);
    if (!query.isEmpty()) {
        // Names and values are encoded before they are joined, so an "&" or "=" inside a title
        // cannot split the query. For example, the name "A+B & C.flac" becomes
        // "name=A%2BB%20%26%20C.flac". Strict mode then takes the text as already encoded.
        QStringList items;
        for (const auto &[name, value] : query)
            items << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QByteArray> Uploader::trackHeader(const TrackDescriptor &descriptor)
{
    const QByteArray header = QJsonDocument(descriptor.toJson()).toJson(QJsonDocument::Compact).toBase64();
    // The limit applies to the base64 text, which is a third longer than the JSON: 6144 bytes of
    // JSON give exactly 8192 characters and pass, while 6145 bytes give 8196 and do not.
    if (header.size() > kMaximumTrackHeaderBytes)
        return std::nullopt;
    return header;
}

std::optional<QByteArray> Uploader::preparedArtwork(const QByteArray &artwork)
{
    // Empty artwork also returns here as an empty array, which sendLibraryOverlay() tells apart
    // from the "nothing" that means failure. The limit of 12 MiB grows to 16 MiB in base64.
    if (artwork.size() <= kMaximumArtworkBytes)
        return artwork;
    // The picture keeps its pixel size; only the encoding changes. Data that Qt cannot decode, or
    // a JPEG that is still over the limit, gives nothing.
    const QImage image = QImage::fromData(artwork);
    if (image.isNull())
        return std::nullopt;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", kArtworkJpegQuality))
        return std::nullopt;
    if (jpeg.size() > kMaximumArtworkBytes)
        return std::nullopt;
    return jpeg;
}

// Judges the answer in a fixed order: no status, no readable receipt, a native receipt that does
// not match the digest, a refusal, then a status outside 2xx. Only the last two set `receiptRead`,
// because there the receiver's own words about the file were read and accepted.
UploadResult Uploader::receiptOf(
    const TransferExchange &answer, bool native, const QString &digest, const TrackDescriptor &descriptor)
{
    if (!answer.status)
        return failure(FailureCode::invalidResponse, kInvalidResponse);
    const bool success = *answer.status >= 200 && *answer.status <= 299;
    const std::optional<QJsonObject> object = jsonObject(answer.body);
    const Result<Receipt> decoded = object ? Receipt::fromJson(*object) : Result<Receipt>(Error::failure({}));
    if (!decoded) {
        // A native receiver must send a receipt. A legacy one may answer a 2xx status with a body
        // that is no receipt, and then one is made up from the descriptor and our own digest, with
        // a message saying that the import result is unknown.
        if (native || !success)
            return failure(
                FailureCode::invalidResponse, QStringLiteral("The receiver did not return a valid transfer receipt."));
        Receipt made;
        made.protocolVersion = 1;
        made.outcome = Outcome::imported;
        made.displayName = descriptor.fileName;
        made.contentSHA256 = digest;
        made.byteCount = descriptor.byteCount;
        made.message = QStringLiteral("Sent; this legacy receiver did not report its import result.");
        return made;
    }
    const Receipt &receipt = *decoded;
    // A refusal skips the digest check, since it does not claim that the audio was stored. Any
    // other native outcome must name the digest computed here, in lowercase hex. A receipt without
    // a digest, or with one in uppercase, therefore fails even when the status is 200.
    if (native && receipt.outcome != Outcome::rejected) {
        const bool verified = receipt.protocolVersion >= kProtocolVersion && receipt.contentSHA256
            && receipt.contentSHA256->size() == kContentHashLength
            && !containsNonLowercaseHexDigit(*receipt.contentSHA256) && *receipt.contentSHA256 == digest;
        if (!verified)
            return failure(FailureCode::invalidResponse,
                QStringLiteral("The receiver did not verify these exact audio bytes. Nothing was marked complete."));
    }
    if (receipt.outcome == Outcome::rejected)
        return failure(receipt.failureCode.value_or(FailureCode::rejected), receipt.message, true);
    // A decoded receipt with a status such as 500 counts as a refusal, even if its outcome says
    // the file was imported.
    if (!success)
        return failure(FailureCode::rejected, receipt.message, true);
    return receipt;
}

QCoro::Task<UploadResult> Uploader::upload(
    MacTrack track, QString filePath, PhaseCallback onPhase, CancellationToken cancel)
{
    // The callback may be empty, so phases go through this check. The reference is to the
    // coroutine's own parameter, which lives as long as the upload does.
    const auto report = [&onPhase](const UploadPhase &phase) {
        if (onPhase)
            onPhase(phase);
    };
    if (cancel.isCancelled())
        co_return UploadCancelled {};
    report({UploadPhase::Case::hashing});
    // Named: g++ 12 destroys temporaries made inside a co_await expression twice.
    QCoro::Task<std::optional<QString>> hashing
        = runInBackground([filePath, cancel] { return sha256HexOfFile(filePath, cancel); });
    const std::optional<QString> digest = co_await hashing;
    // Checked before the digest, so that a missing digest after a cancel ends as cancelled and not
    // as an unreadable file.
    if (cancel.isCancelled())
        co_return UploadCancelled {};
    if (!digest)
        co_return failure(FailureCode::unreadableFile, QStringLiteral("The original audio file couldn't be read."));
    // From here on the descriptor carries the digest, so the track header and the URL's sha256
    // value name the same bytes.
    const TrackDescriptor descriptor = track.effectiveDescriptor().withContentSHA256(*digest);

    report({UploadPhase::Case::connecting});
    QCoro::Task<Probe> probing = fetchCapabilities(cancel);
    const Probe probe = co_await probing;
    if (const auto *stopped = std::get_if<TransferFailure>(&probe))
        co_return *stopped;
    if (std::holds_alternative<UploadCancelled>(probe))
        co_return UploadCancelled {};
    const std::optional<Capabilities> &capabilities = std::get<std::optional<Capabilities>>(probe);
    // An empty value inside the probe means a legacy receiver, not an error; both ways of ending
    // early have been handled above.
    const bool native = capabilities.has_value();
    if (native) {
        // A receiver that does not say whether it needs a code is taken not to. Checking before
        // the transfer spares sending a whole file that would be refused.
        if (capabilities->requiresPairingCode.value_or(false) && !isSixNumericCharacters(m_pairingCode))
            co_return failure(FailureCode::pairingRequired,
                QStringLiteral("Enter the six-digit pairing code shown on the receiving device."));
        // The last suffix counts, in lowercase: "Song.FLAC" is looked up as "flac". A file without
        // a suffix is looked up as empty text, and "unknown" appears only in the message.
        const QString extension = QFileInfo(filePath).suffix().toLower();
        if (!capabilities->acceptedExtensions.contains(extension, Qt::CaseInsensitive))
            co_return failure(FailureCode::unsupportedFormat,
                QStringLiteral("The receiver doesn't accept .%1 audio files.")
                    .arg(extension.isEmpty() ? QStringLiteral("unknown") : extension));
    }

    const std::optional<QUrl> uploadURL = url(native ? QStringLiteral("/v2/upload") : QStringLiteral("/upload"),
        {{QStringLiteral("name"), descriptor.fileName}, {QStringLiteral("sha256"), *digest},
            {QStringLiteral("schema"), QString::number(descriptor.schemaVersion)},
            {QStringLiteral("trackID"), descriptor.id},
            {QStringLiteral("duplicateKey"),
                duplicateKey(descriptor.title, descriptor.artist, descriptor.discNumber, descriptor.trackNumber,
                    descriptor.durationSeconds)}});
    if (!uploadURL)
        co_return failure(FailureCode::invalidResponse, kInvalidAddress);
    TransferRequest uploadRequest {*uploadURL, {{"Content-Type", "application/octet-stream"}}, m_timeouts.upload};
    // An oversized descriptor drops only this header; the upload goes on, and the URL still
    // carries the file name, digest, schema, track ID and duplicate key.
    if (const std::optional<QByteArray> header = trackHeader(descriptor))
        uploadRequest.headers.append({kTrackHeader, *header});
    // A code that was entered is sent even when the receiver did not ask for one, and to legacy
    // receivers too.
    if (!m_pairingCode.isEmpty())
        uploadRequest.headers.append({kPairingHeader, m_pairingCode.toUtf8()});

    report(UploadPhase::uploading(0));
    // The progress callback is copied into the lambda handed to the transport, so it does not
    // depend on the local `report`.
    QCoro::Task<TransferExchange> uploading = m_transport->upload(
        uploadRequest, filePath,
        [onPhase](double fraction) {
            if (onPhase)
                onPhase(UploadPhase::uploading(fraction));
        },
        cancel);
    const TransferExchange answer = co_await uploading;
    // `receiptRead` is false here: after a broken exchange it is not known whether the receiver
    // got the whole file.
    if (answer.failure != TransferExchange::Failure::none)
        co_return exchangeFailure(answer, descriptor.title, false);
    report({UploadPhase::Case::awaitingReceipt});
    if (cancel.isCancelled())
        co_return UploadCancelled {};

    const UploadResult receipt = receiptOf(answer, native, *digest, descriptor);
    // Failures leave here as well as finished receipts. Only a verified native receipt from a
    // receiver that announces overlay support goes on, so metadata never goes out ahead of its
    // audio.
    if (!std::holds_alternative<Receipt>(receipt) || !native || !capabilities->supportsLibraryOverlays.value_or(false))
        co_return receipt;
    QCoro::Task<std::optional<UploadResult>> overlaying = sendLibraryOverlay(track, *digest, cancel);
    const std::optional<UploadResult> overlayFailure = co_await overlaying;
    // An overlay failure replaces the good receipt as the result of the upload.
    if (overlayFailure)
        co_return *overlayFailure;
    co_return receipt;
}

// Sorts the answer into three kinds: 404 means a legacy receiver, 200 with compatible capabilities
// a native one, and any other status or body an incompatible one. A 204, or a 200 with unreadable
// JSON, therefore ends the upload instead of falling back to the legacy route.
QCoro::Task<Uploader::Probe> Uploader::fetchCapabilities(CancellationToken cancel) const
{
    const std::optional<QUrl> probeURL = url(QStringLiteral("/v2/capabilities"));
    if (!probeURL)
        co_return failure(FailureCode::invalidResponse, kInvalidAddress);
    const TransferRequest probe {*probeURL, {}, m_timeouts.capabilities};
    QCoro::Task<TransferExchange> probing = m_transport->data(probe, QByteArrayLiteral("GET"), {}, cancel);
    const TransferExchange answer = co_await probing;
    switch (answer.failure) {
    case TransferExchange::Failure::none:
        break;
    case TransferExchange::Failure::cancelled:
        co_return UploadCancelled {};
    case TransferExchange::Failure::cannotConnect:
        co_return failure(FailureCode::receiverNotOpen, answer.errorDescription);
    case TransferExchange::Failure::interrupted:
        co_return failure(FailureCode::networkInterrupted, answer.errorDescription);
    }
    if (!answer.status)
        co_return failure(FailureCode::invalidResponse, kInvalidResponse);
    if (*answer.status == 404)
        co_return std::optional<Capabilities>();
    if (*answer.status == 200) {
        if (const std::optional<QJsonObject> object = jsonObject(answer.body)) {
            const Result<Capabilities> capabilities = Capabilities::fromJson(*object);
            if (capabilities && capabilities->isCompatible())
                co_return std::optional<Capabilities>(*capabilities);
        }
    }
    co_return failure(FailureCode::incompatibleReceiver,
        QStringLiteral(
            "Update Velmo on the receiving device, or use a legacy build with the compatible /upload route."));
}

QCoro::Task<std::optional<UploadResult>> Uploader::sendLibraryOverlay(
    MacTrack track, QString digest, CancellationToken cancel) const
{
    // Every failure here follows a verified receipt: the audio arrived.
    const bool receiptRead = true;
    std::optional<QByteArray> artwork;
    if (track.artworkData) {
        // Decoding and re-encoding a large picture is slow, so it runs off the main thread. The
        // closure holds its own copy of the stored artwork and does not refer to `track`.
        QCoro::Task<std::optional<QByteArray>> preparing
            = runInBackground([stored = *track.artworkData] { return preparedArtwork(stored.bytes()); });
        artwork = co_await preparing;
        if (!artwork)
            co_return failure(FailureCode::libraryOverlayFailed,
                QStringLiteral("The selected artwork is too large to transfer safely."), receiptRead);
        // A cover whose side file can no longer be read goes as none.
        if (artwork->isEmpty())
            artwork.reset();
    }
    // Uses the same effective descriptor as the upload, so the overlay and the audio describe the
    // track alike.
    const TrackDescriptor shown = track.effectiveDescriptor();
    LibraryOverlay overlay;
    overlay.schemaVersion = kOverlaySchemaVersion;
    overlay.contentSHA256 = digest;
    overlay.title = shown.title;
    overlay.artist = shown.artist;
    overlay.album = shown.album;
    overlay.albumArtist = shown.albumArtist;
    overlay.artworkData = artwork;
    const std::optional<QUrl> overlayURL = url(QStringLiteral("/v2/library-overlay"));
    if (!overlay.isValid() || !overlayURL)
        co_return failure(FailureCode::libraryOverlayFailed, kOverlayNotPrepared, receiptRead);

    // The code always goes, empty without one (a null value would drop the header).
    const TransferRequest overlayRequest {*overlayURL,
        {{"Content-Type", "application/json"},
            {kPairingHeader, m_pairingCode.isEmpty() ? QByteArray("") : m_pairingCode.toUtf8()}},
        m_timeouts.overlay};
    const QByteArray body = QJsonDocument(overlay.toJson()).toJson(QJsonDocument::Compact);
    QCoro::Task<TransferExchange> sending = m_transport->data(overlayRequest, QByteArrayLiteral("POST"), body, cancel);
    const TransferExchange answer = co_await sending;
    if (answer.failure != TransferExchange::Failure::none)
        co_return exchangeFailure(answer, shown.title, receiptRead);
    if (answer.status && *answer.status >= 200 && *answer.status <= 299) {
        if (const std::optional<QJsonObject> object = jsonObject(answer.body)) {
            const Result<LibraryOverlayReceipt> confirmed = LibraryOverlayReceipt::fromJson(*object);
            // The confirmation must name this upload's digest, so a reply about another file does
            // not count.
            if (confirmed && confirmed->applied && confirmed->contentSHA256 == digest)
                co_return std::nullopt;
        }
    }
    // Reached by a status outside 2xx, an unreadable body, an overlay that was not applied and a
    // digest that differs.
    co_return failure(FailureCode::libraryOverlayFailed, kOverlayNotConfirmed, receiptRead);
}

} // namespace velmo
