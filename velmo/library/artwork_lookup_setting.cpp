/*
 * Reads the online cover lookup switch, with on as the fallback.
 */
#include "velmo/library/artwork_lookup_setting.h"

#include "platform/user_defaults.h"

namespace velmo {

bool artworkLookupEnabled(const UserDefaults &defaults)
{
    return defaults.boolValue(kArtworkLookupEnabledKey).value_or(true);
}

} // namespace velmo
