import QtQuick
import QtQuick.Controls
import Velmo.Design
import Velmo.PlayerViews

// The share composer as a sheet over a window. Open while `shown`; each
// opening makes a new composer over `shareCardData` (a card's data from
// C++; none: the sheet is empty) and the application's `pickers`. "Done" and
// Escape close it, which `dismissed` tells the host.
SheetPopup {
    id: sheet

    required property SharingPickerSlot pickers
    property var shareCardData

    width: 440
    padding: 0

    contentItem: Loader {
        id: content
        active: sheet.visible
        sourceComponent: MacNowPlayingShareComposerView {
            composer: MacNowPlayingShareComposer {
                pickers: sheet.pickers
                data: sheet.shareCardData
            }
            onDone: sheet.close()
        }
    }
}
