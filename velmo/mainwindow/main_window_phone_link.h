#pragma once

#include "velmo/phonelink/mac_connections_model.h"
#include "velmo/phonelink/mac_transfer_receiver_view_model.h"
#include "velmo/phonelink/mac_transfer_sheet_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

class ArtworkKeys;
class MacArtworkImageCache;
class MainWindowModel;

// The main window's phone-link views: the Connections page and the send and
// receive sheets, over the container's transfer model, receiver and remote
// control. The send sheet gets the window's tracks each time it opens; the
// page's buttons open the window's sheets.
class MainWindowPhoneLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application hands the main window its phone-link views.")
    Q_PROPERTY(MacConnectionsModel *connections READ connections CONSTANT)
    Q_PROPERTY(MacTransferSheetModel *transferSheet READ transferSheet CONSTANT)
    Q_PROPERTY(MacTransferReceiverViewModel *receiverSheet READ receiverSheet CONSTANT)

public:
    struct Services {
        TransferModel *transfer = nullptr;
        MacRemoteControlServer *remote = nullptr;
        // Opens the sound settings; none: "Choose Output…" does nothing.
        ProgramLauncher *launcher = nullptr;
        // Covers for the send sheet's rows; none: placeholders.
        MacArtworkImageCache *artworkCache = nullptr;
    };

    // The library, player, receiver and settings are the model's.
    MainWindowPhoneLink(MainWindowModel &model, Services services, QObject *parent = nullptr);
    ~MainWindowPhoneLink() override;

    MacConnectionsModel *connections() { return m_connections.get(); }
    MacTransferSheetModel *transferSheet() { return m_transferSheet.get(); }
    MacTransferReceiverViewModel *receiverSheet() { return m_receiverSheet.get(); }

private:
    void refreshTrackCount();
    void refreshTransferTracks();

    MainWindowModel &m_model;
    std::unique_ptr<ArtworkKeys> m_artworkKeys;
    std::unique_ptr<MacConnectionsModel> m_connections;
    std::unique_ptr<MacTransferSheetModel> m_transferSheet;
    std::unique_ptr<MacTransferReceiverViewModel> m_receiverSheet;
};

} // namespace velmo
