#include "platform/http/http_exchange.h"

#include "platform/http/http_exchange_state.h"

#include <microhttpd.h>

namespace velmo {

namespace {

// Keeps the body in memory up to its cap.
class BufferSink final : public HttpBodySink {
public:
    explicit BufferSink(qint64 maxBytes) : m_maxBytes(maxBytes) { }
    bool write(const char *data, size_t size) override
    {
        if (qint64(size) > m_maxBytes - data_.size())
            return false;
        data_.append(data, qsizetype(size));
        return true;
    }
    QByteArray data_;

private:
    qint64 m_maxBytes;
};

} // namespace

void HttpServerCore::resume(HttpExchangeState &state)
{
    const std::lock_guard daemonLock(daemonMutex);
    {
        const std::lock_guard lock(state.mutex);
        if (!state.suspended || state.phase == HttpExchangeState::Phase::closed)
            return;
        state.suspended = false;
    }
    // A suspended connection is never closed but by retiring the daemon,
    // which waits for this lock.
    if (!daemonRetired)
        MHD_resume_connection(state.connection);
}

HttpExchange::HttpExchange(std::shared_ptr<HttpServerCore> core, std::shared_ptr<HttpExchangeState> state)
    : m_core(std::move(core)), m_state(std::move(state))
{ }

HttpExchange::~HttpExchange()
{
    if (!m_responded)
        respond(HttpResponse::empty(500));
}

const HttpRequest &HttpExchange::request() const
{
    return m_state->request;
}

void HttpExchange::respond(HttpResponse response)
{
    if (m_responded)
        return;
    m_responded = true;
    // An answer ends the body's streaming for this side: what kept the
    // exchange for it goes (at the end of this call).
    const std::shared_ptr<HttpExchange> keep = std::move(m_state->streamingExchange);
    m_progress = nullptr;
    m_end = nullptr;
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->phase == HttpExchangeState::Phase::closed)
            return;
        m_state->phase = HttpExchangeState::Phase::answering;
        m_state->response = std::move(response);
    }
    resumeConnection();
}

void HttpExchange::collectBody(qint64 maxBytes, std::function<void(std::optional<QByteArray>, HttpBodyEnd)> done)
{
    const std::optional<qint64> declared = request().declaredLength;
    if (declared && *declared > maxBytes) {
        done(std::nullopt, HttpBodyEnd::refused);
        return;
    }
    auto sink = std::make_shared<BufferSink>(maxBytes);
    streamBody(sink, {}, [sink, done = std::move(done)](HttpBodyEnd end, qint64) {
        if (end == HttpBodyEnd::complete)
            done(std::move(sink->data_), end);
        else
            done(std::nullopt, end);
    });
}

void HttpExchange::streamBody(std::shared_ptr<HttpBodySink> sink, ProgressHandler progress, EndHandler end)
{
    m_progress = std::move(progress);
    m_end = std::move(end);
    bool accepted = false;
    {
        const std::lock_guard lock(m_state->mutex);
        // Otherwise closed or answered already: the body will never come.
        if (m_state->phase == HttpExchangeState::Phase::deciding) {
            m_state->phase = HttpExchangeState::Phase::streaming;
            m_state->sink = std::move(sink);
            m_state->received = 0;
            m_state->bodyWanted = true;
            m_state->bodySince = std::chrono::steady_clock::now();
            m_state->lastProgress = m_state->bodySince;
            accepted = true;
        }
    }
    if (!accepted) {
        deliverEnd(HttpBodyEnd::interrupted, 0);
        return;
    }
    // Kept until the body's end reaches it, whoever else lets go of it.
    m_state->streamingExchange = shared_from_this();
    resumeConnection();
}

void HttpExchange::deliverProgress(qint64 received)
{
    if (m_progress)
        m_progress(received);
}

void HttpExchange::deliverEnd(HttpBodyEnd end, qint64 received)
{
    // Whatever the handler holds may hold this exchange: let go of it.
    m_progress = nullptr;
    if (EndHandler handler = std::exchange(m_end, nullptr))
        handler(end, received);
}

void HttpExchange::resumeConnection()
{
    m_core->resume(*m_state);
}

} // namespace velmo
