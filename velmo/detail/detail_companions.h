#pragma once

#include "velmo/detail/companion_services.h"

namespace velmo {

class MacAlbumCompanionRegistry;
class MacPlayerInspectorPanes;

// Registers the lyrics ("Lyrics") and track details ("Details") companions,
// each model made fresh for the inspected track over the container's
// services.
void registerLyricsAndDetailsCompanions(MacAlbumCompanionRegistry &registry, const CompanionServices &services);
// The same two as the now-playing inspector's Lyrics and Details panes.
void registerLyricsAndDetailsPanes(MacPlayerInspectorPanes &panes, const CompanionServices &services);

} // namespace velmo
