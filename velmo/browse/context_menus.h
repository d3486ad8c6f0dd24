#pragma once

#include "velmo/browse/album_menu_model.h"
#include "velmo/browse/confirmation_dialogs.h"
#include "velmo/browse/context_menu_actions.h"
#include "velmo/browse/file_revealer.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/browse/track_menu_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The application's album and track menus with what they need: the removal
// confirmations and their dialogs, the file manager and the later
// subsystems' actions, which those subsystems set in `actions()`.
class ContextMenus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the context menus.")
    Q_PROPERTY(AlbumMenuModel *albumMenu READ albumMenu CONSTANT)
    Q_PROPERTY(TrackMenuModel *trackMenu READ trackMenu CONSTANT)
    Q_PROPERTY(ConfirmationDialogs *dialogs READ dialogs CONSTANT)

public:
    ContextMenus(MacLibrary &library, MusicLibrary &playlistLibrary, DesktopPlayer &player,
        std::function<AppearanceColor()> accent, QObject *parent = nullptr);

    AlbumMenuModel *albumMenu() { return &m_albumMenu; }
    TrackMenuModel *trackMenu() { return &m_trackMenu; }
    ConfirmationDialogs *dialogs() { return &m_dialogs; }
    RemovalConfirmation &removal() { return m_removal; }
    FileRevealer &revealer() { return m_revealer; }
    ContextMenuActions &actions() { return m_services.actions; }
    // For other menus over the same services (the detail pages' own).
    const ContextMenuServices &services() const { return m_services; }

private:
    ConfirmationDialogs m_dialogs;
    RemovalConfirmation m_removal;
    FileRevealer m_revealer;
    ContextMenuServices m_services;
    AlbumMenuModel m_albumMenu;
    TrackMenuModel m_trackMenu;
};

} // namespace velmo
