/*
 * Turns the receiver's state into the texts, flags and progress the receive sheet binds to, and
 * passes the sheet's actions back. The getters here keep no copies: they read the receiver when
 * asked. The constructor joins the receiver's change signals into one receiverChanged, which makes
 * the bindings read again. The address and code lines depend on each other's flags, so the code
 * shows only while the receiver runs and has an address.
 */
#include "velmo/phonelink/mac_transfer_receiver_view_model.h"

#include "velmo/design/symbol_table.h"
#include "velmo/phonelink/mac_transfer_receiver.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace velmo {

namespace {

void putOnClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

MacTransferReceiverViewModel::MacTransferReceiverViewModel(
    MacTransferReceiver &receiver, std::function<void()> importFiles, QObject *parent)
    : QObject(parent), m_receiver(receiver), m_importFiles(std::move(importFiles)), m_activities(receiver)
{
    // One list works because these signals share one member-pointer type. A getter that reads some
    // further receiver value needs that value's signal here, or its binding goes stale.
    for (auto signal : {&MacTransferReceiver::isRunningChanged, &MacTransferReceiver::addressChanged,
             &MacTransferReceiver::pairingCodeChanged, &MacTransferReceiver::serverErrorChanged,
             &MacTransferReceiver::importedCountChanged, &MacTransferReceiver::duplicateCountChanged,
             &MacTransferReceiver::failedCountChanged, &MacTransferReceiver::currentBatchTotalChanged,
             &MacTransferReceiver::currentBatchCompletedChanged, &MacTransferReceiver::activitiesChanged})
        connect(&m_receiver, signal, this, &MacTransferReceiverViewModel::receiverChanged);
}

QString MacTransferReceiverViewModel::batchLine(int completed, int total)
{
    return QStringLiteral("%1 of %2 tracks processed").arg(completed).arg(total);
}

double MacTransferReceiverViewModel::clampedProgress(int completed, int total)
{
    // Keeps a batch without a total from dividing by zero.
    if (total < 1)
        return 0;
    // The casts avoid integer division, which would turn 3 of 5 into 0 instead of 0.6. A count
    // past the total, such as 7 of 5, gives 1.
    return std::clamp(double(completed) / double(total), 0.0, 1.0);
}

bool MacTransferReceiverViewModel::isRunning() const
{
    return m_receiver.isRunning();
}

QString MacTransferReceiverViewModel::statusSymbol() const
{
    return isRunning() ? symbolName("wifi.circle.fill") : symbolName("wifi.slash");
}

QString MacTransferReceiverViewModel::statusText() const
{
    return isRunning() ? QStringLiteral("Ready to receive") : QStringLiteral("Receiver is off");
}

bool MacTransferReceiverViewModel::showsAddress() const
{
    return isRunning() && m_receiver.address().has_value();
}

QString MacTransferReceiverViewModel::addressLine() const
{
    // Guards the dereference below: showsAddress is true only if there is an address.
    if (!showsAddress())
        return {};
    return QStringLiteral("Open http://") + *m_receiver.address() + QStringLiteral(" on a nearby device");
}

bool MacTransferReceiverViewModel::showsCode() const
{
    // Goes through showsAddress, so a code without an address to use it at stays hidden.
    return showsAddress() && m_receiver.pairingCode().has_value();
}

QString MacTransferReceiverViewModel::codeLine() const
{
    if (!showsCode())
        return {};
    return QStringLiteral("Native pairing code  ") + *m_receiver.pairingCode();
}

QString MacTransferReceiverViewModel::serverError() const
{
    return m_receiver.serverError().value_or(QString());
}

QString MacTransferReceiverViewModel::importedText() const
{
    return QStringLiteral("%1 Imported").arg(m_receiver.importedCount());
}

QString MacTransferReceiverViewModel::duplicatesText() const
{
    return QStringLiteral("%1 Duplicates").arg(m_receiver.duplicateCount());
}

QString MacTransferReceiverViewModel::failedText() const
{
    return QStringLiteral("%1 Failed").arg(m_receiver.failedCount());
}

bool MacTransferReceiverViewModel::showsBatch() const
{
    return m_receiver.currentBatchTotal() >= 1;
}

QString MacTransferReceiverViewModel::batchText() const
{
    return batchLine(m_receiver.currentBatchCompleted(), m_receiver.currentBatchTotal());
}

double MacTransferReceiverViewModel::batchProgress() const
{
    return clampedProgress(m_receiver.currentBatchCompleted(), m_receiver.currentBatchTotal());
}

bool MacTransferReceiverViewModel::hasActivities() const
{
    return !m_receiver.activities().isEmpty();
}

void MacTransferReceiverViewModel::startReceiver()
{
    m_receiver.start();
}

void MacTransferReceiverViewModel::stopReceiver()
{
    m_receiver.stop();
}

void MacTransferReceiverViewModel::copyAddress()
{
    // Asks for an address alone, not for a running receiver as showsAddress does.
    if (const std::optional<QString> &address = m_receiver.address())
        putOnClipboard(QStringLiteral("http://") + *address);
}

void MacTransferReceiverViewModel::copyCode()
{
    // Copies the bare code, without the label that codeLine puts before it.
    if (const std::optional<QString> &code = m_receiver.pairingCode())
        putOnClipboard(*code);
}

void MacTransferReceiverViewModel::importFiles()
{
    // Calling an empty std::function would throw, so without an action this does nothing.
    if (m_importFiles)
        m_importFiles();
}

} // namespace velmo
