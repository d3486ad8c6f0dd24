#pragma once

// Shared between the server's thread and the main thread; not part of the
// layer's interface.

#include "platform/http/http_body_sink.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"
#include "platform/http/http_server.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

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
        discarding, // the answer waits for the rest of the body, which is dropped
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
    // The body's last call came: nothing more will arrive.
    bool bodyEnded = false;
    // The body was asked for (streamed or dropped): any "100 Continue" went.
    bool bodyWanted = false;
    qint64 received = 0;
    qint64 discarded = 0;
    // When the body began to be read: its minimum rate counts from here.
    std::chrono::steady_clock::time_point bodySince;
    std::chrono::steady_clock::time_point lastProgress;

    // Main thread only: the handler's exchange while its body streams.
    std::shared_ptr<HttpExchange> streamingExchange;
};

// One open connection as the server's limits see it.
struct HttpConnectionEntry {
    int fd = -1;
    QByteArray peerKey;
    // When its current head began: at the connect, or at the end of the
    // request before.
    std::chrono::steady_clock::time_point headSince;
    std::weak_ptr<HttpExchangeState> exchange; // the request under way
    // Shut down: no longer counted, closed by the daemon soon.
    bool dropped = false;
};

// What the server's thread and the main thread share for one run.
struct HttpServerCore {
    MHD_Daemon *daemon = nullptr;
    HttpServerLimits limits;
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

    // The open connections, counted by address group; the watchdog drops
    // those whose head or body comes too slowly.
    std::mutex connectionsMutex;
    std::map<MHD_Connection *, HttpConnectionEntry> connections;
    QHash<QByteArray, int> connectionsPerPeer;
    int liveConnections = 0;
    int listenFd = -1; // while it listens
    std::condition_variable watchdogWake;
    bool watchdogStopping = false;
    std::thread watchdog;

    bool hasRoute(const QByteArray &method, const QString &path) const
    {
        return routes.contains(QPair<QByteArray, QString>(method, path));
    }
    // Main thread: lets a suspended connection go on.
    void resume(HttpExchangeState &state);
};

} // namespace velmo
