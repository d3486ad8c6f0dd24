/*
 * Serves scripted HTTP or HTTPS answers from a Worker that owns a thread, the listening socket and
 * the shared state. The public calls forward to it, and its mutex guards what both threads touch
 * while requests come in. On the worker's thread each connection gathers bytes until tryAnswer()
 * finds a whole request, records it, picks a route, the handler or a 404, and closes after that
 * one answer. The constructor returns only after the listening step has run, so the port can be
 * read at once.
 */
#include "tests/support/fake_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace velmo::test {

FakeHttpResponse FakeHttpResponse::json(const QByteArray &body, int status)
{
    return {status, {{"Content-Type", "application/json"}}, body, 0};
}

FakeHttpResponse FakeHttpResponse::text(const QByteArray &body, int status)
{
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, body, 0};
}

FakeHttpResponse FakeHttpResponse::image(const QByteArray &body, const QByteArray &type)
{
    return {200, {{"Content-Type", type}}, body, 0};
}

FakeHttpResponse FakeHttpResponse::redirect(const QByteArray &location, int status)
{
    return {status, {{"Location", location}}, {}, 0};
}

// With `drop` set, the sender aborts the connection before it looks at status, headers or body, so
// their defaults don't matter.
FakeHttpResponse FakeHttpResponse::dropped()
{
    FakeHttpResponse response;
    response.drop = true;
    return response;
}

namespace {

// A code outside the list still gets a well-formed status line: 418 gives "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

class FakeHttpServer::Worker {
public:
    // The call is queued to m_context, which lives on the new thread, so listen() runs there once
    // its event loop starts. Waiting releases the mutex, which listen() needs to report that it is
    // done; the flag covers spurious wake-ups.
    explicit Worker(std::optional<QSslConfiguration> tls) : m_tls(std::move(tls))
    {
        std::unique_lock lock(m_mutex);
        m_thread.start();
        QMetaObject::invokeMethod(m_context, [this] { listen(); });
        m_ready.wait(lock, [this] { return m_listening; });
    }

