#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// A small side file of the library holding a JSON array of texts (the
// favourites, the pinned albums). Lenient: a missing or damaged file reads as
// nothing and a failed write is only reported. A damaged file is renamed
// aside ("NAME.damaged-<UTC time>.json") before it is first overwritten, so
// whatever it still held is not lost.
class StringListFile {
public:
    explicit StringListFile(QString path) : m_path(std::move(path)) { }

    const QString &path() const { return m_path; }

    // Nothing when the file is missing, unreadable or not an array of texts.
    std::optional<QStringList> read() const;
    // Compact and atomic; false when it could not be written.
    bool write(const QStringList &texts) const;

private:
    QString m_path;
};

} // namespace velmo
