// The remote-control server under load, over a player on the offline engine:
// rounds of 200 concurrent state requests from 25 loopback addresses, first
// alone, then while 16 slow clients from another address trickle one header
// byte every 5 s. Prints how many were answered 200, requests per second,
// median and 99th-percentile latency, and the resident memory. Goals: every
// request answered 200, the 99th percentile under 250 ms with the slow
// clients, memory growth under 16 MiB.
//
// Then both servers (remote control and transfer receiver) under 64
// trickling connections from four loopback addresses, each sending a header
// line every 2 s and connecting again whenever it is dropped, while a normal
// client asks every 100 ms for 20 s. Prints the normal client's answers and
// its median and 99th-percentile latency. Goal: every request answered, the
// 99th percentile under 1 s.
//
// velmo_bench_phone_servers [ROUNDS]
#include "platform/audio/offline_audio_output.h"
#include "platform/dnssd/dns_service_publisher.h"
#include "platform/user_defaults.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/phonelink/mac_transfer_importing.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace velmo;
using Clock = std::chrono::steady_clock;

namespace {

// runRound deals these out by i % kAddresses, so a multiple of kAddresses keeps the load per
// address equal.
constexpr int kRequests = 200;
constexpr int kAddresses = 25;
// The report title in main spells this number out, so change both together.
constexpr int kSlowClients = 16;
constexpr auto kTrickle = std::chrono::seconds(5);

class NoPublisher final : public DnsServicePublisher {
public:
    std::unique_ptr<DnsServicePublication> publish(const QString &, const QString &, quint16) override
    {
        return nullptr;
    }
};

// The receiver's library side; the bench sends no uploads.
class NoImporter final : public MacTransferImporting {
public:
    bool containsContent(const QString &) const override { return false; }
    QCoro::Task<MacTransferImportResult> importVerifiedFile(QString, QString) override
    {
        co_return MacTransferImportResult {};
    }
    VelmoTransferContract::LibraryOverlayReceipt applyLibraryOverlay(
        const VelmoTransferContract::LibraryOverlay &) override
    {
        return {};
    }
};

// Resident memory from the kernel's VmRSS line, which is in kB: "VmRSS: 51200 kB" is cut to
// "51200" and gives 50. The result is 0 when the file cannot be opened or has no such line.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// A non-blocking socket from 127.0.0.`host` towards the server.
int connectFrom(int host, quint16 port)
{
    // Non-blocking, so connect returns at once and many connections can be opening together.
    // Callers wait for writability, or simply for a while, before they send.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl((127u << 24) | unsigned(host));
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(port);
    ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server);
    // The caller owns the descriptor and has to close it; the connection may still be in progress.
    return fd;
}

struct Round {
    int answered200 = 0;
    double seconds = 0;
    // Holds only the requests that ended in a close or a receive error; a failed send or a timeout
    // adds no entry.
    std::vector<double> latenciesMs;
};

