/*
 * Reads and rewrites a small JSON list of texts as a whole; write() also uses read() to test
 * whether the file on disk may simply be replaced.
 */
#include "velmo/library/string_list_file.h"

#include "platform/atomic_file.h"
#include "platform/json_coding.h"

#include <QFileInfo>

namespace velmo {

std::optional<QStringList> StringListFile::read() const
{
    const auto bytes = AtomicFile::read(m_path);
    if (!bytes)
        return std::nullopt;
    const auto document = Json::parse(*bytes);
    if (!document || !document->isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &value : document->array()) {
        // One entry of another type rejects the whole list, so write() sets such a file aside.
        if (!value.isString())
            return std::nullopt;
        texts.append(value.toString());
    }
    return texts;
}

bool StringListFile::write(const QStringList &texts) const
{
    // If the rejected file cannot be moved, the write is given up and the file stays in place.
    if (QFileInfo::exists(m_path) && !read()) {
        if (!AtomicFile::moveAside(m_path))
            return false;
    }
    return AtomicFile::write(m_path, Json::compact(QJsonArray::fromStringList(texts))).ok();
}

} // namespace velmo
