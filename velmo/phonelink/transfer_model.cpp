/*
 * Sends batches of tracks one after another and keeps the state that a sheet binds to. send and
 * retryUnfinished settle the endpoint, set items to pending and call startUpload, which queues
 * runBatch on the event loop. For each item sendItem finds the source, waits for the file and
 * uploads it, while applyPhase and applyResult write the state by index. Those indexes stay valid
 * because the list is neither replaced nor cleared while m_isUploading is set. The coroutines are
 * static and hold a QPointer, which must be tested again after each co_await, as the model may be
 * gone by then.
 */
#include "velmo/phonelink/transfer_model.h"

#include "platform/bookmark.h"
#include "platform/text_folding.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/cloud_files.h"
#include "velmo/phonelink/transfer_transport.h"
#include "velmo/phonelink/uploader.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace velmo {

using namespace VelmoTransferContract;
using ItemState = TransferModel::Item::State;

namespace {

// The discovery's reports must come on the main thread: anything else is a
// fault of the caller, and the program stops.
void requireMainThread()
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        qFatal("The transfer model's discovery reported off the main thread.");
}

// Appends a plain "s" unless the count is 1: "0 tracks", "1 track", "2 tracks".
QString plural(int count, const QString &noun)
{
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

bool sameDevices(const QList<TransferModel::Device> &a, const QList<TransferModel::Device> &b)
{
    // The sizes are compared first because this form of std::equal reads as many elements from b
    // as a has.
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

} // namespace

TransferModel::TransferModel(std::unique_ptr<DiscoveryServing> discovery, QObject *parent)
    : TransferModel(
        std::move(discovery), defaultUploaderFactory(), defaultCloudDownloader(), defaultSourceResolver(), parent)
{ }

TransferModel::TransferModel(std::unique_ptr<DiscoveryServing> discovery, UploaderFactory uploaderFactory,
    CloudDownloader cloudDownloader, SourceResolver sourceResolver, QObject *parent)
    : QObject(parent),
      m_discovery(std::move(discovery)),
      m_uploaderFactory(std::move(uploaderFactory)),
      m_cloudDownloader(std::move(cloudDownloader)),
      m_sourceResolver(std::move(sourceResolver))
{
    const QPointer<TransferModel> self(this);
    m_discovery->onChange = [self](const QList<Device> &devices) {
        // The thread is checked before the QPointer, since on another thread the model could
        // vanish between the test and the call.
        requireMainThread();
        if (self)
            self->applyDiscoveredDevices(devices);
    };
    m_discovery->onStateChange = [self](const DiscoveryServing::State &state) {
        requireMainThread();
        if (self)
            self->setDiscoveryState(state);
    };
}

TransferModel::~TransferModel()
{
    // This only requests the stop. A suspended batch holds its own uploader and token, and finds
    // its QPointer null when it resumes.
    if (m_uploadTask)
        m_uploadTask->cancel();
    // The discovery goes with the model; its callbacks must not outlive it.
    m_discovery->onChange = nullptr;
    m_discovery->onStateChange = nullptr;
}

TransferModel::UploaderFactory TransferModel::defaultUploaderFactory()
{
    // One network access for every batch of the model.
    auto transport = std::make_shared<TransferTransport>();
    // The lambda shares ownership of the transport, which therefore lives at least as long as any
    // copy of the factory.
    return [transport](const QString &host, int port, const QString &pairingCode) {
        return std::make_shared<Uploader>(host, port, pairingCode, transport);
    };
}

TransferModel::CloudDownloader TransferModel::defaultCloudDownloader()
{
    return [](QString filePath, CancellationToken) -> QCoro::Task<bool> {
        co_return CloudFiles::waitForCloudDownload(filePath, CloudFiles::kDownloadTimeoutSeconds);
    };
}

TransferModel::SourceResolver TransferModel::defaultSourceResolver()
{
    return [](const MacTrack &track) -> std::optional<QString> {
        const Result<QString> path = Bookmark::resolve(track.bookmark);
        // A bookmark that can't be resolved becomes "none", which sendItem turns into a failed
        // item.
        if (!path)
            return std::nullopt;
        return *path;
    };
}

void TransferModel::setDevices(const QList<Device> &devices)
{
    // Compared before the assignment, while the old list is still there. The new list is stored
    // even when equal, so fresher records replace the old ones silently.
    const bool changed = !sameDevices(devices, m_devices);
    m_devices = devices;
    if (changed)
        Q_EMIT devicesChanged();
}

void TransferModel::setSelected(const std::optional<Device> &selected)
{
    // A fresher record of the same receiver is kept without a notification.
    const bool changed = selected.has_value() != m_selected.has_value() || (selected && *selected != *m_selected);
    m_selected = selected;
    if (changed)
        Q_EMIT selectedChanged();
}

void TransferModel::setManualHost(const QString &manualHost)
{
    if (manualHost == m_manualHost)
        return;
    m_manualHost = manualHost;
    Q_EMIT manualHostChanged();
}

void TransferModel::setPairingCode(const QString &pairingCode)
{
    if (pairingCode == m_pairingCode)
        return;
    m_pairingCode = pairingCode;
    Q_EMIT pairingCodeChanged();
}

void TransferModel::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void TransferModel::clearItems()
{
    // A running batch addresses items by index, so the list must not be emptied under it.
    if (m_isUploading || m_items.isEmpty())
        return;
    m_items.clear();
    Q_EMIT itemsChanged();
}

void TransferModel::setIsUploading(bool isUploading)
{
    if (isUploading == m_isUploading)
        return;
    m_isUploading = isUploading;
    Q_EMIT isUploadingChanged();
}

void TransferModel::setDiscoveryState(const DiscoveryServing::State &state)
{
    if (state == m_discoveryState)
        return;
    m_discoveryState = state;
    Q_EMIT discoveryStateChanged();
}

void TransferModel::setItemState(int index, Item::State state)
{
    // Notifies without comparing. The progress and the counts are bound to the same signal, so
    // each state change refreshes them too.
    m_items[index].state = std::move(state);
    Q_EMIT itemsChanged();
}

std::optional<QString> TransferModel::hostValidationMessage() const
{
    return velmo::hostValidationMessage(m_manualHost);
}

std::optional<QString> TransferModel::pairingCodeValidationMessage() const
{
    return velmo::pairingCodeValidationMessage(m_pairingCode);
}

std::optional<TransferEndpoint> TransferModel::resolvedEndpoint() const
{
    const QString typed = Text::trimmedWhitespace(m_manualHost);
    if (!typed.isEmpty()) {
        const auto parsed = parseHostAndPort(typed);
        if (const auto *endpoint = std::get_if<TransferEndpoint>(&parsed))
            return *endpoint;
        // A typed address that can't be read gives no endpoint instead of falling back to the
        // selection. With "mac.local:0" typed, nothing is sent to the chosen device.
        return std::nullopt;
    }
    if (m_selected)
        return TransferEndpoint {m_selected->host, m_selected->port};
    return std::nullopt;
}

double TransferModel::progressOf(const QList<Item> &items)
{
    if (items.isEmpty())
        return 0;
    // Failed and cancelled items count as done, so the bar is full when a batch ends. One sent,
    // one failed, one uploading at 0.5 and one pending give (1 + 1 + 0.5 + 0) / 4 = 0.625.
    double done = 0;
    for (const Item &item : items) {
        // All bytes are sent while the receipt is awaited: the bar stays full.
        if (item.state.isFinal() || item.state.kind == ItemState::Case::awaitingReceipt)
            done += 1;
        else if (item.state.kind == ItemState::Case::uploading)
            done += std::clamp(item.state.fraction, 0.0, 1.0);
    }
    return done / items.size();
}

int TransferModel::failedCount() const
{
    return int(std::count_if(
        m_items.cbegin(), m_items.cend(), [](const Item &item) { return item.state.kind == ItemState::Case::failed; }));
}

int TransferModel::cancelledCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(),
        [](const Item &item) { return item.state.kind == ItemState::Case::cancelled; }));
}

