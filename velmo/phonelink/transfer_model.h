#pragma once

#include "platform/cancellation.h"
#include "velmo/library/mac_track.h"
#include "velmo/library/receipt.h"
#include "velmo/phonelink/discovery_serving.h"
#include "velmo/phonelink/transfer_endpoint.h"
#include "velmo/phonelink/transfer_uploading.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// What the send-to-phone sheet binds to: the receivers found nearby, the
// chosen one or a typed address, the code the receiver shows, and a batch of
// library tracks sent one at a time with a state per track and one sentence
// for the batch. One lives for the whole run; everything happens on the
// main thread.
class TransferModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velmo::DiscoveryServing::Device> devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(
        std::optional<velmo::DiscoveryServing::Device> selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString manualHost READ manualHost WRITE setManualHost NOTIFY manualHostChanged)
    Q_PROPERTY(QString pairingCode READ pairingCode WRITE setPairingCode NOTIFY pairingCodeChanged)
    Q_PROPERTY(QList<velmo::TransferModel::Item> items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY isUploadingChanged)
    Q_PROPERTY(velmo::DiscoveryServing::State discoveryState READ discoveryState NOTIFY discoveryStateChanged)
    Q_PROPERTY(std::optional<QString> hostValidationMessage READ hostValidationMessage NOTIFY manualHostChanged)
    Q_PROPERTY(
        std::optional<QString> pairingCodeValidationMessage READ pairingCodeValidationMessage NOTIFY pairingCodeChanged)
    Q_PROPERTY(double progress READ progress NOTIFY itemsChanged)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY itemsChanged)
    Q_PROPERTY(int cancelledCount READ cancelledCount NOTIFY itemsChanged)
    Q_PROPERTY(int unfinishedCount READ unfinishedCount NOTIFY itemsChanged)

public:
    using Device = DiscoveryServing::Device;

    // One track of the batch with its state; identified by the track's
    // library id.
    struct Item {
        struct State {
            enum class Case {
                pending,
                preparing,
                hashing,
                connecting,
                uploading,
                awaitingReceipt,
                sent,
                failed,
                cancelled
            };

            State(Case kind = Case::pending) : kind(kind) { }

            Case kind;
            double fraction = 0; // uploading
            std::optional<VelmoTransferContract::Receipt> receipt; // sent
            VelmoTransferContract::FailureCode failureCode = VelmoTransferContract::FailureCode::rejected; // failed
            QString message; // failed, cancelled
            // Whether the bytes may already have reached the receiver (failed, cancelled).
            bool receiptUnknown = false;

            static State uploading(double fraction)
            {
                State state {Case::uploading};
                state.fraction = fraction;
                return state;
            }
            static State sent(VelmoTransferContract::Receipt receipt)
            {
                State state {Case::sent};
                state.receipt = std::move(receipt);
                return state;
            }
            static State failed(VelmoTransferContract::FailureCode code, QString message, bool receiptUnknown)
            {
                State state {Case::failed};
                state.failureCode = code;
                state.message = std::move(message);
                state.receiptUnknown = receiptUnknown;
                return state;
            }
            static State cancelled(QString message, bool receiptUnknown)
            {
                State state {Case::cancelled};
                state.message = std::move(message);
                state.receiptUnknown = receiptUnknown;
                return state;
            }

            bool isFinal() const { return kind == Case::sent || isUnfinished(); }
            // Failed or cancelled: a retry sends it again.
            bool isUnfinished() const { return kind == Case::failed || kind == Case::cancelled; }
            friend bool operator==(const State &, const State &) = default;
        };

        MacTrack track;
        State state;

        const QString &id() const { return track.libraryID; }
        friend bool operator==(const Item &, const Item &) = default;
    };

    // Makes the uploader of a batch.
    using UploaderFactory
        = std::function<std::shared_ptr<TransferUploading>(const QString &host, int port, const QString &pairingCode)>;
    // Makes sure the file is present locally; false when it did not become so.
    using CloudDownloader = std::function<QCoro::Task<bool>(QString filePath, CancellationToken cancel)>;
    // The readable source file of a track, or none.
    using SourceResolver = std::function<std::optional<QString>(const MacTrack &track)>;

    static inline const QString kNoEndpointMessage
        = QStringLiteral("Choose your iPhone, or enter the address shown on its Wi-Fi transfer screen.");
    static inline const QString kCancellingMessage = QStringLiteral("Cancelling transfer…");
    static inline const QString kCancelledBeforeMessage
        = QStringLiteral("Cancelled before this track was sent. Retry when you're ready.");
    static inline const QString kCancelledAfterMessage
        = QStringLiteral("Cancelled after sending began. The iPhone may already have imported it; retry is safe "
                         "because Velmo detects the exact bytes.");
    static inline const QString kReceiptUnknownSuffix = QStringLiteral(
        " The iPhone's receipt was not confirmed; retry is safe because Velmo detects the exact bytes.");
    static inline const QString kSourceMissingMessage = QStringLiteral("Source file is no longer available.");

    // With the default collaborators: uploaders over this model's own
    // network access, files that are always local, and bookmarks.
    explicit TransferModel(std::unique_ptr<DiscoveryServing> discovery, QObject *parent = nullptr);
    TransferModel(std::unique_ptr<DiscoveryServing> discovery, UploaderFactory uploaderFactory,
        CloudDownloader cloudDownloader, SourceResolver sourceResolver, QObject *parent = nullptr);
    // A running batch is cancelled.
    ~TransferModel() override;

    static UploaderFactory defaultUploaderFactory();
    static CloudDownloader defaultCloudDownloader();
    static SourceResolver defaultSourceResolver();

    const QList<Device> &devices() const { return m_devices; }
    const std::optional<Device> &selected() const { return m_selected; }
    void setSelected(const std::optional<Device> &selected);
    const QString &manualHost() const { return m_manualHost; }
    void setManualHost(const QString &manualHost);
    const QString &pairingCode() const { return m_pairingCode; }
    void setPairingCode(const QString &pairingCode);
    const QList<Item> &items() const { return m_items; }
    // Forgets the last batch's items; nothing while it runs.
    void clearItems();
    const QString &status() const { return m_status; }
    void setStatus(const QString &status);
    bool isUploading() const { return m_isUploading; }
    const DiscoveryServing::State &discoveryState() const { return m_discoveryState; }
    // Started when the sheet shows, stopped when it closes; never by the model.
    DiscoveryServing &discovery() const { return *m_discovery; }

    std::optional<QString> hostValidationMessage() const;
    std::optional<QString> pairingCodeValidationMessage() const;
    // Where a batch would go now: a typed address wins over the selection.
    std::optional<TransferEndpoint> resolvedEndpoint() const;
    double progress() const { return progressOf(m_items); }
    int failedCount() const;
    int cancelledCount() const;
    int unfinishedCount() const;

    // Sends the tracks, in order, as a new batch. Nothing while a batch runs
    // or for no tracks.
    void send(const QList<MacTrack> &tracks);
    // Sends the failed and cancelled items again.
    Q_INVOKABLE void retryUnfinished();
    // Cancels the running batch; its items end cancelled.
    Q_INVOKABLE void cancel();

    // 0 … 1 over the items: 1 for each final one and one awaiting its
    // receipt, its fraction for one uploading, 0 for the rest; 0 without
    // items.
    static double progressOf(const QList<Item> &items);
    // "Sending N tracks…".
    static QString sendingStatus(int count);
    // The sentence after a batch, over all items of the list.
    static QString summary(int sent, int total, int failed, int cancelled);

