#pragma once

#include "velmo/browse/context_menu_actions.h"
#include "velmo/browse/context_menu_model.h"

#include <optional>

namespace velmo {

// The one context menu of every album tile: pin, play and queue, favourites,
// playlists, the file manager, sending, the later subsystems' windows and
// removal. Its entries are read from the library, the playlists and the
// files each time it opens.
class AlbumMenuModel : public ContextMenuModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes the album menu.")

public:
    using OpenAlbum = std::function<void(const MacAlbum &album)>;
    using Send = std::function<void(const QList<MacTrack> &tracks)>;

    explicit AlbumMenuModel(const ContextMenuServices &services, QObject *parent = nullptr);

    // The caller's actions: "Show Album in Library" and "Send to Velmo for
    // iPhone" show only with them.
    void setOpenAlbum(OpenAlbum openAlbum) { m_openAlbum = std::move(openAlbum); }
    void setSend(Send send) { m_send = std::move(send); }

    // Builds the entries for the album.
    void open(const MacAlbum &album);
    // The library's album with that key; false, and no entries, without one.
    Q_INVOKABLE bool openAlbumKey(const QString &albumKey);

private:
    QList<ContextMenuEntry> build(const MacAlbum &album) const;

    const ContextMenuServices &m_services;
    OpenAlbum m_openAlbum;
    Send m_send;
};

} // namespace velmo
