#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <optional>

namespace velmo {

// A small side file that reads as nothing when it is missing or damaged and
// whose failed writes are ignored. A file that was there but could not be
// read or decoded is renamed aside ("NAME.damaged-<UTC time>.json") before
// the first write replaces it, so what it still held is never lost.
class LenientJsonFile {
public:
    explicit LenientJsonFile(QString path) : m_path(std::move(path)) { }

    const QString &path() const { return m_path; }

    // The parsed document; nothing when the file is missing, unreadable or
    // not JSON (the last two mark it damaged).
    std::optional<QJsonDocument> read();
    // For a document that parsed but does not decode as its store.
    void markDamaged() { m_damaged = true; }
    bool isDamaged() const { return m_damaged; }

    // Puts a damaged file aside first, then writes atomically. False when
    // nothing was written (a damaged file that cannot be moved is left alone).
    bool write(const QByteArray &bytes);

private:
    QString m_path;
    bool m_damaged = false;
};

} // namespace velmo
