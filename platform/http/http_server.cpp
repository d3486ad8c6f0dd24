/*
 * Serves HTTP through a libmicrohttpd daemon on a thread of its own, while handlers run on the
 * thread that owns the HttpServer. onTarget creates an exchange, onAccess moves it through its
 * phases and onCompleted closes it. For a decision the connection is suspended and work is posted
 * to the server, so the daemon's thread does not wait for a handler. A watchdog thread shuts down
 * connections that are too slow with a head or a body. An exchange's mutex is taken last, after
 * that of the connections or the exchanges; the reverse order could deadlock.
 */
#include "platform/http/http_server.h"

#include "platform/http/http_exchange_state.h"
#include "platform/http/http_peer.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

Q_LOGGING_CATEGORY(lcHttp, "velmo.http", QtWarningMsg)

namespace velmo {

namespace {

using Phase = HttpExchangeState::Phase;
using StateHolder = std::shared_ptr<HttpExchangeState>;

// The least time between two progress reports of one exchange, so that a fast body does not fill
// the main thread's event queue.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// Runs `work` on the main thread, through the server of the run.
template<typename Work> void post(HttpServerCore *core, Work work)
{
    // Queued calls run in the order posted, so progress arrives before the end that follows it.
    // Those still waiting when the server object is destroyed are dropped by Qt.
    QMetaObject::invokeMethod(core->server, std::move(work), Qt::QueuedConnection);
}

std::optional<qint64> contentLength(const std::optional<QByteArray> &value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    // Only digits may pass, since toLongLong alone would also take a sign or spaces. A repeated
    // header, joined as "5, 5", fails here, and a number too large for qint64 fails in the
    // conversion below.
    for (const char c : *value) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 length = value->toLongLong(&ok);
    return ok ? std::optional<qint64>(length) : std::nullopt;
}

bool hasBody(const HttpRequest &request)
{
    return (request.declaredLength && *request.declaredLength > 0) || request.header("transfer-encoding");
}

bool expectsContinue(const HttpRequest &request)
{
    const std::optional<QByteArray> expect = request.header("expect");
    return expect && expect->trimmed().toLower() == "100-continue";
}

QHostAddress peerAddress(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    const QHostAddress address(info->client_addr);
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    // The dual-stack socket reports an IPv4 client as ::ffff:a.b.c.d; rebuilding it from the
    // 32-bit value gives the plain IPv4 form.
    return isIPv4 ? QHostAddress(ipv4) : address;
}

MHD_Result addHeader(void *request, MHD_ValueKind, const char *name, const char *value)
{
    static_cast<HttpRequest *>(request)->addHeader(name, value ? QByteArrayView(value) : QByteArrayView(""));
    return MHD_YES;
}

MHD_Result queue(MHD_Connection *connection, const HttpResponse &answer)
{
    // The body is copied because `answer` may be gone before the daemon has sent it. Destroying
    // the response below only gives up this function's reference; a queued response is held by the
    // connection.
    MHD_Response *response = MHD_create_response_from_buffer(
        size_t(answer.body.size()), const_cast<char *>(answer.body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    for (const auto &[name, value] : answer.headers)
        MHD_add_response_header(response, name.constData(), value.constData());
    const MHD_Result queued = MHD_queue_response(connection, unsigned(answer.status), response);
    MHD_destroy_response(response);
    return queued;
}

// Sends the answer waiting in `state`, once the body is out of the way: a
// client still sending would see its connection reset instead of the answer.
// The rest of the body is read and dropped (the call's own bytes included),
// unless the client waits for "100 Continue" before it sends any, or it
// would cost more than the limit allows: then the answer goes at once and
// the connection closes after it.
MHD_Result answerOrDiscard(HttpServerCore *core, MHD_Connection *connection, std::unique_lock<std::mutex> &lock,
    HttpExchangeState &state, size_t *size)
{
    // A size of zero means two things: on the first call it only announces the headers, on a later
    // one it marks the end of the body.
    const bool firstCall = !std::exchange(state.bodyStarted, true);
    if (*size == 0 && !firstCall)
        state.bodyEnded = true;
    // Setting the size to zero tells the daemon that all bytes of this call were consumed.
    state.discarded += qint64(std::exchange(*size, 0));
    const HttpRequest &request = state.request;
    // What the client has yet to send: with 1000 bytes declared, 300 received and 200 discarded,
    // 500 are left. A chunked body declares nothing and counts as 0 here, so only the bytes
    // already discarded limit it.
    const qint64 unread = request.declaredLength ? *request.declaredLength - state.received - state.discarded : 0;
    const bool pending = !state.bodyEnded && hasBody(request);
    const bool mayDiscard = (state.bodyWanted || !expectsContinue(request))
        && state.discarded <= core->limits.discardBytes && unread <= core->limits.discardBytes;
    if (pending && mayDiscard) {
        state.phase = HttpExchangeState::Phase::discarding;
        // From here on the client is expected to send, so the clock that bodyTooSlow measures
        // against starts, unless the body had been asked for earlier.
        if (!state.bodyWanted) {
            state.bodyWanted = true;
            state.bodySince = std::chrono::steady_clock::now();
        }
        return MHD_YES;
    }
    // The answer is taken out and the phase set while the lock is held, so a later call finds
    // `answered` and does not queue a second response.
    const HttpResponse answer = std::move(*state.response);
    state.response.reset();
    state.phase = HttpExchangeState::Phase::answered;
    lock.unlock();
    return queue(connection, answer);
}

// Leaves the connection waiting, then tells the main thread. `lock` holds the
// exchange, so that no resume can come before the suspension.
template<typename Work>
MHD_Result suspendAndPost(HttpServerCore *core, MHD_Connection *connection, std::unique_lock<std::mutex> &lock,
    HttpExchangeState &state, Work work)
{
    // Marked under the lock, so that retireDaemon finds this connection among those it has to
    // wake.
    state.suspended = true;
    MHD_suspend_connection(connection);
    lock.unlock();
    post(core, std::move(work));
    return MHD_YES;
}

// Runs before the headers are parsed and keeps the raw target, which onAccess later splits and
// decodes itself. The returned holder becomes `*context` for onAccess and onCompleted; the latter
// deletes it. The set of exchanges holds a bare pointer, which onCompleted removes before it lets
// go of the state.
void *onTarget(void *cls, const char *target, MHD_Connection *connection)
{
    auto *core = static_cast<HttpServerCore *>(cls);
    auto state = std::make_shared<HttpExchangeState>();
    state->connection = connection;
    state->target = QByteArray(target);
    {
        const std::lock_guard lock(core->exchangesMutex);
        core->exchanges.insert(state.get());
    }
    {
        const std::lock_guard lock(core->connectionsMutex);
        const auto found = core->connections.find(connection);
        if (found != core->connections.end())
            found->second.exchange = state;
    }
    return new StateHolder(std::move(state));
}

// The daemon calls this repeatedly for one request: on the headers, for each piece of the body, at
// the body's end and after a resume. The phase alone tells what a call means. Returning MHD_NO
// closes the connection.
MHD_Result onAccess(void *cls, MHD_Connection *connection, const char *, const char *method, const char *,
    const char *data, size_t *size, void **context)
{
    auto *core = static_cast<HttpServerCore *>(cls);
    auto *holder = static_cast<StateHolder *>(*context);
    if (!holder)
        return MHD_NO;
    const StateHolder state = *holder;
    // Woken by the server's end: closed.
    if (core->retiring)
        return MHD_NO;
    HttpServer *server = core->server;
    // The core lives as long as the daemon that calls this.
    const std::shared_ptr<HttpServerCore> run = core->self.lock();
    std::unique_lock lock(state->mutex);
    switch (state->phase) {
    case Phase::headers: {
        HttpRequest &request = state->request;
        request.method = method;
        HttpRequest::parseTarget(state->target, &request.path, &request.queryItems);
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &addHeader, &request);
        request.declaredLength = contentLength(request.header("content-length"));
        request.peer = peerAddress(connection);
        // A name that is not this machine's may be a web page's own name
        // pointed here: it learns nothing.
        const bool forThisMachine = hostNamesThisMachine(request.header("host").value_or(QByteArray()));
        // Both refusals are made here without asking the main thread. The host is judged first, so
        // a foreign name gets 421 whether or not the path exists.
        if (!forThisMachine || !core->hasRoute(request.method, request.path)) {
            state->phase = Phase::answering;
            state->response = HttpResponse::empty(forThisMachine ? 404 : 421);
            return answerOrDiscard(core, connection, lock, *state, size);
        }
        state->phase = Phase::deciding;
        // The lambda holds the state by value, so it stays valid even if the connection closes
        // before the main thread gets to it.
        return suspendAndPost(core, connection, lock, *state, [server, run, state] { server->dispatch(run, state); });
    }
    case Phase::deciding:
    case Phase::ending:
        // Woken with nothing decided: wait on.
        state->suspended = true;
        MHD_suspend_connection(connection);
        return MHD_YES;
    case Phase::answering:
    case Phase::discarding:
        return answerOrDiscard(core, connection, lock, *state, size);
    // Bytes that still arrive once the answer is queued are taken and dropped.
    case Phase::answered:
        *size = 0;
        return MHD_YES;
    case Phase::streaming: {
        // The first call after the decision repeats the call on the headers.
        if (!std::exchange(state->bodyStarted, true) && *size == 0)
            return MHD_YES;
        if (*size == 0) {
            state->bodyEnded = true;
            state->phase = Phase::ending;
            const qint64 received = state->received;
            return suspendAndPost(core, connection, lock, *state,
                [server, state, received] { server->deliverEnd(state, HttpBodyEnd::complete, received); });
        }
        // The sink is held by a local pointer and written to without the lock, so a slow write
        // does not block the main thread when it wants to answer. The phase may have changed by
        // the time the lock is back, hence the second check.
        const std::shared_ptr<HttpBodySink> sink = state->sink;
        lock.unlock();
        const bool taken = sink->write(data, *size);
        lock.lock();
        const size_t chunk = std::exchange(*size, 0);
        if (state->phase != Phase::streaming)
            return MHD_YES; // answered meanwhile: the next call sends it
        // The refused piece is not counted: if 8192 bytes were taken and the next 4096 refused,
        // the end reports 8192.
        if (!taken) {
            state->phase = Phase::ending;
            const qint64 received = state->received;
            return suspendAndPost(core, connection, lock, *state,
                [server, state, received] { server->deliverEnd(state, HttpBodyEnd::refused, received); });
        }
        state->received += qint64(chunk);
        const auto now = std::chrono::steady_clock::now();
        if (now - state->lastProgress >= kProgressInterval) {
            state->lastProgress = now;
            const qint64 received = state->received;
            lock.unlock();
            post(core, [server, state, received] { server->deliverProgress(state, received); });
        }
        return MHD_YES;
    }
    case Phase::closed:
        break;
    }
    return MHD_NO;
}

void onCompleted(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode)
{
    auto *holder = static_cast<StateHolder *>(*context);
    if (!holder)
        return;
    const StateHolder state = std::move(*holder);
    delete holder;
    *context = nullptr;
    auto *core = static_cast<HttpServerCore *>(cls);
    {
        const std::lock_guard lock(core->exchangesMutex);
        core->exchanges.erase(state.get());
    }
    {
        // Kept alive, the connection waits for its next head.
        const std::lock_guard lock(core->connectionsMutex);
        const auto found = core->connections.find(connection);
        if (found != core->connections.end()) {
            found->second.exchange.reset();
            found->second.headSince = std::chrono::steady_clock::now();
        }
    }
    Phase prior;
    qint64 received;
    {
        // Closing under the lock makes retireDaemon pass over this exchange, whose connection is
        // about to become invalid.
        const std::lock_guard lock(state->mutex);
        prior = state->phase;
        received = state->received;
        state->phase = Phase::closed;
        state->suspended = false;
    }
    // Only a body cut off midway is reported here. In `ending` the end was already posted, and a
    // second one must not follow.
    if (prior == Phase::streaming) {
        HttpServer *server = core->server;
        post(core, [server, state, received] { server->deliverEnd(state, HttpBodyEnd::interrupted, received); });
    }
}

using SteadyClock = std::chrono::steady_clock;

constexpr auto kSparedHead = std::chrono::milliseconds(250);

// Shuts the connection down; the daemon closes it on its next turn. Called
// under the connections' lock, so that its socket is still its own.
void drop(HttpServerCore &core, HttpConnectionEntry &entry)
{
    if (entry.dropped)
        return;
    ::shutdown(entry.fd, SHUT_RDWR);
    entry.dropped = true;
    --core.liveConnections;
    if (--core.connectionsPerPeer[entry.peerKey] <= 0)
        core.connectionsPerPeer.remove(entry.peerKey);
}

// Whether the connection waits for a request's head, and since when.
bool inHead(const HttpConnectionEntry &entry)
{
    // No exchange means that no request line has come yet, or that the last request is complete
    // and the connection idles.
    const std::shared_ptr<HttpExchangeState> state = entry.exchange.lock();
    if (!state)
        return true;
    const std::lock_guard lock(state->mutex);
    return state->phase == Phase::headers;
}

// Whether a body is read so slowly that the connection must go.
bool bodyTooSlow(const HttpConnectionEntry &entry, const HttpServerLimits &limits, SteadyClock::time_point now)
{
    const std::shared_ptr<HttpExchangeState> state = entry.exchange.lock();
    if (!state)
        return false;
    const std::lock_guard lock(state->mutex);
    if (state->phase != Phase::streaming && state->phase != Phase::discarding)
        return false;
    // This is the average since the body was asked for, not the current speed. With a grace of 10
    // seconds and a minimum of 1000 bytes a second, 15000 bytes after 20 seconds are too few, as
    // 20000 are needed.
    const double seconds = std::chrono::duration<double>(now - state->bodySince).count();
    if (seconds < limits.bodyGraceSeconds)
        return false;
    return double(state->received + state->discarded) < double(limits.minimumBodyBytesPerSecond) * seconds;
}

// Whether a client waits in the listen queue for a slot.
bool clientWaits(const HttpServerCore &core)
{
    if (core.listenFd < 0)
        return false;
    pollfd listening {core.listenFd, POLLIN, 0};
    // A zero timeout makes this a mere look at the queue; the caller holds the connections' lock
    // and must not block.
    return ::poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN);
}

// When every slot is taken and a client waits, the connection that has
// waited longest for its head makes room. One that has only just connected
// is spared: in a burst, its head is on its way.
void makeRoom(HttpServerCore &core, SteadyClock::time_point now)
{
    if (core.liveConnections < core.limits.maxConnections || !clientWaits(core))
        return;
    HttpConnectionEntry *oldest = nullptr;
    for (auto &[connection, entry] : core.connections) {
        // The times are compared before inHead, so an exchange's mutex is locked only for a
        // connection that would be the new oldest.
        if (!entry.dropped && (!oldest || entry.headSince < oldest->headSince) && inHead(entry))
            oldest = &entry;
    }
    // One connection at most goes per turn. The drop lowers the live count, so the next turn takes
    // another only if the slot has been filled again.
    if (oldest && now - oldest->headSince >= kSparedHead)
        drop(core, *oldest);
}

// The server's own thread for time limits that activity does not reset.
void watch(HttpServerCore &core)
{
    const auto headDeadline = std::chrono::milliseconds(core.limits.headDeadlineMilliseconds);
    std::unique_lock lock(core.connectionsMutex);
    while (!core.watchdogStopping) {
        // The wait releases the lock, which lets the daemon's callbacks reach the connections
        // between turns. Limits are therefore noticed about 50 milliseconds late at worst under
        // normal load, and an early wake merely adds a turn.
        core.watchdogWake.wait_for(lock, std::chrono::milliseconds(50));
        const SteadyClock::time_point now = SteadyClock::now();
        for (auto &[connection, entry] : core.connections) {
            if (entry.dropped)
                continue;
            // One of two limits applies: the head's deadline, or the body's minimum speed. While a
            // handler decides neither does, since bodyTooSlow is false outside `streaming` and
            // `discarding`.
            if (inHead(entry) ? now - entry.headSince > headDeadline : bodyTooSlow(entry, core.limits, now))
                drop(core, entry);
        }
        makeRoom(core, now);
    }
}

// A new client: refused when its address group holds its share. Beyond the
// daemon's limit clients wait in the listen queue, where the watchdog sees
// them.
MHD_Result onAccept(void *cls, const sockaddr *address, socklen_t)
{
    auto *core = static_cast<HttpServerCore *>(cls);
    // This only tests the count; onConnection raises it. Both get the same key for a client,
    // because httpPeerKey treats mapped and plain IPv4 alike.
    const QByteArray key = httpPeerKey(QHostAddress(address));
    const std::lock_guard lock(core->connectionsMutex);
    return core->connectionsPerPeer.value(key) < core->limits.maxConnectionsPerAddress ? MHD_YES : MHD_NO;
}

void onConnection(void *cls, MHD_Connection *connection, void **, MHD_ConnectionNotificationCode code)
{
    auto *core = static_cast<HttpServerCore *>(cls);
    const std::lock_guard lock(core->connectionsMutex);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        HttpConnectionEntry entry;
        entry.fd = info ? info->connect_fd : -1;
        entry.peerKey = httpPeerKey(peerAddress(connection));
        entry.headSince = SteadyClock::now();
        ++core->liveConnections;
        ++core->connectionsPerPeer[entry.peerKey];
        core->connections.emplace(connection, std::move(entry));
        return;
    }
    const auto found = core->connections.find(connection);
    if (found == core->connections.end())
        return;
    // A dropped connection has already given back its slot and its share.
    if (!found->second.dropped) {
        --core->liveConnections;
        if (--core->connectionsPerPeer[found->second.peerKey] <= 0)
            core->connectionsPerPeer.remove(found->second.peerKey);
    }
    core->connections.erase(found);
}

void onLog(void *, const char *format, va_list arguments)
{
    if (!lcHttp().isDebugEnabled())
        return;
    // Longer messages are cut to 511 characters and the closing zero.
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    qCDebug(lcHttp, "%s", line);
}

QString listenError(quint16 port, int error)
{
    if (error == EADDRINUSE)
        return QStringLiteral("Port %1 is already in use by another program.").arg(port);
    return QStringLiteral("The server could not listen on port %1: %2.")
        .arg(port)
        .arg(QString::fromLocal8Bit(strerror(error)));
}

// A listening socket on every interface, IPv6 and IPv4 at once where the
// system has IPv6.
Result<int> openListeningSocket(quint16 port)
{
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const bool dualStack = fd >= 0;
    if (!dualStack)
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Error::failure(listenError(port, errno));
    // SO_REUSEADDR lets a restarted server bind its port while old connections still linger in
    // TIME_WAIT.
    const int on = 1;
    const int off = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int bound;
    if (dualStack) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    } else {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    }
    if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return Error::failure(listenError(port, error));
    }
    return fd;
}

