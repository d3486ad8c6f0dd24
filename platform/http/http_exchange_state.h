#pragma once

// Shared between the server's thread and the main thread; not part of the
// layer's interface.

#include "platform/http/http_body_sink.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

struct MHD_Connection;
struct MHD_Daemon;

namespace velmo {

class HttpExchange;
class HttpServer;

struct HttpExchangeState {
    // Where the exchange stands; every change is made under `mutex`.
    enum class Phase {
        headers, // before the first call of the handler
        deciding, // suspended until the main thread decides
        streaming, // chunks go to the sink
        ending, // suspended after the body's end, until the main thread answers
        answering, // the answer waits to be queued
        answered,
        closed, // the connection is gone
    };

    MHD_Connection *connection = nullptr;
    QByteArray target; // as sent
    HttpRequest request; // complete once the main thread sees it

    std::mutex mutex;
    Phase phase = Phase::headers;
    bool suspended = false;
    std::optional<HttpResponse> response;
    std::shared_ptr<HttpBodySink> sink;
    bool bodyStarted = false;
    qint64 received = 0;
    std::chrono::steady_clock::time_point lastProgress;

    // Main thread only: the handler's exchange while its body streams.
    std::shared_ptr<HttpExchange> streamingExchange;
};

// What the server's thread and the main thread share for one run.
struct HttpServerCore {
    MHD_Daemon *daemon = nullptr;
    std::weak_ptr<HttpServerCore> self;
    HttpServer *server = nullptr; // receives the posted calls; outlives the daemon
    QList<QPair<QByteArray, QString>> routes; // fixed for the run

    // Held by the main thread around every call into the daemon, and by the
    // stopping thread while it retires the daemon.
    std::mutex daemonMutex;
    bool daemonRetired = false;
    // Set before the daemon is retired: connections woken then are closed.
    std::atomic<bool> retiring = false;

    // The exchanges of open connections: the daemon must not be stopped
    // while one of them is suspended.
    std::mutex exchangesMutex;
    std::set<HttpExchangeState *> exchanges;

    bool hasRoute(const QByteArray &method, const QString &path) const
    {
        return routes.contains(QPair<QByteArray, QString>(method, path));
    }
    // Main thread: lets a suspended connection go on.
    void resume(HttpExchangeState &state);
};

} // namespace velmo
