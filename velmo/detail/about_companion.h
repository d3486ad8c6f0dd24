#pragma once

#include "velmo/detail/about_artist_companion_model.h"

namespace velmo {

class MacAlbumCompanionRegistry;

// Registers the About companion ("About"): a fresh model for the inspected
// album's artist over the container's services.
void registerAboutCompanion(MacAlbumCompanionRegistry &registry, const AboutCompanionServices &services);

} // namespace velmo
