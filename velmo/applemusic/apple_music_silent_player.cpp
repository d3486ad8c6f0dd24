/*
 * Answers each request to play or skip with the same failure, without waiting for anything and
 * without changing the queue or the modes.
 */
#include "velmo/applemusic/apple_music_silent_player.h"

#include <qcoro/qcorotask.h>

namespace velmo::AppleMusic {

namespace {

Error cannotPlay()
{
    return Error::failure(QStringLiteral("Apple Music songs can’t be played here yet."));
}

} // namespace

QCoro::Task<Result<void>> SilentPlayer::play()
{
    co_return cannotPlay();
}

QCoro::Task<Result<void>> SilentPlayer::skipToNextEntry()
{
    co_return cannotPlay();
}

QCoro::Task<Result<void>> SilentPlayer::skipToPreviousEntry()
{
    co_return cannotPlay();
}

} // namespace velmo::AppleMusic