    // The server has to be deleted on the thread it lives on, and the blocking call finishes that
    // while the event loop still runs. Only then may the loop quit. The context goes last, when no
    // thread can deliver events to it any more.
    ~Worker()
    {
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                delete m_server;
                m_server = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    // Needs no lock: the port is written once, before the constructor returns.
    quint16 port() const { return m_port; }
    bool secure() const { return m_tls.has_value(); }

    void route(const QByteArray &method, const QByteArray &path, const FakeHttpResponse &response)
    {
        std::lock_guard lock(m_mutex);
        // A second route for the same method and path replaces the first.
        m_routes.insert(method + ' ' + path, response);
    }

    void setHandler(Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }

    QList<RecordedRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    void setReadRate(qint64 bytesPerSecond)
    {
        std::lock_guard lock(m_mutex);
        // Each connection reads the rate when it is accepted, so a change affects later
        // connections only.
        m_readRate = bytesPerSecond;
    }

    int closedUnanswered() const
    {
        std::lock_guard lock(m_mutex);
        return m_closedUnanswered;
    }

private:
    static constexpr int kSlowReadIntervalMs = 50;

    // Progress of one connection, shared by its socket callbacks and by a delayed answer.
    struct Connection {
        QByteArray buffer;
        // The whole request arrived: what follows is ignored.
        bool answered = false;
        // The answer went out (a delayed one only once its delay passed).
        bool sent = false;
        // The go-ahead was written; it must not be repeated for each further chunk of the body.
        bool continued = false;
    };

    void listen()
    {
        if (m_tls) {
            auto *server = new QSslServer();
            server->setSslConfiguration(*m_tls);
            m_server = server;
        } else {
            m_server = new QTcpServer();
        }
        // Port 0 lets the system pick a free one, so servers can run side by side.
        m_server->listen(QHostAddress::LocalHost, 0);
        // An HTTPS connection is pending once its handshake is done.
        QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                auto connection = std::make_shared<Connection>();
                const auto take = [this, socket, connection](const QByteArray &data) {
                    // One request per connection: what a client writes
                    // after it is answered meets a closing socket.
                    if (connection->answered)
                        return;
                    connection->buffer.append(data);
                    connection->answered = tryAnswer(socket, connection);
                };
                const qint64 rate = [this] {
                    std::lock_guard lock(m_mutex);
                    return m_readRate;
                }();
                if (rate > 0) {
                    // Small buffers, so that the client feels the pace.
                    const qint64 slice = std::max<qint64>(1, rate * kSlowReadIntervalMs / 1000);
                    // At 10000 bytes per second a slice is 10000 * 50 / 1000 = 500 bytes. At 10
                    // the division gives 0, which is raised to 1, because a read buffer size of 0
                    // would mean unlimited to Qt.
                    socket->setReadBufferSize(slice);
                    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(slice));
                    // The timer is the socket's child, so the reading stops when the socket is
                    // deleted.
                    auto *timer = new QTimer(socket);
                    QObject::connect(
                        timer, &QTimer::timeout, socket, [socket, slice, take] { take(socket->read(slice)); });
                    timer->start(kSlowReadIntervalMs);
                } else {
                    QObject::connect(
                        socket, &QTcpSocket::readyRead, socket, [socket, take] { take(socket->readAll()); });
                }
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, connection] {
                    // A delayed answer that is still waiting counts as unanswered here.
                    if (!connection->sent) {
                        std::lock_guard lock(m_mutex);
                        ++m_closedUnanswered;
                    }
                    socket->deleteLater();
                });
            }
        });
        // The port is stored before the flag under the same lock, so the waiting constructor sees
        // both.
        std::lock_guard lock(m_mutex);
        m_port = m_server->serverPort();
        m_listening = true;
        m_ready.notify_all();
    }

    // Whether a whole request had arrived and was answered.
    bool tryAnswer(QTcpSocket *socket, const std::shared_ptr<Connection> &shared)
    {
        Connection &connection = *shared;
        QByteArray &buffer = connection.buffer;
        // Without the blank line the headers are incomplete, and the bytes stay in the buffer for
        // the next call.
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        RecordedRequest request;
        // Splitting at '\n' leaves a '\r' on the lines, which the trimming below removes. value()
        // yields an empty string where a malformed request line has too few words.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        // "/a?b=1" is recorded as target "/a?b=1" and path "/a"; routes match the latter.
        request.path = request.target.left(
            request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Lines without a name before the colon are skipped. A repeated header keeps its last
            // value.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing or unreadable length counts as 0, so such a request is complete once its
        // headers are.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With headerEnd at 60 and a length of 10, the
        // request is whole at 74 bytes.
        if (buffer.size() < headerEnd + 4 + length) {
            // A client that asks for the go-ahead gets it.
            if (request.headers.value("expect").toLower() == "100-continue"
                && !std::exchange(connection.continued, true))
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            return false;
        }
        request.body = buffer.mid(headerEnd + 4, length);
        request.arrivedAt = std::chrono::steady_clock::now();
        buffer.clear();

        std::optional<FakeHttpResponse> routed;
        Handler handler;
        {
            // Recording comes before answering, so waitForRequests() also sees requests whose
            // answer is delayed or dropped. Route and handler are copied so that they can be used
            // after the lock is released.
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
            const auto it = m_routes.constFind(request.method + ' ' + request.path);
            if (it != m_routes.constEnd())
                routed = *it;
            handler = m_handler;
        }
        // The handler runs unlocked so that it may look at the recorded requests.
        const FakeHttpResponse response = routed ? *routed
            : handler                            ? handler(request)
                                                 : FakeHttpResponse::text("not found", 404);
        // The client may disconnect during a delay, which deletes the socket; the pointer then
        // turns null.
        QPointer<QTcpSocket> guarded(socket);
        auto send = [guarded, response, shared] {
            if (!guarded)
                return;
            // Set before abort(), which emits disconnected at once: otherwise a deliberate drop
            // would be counted as closed by the client.
            shared->sent = true;
            if (response.drop) {
                guarded->abort();
                return;
            }
            QByteArray out
                = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
            for (const auto &[name, value] : response.headers)
                out += name + ": " + value + "\r\n";
            // A declared length may differ from the body: 10 declared for 5 bytes looks like an
            // answer cut short.
            if (!response.closeDelimited)
                out += "Content-Length: " + QByteArray::number(response.declaredLength.value_or(response.body.size()))
                    + "\r\n";
            out += "Connection: close\r\n\r\n";
            out += response.body;
            guarded->write(out);
            // Closes only after the pending bytes are written, unlike abort() above.
            guarded->disconnectFromHost();
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, socket, send);
        else
            send();
        // True even while the answer waits for its delay, so that later bytes are ignored.
        return true;
    }

    std::optional<QSslConfiguration> m_tls;
    QThread m_thread;
    // Lives on m_thread as the target for calls that must run there. It has to be declared after
    // m_thread, which its initializer uses.
    QObject *m_context = [this] {
        auto *context = new QObject();
        context->moveToThread(&m_thread);
        return context;
    }();
    // Touched on the worker's thread only.
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    bool m_listening = false;
    // Guards the routes, the handler, the recorded requests, the read rate and the counter,
    // besides the start-up handshake.
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    QMap<QByteArray, FakeHttpResponse> m_routes;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    qint64 m_readRate = 0;
    int m_closedUnanswered = 0;
};

FakeHttpServer::FakeHttpServer() : m_worker(std::make_unique<Worker>(std::nullopt))
{ }

FakeHttpServer::FakeHttpServer(const QSslCertificate &certificate, const QSslKey &key)
    : m_worker(std::make_unique<Worker>([&] {
          QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
          configuration.setLocalCertificate(certificate);
          configuration.setPrivateKey(key);
          configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
          return configuration;
      }()))
{ }
FakeHttpServer::~FakeHttpServer() = default;

QUrl FakeHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                    .arg(m_worker->secure() ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_worker->port()));
}

quint16 FakeHttpServer::port() const
{
    return m_worker->port();
}

void FakeHttpServer::route(const QByteArray &method, const QByteArray &path, const FakeHttpResponse &response)
{
    m_worker->route(method, path, response);
}

void FakeHttpServer::setHandler(Handler handler)
{
    m_worker->setHandler(std::move(handler));
}

void FakeHttpServer::setReadRate(qint64 bytesPerSecond)
{
    m_worker->setReadRate(bytesPerSecond);
}

QList<RecordedRequest> FakeHttpServer::requests() const
{
    return m_worker->requests();
}

int FakeHttpServer::closedUnanswered() const
{
    return m_worker->closedUnanswered();
}

// Polls rather than blocks, because a client living on the calling thread needs its events
// processed to send anything. The short sleep keeps the loop from spinning. The count is checked
// before the deadline, so requests already recorded succeed even with a timeout of 0.
bool FakeHttpServer::waitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_worker->requests().size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace velmo::test
