#pragma once

#include "platform/cancellation.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmo {

// What came of one request: the receiver's HTTP answer, or why none came.
struct TransferExchange {
    enum class Failure {
        none,
        // Nothing listens on the port.
        cannotConnect,
        // Aborted because the caller cancelled.
        cancelled,
        // Anything else: a dropped connection, a time-out, an unknown host.
        interrupted,
    };

    Failure failure = Failure::none;
    QString errorDescription;
    // Set when an HTTP answer came.
    std::optional<int> status;
    QByteArray body;
};

// Where a request goes and what it carries besides its body.
struct TransferRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The longest wait without a byte moving.
    std::chrono::milliseconds timeout;
};

// The HTTP layer under the uploader: its own network access (no proxy, no
// redirects), apart from the online features', so that local transfers work
// with them switched off. Answers are collected up to 1 MiB; files stream
// from disk. Lives on the main thread.
class TransferTransport {
public:
    static constexpr qint64 kMaximumAnswerBytes = 1024 * 1024;

    TransferTransport();
    ~TransferTransport();
    TransferTransport(const TransferTransport &) = delete;
    TransferTransport &operator=(const TransferTransport &) = delete;

    // Sends `body` (none for GET) with `method`.
    QCoro::Task<TransferExchange> data(
        TransferRequest request, QByteArray method, QByteArray body, CancellationToken cancel);
    // Sends the file as the body of a POST, on a connection of its own; an
    // answer given before the body was taken is the answer. `progress` gets
    // the fraction sent, never lower than before, and 1 once an answer came;
    // nothing while the size to send is zero.
    QCoro::Task<TransferExchange> upload(
        TransferRequest request, QString filePath, std::function<void(double)> progress, CancellationToken cancel);

private:
    QCoro::Task<TransferExchange> finish(QNetworkReply *reply, CancellationToken cancel);

    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace velmo
