/*
 * Plays a queue of song previews by downloading each to a cache folder and loading the file into
 * an audio engine. Playing an entry runs through start(), which waits for fetch(), loads the file
 * and then prefetches the entry that upNext() has chosen. When a track ends, advance() moves on by
 * the repeat and shuffle modes. Control can change hands during any wait, so coroutines hold a
 * QPointer to the player and compare the queue generation and current index before they touch its
 * state again.
 */
#include "velmo/playback/apple_music_preview_player.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/audio/audio_output.h"
#include "platform/network_session.h"
#include "platform/sha256.h"
#include "velmo/playback/audio_engine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace velmo {

namespace {

Error failure(const char *text)
{
    return Error::failure(QString::fromUtf8(text));
}

} // namespace

QString AppleMusicPreviewPlayer::standardCacheFolder()
{
    return AppPaths::cacheDirectory() + QStringLiteral("/apple-music-previews");
}

// The engine is built on `*m_output`, so the output has to be in place before the engine is made.
AppleMusicPreviewPlayer::AppleMusicPreviewPlayer(
    NetworkSession &session, std::unique_ptr<AudioOutput> output, QString cacheFolder, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_output(std::move(output)),
      m_engine(std::make_unique<AudioEngine>(*m_output)),
      m_cacheFolder(std::move(cacheFolder))
{
    // Not inside the engine's own call: the next load stops it.
    m_engine->onTrackFinished = [this](bool) {
        // With the player as context object, the timer's call is dropped if the player is
        // destroyed first. Letting go of the task does not stop the coroutine, which QCoro has
        // already started.
        QTimer::singleShot(0, this, [this] {
            QCoro::Task<> advancing = advance();
            Q_UNUSED(advancing);
        });
    };
}

AppleMusicPreviewPlayer::~AppleMusicPreviewPlayer()
{
    ++m_queueGeneration;
    m_engine->stop();
}

void AppleMusicPreviewPlayer::setQueue(AppleMusic::Queue queue)
{
    // The new generation makes a start() still waiting for its download end as cancelled instead
    // of loading an entry of the old queue.
    ++m_queueGeneration;
    m_engine->stop();
    m_queue = std::move(queue);
    m_played.clear();
    m_state.status = AppleMusic::PlaybackStatus::stopped;
    // Keeps the start within the queue: index 9 of 4 entries becomes 3. An empty queue gives index
    // 0 with no entry behind it, which play() refuses.
    moveTo(std::clamp<qsizetype>(m_queue.startIndex, 0, std::max<qsizetype>(0, m_queue.entries.size() - 1)));
}

void AppleMusicPreviewPlayer::moveTo(qsizetype index)
{
    // Every change of position goes through here, because the remembered next entry belongs to the
    // old position and shuffle needs to know what has been visited.
    m_current = index;
    m_upNext.reset();
    m_played.insert(index);
}

QCoro::Task<Result<void>> AppleMusicPreviewPlayer::play()
{
    if (m_queue.entries.isEmpty())
        co_return failure("There is nothing to play.");
    if (m_state.status == AppleMusic::PlaybackStatus::playing)
        co_return Result<void>();
    if (m_state.status == AppleMusic::PlaybackStatus::paused && m_engine->hasCurrentFile()) {
        // A failed resume leaves the status paused, so a later play() tries to resume again.
        if (!m_engine->resume())
            co_return Error::failure(m_engine->outputStartupError());
        m_state.status = AppleMusic::PlaybackStatus::playing;
        co_return Result<void>();
    }
    QCoro::Task<Result<void>> starting = start(m_current, true);
    co_return co_await starting;
}

QCoro::Task<Result<void>> AppleMusicPreviewPlayer::skipToNextEntry()
{
    const std::optional<qsizetype> next = upNext();
    if (!next)
        co_return failure("There is no next entry.");
    // Read before the move, as it decides whether the new entry starts at once. When paused or
    // stopped, only the position changes.
    const bool playing = m_state.status == AppleMusic::PlaybackStatus::playing;
    m_engine->stop();
    moveTo(*next);
    if (!playing)
        co_return Result<void>();
    QCoro::Task<Result<void>> starting = start(*next, true);
    co_return co_await starting;
}

QCoro::Task<Result<void>> AppleMusicPreviewPlayer::skipToPreviousEntry()
{
    const qsizetype count = m_queue.entries.size();
    qsizetype previous = m_current - 1;
    // With repeat-all, going back from entry 0 of 5 lands on entry 4. Going back follows queue
    // order even when shuffle is on.
    if (previous < 0 && m_state.repeatMode == AppleMusic::RepeatMode::all && count > 0)
        previous = count - 1;
    if (previous < 0)
        co_return failure("There is no previous entry.");
    const bool playing = m_state.status == AppleMusic::PlaybackStatus::playing;
    m_engine->stop();
    moveTo(previous);
    if (!playing)
        co_return Result<void>();
    QCoro::Task<Result<void>> starting = start(previous, true);
    co_return co_await starting;
}

void AppleMusicPreviewPlayer::pause()
{
    if (m_state.status != AppleMusic::PlaybackStatus::playing)
        return;
    m_engine->pause();
    m_state.status = AppleMusic::PlaybackStatus::paused;
}

void AppleMusicPreviewPlayer::stop()
{
    // Keeps a pending download from starting playback after the stop. The queue and position stay,
    // so play() begins the current entry again.
    ++m_queueGeneration;
    m_engine->stop();
    m_state.status = AppleMusic::PlaybackStatus::stopped;
}

double AppleMusicPreviewPlayer::playbackTime() const
{
    return m_engine->currentTime();
}

void AppleMusicPreviewPlayer::setPlaybackTime(double seconds)
{
    if (m_engine->hasCurrentFile())
        m_engine->seek(std::max(0.0, seconds));
}

std::optional<qsizetype> AppleMusicPreviewPlayer::upNext()
{
    // The choice is remembered until the position moves. Otherwise a second random pick under
    // shuffle could differ from the entry that was prefetched.
    if (m_upNext)
        return *m_upNext;
    const qsizetype count = m_queue.entries.size();
    const bool wraps = m_state.repeatMode == AppleMusic::RepeatMode::all;
    std::optional<qsizetype> next;
    if (m_state.shuffleMode == AppleMusic::ShuffleMode::songs) {
        QList<qsizetype> rest;
        for (qsizetype i = 0; i < count; ++i) {
            if (!m_played.contains(i))
                rest << i;
        }
        if (rest.isEmpty() && wraps) {
            // Every entry has been visited, so a new round begins. The current one is left out to
            // avoid playing it twice in a row: with 3 entries and current 2, the choice is between
            // 0 and 1. A queue of one may repeat itself.
            m_played = {m_current};
            for (qsizetype i = 0; i < count; ++i) {
                if (i != m_current || count == 1)
                    rest << i;
            }
        }
        if (!rest.isEmpty())
            next = rest.at(QRandomGenerator::global()->bounded(rest.size()));
    } else if (m_current + 1 < count) {
        next = m_current + 1;
    } else if (wraps && count > 0) {
        next = 0;
    }
    m_upNext = next;
    return next;
}

QCoro::Task<Result<void>> AppleMusicPreviewPlayer::start(qsizetype index, bool playing)
{
    const QPointer<AppleMusicPreviewPlayer> self(this);
    const quint64 generation = m_queueGeneration;
    QCoro::Task<Result<QString>> fetching = fetch(index);
    const Result<QString> path = co_await fetching;
    // The wait may have outlived the player, the queue or the position. `self` is tested first
    // because the other two tests read members.
    if (!self || generation != m_queueGeneration || index != m_current)
        co_return Error::cancelled();
    if (!path)
        co_return path.error();
    const qint64 load = m_engine->beginLoad();
    if (!m_engine->load(*path, playing, load, 0, 0)) {
        // An empty startup error means that the output is not to blame, so the preview itself is
        // reported as unplayable.
        const QString output = m_engine->outputStartupError();
        co_return output.isEmpty() ? failure("This preview can’t be played.") : Error::failure(output);
    }
    m_state.status = playing ? AppleMusic::PlaybackStatus::playing : AppleMusic::PlaybackStatus::paused;
    if (const std::optional<qsizetype> next = upNext())
        prefetch(*next);
    co_return Result<void>();
}

void AppleMusicPreviewPlayer::prefetch(qsizetype index)
{
    // The player and index are parameters and not captures, because the coroutine keeps its
    // parameters while the lambda object is gone after this statement. The result is dropped: if
    // the download fails, start() fetches the entry again when its turn comes.
    [](QPointer<AppleMusicPreviewPlayer> self, qsizetype index) -> QCoro::Task<> {
        QCoro::Task<Result<QString>> fetching = self->fetch(index);
        co_await fetching;
    }(this, index);
}

QCoro::Task<> AppleMusicPreviewPlayer::advance()
{
    const QPointer<AppleMusicPreviewPlayer> self(this);
    // This runs from a timer after the track has ended, and a pause or stop may have come in
    // between.
    if (m_state.status != AppleMusic::PlaybackStatus::playing)
        co_return;
    if (m_state.repeatMode == AppleMusic::RepeatMode::one) {
        QCoro::Task<Result<void>> replaying = start(m_current, true);
        co_await replaying;
        co_return;
    }
    // Entries that cannot be played are passed over, each once at most.
    for (qsizetype tries = 0; tries < m_queue.entries.size(); ++tries) {
        const std::optional<qsizetype> next = upNext();
        if (!next)
            break;
        moveTo(*next);
        const quint64 generation = m_queueGeneration;
        QCoro::Task<Result<void>> starting = start(*next, true);
        const Result<void> started = co_await starting;
        if (!self || generation != m_queueGeneration || started.ok())
            co_return;
    }
    // Reached when no entry follows or when as many tries as there are entries have failed.
    m_engine->stop();
    m_state.status = AppleMusic::PlaybackStatus::stopped;
}

QCoro::Task<Result<QString>> AppleMusicPreviewPlayer::fetch(qsizetype index)
{
    if (index < 0 || index >= m_queue.entries.size())
        co_return failure("There is no such entry.");
    const std::optional<QUrl> address = m_queue.entries.at(index).previewURL;
    if (!address || !isWebAddress(*address))
        co_return failure("This song has no preview.");
    // Named by the digest of its address, so nothing of the address reaches the file system.
    const QString path = m_cacheFolder + QLatin1Char('/') + Sha256::hexDigest(address->toEncoded());
    const QPointer<AppleMusicPreviewPlayer> self(this);
    // A loop, because fetchEnded() is emitted for any path: a waiter may wake while its own file
    // is still on its way. If the other download failed, the waiter finds no file and downloads it
    // itself.
    while (m_fetching.contains(path)) {
        co_await qCoro(this, &AppleMusicPreviewPlayer::fetchEnded);
        if (!self)
            co_return Error::cancelled();
    }
    if (QFileInfo(path).isFile())
        co_return path;
    m_fetching.insert(path);
    QCoro::Task<Result<void>> downloading = download(*address, path);
    const Result<void> downloaded = co_await downloading;
    if (!self)
        co_return Error::cancelled();
    // Only now: a fetch that waited for this one finds the file.
    m_fetching.remove(path);
    // Emitted before the result is looked at, so waiters also wake after a failed download.
    Q_EMIT fetchEnded();
    if (!downloaded)
        co_return downloaded.error();
    co_return path;
}

QCoro::Task<Result<void>> AppleMusicPreviewPlayer::download(QUrl address, QString path)
{
    const QPointer<AppleMusicPreviewPlayer> self(this);
    NetworkRequest request;
    request.url = address;
    request.bodyLimit = kPreviewLimit;
    QCoro::Task<NetworkResponse> sending = m_session.send(std::move(request));
    const NetworkResponse response = co_await sending;
    if (!self)
        co_return Error::cancelled();
    if (!response.isSuccess())
        co_return failure("Couldn’t load this preview. Check your connection and try again.");
    if (!QDir().mkpath(m_cacheFolder))
        co_return failure("Couldn’t keep this preview on disk.");
    // fetch() takes any file at this path as a finished preview, so a partly written one must not
    // appear under this name.
    const Result<void> written = AtomicFile::write(path, response.body);
    if (!written)
        co_return written.error();
    trimCache(path);
    co_return Result<void>();
}

void AppleMusicPreviewPlayer::trimCache(const QString &kept) const
{
    // QDir::Time puts the newest first and Reversed turns that round. A cache hit does not touch
    // the file, so age counts from the download and not from the last playing.
    QFileInfoList files = QDir(m_cacheFolder).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &file : files)
        total += file.size();
    // The oldest go first.
    for (const QFileInfo &file : files) {
        if (total <= kCacheLimit)
            break;
        // The preview just written is about to be played or prefetched, so it stays even if it
        // alone exceeds the limit. Both paths are made absolute, as the cache folder may be given
        // as a relative one.
        if (file.absoluteFilePath() == QFileInfo(kept).absoluteFilePath())
            continue;
        // Only a removal that worked lowers the total, so a file that cannot be deleted makes the
        // loop go on to the next. With sizes 4, 3 and 5 against a limit of 9, removing the first
        // leaves 8 and ends it.
        if (QFile::remove(file.absoluteFilePath()))
            total -= file.size();
    }
}

} // namespace velmo
