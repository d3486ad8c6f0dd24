#pragma once

namespace velmo {

// Which Apple Music source the Hub's Apple Music page shows: the user's
// library or the catalog.
enum class MacAppleMusicSource { library, catalog };

} // namespace velmo
