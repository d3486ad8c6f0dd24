#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <functional>
#include <memory>

namespace velmo::test {

struct FakeHttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;

    static FakeHttpResponse json(const QByteArray &body, int status = 200);
    static FakeHttpResponse text(const QByteArray &body, int status = 200);
};

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path with query, as sent
    QByteArray path; // path without query
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// A scriptable HTTP/1.1 server on 127.0.0.1 for the online-service tests. It
// runs on its own thread, so blocking and asynchronous clients both work.
// Answers each request by its route (method and path without query), else
// from the handler, else 404; records every request it got. With a
// certificate and its key it speaks HTTPS.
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

    QList<RecordedRequest> requests() const;
    // Waits (running the caller's event loop) until `count` requests arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace velmo::test
