/*
 * Starts and stops an HTTP receiver and keeps the state its views watch: rows, counters, batch
 * progress, pairing code and address. start() binds the routes, starts the server, resets what the
 * last run left and publishes the service; stop() and runEnded() both withdraw the announcement
 * and the code. An upload is followed by the id that beginActivity returns, which the progress,
 * importing and finishing methods use to find its row again. The overlay route is answered here
 * from pairing check to receipt, with the importer doing the actual work. The small setters at the
 * end store a value and signal only when it differs.
 */
#include "velmo/phonelink/mac_transfer_receiver.h"

#include "platform/app_paths.h"
#include "platform/byte_count_format.h"
#include "velmo/library/capabilities.h"
#include "velmo/library/library_overlay.h"
#include "velmo/phonelink/browser_upload_page.h"
#include "velmo/phonelink/mac_transfer_importing.h"
#include "velmo/phonelink/shown_file_name.h"
#include "velmo/phonelink/transfer_upload_file.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace velmo {

using namespace VelmoTransferContract;

namespace {

HttpResponse jsonReply(int status, const QJsonObject &value)
{
    return {status, {{"Content-Type", "application/json; charset=utf-8"}},
        QJsonDocument(value).toJson(QJsonDocument::Compact)};
}

// Fields not set here keep the receipt's defaults; the protocol version is filled in so that a
// refusal carries it too.
LibraryOverlayReceipt overlayRefusal(const QString &message, FailureCode code)
{
    LibraryOverlayReceipt receipt;
    receipt.protocolVersion = kProtocolVersion;
    receipt.message = message;
    receipt.failureCode = code;
    return receipt;
}

// One answer for a missing or excessive length, a body that did not arrive whole, broken JSON and
// JSON of the wrong shape, so the sender sees the same receipt for each.
LibraryOverlayReceipt undecodableOverlay()
{
    return overlayRefusal(
        QStringLiteral("The library overlay could not be decoded."), FailureCode::libraryOverlayFailed);
}

// Handlers hold the receiver weakly: without it they answer 503.
template<typename Serve> HttpServer::Handler weakly(MacTransferReceiver *receiver, Serve serve)
{
    // The handler is stored in the server and may be called after the receiver is destroyed.
    // QPointer turns null at that moment, which a captured plain pointer would not.
    return [self = QPointer<MacTransferReceiver>(receiver), serve](const std::shared_ptr<HttpExchange> &exchange) {
        if (!self)
            exchange->respond(HttpResponse::empty(503));
        else
            (self->*serve)(exchange);
    };
}

} // namespace

QString MacTransferReceiver::Activity::shownName() const
{
    return shownFileName(name);
}

MacTransferReceiver::MacTransferReceiver(MacTransferImporting &importer, quint16 port, QString deviceName,
    qint64 maximumUploadBytes, DnsServicePublisher &publisher, QObject *parent)
    : MacTransferReceiver(importer, port, std::move(deviceName), maximumUploadBytes, publisher, Options(), parent)
{ }

// The temporary directory is worked out from m_options, not from the parameter, which has been
// moved from by then. This relies on m_options being declared before m_temporaryDirectory in the
// class.
MacTransferReceiver::MacTransferReceiver(MacTransferImporting &importer, quint16 port, QString deviceName,
    qint64 maximumUploadBytes, DnsServicePublisher &publisher, Options options, QObject *parent)
    : QObject(parent),
      m_importer(importer),
      m_requestedPort(port),
      m_deviceName(std::move(deviceName)),
      m_maximumUploadBytes(maximumUploadBytes),
      m_publisher(publisher),
      m_options(std::move(options)),
      m_temporaryDirectory(
          m_options.temporaryDirectory.isEmpty() ? defaultTemporaryDirectory() : m_options.temporaryDirectory)
{ }

MacTransferReceiver::~MacTransferReceiver() = default;

QString MacTransferReceiver::defaultTemporaryDirectory()
{
    return QDir(AppPaths::applicationSupportDirectory()).filePath(kTemporaryFolderName);
}

