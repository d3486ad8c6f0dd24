#pragma once

#include "platform/dnssd/dns_service_publisher.h"
#include "platform/http/http_server_runs.h"
#include "velmo/library/transfer_contract.h"
#include "velmo/phonelink/pairing_gate.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QJsonObject;

namespace velmo {

class MacTransferImporting;
class TransferUploadFile;
struct TransferUploadRequest;

// The desktop end of the Wi-Fi road into the library: while it runs it serves
// plain HTTP on its port (the browser page, the capabilities, uploads and
// library overlays), announces itself over DNS-SD, shows a fresh six-digit
// pairing code that every upload and overlay must carry (misses from many
// addresses draw a new one, announced like any change of the code), and
// keeps one row per upload request that carries it; the others are only
// counted. Verified files go to the library through the importer.
//
// Lives on the main thread. A run's end acts only while that run is the
// current one, so the end of a stopped run never stops a newer one.
class MacTransferReceiver : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(std::optional<QString> address READ address NOTIFY addressChanged)
    Q_PROPERTY(std::optional<QString> pairingCode READ pairingCode NOTIFY pairingCodeChanged)
    Q_PROPERTY(QList<velmo::MacTransferReceiver::Activity> activities READ activities NOTIFY activitiesChanged)
    Q_PROPERTY(std::optional<QString> serverError READ serverError NOTIFY serverErrorChanged)
    Q_PROPERTY(int importedCount READ importedCount NOTIFY importedCountChanged)
    Q_PROPERTY(int duplicateCount READ duplicateCount NOTIFY duplicateCountChanged)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY failedCountChanged)
    Q_PROPERTY(int refusedCount READ refusedCount NOTIFY refusedCountChanged)
    Q_PROPERTY(int currentBatchTotal READ currentBatchTotal NOTIFY currentBatchTotalChanged)
    Q_PROPERTY(int currentBatchCompleted READ currentBatchCompleted NOTIFY currentBatchCompletedChanged)
    Q_PROPERTY(double batchProgress READ batchProgress NOTIFY batchProgressChanged)

public:
    static constexpr quint16 kPort = 8080;
    static constexpr qint64 kMaximumUploadBytes = 8LL * 1024 * 1024 * 1024;
    static constexpr qint64 kMaximumOverlayBytes = 16 * 1024 * 1024 + 64 * 1024;
    // The oldest finished rows go beyond this.
    static constexpr int kMaximumActivities = 1000;
    static inline const QString kServiceType = QStringLiteral("_velmox._tcp.");
    static inline const QByteArray kPairingHeader = QByteArrayLiteral("X-Velmo-Pairing-Code");
    static inline const QString kTemporaryFolderName = QStringLiteral("Incoming Transfers");
    static inline const QString kTemporaryFilePrefix = QStringLiteral("velmo-mac-transfer-");

    // One upload request.
    struct Activity {
        enum class State { receiving, importing, imported, duplicate, failed, cancelled };

        QUuid id;
        QString name;
        std::optional<QString> batchID;
        qint64 byteCount = 0;
        State state = State::receiving;
        QString detail;

        bool isFinished() const { return state != State::receiving && state != State::importing; }
        // The name as views show it (shownFileName).
        QString shownName() const;
        friend bool operator==(const Activity &, const Activity &) = default;
    };

    struct Options {
        HttpServerLimits limits;
        // Where uploads stream to; empty for the application's own folder.
        QString temporaryDirectory;
    };

    // An interface's addresses, as the shown address is chosen from them.
    struct InterfaceAddresses {
        bool isLoopback = false;
        QList<QHostAddress> addresses;
    };

    // The importer and the publisher must outlive the receiver. Port 0 takes
    // a free port.
    MacTransferReceiver(MacTransferImporting &importer, quint16 port, QString deviceName, qint64 maximumUploadBytes,
        DnsServicePublisher &publisher, QObject *parent = nullptr);
    MacTransferReceiver(MacTransferImporting &importer, quint16 port, QString deviceName, qint64 maximumUploadBytes,
        DnsServicePublisher &publisher, Options options, QObject *parent = nullptr);
    ~MacTransferReceiver() override;

    // The application's private folder for uploads on their way in.
    static QString defaultTemporaryDirectory();
    // The first IPv4 address of a non-loopback interface, in the order given,
    // else the host name.
    static QString shownHost(const QList<InterfaceAddresses> &interfaces, const QString &hostName);

    bool isRunning() const { return m_isRunning; }
    const std::optional<QString> &address() const { return m_address; }
    const std::optional<QString> &pairingCode() const { return m_pairingCode; }
    const QList<Activity> &activities() const { return m_activities; }
    const std::optional<QString> &serverError() const { return m_serverError; }
    int importedCount() const { return m_importedCount; }
    int duplicateCount() const { return m_duplicateCount; }
    int failedCount() const { return m_failedCount; }
    // Requests refused for their pairing code since the last start; they
    // leave no row, so that strangers cannot push real rows out.
    int refusedCount() const { return m_refusedCount; }
    int currentBatchTotal() const { return m_currentBatchTotal; }
    int currentBatchCompleted() const { return m_currentBatchCompleted; }
    // Completed over total, within 0 … 1; 0 without a batch.
    double batchProgress() const;
    const QSet<QString> &inFlightHashes() const { return m_inFlightHashes; }

    const QString &deviceName() const { return m_deviceName; }
    qint64 maximumUploadBytes() const { return m_maximumUploadBytes; }
    const QString &temporaryDirectory() const { return m_temporaryDirectory; }
    // The port of the current or last run (the one taken, for port 0).
    quint16 port() const;

    // Nothing while running; otherwise opens the port, clears the rows and
    // counters, draws a new code, announces the service and deletes the
    // temporary files no upload holds.
    void start();
    // Withdraws the announcement and the code, marks the unfinished rows
    // cancelled and lets the server stop; their uploads end by themselves.
    void stop();

    // What the routes use.
    bool isPairingCodeValid(const HttpRequest &request);
    // The batch an upload belongs to, or none.
    std::optional<QString> registerBatch(const std::optional<QString> &batch, std::optional<qint64> total);
    QUuid beginActivity(const QString &name, const std::optional<QString> &batchID);
    void updateReceivingProgress(const QUuid &id, qint64 received, std::optional<qint64> expected);
    void markImporting(const QUuid &id);
    void finishActivity(const QUuid &id, VelmoTransferContract::Outcome outcome, const QString &message);
    void releaseInFlightHash(const QString &hash);

