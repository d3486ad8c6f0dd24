#pragma once

#include "velmo/browse/context_menu_actions.h"
#include "velmo/browse/context_menu_model.h"
#include "velmo/library/mac_artist_summary.h"

namespace velmo {

// The Artists grid tile's menu: one entry, the Apple Music artist link, with
// the artist's first album as the hint. Empty while no link is offered.
class ArtistMenuModel : public ContextMenuModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Artists page makes its menu.")

public:
    using ContextMenuModel::ContextMenuModel;

    // The menus' actions, which outlive this model; none: no entry.
    void setActions(const ContextMenuActions *actions) { m_actions = actions; }
    // Builds the entries for the artist; false when there is none.
    bool open(const MacArtistSummary &artist);

private:
    const ContextMenuActions *m_actions = nullptr;
};

} // namespace velmo
