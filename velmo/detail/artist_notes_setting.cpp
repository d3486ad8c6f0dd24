/*
 * Caches one boolean from UserDefaults and announces it only when the cached value changes.
 * setEnabled writes to the store alone; the valueChanged handler then updates the cache, so
 * changes from here and from elsewhere take the same path.
 */
#include "velmo/detail/artist_notes_setting.h"

#include "platform/user_defaults.h"
#include "velmo/detail/mac_artist_notes_state.h"

namespace velmo {

ArtistNotesSetting::ArtistNotesSetting(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_enabled(read())
{
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key != kArtistNotesEnabledKey)
            return;
        const bool enabled = read();
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        Q_EMIT enabledChanged();
    });
}

bool ArtistNotesSetting::read() const
{
    return m_defaults.boolValue(kArtistNotesEnabledKey).value_or(true);
}

void ArtistNotesSetting::setEnabled(bool enabled)
{
    m_defaults.set(kArtistNotesEnabledKey, enabled);
}

} // namespace velmo
