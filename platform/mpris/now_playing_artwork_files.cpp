/*
 * Stores artwork under a name made from hashes of the item and of the image bytes. Jobs run on a
 * private pool and work on copied values; a future watcher brings the result back to this object's
 * thread. Each successful job leaves its own file as the folder's only one.
 */
#include "platform/mpris/now_playing_artwork_files.h"

#include "platform/atomic_file.h"
#include "platform/sha256.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

namespace {

// The format becomes part of a file name, so anything beyond lower-case letters and digits is
// replaced: "png" stays, "svg+xml" gives "img".
QString suffixFor(const QByteArray &format)
{
    if (format == "jpeg")
        return QStringLiteral("jpg");
    for (const char c : format) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return QStringLiteral("img");
    }
    return format.isEmpty() ? QStringLiteral("img") : QString::fromLatin1(format);
}

// Removes every file of `folder` but `kept`.
void removeOthers(const QString &folder, const QString &kept)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name != kept)
            QFile::remove(dir.filePath(name));
    }
}

} // namespace

NowPlayingArtworkFiles::NowPlayingArtworkFiles(QString folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder))
{
    // With one thread, jobs run in the order stored: the last one decides which file stays, and no
    // two delete each other's.
    m_writer.setMaxThreadCount(1);
}

NowPlayingArtworkFiles::~NowPlayingArtworkFiles()
{
    // A job still running could write after the clean-up, so it ends first. The empty name then
    // matches no file and nothing is kept.
    m_writer.waitForDone();
    if (m_used)
        removeOthers(m_folder, QString());
}

QString NowPlayingArtworkFiles::fileName(const QString &identifier, const NowPlayingArtwork &artwork)
{
    const QString item = Sha256::hexDigest(identifier.toUtf8()).left(16);
    const QString content = Sha256::hexDigest(artwork.data).left(16);
    return item + QLatin1Char('-') + content + QLatin1Char('.') + suffixFor(artwork.format);
}

void NowPlayingArtworkFiles::store(
    const QString &identifier, const NowPlayingArtwork &artwork, std::function<void(Result<QString>)> done)
{
    m_used = true;
    const QString name = fileName(identifier, artwork);
    auto *watcher = new QFutureWatcher<Result<QString>>(this);
    connect(watcher, &QFutureWatcher<Result<QString>>::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (done)
            done(watcher->result());
    });
    watcher->setFuture(
        QtConcurrent::run(&m_writer, [folder = m_folder, name, data = artwork.data]() -> Result<QString> {
            const QString path = QDir(folder).filePath(name);
            // The name includes the content's hash, so an existing file already holds this
            // picture. A failed write returns before the removal and leaves the other files alone.
            if (!QFile::exists(path)) {
                if (const Result<void> written = AtomicFile::write(path, data); !written)
                    return written.error();
            }
            removeOthers(folder, name);
            return path;
        }));
}

} // namespace velmo