// 200 requests at once, 8 from each of 25 addresses; each on its own
// connection, timed from its connect to the server closing it.
Round runRound(quint16 port, const QByteArray &code)
{
    // "Connection: close" matters here: the end of the answer is recognised by the server closing,
    // not by reading a content length.
    const QByteArray request
        = "GET /v1/remote/state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Velmo-Remote-Code: " + code
        + "\r\n\r\n";
    struct Client {
        int fd;
        Clock::time_point started;
        bool sent = false;
        QByteArray received;
        bool done = false;
    };
    std::vector<Client> clients;
    const Clock::time_point begin = Clock::now();
    // Hosts run from 10 to 34 and then repeat: request 0 and request 25 both come from 127.0.0.10.
    for (int i = 0; i < kRequests; ++i)
        clients.push_back({connectFrom(10 + i % kAddresses, port), Clock::now(), false, {}, false});
    Round round;
    int open = kRequests;
    // Requests still open after 30 s are abandoned and count as not answered.
    const Clock::time_point deadline = begin + std::chrono::seconds(30);
    while (open > 0 && Clock::now() < deadline) {
        // Rebuilt on each pass because finished clients drop out. fds[i] and owners[i] describe
        // the same client, and the pointers stay valid because the clients vector no longer grows.
        std::vector<pollfd> fds;
        std::vector<Client *> owners;
        for (Client &client : clients) {
            if (client.done)
                continue;
            // Writability tells that the connect has finished; once the request is out, only the
            // answer is of interest.
            fds.push_back({client.fd, short(client.sent ? POLLIN : POLLOUT), 0});
            owners.push_back(&client);
        }
        ::poll(fds.data(), fds.size(), 100);
        for (size_t i = 0; i < fds.size(); ++i) {
            Client &client = *owners[i];
            // Errors and hang-ups show up here too, so a refused connection goes on to send, fails
            // there and is finished.
            if (!fds[i].revents)
                continue;
            if (!client.sent) {
                // Only a complete write counts as sent; anything less ends this client.
                // MSG_NOSIGNAL keeps a closed peer from killing the process with SIGPIPE.
                client.sent
                    = ::send(client.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
                if (!client.sent) {
                    client.done = true;
                    --open;
                }
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                client.received.append(buffer, got);
                continue;
            }
            // Zero bytes is the server's close, and an error ends the exchange as well. The status
            // line alone decides whether it counts as answered.
            client.done = true;
            --open;
            round.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - client.started).count());
            if (client.received.startsWith("HTTP/1.1 200 "))
                ++round.answered200;
        }
    }
    round.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    // Finished clients were only marked done, so each descriptor is closed here exactly once,
    // including those that timed out.
    for (Client &client : clients)
        ::close(client.fd);
    return round;
}

// Pools the latencies of all rounds before taking percentiles, and divides the answers by the
// summed round times, so pauses between rounds do not lower the rate.
void report(const char *title, const std::vector<Round> &rounds)
{
    std::vector<double> latencies;
    int answered = 0;
    double seconds = 0;
    for (const Round &round : rounds) {
        latencies.insert(latencies.end(), round.latenciesMs.begin(), round.latenciesMs.end());
        answered += round.answered200;
        seconds += round.seconds;
    }
    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted list. With 1000 latencies, share 0.99 picks index 990; the min keeps a
    // share of 1 inside the list.
    const auto at = [&latencies](double share) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1, size_t(share * double(latencies.size())))];
    };
    std::printf("%s: %d/%d answered 200, %.0f requests/s, median %.1f ms, 99th percentile %.1f ms\n", title, answered,
        int(rounds.size()) * kRequests, double(answered) / seconds, at(0.5), at(0.99));
}

// Sockets from 127.0.0.200 that send a request line, then one header byte
// every 5 s, until told to stop.
void trickle(quint16 port, std::atomic<bool> &stop)
{
    std::vector<int> fds;
    // Host 200 lies outside the 10 to 34 that runRound uses, so the slow clients never share an
    // address with the measured ones.
    for (int i = 0; i < kSlowClients; ++i)
        fds.push_back(connectFrom(200, port));
    // Gives the non-blocking connects time to finish, since this function does not poll before
    // sending.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // 31 is the exact byte length of this request line and must follow any change to the text.
    for (int fd : fds)
        ::send(fd, "GET /v1/remote/state HTTP/1.1\r\n", 31, MSG_NOSIGNAL);
    Clock::time_point next = Clock::now() + kTrickle;
    while (!stop) {
        // The bytes add up to one header line that never ends, so the request stays incomplete.
        // Stepping next by a fixed period keeps the rhythm free of drift.
        if (Clock::now() >= next) {
            for (int fd : fds)
                ::send(fd, "X", 1, MSG_NOSIGNAL);
            next += kTrickle;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int fd : fds)
        ::close(fd);
}

// Takes a copy so that sorting leaves the caller's list in order. It picks the same index as
// report does: 181 values at 0.99 give index 179, the second largest.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// One request on a connection of its own from 127.0.0.9; the milliseconds
// until the server closed it, and whether the answer was 200.
std::pair<double, bool> timedRequest(quint16 port, const QByteArray &request)
{
    const Clock::time_point started = Clock::now();
    const int fd = connectFrom(9, port);
    QByteArray received;
    bool sent = false;
    // A server that answers but never closes holds the loop until here, which records about 10 s.
    const Clock::time_point deadline = started + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        pollfd poller {fd, short(sent ? POLLIN : POLLOUT), 0};
        if (::poll(&poller, 1, 100) <= 0)
            continue;
        if (!sent) {
            sent = ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
            // Nothing has been received at this point, so the request is returned as not answered,
            // with the time it took to fail.
            if (!sent)
                break;
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, got);
    }
    ::close(fd);
    return {std::chrono::duration<double, std::milli>(Clock::now() - started).count(),
        received.startsWith("HTTP/1.1 200 ")};
}

