#pragma once

#include "platform/dnssd/dns_service_publisher.h"
#include "platform/http/http_server_runs.h"
#include "velmo/phonelink/pairing_gate.h"
#include "velmo/phonelink/velmo_remote_control_contract.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velmo {

class DesktopPlayer;

// Lets a paired phone on the local network read and drive the player: the
// state and the transport and volume commands over plain HTTP, announced over
// DNS-SD, every request carrying the six-digit code shown while it runs
// (misses from many addresses draw a new one, announced through
// `pairingCodeChanged`).
//
// Lives on the main thread. `start()` shows On with a new code at once; a
// port that cannot be opened switches it Off again on the next turn of the
// event loop, with `serverError` saying why. A run's end acts only while that
// run is the current one, so the end of a stopped run never switches a newer
// one Off.
class MacRemoteControlServer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(std::optional<QString> pairingCode READ pairingCode NOTIFY pairingCodeChanged)
    Q_PROPERTY(std::optional<QString> serverError READ serverError NOTIFY serverErrorChanged)

public:
    static constexpr quint16 kPort = 8081;
    static inline const QString kServiceType = QStringLiteral("_velmox-remote._tcp.");
    static inline const QByteArray kPairingHeader = QByteArrayLiteral("X-Velmo-Remote-Code");
    static inline const QString kStatePath = QStringLiteral("/v1/remote/state");
    static inline const QString kCommandPath = QStringLiteral("/v1/remote/command");
    // A longer command body is not collected.
    static constexpr qint64 kMaxCommandBytes = 64 * 1024;

    struct Options {
        quint16 port = kPort; // 0 takes a free one
        HttpServerLimits limits;
        PairingGate::Clock clock = PairingGate::defaultClock();
    };

    // The player and the publisher must outlive the server.
    MacRemoteControlServer(
        DesktopPlayer &player, QString deviceName, DnsServicePublisher &publisher, QObject *parent = nullptr);
    MacRemoteControlServer(DesktopPlayer &player, QString deviceName, DnsServicePublisher &publisher, Options options,
        QObject *parent = nullptr);
    ~MacRemoteControlServer() override;

    bool isEnabled() const { return m_isEnabled; }
    const std::optional<QString> &pairingCode() const { return m_pairingCode; }
    const std::optional<QString> &serverError() const { return m_serverError; }
    const QString &deviceName() const { return m_deviceName; }
    // The current or last run's server; null after `stop`.
    HttpServer *server() const { return m_runs.server(); }
    // The port of the current or last run (the one taken, for port 0); the
    // configured one after `stop`.
    quint16 port() const;

    // Nothing while on; otherwise opens the port, draws a new code and
    // announces the service.
    void start();
    // Withdraws the announcement and the code, and lets the server stop;
    // nothing when off.
    void stop();

    // The player's state as the phone reads it.
    VelmoRemoteControlContract::State currentState() const;
    // Carries a command out on the player.
    void perform(const VelmoRemoteControlContract::Command &command);

Q_SIGNALS:
    void isEnabledChanged();
    void pairingCodeChanged();
    void serverErrorChanged();

private:
    void setEnabled(bool enabled);
    void setPairingCode(const std::optional<QString> &code);
    void setServerError(const std::optional<QString> &error);
    // The end of a run, failed with `error` or stopped; only the current run's
    // end changes anything.
    void runEnded(const std::optional<QString> &error);
    void serveState(const std::shared_ptr<HttpExchange> &exchange);
    void serveCommand(const std::shared_ptr<HttpExchange> &exchange);
    bool admits(const HttpRequest &request);
    HttpResponse stateResponse() const;

    DesktopPlayer &m_player;
    QString m_deviceName;
    DnsServicePublisher &m_publisher;
    Options m_options;
    PairingGate m_gate;

    bool m_isEnabled = false;
    std::optional<QString> m_pairingCode;
    std::optional<QString> m_serverError;
    HttpServerRuns m_runs;
    std::unique_ptr<DnsServicePublication> m_advertised;
};

} // namespace velmo