int TransferModel::unfinishedCount() const
{
    return failedCount() + cancelledCount();
}

QString TransferModel::sendingStatus(int count)
{
    return QStringLiteral("Sending ") + plural(count, QStringLiteral("track")) + QStringLiteral("…");
}

QString TransferModel::summary(int sent, int total, int failed, int cancelled)
{
    const int unfinished = failed + cancelled;
    if (unfinished == 0)
        return QStringLiteral("Sent ") + plural(sent, QStringLiteral("track")) + QStringLiteral(" over local Wi-Fi.");
    const QString head = QStringLiteral("Sent %1 of %2. ").arg(sent).arg(total);
    // Any failure selects the general wording, and only a purely cancelled remainder gets the
    // other. With 3 of 5 sent, one failed and one cancelled read "2 tracks can be retried."; two
    // cancelled read "2 cancelled tracks can be retried safely."
    if (cancelled == 0 || failed != 0)
        return head + plural(unfinished, QStringLiteral("track")) + QStringLiteral(" can be retried.");
    return head + plural(cancelled, QStringLiteral("cancelled track")) + QStringLiteral(" can be retried safely.");
}

void TransferModel::applyDiscoveredDevices(const QList<Device> &devices)
{
    setDevices(devices);
    if (m_selected) {
        // A selection that is still listed is kept, but takes the new record. One that has gone
        // gives way to the first device, or to none if the list is empty: with B selected, a list
        // of A and C selects A.
        const auto same = std::find(devices.cbegin(), devices.cend(), *m_selected);
        if (same != devices.cend()) {
            setSelected(*same);
            return;
        }
    }
    setSelected(devices.isEmpty() ? std::nullopt : std::optional<Device>(devices.first()));
}

