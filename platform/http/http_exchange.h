#pragma once

#include "platform/http/http_body_sink.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

struct HttpExchangeState;
struct HttpServerCore;

// One request on its way through a route handler, on the main thread. The
// handler answers at once from the headers, or first takes the body whole
// (up to a cap) or streamed, and answers when it has it; the server's thread
// waits for none of this. An answer before the body's end waits for the
// rest of it, which is dropped (HttpServerLimits). An exchange dropped
// without an answer is answered 500.
class HttpExchange : public std::enable_shared_from_this<HttpExchange> {
public:
    // The body's end as the handler sees it, with the bytes that reached the
    // sink.
    using EndHandler = std::function<void(HttpBodyEnd end, qint64 received)>;
    using ProgressHandler = std::function<void(qint64 received)>;

    HttpExchange(std::shared_ptr<HttpServerCore> core, std::shared_ptr<HttpExchangeState> state);
    ~HttpExchange();
    HttpExchange(const HttpExchange &) = delete;
    HttpExchange &operator=(const HttpExchange &) = delete;

    const HttpRequest &request() const;

    // Sends the answer; later calls change nothing, and an answer to a closed
    // connection goes nowhere.
    void respond(HttpResponse response);
    bool hasResponded() const { return m_responded; }

    // The whole body, when it is at most `maxBytes` long; nothing when it is
    // declared or turns out longer (not a byte past the cap is taken; the
    // end reads `refused`), or breaks off. `done` runs on the main thread.
    void collectBody(qint64 maxBytes, std::function<void(std::optional<QByteArray> body, HttpBodyEnd end)> done);

    // Hands each chunk of the body to `sink` on the server's thread; the
    // main thread hears of the bytes received at most every 100 ms, and of
    // the end once.
    void streamBody(std::shared_ptr<HttpBodySink> sink, ProgressHandler progress, EndHandler end);

    // Called by the server on the main thread.
    void deliverProgress(qint64 received);
    void deliverEnd(HttpBodyEnd end, qint64 received);

private:
    void resumeConnection();

    std::shared_ptr<HttpServerCore> m_core;
    std::shared_ptr<HttpExchangeState> m_state;
    bool m_responded = false;
    ProgressHandler m_progress;
    EndHandler m_end;
};

} // namespace velmo