// Needed when port 0 was requested: the system then picks a free port, which only the socket
// knows.
quint16 boundPort(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
}

// Stops the daemon's listening: new connections are refused from now on.
void closeListeningSocket(HttpServerCore &core)
{
    {
        // The watchdog polls this descriptor under the same lock. It is cleared before the close,
        // so that a reused number is never polled.
        const std::lock_guard lock(core.connectionsMutex);
        core.listenFd = -1;
    }
    const MHD_socket fd = MHD_quiesce_daemon(core.daemon);
    if (fd != MHD_INVALID_SOCKET)
        ::close(fd);
}

// Ends the watchdog and the daemon, blocking until both threads are done. `retiring` comes first:
// a woken connection calls onAccess again, which must refuse it instead of suspending it anew.
void retireDaemon(HttpServerCore &core)
{
    core.retiring = true;
    {
        const std::lock_guard lock(core.connectionsMutex);
        core.watchdogStopping = true;
    }
    core.watchdogWake.notify_all();
    // Joined without the lock, which the watchdog needs to come out of its wait.
    if (core.watchdog.joinable())
        core.watchdog.join();
    {
        const std::lock_guard lock(core.daemonMutex);
        core.daemonRetired = true;
    }
    // The daemon refuses to stop beside a suspended connection: every one
    // still waiting for its answer is woken, and closed. Nothing else wakes
    // them now, and the daemon closes no suspended connection by itself.
    std::vector<MHD_Connection *> waiting;
    {
        const std::lock_guard lock(core.exchangesMutex);
        for (HttpExchangeState *state : core.exchanges) {
            const std::lock_guard stateLock(state->mutex);
            if (state->suspended && state->phase != Phase::closed) {
                state->suspended = false;
                waiting.push_back(state->connection);
            }
        }
    }
    for (MHD_Connection *connection : waiting)
        MHD_resume_connection(connection);
    // Stopping closes the remaining connections and still runs their callbacks, so the core must
    // outlive this call.
    MHD_stop_daemon(core.daemon);
}

} // namespace

