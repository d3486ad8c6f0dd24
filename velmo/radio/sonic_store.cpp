/*
 * Moves the whole signature list between memory and one JSON file, leaving the text conversion to
 * SonicSignatureCoding. Without a path no file object is made, so load gives an empty list and
 * save answers false.
 */
#include "velmo/radio/sonic_store.h"

#include "platform/app_paths.h"

#include <QDir>

namespace velmo {

std::optional<QString> SonicStore::defaultPath()
{
    const QString folder = AppPaths::applicationSupportDirectory();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    return folder + QStringLiteral("/sonic.json");
}

SonicStore::SonicStore(std::optional<QString> path)
{
    if (path)
        m_file.emplace(std::move(*path));
}

std::optional<QString> SonicStore::path() const
{
    return m_file ? std::optional(m_file->path()) : std::nullopt;
}

std::vector<SonicSignature> SonicStore::load()
{
    if (!m_file)
        return {};
    const auto document = m_file->read();
    if (!document)
        return {};
    auto decoded = SonicSignatureCoding::decode(*document);
    if (!decoded) {
        // The file gave a JSON document, but its content is no list of signatures.
        m_file->markDamaged();
        return {};
    }
    return std::move(*decoded);
}

bool SonicStore::save(const std::vector<SonicSignature> &signatures)
{
    if (!m_file)
        return false;
    const auto bytes = SonicSignatureCoding::encode(signatures);
    // Encoding comes first, so a non-finite value ends here before the file is touched.
    return bytes && m_file->write(*bytes);
}

} // namespace velmo
