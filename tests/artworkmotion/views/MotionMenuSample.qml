import QtQuick
import Velmo.Design
import Velmo.PlayerViews

// The now-playing window's content with its "More" menu open.
Rectangle {
    id: page

    required property NowPlayingViewModel view

    color: Theme.dark ? "#0b0f17" : "#e7e9ed"

    MacNowPlayingView {
        id: content
        anchors.fill: parent
        view: page.view
    }

    function named(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // Once the page is in its window and laid out.
    Timer {
        interval: 50
        running: true
        onTriggered: {
            const more = page.named(content, "topBar.more")
            if (more)
                more.clicked()
        }
    }
}
