#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace velmo {

// The covers the user generated for radio stations, by station key, kept in
// "station-covers.json" in the application's data folder as one object of
// Base64 strings. Keys are opaque here. Lives on the main thread; reads and
// writes the file there.
class StationCoverStore : public QObject {
    Q_OBJECT

public:
    static constexpr auto kFileName = "station-covers.json";

    // "station-covers.json" in the application's data folder.
    static QString defaultPath();

    // Loads the file at `filePath` at once: a missing, unreadable or damaged
    // file gives no covers. filePath empty: covers live in memory only (no
    // data folder).
    explicit StationCoverStore(QString filePath, QObject *parent = nullptr);

    const QString &path() const { return m_path; }
    const QHash<QString, QByteArray> &covers() const { return m_covers; }
    bool hasCover(const QString &key) const { return m_covers.contains(key); }

    // Stores `bytes` as the cover of `key`, or removes it when there are
    // none, and writes every cover. `covers` changes only after the write
    // succeeded; on a failure neither it nor the file changes. A damaged file
    // is put aside before it is replaced.
    Result<void> save(std::optional<QByteArray> bytes, const QString &key);

    // The file's bytes for `covers`: one compact object of Base64 strings.
    static QByteArray encode(const QHash<QString, QByteArray> &covers);

Q_SIGNALS:
    // Only when the covers really differ.
    void coversChanged();

private:
    void load();

    QString m_path;
    QHash<QString, QByteArray> m_covers;
    // A file was there but did not load: the first save puts it aside.
    bool m_damaged = false;
};

} // namespace velmo