// Interfaces are tried in order and IPv6 addresses are passed over: an interface holding one IPv6
// and then one IPv4 address yields the IPv4 one. The loopback test on the address itself also
// covers a loopback address bound to an ordinary interface.
QString MacTransferReceiver::shownHost(const QList<InterfaceAddresses> &interfaces, const QString &hostName)
{
    for (const InterfaceAddresses &interface : interfaces) {
        if (interface.isLoopback)
            continue;
        for (const QHostAddress &address : interface.addresses) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    return hostName;
}

quint16 MacTransferReceiver::port() const
{
    return m_runs.server() ? m_runs.server()->port() : m_requestedPort;
}

double MacTransferReceiver::batchProgress() const
{
    // Guards the division while there is no batch. With 3 of 4 completed the result is 0.75.
    if (m_currentBatchTotal < 1)
        return 0;
    return std::clamp(double(m_currentBatchCompleted) / m_currentBatchTotal, 0.0, 1.0);
}

void MacTransferReceiver::start()
{
    if (m_isRunning)
        return;
    HttpServer &server = m_runs.prepare(m_requestedPort, m_options.limits);
    // The page needs nothing from the receiver, so this route goes without the weak wrapper and
    // asks for no pairing code.
    server.route("GET", QStringLiteral("/"), [](const std::shared_ptr<HttpExchange> &exchange) {
        exchange->respond({200, {{"Content-Type", "text/html; charset=utf-8"}}, browserUploadPage()});
    });
    server.route("GET", QStringLiteral("/v2/capabilities"), weakly(this, &MacTransferReceiver::serveCapabilities));
    server.route("POST", QStringLiteral("/v2/upload"), weakly(this, &MacTransferReceiver::serveUpload));
    server.route("POST", QStringLiteral("/v2/library-overlay"), weakly(this, &MacTransferReceiver::serveOverlay));
    // The same handler as the versioned upload path, so both paths follow the same rules.
    server.route("POST", QStringLiteral("/upload"), weakly(this, &MacTransferReceiver::serveUpload));
    // Shown running first, also when it cannot listen: like a run that fails
    // moments after it began.
    m_runs.start([this](const std::optional<QString> &error) { runEnded(error); });

    setRunning(true);
    setServerError(std::nullopt);
    setActivities({});
    if (!m_inFlightHashes.isEmpty()) {
        m_inFlightHashes.clear();
        Q_EMIT inFlightHashesChanged();
    }
    // Forgetting which upload belongs to which batch keeps an upload left over from an earlier run
    // from advancing a batch of this one.
    m_activityBatches.clear();
    setCount(m_importedCount, 0, &MacTransferReceiver::importedCountChanged);
    setCount(m_duplicateCount, 0, &MacTransferReceiver::duplicateCountChanged);
    setCount(m_failedCount, 0, &MacTransferReceiver::failedCountChanged);
    setCount(m_refusedCount, 0, &MacTransferReceiver::refusedCountChanged);
    // Cleared together with the totals: if the id stayed, a sender reusing it would be taken for
    // the same batch continuing.
    m_currentBatchID.reset();
    setBatch(0, 0);
    // The gate has to be open before its code is read for display.
    m_gate.open();
    setPairingCode(m_gate.code());

    QList<InterfaceAddresses> interfaces;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        InterfaceAddresses entry {interface.flags().testFlag(QNetworkInterface::IsLoopBack), {}};
        for (const QNetworkAddressEntry &address : interface.addressEntries())
            entry.addresses.append(address.ip());
        interfaces.append(entry);
    }
    // Read after the server was started, so that for requested port 0 the address and the
    // announcement below can name the port really taken.
    setAddress(shownHost(interfaces, QHostInfo::localHostName()) + QLatin1Char(':') + QString::number(port()));
    m_advertised = m_publisher.publish(m_deviceName, kServiceType, port());
    removeLeftoverTemporaryFiles();
}

