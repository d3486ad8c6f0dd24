import QtQuick
import Velmo.PlayerViews

// The share composer in the now-playing window's share sheet, over the
// window's card: made once per opening, its data follow the player in place.
MacNowPlayingShareComposerView {
    id: root

    property NowPlayingShareCard card
    property SharingPickerSlot pickers

    composer: MacNowPlayingShareComposer {
        pickers: root.pickers
        data: root.card ? root.card.data : undefined
    }
}
