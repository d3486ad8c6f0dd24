/*
 * Carries single HTTP requests to a receiver and turns each outcome, an answer or a failure, into
 * a TransferExchange. Small requests go from data() through the shared network manager to
 * finish(), which awaits the reply and sorts its errors. File uploads run on an HttpFileUpload of
 * their own, with progress filtered by ProgressDelivery. Both paths look at the cancellation token
 * first once the transfer has ended, so a cancelled request reports as cancelled even if an answer
 * arrived meanwhile.
 */
#include "velmo/phonelink/transfer_transport.h"

#include "platform/http/http_file_upload.h"
#include "platform/next_emission.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>

namespace velmo {

namespace {

QNetworkRequest networkRequest(const TransferRequest &request)
{
    QNetworkRequest prepared(request.url);
    for (const auto &[name, value] : request.headers)
        prepared.setRawHeader(name, value);
    // Qt aborts the reply when this runs out, which finish() sees as OperationCanceledError.
    prepared.setTransferTimeout(int(request.timeout.count()));
    // A redirect would take the pairing code elsewhere.
    prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    prepared.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return prepared;
}

// The fraction sent, kept from going down; 1 once the answer came.
class ProgressDelivery {
public:
    explicit ProgressDelivery(std::function<void(double)> handler) : m_handler(std::move(handler)) { }

    // With 50 of 200 bytes sent the handler gets 0.25; a later report of 40 would be 0.2 and is
    // dropped. An unknown or zero total is ignored, which also avoids dividing by zero.
    void report(qint64 sent, qint64 expected)
    {
        if (expected <= 0)
            return;
        const double fraction = std::clamp(double(sent) / double(expected), 0.0, 1.0);
        if (fraction < m_lastValue)
            return;
        m_lastValue = fraction;
        if (m_handler)
            m_handler(fraction);
    }