Q_SIGNALS:
    void devicesChanged();
    void selectedChanged();
    void manualHostChanged();
    void pairingCodeChanged();
    void itemsChanged();
    void statusChanged();
    void isUploadingChanged();
    void discoveryStateChanged();

private:
    void setDevices(const QList<Device> &devices);
    void setIsUploading(bool isUploading);
    void setDiscoveryState(const DiscoveryServing::State &state);
    void setItemState(int index, Item::State state);
    void applyDiscoveredDevices(const QList<Device> &devices);
    // The endpoint, or the status that says why there is none.
    std::optional<TransferEndpoint> endpointOrStatus();
    void startUpload(const QList<int> &indices, const TransferEndpoint &endpoint);
    void applyPhase(const UploadPhase &phase, int index);
    void applyResult(const UploadResult &result, int index);
    void markRemainingCancelled(const QList<int> &indices);
    void finishUpload();

    static QCoro::Task<> runBatch(QPointer<TransferModel> self, QList<int> indices,
        std::shared_ptr<TransferUploading> uploader, CancellationToken cancel);
    static QCoro::Task<> sendItem(
        QPointer<TransferModel> self, int index, std::shared_ptr<TransferUploading> uploader, CancellationToken cancel);

    std::unique_ptr<DiscoveryServing> m_discovery;
    UploaderFactory m_uploaderFactory;
    CloudDownloader m_cloudDownloader;
    SourceResolver m_sourceResolver;

    QList<Device> m_devices;
    std::optional<Device> m_selected;
    QString m_manualHost;
    QString m_pairingCode;
    QList<Item> m_items;
    QString m_status;
    bool m_isUploading = false;
    DiscoveryServing::State m_discoveryState;
    // The running batch, kept so that it can be cancelled.
    std::shared_ptr<CancellationSource> m_uploadTask;
};

} // namespace velmo