std::optional<TransferEndpoint> TransferModel::endpointOrStatus()
{
    std::optional<TransferEndpoint> endpoint = resolvedEndpoint();
    // A malformed address has its own sentence. A blank field has none, so value_or supplies the
    // request to choose a device.
    if (!endpoint)
        setStatus(hostValidationMessage().value_or(kNoEndpointMessage));
    return endpoint;
}

void TransferModel::send(const QList<MacTrack> &tracks)
{
    if (m_isUploading || tracks.isEmpty())
        return;
    // Settled before the items are replaced, so a send without an endpoint leaves the last batch's
    // list in place and still open to retry.
    const std::optional<TransferEndpoint> endpoint = endpointOrStatus();
    if (!endpoint)
        return;
    QList<Item> items;
    QList<int> indices;
    for (const MacTrack &track : tracks) {
        indices.append(int(items.size()));
        items.append({track, {}});
    }
    m_items = std::move(items);
    Q_EMIT itemsChanged();
    startUpload(indices, *endpoint);
}

void TransferModel::retryUnfinished()
{
    if (m_isUploading)
        return;
    // Sent items stay in the list and are skipped. With 3 of 5 sent, the retry's status says 2
    // tracks while progress starts at 3 / 5 = 0.6.
    QList<int> indices;
    for (int index = 0; index < m_items.size(); ++index) {
        if (m_items[index].state.isUnfinished())
            indices.append(index);
    }
    if (indices.isEmpty())
        return;
    const std::optional<TransferEndpoint> endpoint = endpointOrStatus();
    if (!endpoint)
        return;
    const ItemState pending;
    // A fresh state replaces the whole old one, so the earlier message and receiptUnknown are
    // dropped as well.
    for (const int index : indices)
        m_items[index].state = pending;
    Q_EMIT itemsChanged();
    startUpload(indices, *endpoint);
}

void TransferModel::cancel()
{
    if (!m_isUploading)
        return;
    // The batch is still running after this call. isUploading stays true until runBatch reaches
    // finishUpload, which replaces this status with the summary.
    setStatus(kCancellingMessage);
    if (m_uploadTask)
        m_uploadTask->cancel();
}

void TransferModel::startUpload(const QList<int> &indices, const TransferEndpoint &endpoint)
{
    // Set before the batch is queued, so a second send or retry in the meantime returns early.
    setIsUploading(true);
    setStatus(sendingStatus(int(indices.size())));
    // The endpoint and pairing code are fixed here for the whole batch; later edits to the fields
    // don't affect it.
    const std::shared_ptr<TransferUploading> uploader = m_uploaderFactory(endpoint.host, endpoint.port, m_pairingCode);
    m_uploadTask = std::make_shared<CancellationSource>();
    // The batch begins from the event loop, as a job of its own.
    QTimer::singleShot(0, this, [this, indices, uploader, cancel = m_uploadTask->token()] {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle. The parameters are taken by value so that they live in the coroutine's
        // frame. As the timer's context is the model, nothing starts if the model is destroyed
        // first.
        runBatch(QPointer<TransferModel>(this), indices, uploader, cancel);
    });
}

QCoro::Task<> TransferModel::runBatch(QPointer<TransferModel> self, QList<int> indices,
    std::shared_ptr<TransferUploading> uploader, CancellationToken cancel)
{
    for (const int index : indices) {
        if (!self)
            co_return;
        // Leaving the loop keeps the untouched items pending, which is how markRemainingCancelled
        // recognises them.
        if (cancel.isCancelled())
            break;
        // One track at a time. Named: g++ 12 destroys temporaries made
        // inside a co_await expression twice.
        QCoro::Task<> sending = sendItem(self, index, uploader, cancel);
        co_await sending;
    }
    if (!self)
        co_return;
    // This must come before finishUpload, which counts the cancelled items for its summary.
    if (cancel.isCancelled())
        self->markRemainingCancelled(indices);
    self->finishUpload();
}

