#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmo::test {

struct FakeHttpResponse {
    FakeHttpResponse(
        int status = 200, QList<QPair<QByteArray, QByteArray>> headers = {}, QByteArray body = {}, int delayMs = 0)
        : status(status), headers(std::move(headers)), body(std::move(body)), delayMs(delayMs)
    { }

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    // The Content-Length sent: the body's size when unset.
    std::optional<qint64> declaredLength;
    // No Content-Length: the body ends when the connection closes.
    bool closeDelimited = false;
    // The connection is closed without an answer.
    bool drop = false;

    static FakeHttpResponse json(const QByteArray &body, int status = 200);
    static FakeHttpResponse text(const QByteArray &body, int status = 200);
    static FakeHttpResponse image(const QByteArray &body, const QByteArray &type = "image/png");
    static FakeHttpResponse redirect(const QByteArray &location, int status = 302);
    static FakeHttpResponse dropped();
};

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path with query, as sent
    QByteArray path; // path without query
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    // When the whole request had arrived, by the server's monotonic clock.
    std::chrono::steady_clock::time_point arrivedAt;
};

// A scriptable HTTP/1.1 server on 127.0.0.1 for the online-service tests. It
// runs on its own thread, so blocking and asynchronous clients both work.
// Answers each request by its route (method and path without query), else
// from the handler, else 404; records every request it got. With a
// certificate and its key it speaks HTTPS. A client that asks for the
// go-ahead ("Expect: 100-continue") gets it.
class FakeHttpServer {
public:
    using Handler = std::function<FakeHttpResponse(const RecordedRequest &)>;

    FakeHttpServer();
    FakeHttpServer(const QSslCertificate &certificate, const QSslKey &key);
    ~FakeHttpServer();

    // http://127.0.0.1:PORT, or https:// with a certificate.
    QUrl baseUrl() const;
    quint16 port() const;

    void route(const QByteArray &method, const QByteArray &path, const FakeHttpResponse &response);
    void setHandler(Handler handler);

    // Reads what clients send at most this fast, as a slow receiver does; 0
    // (the default) reads everything at once.
    void setReadRate(qint64 bytesPerSecond);

    QList<RecordedRequest> requests() const;
    // Connections the client closed before they were answered.
    int closedUnanswered() const;
    // Waits (running the caller's event loop) until `count` requests arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace velmo::test
