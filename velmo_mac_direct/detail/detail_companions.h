#pragma once

#include "velmo_mac_direct/detail/companion_services.h"
#include "velmo_mac_direct/library/mac_track.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace velmo {

// One companion the album inspector and the now-playing window can show: the
// mode's raw value, its segment title, its view, and a factory of a fresh
// view-model for a track (the view's required `model`), owned by the caller.
struct CompanionRegistration {
    QString mode;
    QString title;
    QUrl component;
    std::function<std::unique_ptr<QObject>(const MacTrack &track)> makeModel;
};

// The lyrics ("lyrics", "Lyrics") and track details ("details", "Details")
// companions, in segment order, over the container's services.
QList<CompanionRegistration> lyricsAndDetailsCompanions(const CompanionServices &services);

} // namespace velmo
