/*
 * Shows one transfer model as the send sheet's properties and passes the user's edits and actions
 * back to it. Its own state is the track list, the rows and whether a search was started. Model
 * signals are regrouped into the few signals the properties notify with, so one model change may
 * refresh several properties. appear and disappear bracket the device search, and the destructor
 * closes it if the sheet did not.
 */
#include "velmo/phonelink/mac_transfer_sheet_model.h"

#include "velmo/design/symbol_table.h"

#include <QChar>

namespace velmo {

MacTransferSheetModel::MacTransferSheetModel(
    TransferModel &model, MacLibrary &library, TransferSheetRowsModel::ArtworkKey artworkKey, QObject *parent)
    : QObject(parent), m_model(model), m_rows(library, std::move(artworkKey))
{
    // The first fill: the connection below reports later changes only.
    m_rows.setItems(m_model.items());
    connect(&m_model, &TransferModel::devicesChanged, this, &MacTransferSheetModel::devicesChanged);
    connect(&m_model, &TransferModel::discoveryStateChanged, this, &MacTransferSheetModel::discoveryChanged);
    for (auto signal : {&TransferModel::manualHostChanged, &TransferModel::pairingCodeChanged})
        connect(&m_model, signal, this, &MacTransferSheetModel::fieldsChanged);
    // The selection feeds both selectedIndex, which notifies with devicesChanged, and sendEnabled,
    // which notifies with fieldsChanged.
    connect(&m_model, &TransferModel::selectedChanged, this, [this] {
        Q_EMIT devicesChanged();
        Q_EMIT fieldsChanged();
    });
    connect(&m_model, &TransferModel::itemsChanged, this, [this] {
        // The rows are updated before the signal, so whoever reacts to it finds them current.
        m_rows.setItems(m_model.items());
        Q_EMIT itemsChanged();
    });
    // isUploading and footerAction both notify with itemsChanged.
    connect(&m_model, &TransferModel::isUploadingChanged, this, &MacTransferSheetModel::itemsChanged);
    connect(&m_model, &TransferModel::statusChanged, this, &MacTransferSheetModel::statusChanged);
}

MacTransferSheetModel::~MacTransferSheetModel()
{
    disappear();
}

QString MacTransferSheetModel::cleanedPairingCode(const QString &text)
{
    QString code;
    // Goes by code points, so a digit stored as a surrogate pair counts as one character. "12
    // 34-5678" becomes "123456".
    for (char32_t character : text.toUcs4()) {
        if (code.size() == 6)
            break;
        // Only decimal digits have one ASCII digit each; "²" or "Ⅻ" has none.
        if (QChar::category(character) == QChar::Number_DecimalDigit)
            code.append(QChar(u'0' + QChar::digitValue(character)));
    }
    return code;
}

QString MacTransferSheetModel::sendTitle(int count)
{
    return QStringLiteral("Send %1 Track").arg(count) + (count == 1 ? QString() : QStringLiteral("s"));
}

bool MacTransferSheetModel::sendEnabled(int trackCount, const std::optional<QString> &hostMessage,
    const std::optional<QString> &codeMessage, bool hasSelection, const QString &manualHost)
{
    // A message means an invalid field. The receiver may come from the picker or from a typed
    // address; one is enough.
    return trackCount > 0 && !hostMessage && !codeMessage && (hasSelection || !manualHost.isEmpty());
}

void MacTransferSheetModel::setTracks(const QList<MacTrack> &tracks)
{
    m_tracks = tracks;
    m_rows.setTracks(tracks);
    Q_EMIT tracksChanged();
    // sendEnabled depends on the track count but notifies with fieldsChanged.
    Q_EMIT fieldsChanged();
}

QStringList MacTransferSheetModel::deviceNames() const
{
    QStringList names;
    for (const TransferModel::Device &device : m_model.devices())
        names << device.name;
    return names;
}

int MacTransferSheetModel::selectedIndex() const
{
    const std::optional<TransferModel::Device> &selected = m_model.selected();
    // Also -1 when the selected device is no longer in the list.
    return selected ? int(m_model.devices().indexOf(*selected)) : -1;
}

void MacTransferSheetModel::setSelectedIndex(int index)
{
    const QList<TransferModel::Device> &devices = m_model.devices();
    // Ignores -1 as well, so a picker without a current entry does not clear the selection.
    if (index < 0 || index >= devices.size())
        return;
    m_model.setSelected(devices.at(index));
}

QString MacTransferSheetModel::discoveryKind() const
{
    using Case = DiscoveryServing::State::Case;
    switch (m_model.discoveryState().kind) {
    case Case::found:
        return QStringLiteral("found");
    case Case::empty:
        return QStringLiteral("empty");
    case Case::failed:
        return QStringLiteral("failed");
    // Idle and browsing look the same to the sheet: both leave the switch for the progress kind.
    case Case::idle:
    case Case::browsing:
        break;
    }
    return QStringLiteral("progress");
}

QString MacTransferSheetModel::discoveryText() const
{
    using Case = DiscoveryServing::State::Case;
    const DiscoveryServing::State &state = m_model.discoveryState();
    switch (state.kind) {
    case Case::found:
        return QStringLiteral("Receiver available");
    case Case::empty:
        return QStringLiteral("No open receiver found yet. Keep the iPhone transfer screen visible, or enter its "
                              "address below.");
    case Case::failed:
        return state.message;
    case Case::idle:
    case Case::browsing:
        break;
    }
    return QStringLiteral("Looking for Velmo on your local network…");
}

QString MacTransferSheetModel::discoverySymbol() const
{
    using Case = DiscoveryServing::State::Case;
    switch (m_model.discoveryState().kind) {
    case Case::found:
        return symbolName("iphone.and.arrow.forward");
    case Case::empty:
        return symbolName("wifi.exclamationmark");
    case Case::failed:
        return symbolName("exclamationmark.triangle.fill");
    case Case::idle:
    case Case::browsing:
        break;
    }
    return {};
}

void MacTransferSheetModel::setManualHost(const QString &host)
{
    m_model.setManualHost(host);
}

bool MacTransferSheetModel::sendEnabled() const
{
    return sendEnabled(int(m_tracks.size()), m_model.hostValidationMessage(), m_model.pairingCodeValidationMessage(),
        m_model.selected().has_value(), m_model.manualHost());
}

QString MacTransferSheetModel::footerAction() const
{
    // Asked first, so a running send offers cancel even while items are unfinished.
    if (m_model.isUploading())
        return QStringLiteral("cancel");
    if (m_model.unfinishedCount() >= 1)
        return QStringLiteral("retry");
    return {};
}

void MacTransferSheetModel::editPairingCode(const QString &text)
{
    m_model.setPairingCode(cleanedPairingCode(text));
    // The field shows the cleaned code also when the stored one stayed.
    Q_EMIT fieldsChanged();
}

void MacTransferSheetModel::appear()
{
    // Reopening the sheet during a send keeps its rows and status.
    if (!m_model.isUploading()) {
        m_model.clearItems();
        m_model.setStatus(QString());
    }
    m_model.discovery().start();
    m_searching = true;
}

void MacTransferSheetModel::disappear()
{
    // Reads and clears the flag in one step, so closing the sheet and then destroying it stops the
    // search once, and a sheet that never appeared stops nothing.
    if (!std::exchange(m_searching, false))
        return;
    m_model.discovery().stop();
}

void MacTransferSheetModel::send()
{
    // Checked again here, so a call that does not come from the enabled button cannot send with
    // invalid fields.
    if (sendEnabled())
        m_model.send(m_tracks);
}

void MacTransferSheetModel::cancel()
{
    m_model.cancel();
}

void MacTransferSheetModel::retryUnfinished()
{
    m_model.retryUnfinished();
}

} // namespace velmo