    // An answer that comes at half the body moves the handler from 0.5 straight to 1. If report()
    // already reached 1, it is not called again.
    void complete()
    {
        if (m_lastValue >= 1)
            return;
        m_lastValue = 1;
        if (m_handler)
            m_handler(1.0);
    }

private:
    std::function<void(double)> m_handler;
    double m_lastValue = 0;
};

// A reply must not be deleted while it is still emitting the signal that resumed the coroutine, so
// deletion waits for the event loop.
struct LaterDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

TransferTransport::TransferTransport() : m_network(std::make_unique<QNetworkAccessManager>())
{
    // Local-network traffic never goes through a proxy.
    m_network->setProxy(QNetworkProxy::NoProxy);
}

TransferTransport::~TransferTransport() = default;

// The parameters are taken by value because the coroutine frame has to keep them across its
// suspensions, when the caller's own may be gone.
QCoro::Task<TransferExchange> TransferTransport::data(
    TransferRequest request, QByteArray method, QByteArray body, CancellationToken cancel)
{
    const QNetworkRequest prepared = networkRequest(request);
    QNetworkReply *reply
        = method == "GET" ? m_network->get(prepared) : m_network->sendCustomRequest(prepared, method, body);
    QCoro::Task<TransferExchange> finishing = finish(reply, cancel);
    TransferExchange exchange = co_await finishing;
    co_return exchange;
}

// Qt's own client fails an upload whose answer comes before its body was
// read (the connection is reset under it), so uploads have a client of
// their own.
QCoro::Task<TransferExchange> TransferTransport::upload(
    TransferRequest request, QString filePath, std::function<void(double)> progress, CancellationToken cancel)
{
    HttpFileUpload::Options options;
    options.inactivityTimeout = request.timeout;
    options.maximumAnswerBytes = kMaximumAnswerBytes;
    const auto upload
        = std::make_unique<HttpFileUpload>(QByteArrayLiteral("POST"), request.url, request.headers, filePath, options);
    auto delivery = std::make_shared<ProgressDelivery>(std::move(progress));
    QObject::connect(upload.get(), &HttpFileUpload::progress, upload.get(),
        [delivery](qint64 sent, qint64 total) { delivery->report(sent, total); });
    // The pointer is tested twice, as the upload may end before the cancellation or between it and
    // the queued call. Queuing makes abort() run from the upload's event loop and not inside the
    // code that cancels.
    const QPointer<HttpFileUpload> guarded(upload.get());
    const std::shared_ptr<void> registration = cancel.onCancel([guarded] {
        if (guarded)
            QMetaObject::invokeMethod(
                guarded.data(),
                [guarded] {
                    if (guarded)
                        guarded->abort();
                },
                Qt::QueuedConnection);
    });
    upload->start();
    NextEmission ended(upload.get(), &HttpFileUpload::finished);
    co_await ended;

    TransferExchange exchange;
    exchange.errorDescription = upload->errorDescription();
    if (cancel.isCancelled()) {
        exchange.failure = TransferExchange::Failure::cancelled;
    } else {
        switch (upload->failure()) {
        case HttpFileUpload::Failure::none:
            // The answer is read only here, where the upload reports no failure.
            exchange.status = upload->answer()->status;
            exchange.body = upload->answer()->body;
            delivery->complete();
            break;
        case HttpFileUpload::Failure::cannotConnect:
            exchange.failure = TransferExchange::Failure::cannotConnect;
            break;
        case HttpFileUpload::Failure::aborted:
            exchange.failure = TransferExchange::Failure::cancelled;
            break;
        case HttpFileUpload::Failure::interrupted:
            exchange.failure = TransferExchange::Failure::interrupted;
            break;
        }
    }
    co_return exchange;
}

// Takes ownership of the reply and deletes it on every way out.
QCoro::Task<TransferExchange> TransferTransport::finish(QNetworkReply *reply, CancellationToken cancel)
{
    const std::unique_ptr<QNetworkReply, LaterDeleter> owned(reply);
    abortOnCancel(reply, cancel);
    // Shared with the handler, not a plain local: the reply is deleted later and its connection
    // can outlive this frame.
    const auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64) {
        // An answer of exactly 1048576 bytes passes, one more byte aborts. The flag has to be set
        // before abort(), which emits finished at once and may resume the code below that reads
        // it.
        if (received > kMaximumAnswerBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    co_await reply;

    TransferExchange exchange;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors of the network layer are below 100; above are HTTP statuses,
    // which are answers like any other.
    const bool networkFailure = error != QNetworkReply::NoError && int(error) < 100;
    // Cancelling, the size limit and the time-out all end in OperationCanceledError, so the two
    // known causes are tested first and what remains is the time-out.
    if (cancel.isCancelled()) {
        exchange.failure = TransferExchange::Failure::cancelled;
        exchange.errorDescription = reply->errorString();
    } else if (*tooLarge) {
        exchange.failure = TransferExchange::Failure::interrupted;
        exchange.errorDescription = QStringLiteral("The receiver's answer was too large.");
    } else if (error == QNetworkReply::ConnectionRefusedError) {
        exchange.failure = TransferExchange::Failure::cannotConnect;
        exchange.errorDescription = reply->errorString();
    } else if (error == QNetworkReply::OperationCanceledError) {
        // Not aborted by the caller nor for its size: Qt's time-out aborts too.
        exchange.failure = TransferExchange::Failure::interrupted;
        exchange.errorDescription = QStringLiteral("The operation timed out.");
    } else if (networkFailure || (error != QNetworkReply::NoError && !status.isValid())) {
        exchange.failure = TransferExchange::Failure::interrupted;
        exchange.errorDescription = reply->errorString();
    } else if (status.isValid()) {
        // A 404 lands here as an answer: its Qt error is 203, above the network range, and a
        // status is present.
        exchange.status = status.toInt();
        exchange.body = reply->read(kMaximumAnswerBytes);
    }
    co_return exchange;
}

} // namespace velmo