// 64 connections from 127.0.0.200 … 203 that each send a request line,
// then a header line every 2 s, and connect again whenever they are
// dropped; counts the drops.
void trickleAndReconnect(quint16 port, std::atomic<bool> &stop, std::atomic<int> &drops)
{
    struct Slow {
        // Kept so that a reconnect comes from the same address.
        int host;
        int fd = -1;
        Clock::time_point next;
        // Whether the request line has gone out on the current connection; open() resets it.
        bool started = false;
    };
    std::vector<Slow> clients;
    // i % 4 puts 16 connections on each of the four addresses.
    for (int i = 0; i < 64; ++i)
        clients.push_back({200 + i % 4});
    // Overwrites the descriptor, so the old one must be closed first. The 50 ms leave the connect
    // time to finish before the request line is due.
    const auto open = [port](Slow &client) {
        client.fd = connectFrom(client.host, port);
        client.started = false;
        client.next = Clock::now() + std::chrono::milliseconds(50);
    };
    for (Slow &client : clients)
        open(client);
    while (!stop) {
        const Clock::time_point now = Clock::now();
        for (Slow &client : clients) {
            // A zero timeout makes this a mere look, so one idle socket does not hold up the other
            // 63.
            pollfd poller {client.fd, POLLIN, 0};
            bool closed = ::poll(&poller, 1, 0) > 0 && (poller.revents & (POLLIN | POLLHUP | POLLERR));
            if (closed) {
                char buffer[512];
                const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
                // Readable can mean data or a close. Received data is thrown away and the
                // connection kept; a later pass then sees the close, if one follows.
                closed = got == 0 || (got < 0 && errno != EAGAIN);
            }
            if (!closed && now >= client.next) {
                // These are whole header lines, but the blank line that ends a request is never
                // sent, so the server keeps waiting for more.
                const QByteArray line
                    = client.started ? QByteArray("X-Slow: 1\r\n") : QByteArray("GET /v1/remote/state HTTP/1.1\r\n");
                const ssize_t sent = ::send(client.fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
                // Only a full write moves the schedule on. When the socket is not ready (EAGAIN),
                // the line is tried again on the next pass.
                if (sent == line.size()) {
                    client.started = true;
                    client.next = now + std::chrono::seconds(2);
                } else if (sent < 0 && errno != EAGAIN) {
                    closed = true;
                }
            }
            if (closed) {
                ::close(client.fd);
                // A connection that could not be made is counted here as well, since its error
                // arrives in the same way.
                ++drops;
                open(client);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (Slow &client : clients)
        ::close(client.fd);
}

// A normal client asking every 100 ms for 20 s beside the trickling ones.
bool besideTricklers(const char *title, quint16 port, const QByteArray &request)
{
    std::atomic<bool> stop = false;
    std::atomic<int> drops = 0;
    // The thread holds references to these two locals, so it must be joined before the function
    // returns.
    std::thread slow(trickleAndReconnect, port, std::ref(stop), std::ref(drops));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::vector<double> latencies;
    int answered = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(20);
    // The pause follows each answer, so the period is the latency plus 100 ms: at 10 ms a request,
    // about 181 requests rather than 200.
    while (Clock::now() < end) {
        const auto [milliseconds, ok] = timedRequest(port, request);
        latencies.push_back(milliseconds);
        answered += ok ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop = true;
    slow.join();
    const double p99 = percentile(latencies, 0.99);
    std::printf("%s beside 64 trickling connections: %d/%d answered 200, median %.1f ms, 99th percentile %.1f ms, "
                "%d trickling connections dropped\n",
        title, answered, int(latencies.size()), percentile(latencies, 0.5), p99, drops.load());
    // One missing answer fails the run, while a single slow one among 181 does not, as the
    // percentile skips the largest value.
    return answered == int(latencies.size()) && p99 < 1000;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    MacPlaybackPersistence persistence(defaults);
    MacPlaybackPreferencesStore preferences(defaults);
    OfflineAudioOutput output;
    DesktopPlayer player(std::make_unique<AudioEngine>(output), persistence, preferences);
    NoPublisher publisher;
    MacRemoteControlServer::Options options;
    // Port 0 lets the system choose a free port; the real one is read back after the start.
    options.port = 0;
    MacRemoteControlServer remote(player, QStringLiteral("Bench"), publisher, options);
    remote.start();
    if (!remote.isEnabled() || !remote.server()->isRunning()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const quint16 port = remote.port();
    // Dereferenced without a test, so it belongs after the check that the server is enabled and
    // running.
    const QByteArray code = remote.pairingCode()->toUtf8();
    NoImporter importer;
    QTemporaryDir incoming;
    MacTransferReceiver::Options receiverOptions;
    receiverOptions.temporaryDirectory = incoming.path();
    MacTransferReceiver receiver(
        importer, 0, QStringLiteral("Bench"), MacTransferReceiver::kMaximumUploadBytes, publisher, receiverOptions);
    receiver.start();
    const quint16 receiverPort = receiver.port();
    // Taken once both servers are up, so the growth shows the load alone. The clients live in this
    // process too, so their buffers are part of it.
    const double before = residentMiB();

    int status = 0;
    // The clients block in poll and sleep, so they get a thread of their own and leave the main
    // thread to the event loop.
    std::thread clients([&] {
        std::vector<Round> alone;
        for (int i = 0; i < rounds; ++i)
            alone.push_back(runRound(port, code));
        std::atomic<bool> stop = false;
        std::thread slow(trickle, port, std::ref(stop));
        // Longer than the 100 ms trickle waits, so the slow request lines are out before the first
        // round.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::vector<Round> besideSlow;
        for (int i = 0; i < rounds; ++i) {
            besideSlow.push_back(runRound(port, code));
            // Stretches five rounds over at least 10 s, so the slow clients send a byte, every 5
            // s, while rounds are still going on.
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        stop = true;
        slow.join();
        report("without slow clients", alone);
        report("with 16 slow clients", besideSlow);
        const QByteArray state = "GET /v1/remote/state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                 "X-Velmo-Remote-Code: "
            + code + "\r\n\r\n";
        // Failures are gathered with |=, so one bad result sets the exit status to 1 and the later
        // parts still run.
        status |= besideTricklers("remote control", port, state) ? 0 : 1;
        const QByteArray capabilities = "GET /v2/capabilities HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        status |= besideTricklers("transfer receiver", receiverPort, capabilities) ? 0 : 1;
        // A single request short of 200 fails the run; the rounds' latencies and the memory growth
        // are printed but do not affect the status.
        for (const Round &round : alone)
            status |= round.answered200 == kRequests ? 0 : 1;
        for (const Round &round : besideSlow)
            status |= round.answered200 == kRequests ? 0 : 1;
        // Queued to the application's thread, so the quit is handled inside the event loop even if
        // it was posted before exec() began.
        QMetaObject::invokeMethod(
            &app, [&app] { app.quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    // After the join nothing else writes status, so it can be read without a lock.
    clients.join();
    const double after = residentMiB();
    std::printf("resident memory: %.1f MiB before, %.1f MiB after, growth %.1f MiB\n", before, after, after - before);
    return status;
}
