#pragma once

#include "platform/result.h"
#include "velmo/artworkmotion/artwork_motion_recipe.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace velmo {

// The animations of the artworks that have one, by artwork key, kept in
// "artwork-motion.json" in the application's data folder. Lives on the main
// thread; reads and writes the file there.
class ArtworkMotionStore : public QObject {
    Q_OBJECT

public:
    enum class Failure { invalidRecipe, storageFull };
    static QString description(Failure failure);

    using Entries = QMap<QString, SavedArtworkMotion>;

    // The largest file read, and the largest encoding written [bytes].
    static constexpr qint64 kSizeCap = 2'097'152;
    static constexpr auto kFileName = "artwork-motion.json";

    // "artwork-motion.json" in the application's data folder.
    static QString defaultPath();
    // Loads the file at `path` (the default one when absent). A missing,
    // unreadable, oversized or damaged file gives an empty store; the
    // entries whose key, recipe or (when enabled) movable area does not hold
    // are left out.
    explicit ArtworkMotionStore(std::optional<QString> path = std::nullopt, QObject *parent = nullptr);

    const QString &path() const { return m_path; }
    const Entries &entries() const { return m_entries; }

    // Sets the entry of `key` and writes every entry; `entries` changes only
    // after the write succeeded, and on a failure neither it nor the file
    // changes. The movable area is not checked here.
    Result<void> save(const SavedArtworkMotion &motion, const QString &key);
    // Switches the entry of `key` on or off through `save`; does nothing when
    // the key has no entry.
    Result<void> setEnabled(bool enabled, const QString &key);

    // The file's bytes for `entries`: one compact object by key.
    static QByteArray encode(const Entries &entries);

Q_SIGNALS:
    // Only when the entries really differ.
    void entriesChanged();

private:
    void load();

    QString m_path;
    Entries m_entries;
    // A file was there but did not load: the first save puts it aside.
    bool m_damaged = false;
};

} // namespace velmo
