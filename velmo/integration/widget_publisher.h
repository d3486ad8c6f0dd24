#pragma once

#include "velmo/library/mac_album.h"
#include "velmo/playback/now_playing_widget_publisher.h"

#include <QList>

namespace velmo {

// Writes the widgets' snapshots: the now-playing one and those of the
// library's albums. This one writes nothing: the widget writer takes its
// place once it exists.
class WidgetPublisher : public NowPlayingWidgetPublisher {
public:
    virtual void publishLibraryWidgets(const QList<MacAlbum> &albums) { Q_UNUSED(albums); }
};

} // namespace velmo