// The announcement and the code go first, before the server is told to stop. Without a server the
// rows are left as they are, since no run was there to cancel.
void MacTransferReceiver::stop()
{
    m_advertised.reset();
    m_gate.close();
    setPairingCode(std::nullopt);
    const bool hadServer = m_runs.stop();
    setRunning(false);
    if (!hadServer)
        return;
    // The rows are changed in a copy and stored once, so views get a single signal however many
    // uploads were cancelled.
    QList<Activity> activities = m_activities;
    for (Activity &activity : activities) {
        if (!activity.isFinished()) {
            // Cancelled is not locked in: a later finishActivity for this row replaces both the
            // state and the detail with the real outcome.
            activity.state = Activity::State::cancelled;
            activity.detail = QStringLiteral("Receiver stopped by the user. An exact-byte retry is safe.");
        }
    }
    setActivities(std::move(activities));
}

// The end of a run that stop() did not ask for. Rows are not touched here, and an end without an
// error leaves the stored error alone.
void MacTransferReceiver::runEnded(const std::optional<QString> &error)
{
    if (error)
        setServerError(error);
    m_advertised.reset();
    m_gate.close();
    setPairingCode(std::nullopt);
    setRunning(false);
}

void MacTransferReceiver::removeLeftoverTemporaryFiles()
{
    QSet<QString> held;
    // One pass does two jobs: it drops entries whose upload is gone and notes the file names of
    // those still alive. Uploads of an earlier run may still be writing, so their files must
    // survive a new start.
    std::erase_if(m_uploadFiles, [&held](const std::weak_ptr<TransferUploadFile> &weak) {
        const std::shared_ptr<TransferUploadFile> file = weak.lock();
        if (file)
            held.insert(QFileInfo(file->path()).fileName());
        return !file;
    });
    QDir folder(m_temporaryDirectory);
    // The prefix limits the deletion to this receiver's own files. Hidden and system entries are
    // asked for because a plain listing leaves them out.
    const QStringList leftovers
        = folder.entryList({kTemporaryFilePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers) {
        // entryList returns bare names, which is why the held files were noted by name and not by
        // path.
        if (!held.contains(name))
            folder.remove(name);
    }
}

bool MacTransferReceiver::isPairingCodeValid(const HttpRequest &request)
{
    const bool admitted = m_gate.admits(request.header(kPairingHeader), request.peer);
    // Misses may have drawn a new code: it is shown where the old one was.
    setPairingCode(m_gate.code());
    return admitted;
}

void MacTransferReceiver::countRefusal()
{
    setCount(m_refusedCount, m_refusedCount + 1, &MacTransferReceiver::refusedCountChanged);
}

std::optional<QString> MacTransferReceiver::registerBatch(
    const std::optional<QString> &batch, std::optional<qint64> total)
{
    const QString trimmed = batch.value_or(QString()).trimmed();
    // A batch needs both a non-blank id and a positive total; otherwise the upload is handled on
    // its own and the current batch stays as it is.
    if (!batch || trimmed.isEmpty() || !total || *total <= 0)
        return std::nullopt;
    // The total comes from the sender and may exceed an int: 5,000,000,000 becomes 2,147,483,647
    // instead of wrapping.
    const int announced = int(std::min<qint64>(*total, std::numeric_limits<int>::max()));
    // Within one batch the total can only grow: 10 announced first and 8 later stays 10, and the
    // completed count is kept. Another id takes over as the current batch and starts at 0.
    if (trimmed == m_currentBatchID) {
        setBatch(std::max(m_currentBatchTotal, announced), m_currentBatchCompleted);
    } else {
        m_currentBatchID = trimmed;
        setBatch(announced, 0);
    }
    return trimmed;
}

QUuid MacTransferReceiver::beginActivity(const QString &name, const std::optional<QString> &batchID)
{
    const QUuid id = QUuid::createUuid();
    QList<Activity> activities = m_activities;
    activities.prepend({id, name, batchID, 0, Activity::State::receiving, QStringLiteral("Receiving original bytes…")});
    // The oldest finished rows make room; unfinished ones stay.
    for (qsizetype at = activities.size() - 1; activities.size() > kMaximumActivities && at > 0; --at) {
        // Walking from the back makes removal harmless to the indexes still to come, and stopping
        // before index 0 spares the row just added. With 1000 rows already there, the new one
        // pushes out the oldest finished one; if none is finished, the list grows past the limit.
        if (activities[at].isFinished())
            activities.removeAt(at);
    }
    setActivities(std::move(activities));
    if (batchID)
        m_activityBatches.insert(id, *batchID);
    return id;
}

void MacTransferReceiver::updateReceivingProgress(const QUuid &id, qint64 received, std::optional<qint64> expected)
{
    changeActivity(id, [&](Activity &activity) {
        activity.byteCount = received;
        // Percentage when a positive length is known, else the plain byte count. 1 of 3 bytes
        // gives 33%, and the cap keeps the text at 100% if more arrives than was expected.
        const QString amount = expected && *expected >= 1
            ? QString::number(std::min<qint64>(100, std::llround(double(received) / double(*expected) * 100)))
                + QLatin1Char('%')
            : fileStyleByteCount(received);
        activity.detail = QStringLiteral("Receiving original bytes · ") + amount;
    });
}

void MacTransferReceiver::markImporting(const QUuid &id)
{
    changeActivity(id, [](Activity &activity) {
        activity.state = Activity::State::importing;
        activity.detail = QStringLiteral("Verified original bytes · importing…");
    });
}

void MacTransferReceiver::finishActivity(const QUuid &id, Outcome outcome, const QString &message)
{
    // Taking the entry out also means that a second call for the same id cannot advance the batch
    // again.
    const std::optional<QString> batch
        = m_activityBatches.contains(id) ? std::optional(m_activityBatches.take(id)) : std::nullopt;
    changeActivity(id, [&](Activity &activity) {
        activity.detail = message;
        switch (outcome) {
        case Outcome::imported:
            activity.state = Activity::State::imported;
            break;
        case Outcome::duplicate:
            activity.state = Activity::State::duplicate;
            break;
        case Outcome::rejected:
            activity.state = Activity::State::failed;
            break;
        }
    });
    // Counted apart from changeActivity, so the tally does not depend on the row still being
    // listed.
    switch (outcome) {
    case Outcome::imported:
        setCount(m_importedCount, m_importedCount + 1, &MacTransferReceiver::importedCountChanged);
        break;
    case Outcome::duplicate:
        setCount(m_duplicateCount, m_duplicateCount + 1, &MacTransferReceiver::duplicateCountChanged);
        break;
    case Outcome::rejected:
        setCount(m_failedCount, m_failedCount + 1, &MacTransferReceiver::failedCountChanged);
        break;
    }
    // Files of a batch that is no longer current do not move the progress. With no batch on either
    // side the two compare equal, but the total is then 0, so min(0 + 1, 0) leaves the count at 0.
    if (batch == m_currentBatchID)
        setBatch(m_currentBatchTotal, std::min(m_currentBatchCompleted + 1, m_currentBatchTotal));
}

void MacTransferReceiver::releaseInFlightHash(const QString &hash)
{
    if (m_inFlightHashes.remove(hash))
        Q_EMIT inFlightHashesChanged();
}

void MacTransferReceiver::changeActivity(const QUuid &id, const std::function<void(Activity &)> &change)
{
    const auto found = std::find_if(
        m_activities.cbegin(), m_activities.cend(), [&id](const Activity &activity) { return activity.id == id; });
    if (found == m_activities.cend())
        return;
    // The change is made in a copy, reached by index because the iterator belongs to the original
    // list. setActivities needs the old list intact to tell whether anything changed; an unknown
    // id ends above without a signal.
    QList<Activity> activities = m_activities;
    change(activities[found - m_activities.cbegin()]);
    setActivities(std::move(activities));
}

void MacTransferReceiver::serveCapabilities(const std::shared_ptr<HttpExchange> &exchange)
{
    // Answered without a pairing code, so a sender can learn what the receiver supports before
    // pairing.
    exchange->respond(jsonReply(200, Capabilities::desktopReceiver(m_deviceName).toJson()));
}

void MacTransferReceiver::serveOverlay(const std::shared_ptr<HttpExchange> &exchange)
{
    // Refusals come before a byte of the body is read.
    if (!isPairingCodeValid(exchange->request())) {
        countRefusal();
        exchange->respond(jsonReply(401,
            overlayRefusal(QStringLiteral("Enter the pairing code shown on this Mac."), FailureCode::pairingRejected)
                .toJson()));
        return;
    }
    const std::optional<qint64> declared = exchange->request().declaredLength;
    // The length must be declared up front and be at most 16 MiB plus 64 KiB, 16,842,752 bytes; a
    // request without one is refused as well.
    if (!declared || *declared > kMaximumOverlayBytes) {
        exchange->respond(jsonReply(422, undecodableOverlay().toJson()));
        return;
    }
    // The body arrives later, when the receiver may already be gone, so the callback checks again.
    // It holds the exchange itself, which keeps the answer possible.
    const QPointer<MacTransferReceiver> self(this);
    exchange->collectBody(kMaximumOverlayBytes, [self, exchange](std::optional<QByteArray> body, HttpBodyEnd) {
        if (!self) {
            exchange->respond(HttpResponse::empty(503));
            return;
        }
        QJsonParseError error;
        const QJsonDocument document = body ? QJsonDocument::fromJson(*body, &error) : QJsonDocument();
        // The parse error is looked at only when there is a body, as it is filled in only then.
        const Result<LibraryOverlay> overlay = body && error.error == QJsonParseError::NoError
            ? LibraryOverlay::fromJson(document.object())
            : Result<LibraryOverlay>(Error::failure(QString()));
        // Valid JSON such as [] passes the parser, and object() then gives an empty object, so the
        // document's kind is checked separately before the overlay is applied.
        if (!overlay || !document.isObject()) {
            exchange->respond(jsonReply(422, undecodableOverlay().toJson()));
            return;
        }
        const LibraryOverlayReceipt receipt = self->m_importer.applyLibraryOverlay(*overlay);
        // The importer's verdict picks the status, and its receipt is sent either way.
        exchange->respond(jsonReply(receipt.applied ? 200 : 422, receipt.toJson()));
    });
}

void MacTransferReceiver::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    Q_EMIT isRunningChanged();
}

