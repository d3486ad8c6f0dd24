#include "platform/http/http_server_runs.h"

#include "platform/result.h"

#include <QTimer>

#include <algorithm>

namespace velmo {

HttpServerRuns::HttpServerRuns(QObject *parent) : QObject(parent)
{ }

HttpServerRuns::~HttpServerRuns() = default;

HttpServer &HttpServerRuns::prepare(quint16 port, HttpServerLimits limits)
{
    // A running server is never simply dropped: it winds down first.
    if (m_server && m_server->isRunning())
        stop();
    m_server = std::make_unique<HttpServer>(port, limits);
    return *m_server;
}

void HttpServerRuns::start(Ended ended)
{
    Q_ASSERT(m_server);
    const Result<void> listening = m_server->start();
    const quint64 run = ++m_run;
    if (!listening) {
        QTimer::singleShot(0, this, [this, run, ended, error = listening.error().message] {
            if (run == m_run)
                ended(error);
        });
        return;
    }
    HttpServer *server = m_server.get();
    connect(server, &HttpServer::stopped, this, [this, run, server, ended] {
        retire(server);
        if (run == m_run)
            ended(std::nullopt);
    });
}

bool HttpServerRuns::stop()
{
    // Whatever the current run's end says later concerns no current run.
    ++m_run;
    if (!m_server)
        return false;
    std::unique_ptr<HttpServer> server = std::move(m_server);
    if (server->isRunning()) {
        server->stop();
        m_retiring.push_back(std::move(server));
    }
    return true;
}

void HttpServerRuns::retire(HttpServer *server)
{
    const auto found = std::find_if(m_retiring.begin(), m_retiring.end(),
        [server](const std::unique_ptr<HttpServer> &candidate) { return candidate.get() == server; });
    if (found == m_retiring.end())
        return;
    // Still inside its own signal: deleted once that is over.
    found->release()->deleteLater();
    m_retiring.erase(found);
}

} // namespace velmo