HttpServer::HttpServer(quint16 port, Limits limits, QObject *parent)
    : QObject(parent), m_requestedPort(port), m_port(port), m_limits(limits)
{ }

HttpServer::~HttpServer()
{
    // A stop under way is waited for, grace included; otherwise the daemon ends here with no
    // grace. The finishStop posted by the stopper is dropped along with this object.
    if (m_stopper.joinable()) {
        m_stopper.join();
    } else if (m_core) {
        closeListeningSocket(*m_core);
        retireDaemon(*m_core);
    }
    m_core.reset();
}

void HttpServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    // start() copies methods and paths for the daemon's thread, so routes have to be added before
    // it.
    m_routes.append({method, path, std::move(handler)});
}

Result<void> HttpServer::start()
{
    if (m_core)
        return {};
    const Result<int> fd = openListeningSocket(m_requestedPort);
    if (!fd)
        return fd.error();
    auto core = std::make_shared<HttpServerCore>();
    // A weak pointer to itself, from which onAccess, given only a raw pointer, obtains shared
    // ownership.
    core->self = core;
    core->server = this;
    for (const Route &route : std::as_const(m_routes))
        core->routes.append({route.method, route.path});
    core->limits = m_limits;
    // The logger comes first, so that the daemon's messages about the other
    // options reach it too.
    core->daemon = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG, 0,
        &onAccept, core.get(), &onAccess, core.get(), MHD_OPTION_EXTERNAL_LOGGER, &onLog, nullptr,
        MHD_OPTION_LISTEN_SOCKET, MHD_socket(*fd), MHD_OPTION_URI_LOG_CALLBACK, &onTarget, core.get(),
        MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, core.get(), MHD_OPTION_NOTIFY_CONNECTION, &onConnection, core.get(),
        MHD_OPTION_CONNECTION_LIMIT, unsigned(m_limits.maxConnections), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        m_limits.connectionMemory, MHD_OPTION_CONNECTION_TIMEOUT, unsigned(m_limits.idleTimeoutSeconds),
        MHD_OPTION_END);
    if (!core->daemon) {
        ::close(*fd);
        return Error::failure(
            QStringLiteral("The server could not listen on port %1: it could not start.").arg(m_requestedPort));
    }
    m_port = boundPort(*fd);
    core->listenFd = *fd;
    // The raw pointer is enough, as retireDaemon joins this thread before the core is released.
    core->watchdog = std::thread([raw = core.get()] { watch(*raw); });
    m_core = std::move(core);
    return {};
}