void MacTransferReceiver::setAddress(const std::optional<QString> &address)
{
    if (m_address == address)
        return;
    m_address = address;
    Q_EMIT addressChanged();
}

void MacTransferReceiver::setPairingCode(const std::optional<QString> &code)
{
    if (m_pairingCode == code)
        return;
    m_pairingCode = code;
    Q_EMIT pairingCodeChanged();
}

void MacTransferReceiver::setServerError(const std::optional<QString> &error)
{
    if (m_serverError == error)
        return;
    m_serverError = error;
    Q_EMIT serverErrorChanged();
}

// Shared by the int properties: the caller passes the member and its signal. The value is stored
// before signalling, so a slot reads the new one.
void MacTransferReceiver::setCount(int &count, int value, void (MacTransferReceiver::*changed)())
{
    if (count == value)
        return;
    count = value;
    Q_EMIT(this->*changed)();
}

void MacTransferReceiver::setBatch(int total, int completed)
{
    // Taken before either number changes, to compare with afterwards. Going from 1 of 2 to 2 of 4
    // signals both counts but not the progress, which stays 0.5.
    const double progress = batchProgress();
    // The total is signalled while the completed count is still the old one. Going from 4 of 4 to
    // 0 of 2, a slot briefly sees 4 of 2, which batchProgress clamps to 1.
    setCount(m_currentBatchTotal, total, &MacTransferReceiver::currentBatchTotalChanged);
    setCount(m_currentBatchCompleted, completed, &MacTransferReceiver::currentBatchCompletedChanged);
    if (batchProgress() != progress)
        Q_EMIT batchProgressChanged();
}

void MacTransferReceiver::setActivities(QList<Activity> activities)
{
    if (m_activities == activities)
        return;
    m_activities = std::move(activities);
    Q_EMIT activitiesChanged();
}

} // namespace velmo
