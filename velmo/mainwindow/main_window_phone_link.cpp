/*
 * Builds the models behind the phone-link page and its two sheets from the window model's player,
 * receiver, library and defaults, then wires them together. Requests from the page call the window
 * model's show functions, while library changes and the opening of the send sheet come back
 * through the two refresh functions.
 */
#include "velmo/mainwindow/main_window_phone_link.h"

#include "velmo/browse/artwork_keys.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"

namespace velmo {

MainWindowPhoneLink::MainWindowPhoneLink(MainWindowModel &model, Services services, QObject *parent)
    : QObject(parent), m_model(model)
{
    if (services.artworkCache)
        m_artworkKeys = std::make_unique<ArtworkKeys>(*services.artworkCache);
    m_connections = std::make_unique<MacConnectionsModel>(MacConnectionsModel::Services {
        &model.player(), &model.receiver(), services.remote, &model.defaults(), services.launcher});
    TransferSheetRowsModel::ArtworkKey artworkKey;
    // The lambda holds a bare pointer. It stays valid because `m_artworkKeys` is declared before
    // `m_transferSheet` and so is destroyed after it.
    if (m_artworkKeys)
        artworkKey
            = [keys = m_artworkKeys.get()](const std::optional<ArtworkData> &artwork) { return keys->key(artwork); };
    // The transfer model is dereferenced here, so unlike the artwork cache it must not be null.
    m_transferSheet
        = std::make_unique<MacTransferSheetModel>(*services.transfer, model.library(), std::move(artworkKey));
    m_receiverSheet = std::make_unique<MacTransferReceiverViewModel>(model.receiver());

    connect(
        m_connections.get(), &MacConnectionsModel::sendToPhoneRequested, &m_model, &MainWindowModel::showTransferSheet);
    connect(m_connections.get(), &MacConnectionsModel::receiveRequested, &m_model, &MainWindowModel::showReceiverSheet);
    connect(&model.library(), &MacLibrary::tracksChanged, this, &MainWindowPhoneLink::refreshTrackCount);
    connect(&m_model, &MainWindowModel::showingTransferChanged, this, &MainWindowPhoneLink::refreshTransferTracks);
    // The connections above report only later changes; these calls supply the starting state.
    refreshTrackCount();
    refreshTransferTracks();
}

MainWindowPhoneLink::~MainWindowPhoneLink() = default;

void MainWindowPhoneLink::refreshTrackCount()
{
    m_connections->setTrackCount(int(m_model.library().tracks().size()));
}

void MainWindowPhoneLink::refreshTransferTracks()
{
    // The signal also comes when the sheet closes; its tracks are then left as they are.
    if (m_model.showingTransfer())
        m_transferSheet->setTracks(m_model.transferTracks());
}

} // namespace velmo