Q_SIGNALS:
    void isRunningChanged();
    void addressChanged();
    void pairingCodeChanged();
    void activitiesChanged();
    void serverErrorChanged();
    void importedCountChanged();
    void duplicateCountChanged();
    void failedCountChanged();
    void refusedCountChanged();
    void currentBatchTotalChanged();
    void currentBatchCompletedChanged();
    void batchProgressChanged();
    void inFlightHashesChanged();

private:
    void setRunning(bool running);
    void setAddress(const std::optional<QString> &address);
    void setPairingCode(const std::optional<QString> &code);
    void setServerError(const std::optional<QString> &error);
    void setCount(int &count, int value, void (MacTransferReceiver::*changed)());
    void setBatch(int total, int completed);
    void setActivities(QList<Activity> activities);
    // Changes the row with `id`, when there is one.
    void changeActivity(const QUuid &id, const std::function<void(Activity &)> &change);
    void runEnded(const std::optional<QString> &error);
    void removeLeftoverTemporaryFiles();
    void countRefusal();

    void serveCapabilities(const std::shared_ptr<HttpExchange> &exchange);
    void serveOverlay(const std::shared_ptr<HttpExchange> &exchange);
    void serveUpload(const std::shared_ptr<HttpExchange> &exchange);
    void uploadBodyEnded(const std::shared_ptr<HttpExchange> &exchange, const TransferUploadRequest &upload,
        const QUuid &id, const std::shared_ptr<TransferUploadFile> &file, HttpBodyEnd end);
    QCoro::Task<> importUpload(std::shared_ptr<HttpExchange> exchange, TransferUploadRequest upload, QUuid id,
        std::shared_ptr<TransferUploadFile> file, QString digest);
    // Finishes the row and answers.
    void answerUpload(const std::shared_ptr<HttpExchange> &exchange, const QUuid &id, int status,
        VelmoTransferContract::Outcome outcome, const QString &message, const QJsonObject &receipt);

    MacTransferImporting &m_importer;
    quint16 m_requestedPort;
    QString m_deviceName;
    qint64 m_maximumUploadBytes;
    DnsServicePublisher &m_publisher;
    Options m_options;
    QString m_temporaryDirectory;
    PairingGate m_gate;

    bool m_isRunning = false;
    std::optional<QString> m_address;
    std::optional<QString> m_pairingCode;
    QList<Activity> m_activities;
    std::optional<QString> m_serverError;
    int m_importedCount = 0;
    int m_duplicateCount = 0;
    int m_failedCount = 0;
    int m_refusedCount = 0;
    int m_currentBatchTotal = 0;
    int m_currentBatchCompleted = 0;
    QSet<QString> m_inFlightHashes;
    std::optional<QString> m_currentBatchID;
    QHash<QUuid, QString> m_activityBatches;

    HttpServerRuns m_runs;
    std::unique_ptr<DnsServicePublication> m_advertised;
    // The files of uploads under way, of this run or an earlier one.
    std::vector<std::weak_ptr<TransferUploadFile>> m_uploadFiles;
};

} // namespace velmo