QCoro::Task<> TransferModel::sendItem(
    QPointer<TransferModel> self, int index, std::shared_ptr<TransferUploading> uploader, CancellationToken cancel)
{
    if (!self || index < 0 || index >= self->m_items.size())
        co_return;
    self->setItemState(index, {ItemState::Case::preparing});
    // A copy, because a reference into the model's list could dangle once the coroutine suspends.
    const MacTrack track = self->m_items[index].track;
    const std::optional<QString> source = self->m_sourceResolver(track);
    if (!source) {
        self->setItemState(index, ItemState::failed(FailureCode::unreadableFile, kSourceMissingMessage, false));
        co_return;
    }
    // From here on there is no early co_return. Each outcome is put into result, so that the
    // matching stopAccessing below runs even if the model is gone.
    const bool granted = Bookmark::startAccessing(*source);
    // Copied into this frame: the model may go while the wait runs.
    const CloudDownloader downloader = self->m_cloudDownloader;
    QCoro::Task<bool> downloading = downloader(*source, cancel);
    const bool local = co_await downloading;

    UploadResult result = UploadCancelled {};
    // Cancellation is tested before the download's outcome, so a wait that was cut short ends as
    // cancelled and not as an iCloud failure.
    if (!self || cancel.isCancelled()) {
        result = UploadCancelled {};
    } else if (!local) {
        const QString title = AlbumDerivation::effectiveTitle(track);
        result = TransferFailure {
            FailureCode::unreadableFile, title + QStringLiteral(" couldn't be downloaded from iCloud Drive."), false};
    } else {
        // The callback gets a QPointer of its own, since the uploader may report a phase after the
        // model is gone.
        const QPointer<TransferModel> model = self;
        QCoro::Task<UploadResult> uploading = uploader->upload(
            track, *source,
            [model, index](const UploadPhase &phase) {
                if (model)
                    model->applyPhase(phase, index);
            },
            cancel);
        result = co_await uploading;
    }
    if (granted)
        Bookmark::stopAccessing(*source);
    if (self)
        self->applyResult(result, index);
}

void TransferModel::applyPhase(const UploadPhase &phase, int index)
{
    if (index < 0 || index >= m_items.size() || m_items[index].state.isFinal())
        return; // a late report never overwrites a final state
    switch (phase.kind) {
    case UploadPhase::Case::hashing:
        setItemState(index, {ItemState::Case::hashing});
        break;
    case UploadPhase::Case::connecting:
        setItemState(index, {ItemState::Case::connecting});
        break;
    case UploadPhase::Case::uploading:
        // The fraction is stored as reported; progressOf limits it to 0 through 1 when it adds up.
        setItemState(index, ItemState::uploading(phase.fraction));
        break;
    case UploadPhase::Case::awaitingReceipt:
        setItemState(index, {ItemState::Case::awaitingReceipt});
        break;
    }
}

void TransferModel::applyResult(const UploadResult &result, int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    const ItemState &current = m_items[index].state;
    // Worked out before setItemState overwrites the state that current refers to. It tells whether
    // bytes may have left: an item cancelled while hashing or connecting gets the "before"
    // message, one cancelled while uploading or awaiting its receipt gets the "after" message. An
    // unfinished state already marked receiptUnknown keeps that doubt.
    const bool begun = current.kind == ItemState::Case::uploading || current.kind == ItemState::Case::awaitingReceipt
        || (current.isUnfinished() && current.receiptUnknown);
    if (const auto *receipt = std::get_if<Receipt>(&result)) {
        setItemState(index, ItemState::sent(*receipt));
    } else if (const auto *failure = std::get_if<TransferFailure>(&result)) {
        // A receipt that was read tells what became of the bytes.
        const bool unknown = begun && !failure->receiptRead;
        setItemState(index,
            ItemState::failed(failure->code, failure->detail + (unknown ? kReceiptUnknownSuffix : QString()), unknown));
    } else {
        setItemState(index,
            begun ? ItemState::cancelled(kCancelledAfterMessage, true)
                  : ItemState::cancelled(kCancelledBeforeMessage, false));
    }
}

void TransferModel::markRemainingCancelled(const QList<int> &indices)
{
    bool changed = false;
    for (const int index : indices) {
        // Only pending items change, so those the batch has already ended keep their results. One
        // signal then covers them all.
        if (index >= 0 && index < m_items.size() && m_items[index].state.kind == ItemState::Case::pending) {
            m_items[index].state = ItemState::cancelled(kCancelledBeforeMessage, false);
            changed = true;
        }
    }
    if (changed)
        Q_EMIT itemsChanged();
}

void TransferModel::finishUpload()
{
    setIsUploading(false);
    m_uploadTask.reset();
    // Counts the whole list and not just this batch's indexes. After a retry of 2 out of 5 in
    // which both succeed, sent is 5 and the summary reads "Sent 5 tracks over local Wi-Fi."
    int sent = 0;
    for (const Item &item : m_items)
        sent += item.state.kind == ItemState::Case::sent ? 1 : 0;
    setStatus(summary(sent, int(m_items.size()), failedCount(), cancelledCount()));
}

} // namespace velmo
