/*
 * Remembers between read and write whether the file on disk was damaged, so that a write moves the
 * old file aside before replacing it.
 */
#include "velmo/library/lenient_json_file.h"

#include "platform/atomic_file.h"
#include "platform/json_coding.h"

#include <QFileInfo>

namespace velmo {

std::optional<QJsonDocument> LenientJsonFile::read()
{
    const auto bytes = AtomicFile::read(m_path);
    if (!bytes) {
        // Missing is simply empty; anything else there is kept.
        if (QFileInfo(m_path).exists() || QFileInfo(m_path).isSymLink())
            m_damaged = true;
        return std::nullopt;
    }
    auto document = Json::parse(*bytes);
    if (!document)
        m_damaged = true;
    return document;
}

bool LenientJsonFile::write(const QByteArray &bytes)
{
    if (m_damaged) {
        if (QFileInfo(m_path).exists() && !AtomicFile::moveAside(m_path))
            return false;
        // Once aside or gone, the old file needs no second move, even if the write below fails.
        m_damaged = false;
    }
    return AtomicFile::write(m_path, bytes).ok();
}

} // namespace velmo
