/*
 * Holds the saved artwork animations in memory and mirrors them to one JSON file. The constructor
 * loads the file once, and from then on `entries` is answered from memory. Each change goes
 * through `save`, which encodes the whole map, writes it and only then adopts it and signals.
 * `m_damaged` links the two halves: `load` sets it for a file it could not take in, and `save`
 * acts on it before writing.
 */
#include "velmo/artworkmotion/artwork_motion_store.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/json_coding.h"
#include "velmo/artworkmotion/artwork_motion_coding.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace velmo {

namespace {

// Keys are 64 hexadecimal digits; the store checks the length only, counted
// in characters as a reader sees them.
bool isArtworkKey(const QString &key)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, key);
    int characters = 0;
    // Counting stops at 65, so a very long key is not walked to its end. A letter with combining
    // marks counts as one character.
    while (finder.toNextBoundary() != -1 && characters <= 64)
        ++characters;
    return characters == 64;
}

bool isLoadable(const QString &key, const SavedArtworkMotion &motion)
{
    // A switched-off entry is kept even when nothing in it can move.
    return isArtworkKey(key) && motion.recipe.isValid() && (!motion.enabled || motion.recipe.hasMovableArea());
}

} // namespace

QString ArtworkMotionStore::description(Failure failure)
{
    switch (failure) {
    case Failure::invalidRecipe:
        return QStringLiteral("A suitable animation could not be prepared. Your original artwork is unchanged.");
    case Failure::storageFull:
        return QStringLiteral("The artwork animation cache is full. Your original artwork is unchanged.");
    }
    return {};
}

QString ArtworkMotionStore::defaultPath()
{
    return QDir(AppPaths::applicationSupportDirectory()).filePath(QString::fromLatin1(kFileName));
}

ArtworkMotionStore::ArtworkMotionStore(std::optional<QString> path, QObject *parent)
    : QObject(parent), m_path(path.value_or(defaultPath()))
{
    load();
}

void ArtworkMotionStore::load()
{
    const QFileInfo info(m_path);
    // `exists` follows links, so a link whose target is gone reports false; the second test keeps
    // it from passing as a missing file.
    if (!info.exists() && !info.isSymLink())
        return;
    // Everything below leaves a file that did not load, which a save then
    // puts aside rather than overwrite.
    m_damaged = true;
    // The size before reading, so a huge file is never read in.
    if (info.size() > kSizeCap)
        return;
    const Result<QByteArray> bytes = AtomicFile::read(m_path);
    if (!bytes)
        return;
    const std::optional<QJsonDocument> document = Json::parse(*bytes);
    if (!document || !document->isObject())
        return;
    const QJsonObject object = document->object();
    Entries entries;
    for (auto it = object.begin(); it != object.end(); ++it) {
        Result<SavedArtworkMotion> motion = ArtworkMotionCoding::savedMotion(it.value());
        // One bad entry discards the whole file.
        if (!motion)
            return;
        // An entry that decodes but does not hold is dropped alone, and the next successful save
        // writes the file without it.
        if (isLoadable(it.key(), *motion))
            entries.insert(it.key(), std::move(motion).value());
    }
    // Reached only after every entry has decoded; each earlier return leaves the map empty and the
    // flag set.
    m_damaged = false;
    m_entries = std::move(entries);
}

QByteArray ArtworkMotionStore::encode(const Entries &entries)
{
    QJsonObject object;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        object.insert(it.key(), ArtworkMotionCoding::toJson(it.value()));
    return Json::compact(object);
}

Result<void> ArtworkMotionStore::save(const SavedArtworkMotion &motion, const QString &key)
{
    if (!isArtworkKey(key) || !motion.recipe.isValid())
        return Error::failure(description(Failure::invalidRecipe));
    // The change is made on a copy, so each failure below can return with `m_entries` untouched.
    Entries entries = m_entries;
    entries.insert(key, motion);
    const QByteArray bytes = encode(entries);
    // Checked before the file is touched. A size of exactly the cap passes both here and in
    // `load`, so what is written can be read again.
    if (bytes.size() > kSizeCap)
        return Error::failure(description(Failure::storageFull));
    // If the old file cannot be moved, nothing is written and it stays where it is.
    if (m_damaged && QFileInfo::exists(m_path)) {
        const Result<QString> aside = AtomicFile::moveAside(m_path);
        if (!aside)
            return aside.error();
    }
    m_damaged = false;
    if (Result<void> written = AtomicFile::write(m_path, bytes); !written)
        return written;
    // Compared before the move below empties `entries`. Saving an equal entry still writes the
    // file but signals nothing.
    const bool changed = entries != m_entries;
    m_entries = std::move(entries);
    if (changed)
        Q_EMIT entriesChanged();
    return {};
}

Result<void> ArtworkMotionStore::setEnabled(bool enabled, const QString &key)
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return {};
    SavedArtworkMotion motion = it.value();
    motion.enabled = enabled;
    return save(motion, key);
}

} // namespace velmo
