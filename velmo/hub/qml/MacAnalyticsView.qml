import QtQuick
import Velmo.AIHub
import Velmo.Hub

// The private listening analytics page.
HubScreenFrame {
    id: screen
    objectName: "analytics"

    required property MacAnalyticsViewModel model

    title: "velmo lytics"
    subtitle: "Private insights stored only on this computer · drag sections to rearrange"
}
