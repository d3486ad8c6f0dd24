#pragma once

#include "velmo/browse/context_menu_model.h"
#include "velmo/browse/track_menu_model.h"

#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

// A playlist page's row menu: the shared track menu for the one track, and
// for a playlist the user owns the page's own items after a divider.
class PlaylistTrackMenuModel : public ContextMenuModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The playlist page makes its menus.")

public:
    explicit PlaylistTrackMenuModel(const ContextMenuServices &services, QObject *parent = nullptr);

    // The shared menu's send action.
    void setSend(TrackMenuModel::Send send);
    // `own` empty: the shared menu alone.
    void open(const MacTrack &track, QList<ContextMenuEntry> own);

private:
    TrackMenuModel m_shared;
};

} // namespace velmo
