#pragma once

#include "platform/http/http_exchange.h"
#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <thread>

namespace velmo {

struct HttpServerCore;
struct HttpExchangeState;

// A plain HTTP/1.1 server on libmicrohttpd: dual-stack on every interface,
// exact method-and-path routes (anything else gets 404 with an empty body),
// handlers on the main thread. Its own thread parses, reads and writes; a
// handler's decision never makes it wait.
//
// It stays reachable while clients trickle: a request's head must arrive
// whole within its deadline however slowly it comes, a body must keep a
// minimum average rate, and when every slot is taken the connection that
// has waited longest in its head is dropped for the newcomer. A request
// whose Host is not this machine gets 421 and reaches no handler (a web
// page must not reach it through a name of its own). An answer given while
// the body still arrives waits for the rest of it, which is dropped, so that
// the client reads the answer instead of a reset.
struct HttpServerLimits {
    int maxConnections = 64; // more wait in the listen queue, for which the oldest waiting head makes room
    int maxConnectionsPerAddress = 16; // IPv6 clients by their /64; more are refused
    size_t connectionMemory = 32 * 1024; // [bytes]; longer headers get 431
    int idleTimeoutSeconds = 15; // a stalled connection is closed after it
    int headDeadlineMilliseconds = 5000; // from the connect, or the end of the request before
    int bodyGraceSeconds = 15; // before the body's minimum rate applies
    qint64 minimumBodyBytesPerSecond = 4096; // averaged over the whole body
    // [bytes] dropped at most to let an answer through; past it the answer
    // goes out and the connection closes.
    qint64 discardBytes = 16 * 1024 * 1024;
    int stopGraceMilliseconds = 100;
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Limits = HttpServerLimits;
    using Handler = std::function<void(const std::shared_ptr<HttpExchange> &exchange)>;

    // Port 0 takes a free port, which `port()` tells once started.
    explicit HttpServer(quint16 port, Limits limits = Limits(), QObject *parent = nullptr);
    // Stops at once.
    ~HttpServer() override;

    // Takes effect at the next start.
    void route(const QByteArray &method, const QString &path, Handler handler);

    // Opens the port and serves. Fails with "Port N is already in use by
    // another program." or "The server could not listen on port N: " and
    // the reason.
    Result<void> start();
    bool isRunning() const { return m_core != nullptr; }
    quint16 port() const { return m_port; }

    // Stops listening, gives open connections the grace period to finish,
    // then closes the rest; `stopped` follows on the main thread.
    void stop();

    // Called on the main thread for requests of the running server.
    void dispatch(const std::shared_ptr<HttpServerCore> &core, const std::shared_ptr<HttpExchangeState> &state);
    void deliverProgress(const std::shared_ptr<HttpExchangeState> &state, qint64 received);
    void deliverEnd(const std::shared_ptr<HttpExchangeState> &state, HttpBodyEnd end, qint64 received);

Q_SIGNALS:
    void stopped();

private:
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
    };

    void retire(bool graceful);
    void finishStop();

    quint16 m_requestedPort;
    quint16 m_port;
    Limits m_limits;
    QList<Route> m_routes;
    std::shared_ptr<HttpServerCore> m_core;
    std::thread m_stopper;
    bool m_stopping = false;
};

} // namespace velmo
