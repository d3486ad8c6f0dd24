#pragma once

#include "platform/http/http_server.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmo {

// The runs of a server that its owner starts and stops, one after another:
// the current run's server, the stopped ones kept until they have wound
// down, and the one report of how the current run ended. A run that a stop
// or a later run has superseded reports nothing.
class HttpServerRuns : public QObject {
    Q_OBJECT

public:
    // Called on the main thread with the error of a server that could not
    // listen, or nothing for one that stopped by itself.
    using Ended = std::function<void(const std::optional<QString> &error)>;

    explicit HttpServerRuns(QObject *parent = nullptr);
    ~HttpServerRuns() override;

    // A new server for the next run, to be given its routes before `start`;
    // the current run, if any, is stopped first.
    HttpServer &prepare(quint16 port, HttpServerLimits limits);
    // Starts the prepared server. One that cannot listen is reported
    // through `ended`, later, like a run that failed moments after it began.
    void start(Ended ended);
    // Ends the current run without a report; its server winds down in its
    // own time. False when there is no server (none prepared since the last
    // stop).
    bool stop();

    // The current or last run's server; null after `stop`.
    HttpServer *server() const { return m_server.get(); }

private:
    void retire(HttpServer *server);

    quint64 m_run = 0; // counts starts and stops: names the current run
    std::unique_ptr<HttpServer> m_server;
    std::vector<std::unique_ptr<HttpServer>> m_retiring;
};

} // namespace velmo
