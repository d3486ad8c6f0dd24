/*
 * Serves the player's state and takes commands over HTTP. `start` sets up the routes, opens the
 * gate, shows its code and announces the service; `stop` and `runEnded` both take the code and the
 * announcement back. A request first passes `admits`, and a command is then collected, decoded,
 * performed and answered with the state that results. The shown values change only through the
 * three private setters, which store first and signal only a real difference.
 */
#include "velmo/phonelink/mac_remote_control_server.h"

#include "velmo/playback/desktop_player.h"

#include <QPointer>

#include <algorithm>

namespace velmo {

using namespace VelmoRemoteControlContract;

MacRemoteControlServer::MacRemoteControlServer(
    DesktopPlayer &player, QString deviceName, DnsServicePublisher &publisher, QObject *parent)
    : MacRemoteControlServer(player, std::move(deviceName), publisher, Options(), parent)
{ }

// The gate takes its clock from `m_options`, as the parameter has been moved from by then;
// `m_options` must therefore stay declared before `m_gate`.
MacRemoteControlServer::MacRemoteControlServer(
    DesktopPlayer &player, QString deviceName, DnsServicePublisher &publisher, Options options, QObject *parent)
    : QObject(parent),
      m_player(player),
      m_deviceName(std::move(deviceName)),
      m_publisher(publisher),
      m_options(std::move(options)),
      m_gate(m_options.clock)
{ }

MacRemoteControlServer::~MacRemoteControlServer() = default;

quint16 MacRemoteControlServer::port() const
{
    return m_runs.server() ? m_runs.server()->port() : m_options.port;
}

void MacRemoteControlServer::start()
{
    // A second start would draw a new code and cut off a phone that holds the present one.
    if (m_isEnabled)
        return;
    // The routes are added before the run starts, so the first request already finds its handler.
    HttpServer &server = m_runs.prepare(m_options.port, m_options.limits);
    // The handlers never keep this object alive: without it they answer 503.
    const QPointer<MacRemoteControlServer> self(this);
    server.route("GET", kStatePath, [self](const std::shared_ptr<HttpExchange> &exchange) {
        if (!self)
            exchange->respond(HttpResponse::empty(503));
        else
            self->serveState(exchange);
    });
    server.route("POST", kCommandPath, [self](const std::shared_ptr<HttpExchange> &exchange) {
        if (!self)
            exchange->respond(HttpResponse::empty(503));
        else
            self->serveCommand(exchange);
    });
    // Shown On first, also when it cannot listen: like a run that fails
    // moments after it began.
    m_runs.start([this](const std::optional<QString> &error) { runEnded(error); });

    // A slot on this signal still reads no code; the code follows with its own signal.
    setEnabled(true);
    m_gate.open();
    setPairingCode(m_gate.code());
    // Clears the failure of an earlier run, which neither `stop` nor `runEnded` does.
    setServerError(std::nullopt);
    // `port()` is asked only after the run began, so with port 0 the announcement names the port
    // really taken. The publication lasts as long as it is held here.
    m_advertised = m_publisher.publish(m_deviceName, kServiceType, port());
}

void MacRemoteControlServer::stop()
{
    // The announcement goes first, so phones are no longer pointed at a server about to close.
    m_advertised.reset();
    m_gate.close();
    setPairingCode(std::nullopt);
    setEnabled(false);
    m_runs.stop();
}

void MacRemoteControlServer::runEnded(const std::optional<QString> &error)
{
    // Set before the switch goes off, so a slot on `isEnabledChanged` can already read the reason.
    // A run that ended without an error leaves the last one standing.
    if (error)
        setServerError(error);
    m_advertised.reset();
    setEnabled(false);
    m_gate.close();
    setPairingCode(std::nullopt);
}

bool MacRemoteControlServer::admits(const HttpRequest &request)
{
    // Both paths are checked by the same gate, so wrong codes sent to either count together.
    const bool admitted = m_gate.admits(request.header(kPairingHeader), request.peer);
    // Misses may have drawn a new code: it is shown where the old one was.
    setPairingCode(m_gate.code());
    return admitted;
}

void MacRemoteControlServer::serveState(const std::shared_ptr<HttpExchange> &exchange)
{
    if (!admits(exchange->request())) {
        exchange->respond(HttpResponse::empty(401));
        return;
    }
    exchange->respond(stateResponse());
}

void MacRemoteControlServer::serveCommand(const std::shared_ptr<HttpExchange> &exchange)
{
    // A wrong code is answered before a byte of the body is read.
    if (!admits(exchange->request())) {
        exchange->respond(HttpResponse::empty(401));
        return;
    }
    // The body may arrive after this object is gone, hence the guarded pointer; the captured
    // exchange stays alive until it is answered.
    const QPointer<MacRemoteControlServer> self(this);
    exchange->collectBody(kMaxCommandBytes, [self, exchange](std::optional<QByteArray> body, HttpBodyEnd end) {
        if (!self) {
            exchange->respond(HttpResponse::empty(503));
            return;
        }
        if (!body) {
            // A body refused, as one over 64 KiB is, gives 413; one that is missing for another
            // reason gives 400.
            exchange->respond(HttpResponse::empty(end == HttpBodyEnd::refused ? 413 : 400));
            return;
        }
        // The code was right: a command that does not decode is the
        // sender's mistake, not a stranger's.
        const std::optional<Command> command = Command::decode(*body);
        if (!command) {
            exchange->respond(HttpResponse::empty(400));
            return;
        }
        self->perform(*command);
        // Built after the command, so the phone sees its effect without asking for the state
        // again.
        exchange->respond(self->stateResponse());
    });
}

HttpResponse MacRemoteControlServer::stateResponse() const
{
    return {200, {{"Content-Type", "application/json"}}, currentState().encoded().value_or(QByteArray())};
}

State MacRemoteControlServer::currentState() const
{
    State state;
    state.deviceName = m_deviceName;
    // An override replaces title, artist and album together and is never mixed with the file's own
    // tags. With no track the three keep the defaults of `State`.
    if (const std::optional<MacTrack> &track = m_player.currentTrack()) {
        if (track->metadataOverride) {
            state.trackTitle = track->metadataOverride->title;
            state.artist = track->metadataOverride->artist;
            state.album = track->metadataOverride->album;
        } else {
            state.trackTitle = track->descriptor.title;
            state.artist = track->descriptor.artist;
            state.album = track->descriptor.album;
        }
    }
    state.isPlaying = m_player.isPlaying();
    state.elapsed = m_player.elapsed();
    state.duration = m_player.duration();
    state.volume = m_player.volume();
    state.outputName = m_player.audio().outputDeviceName();
    state.outputSampleRate = m_player.audio().outputSampleRate();
    return state;
}

void MacRemoteControlServer::perform(const Command &command)
{
    // The player offers only a toggle, so play and pause look at its state first: a play sent
    // twice must not pause. Seek and volume without a value change nothing, yet the sender still
    // gets the state.
    switch (command.action) {
    case Action::play:
        if (!m_player.isPlaying())
            m_player.togglePlayPause();
        break;
    case Action::pause:
        if (m_player.isPlaying())
            m_player.togglePlayPause();
        break;
    case Action::toggle:
        m_player.togglePlayPause();
        break;
    case Action::next:
        m_player.next();
        break;
    case Action::previous:
        m_player.previous();
        break;
    case Action::seek:
        if (command.value)
            m_player.seek(*command.value);
        break;
    case Action::volume:
        // Keeps the volume within 0 to 1: 1.7 becomes 1.0 and -0.2 becomes 0.0.
        if (command.value)
            m_player.setVolume(std::clamp(*command.value, 0.0, 1.0));
        break;
    }
}

void MacRemoteControlServer::setEnabled(bool enabled)
{
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged();
}

void MacRemoteControlServer::setPairingCode(const std::optional<QString> &code)
{
    // No code and a code compare as different, so both showing and withdrawing it are signalled.
    if (m_pairingCode == code)
        return;
    m_pairingCode = code;
    Q_EMIT pairingCodeChanged();
}

void MacRemoteControlServer::setServerError(const std::optional<QString> &error)
{
    if (m_serverError == error)
        return;
    m_serverError = error;
    Q_EMIT serverErrorChanged();
}

} // namespace velmo
