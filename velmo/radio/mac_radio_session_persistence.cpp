/*
 * Maps a present or absent session onto a present or absent settings value, so loading after none
 * was saved looks the same as loading before any save.
 */
#include "velmo/radio/mac_radio_session_persistence.h"

#include "platform/user_defaults.h"

namespace velmo {

std::optional<MacRadioSession> MacRadioSessionPersistence::load()
{
    const std::optional<QByteArray> bytes = m_defaults.dataValue(m_key);
    if (!bytes)
        return std::nullopt;
    return MacRadioSession::fromJson(*bytes);
}

void MacRadioSessionPersistence::save(const std::optional<MacRadioSession> &session)
{
    if (!session) {
        m_defaults.remove(m_key);
        return;
    }
    m_defaults.set(m_key, session->toJson());
}

} // namespace velmo