void HttpServer::stop()
{
    if (!m_core || m_stopping)
        return;
    m_stopping = true;
    closeListeningSocket(*m_core);
    // Waiting happens on a separate thread so that the event loop keeps running: handlers can
    // still answer during the grace. It ends early once no connection is left.
    m_stopper = std::thread([core = m_core, grace = std::chrono::milliseconds(m_limits.stopGraceMilliseconds)] {
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (std::chrono::steady_clock::now() < deadline) {
            const MHD_DaemonInfo *info = MHD_get_daemon_info(core->daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
            if (info && info->num_connections == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        retireDaemon(*core);
        HttpServer *server = core->server;
        post(core.get(), [server] { server->finishStop(); });
    });
}

void HttpServer::finishStop()
{
    // Posting this call was the stopper's last act, so the join returns almost at once.
    if (m_stopper.joinable())
        m_stopper.join();
    m_core.reset();
    m_stopping = false;
    Q_EMIT stopped();
}

void HttpServer::dispatch(const std::shared_ptr<HttpServerCore> &core, const std::shared_ptr<HttpExchangeState> &state)
{
    auto exchange = std::make_shared<HttpExchange>(core, state);
    // The first match wins, so a second route with the same method and path is not reached.
    for (const Route &route : std::as_const(m_routes)) {
        if (route.method == state->request.method && route.path == state->request.path) {
            route.handler(exchange);
            return;
        }
    }
    exchange->respond(HttpResponse::empty(404));
}

void HttpServer::deliverProgress(const std::shared_ptr<HttpExchangeState> &state, qint64 received)
{
    if (const std::shared_ptr<HttpExchange> exchange = state->streamingExchange)
        exchange->deliverProgress(received);
}

void HttpServer::deliverEnd(const std::shared_ptr<HttpExchangeState> &state, HttpBodyEnd end, qint64 received)
{
    // Moving the pointer out makes this the final delivery: a later progress or end finds it
    // empty.
    if (const std::shared_ptr<HttpExchange> exchange = std::move(state->streamingExchange))
        exchange->deliverEnd(end, received);
}

} // namespace velmo
