/*
 * Answers MPRIS property reads and method calls from the current Now Playing entry and the
 * registered command targets, and pushes changes to the bus. Reads are computed on demand, while
 * method calls pass through send(), which drops a command that can() refuses. Signals from the two
 * centers lead to scheduleAnnouncement(), which queues a single announceChanges(); that compares a
 * fresh snapshot with m_announced and sends the difference. Nothing is announced or written as
 * artwork until startAnnouncing() has taken the first snapshot, and a pending artwork write holds
 * announcements back until its callback schedules another.
 */
#include "platform/mpris/mpris_player_adaptor.h"

#include "platform/mpris/mpris_rules.h"
#include "platform/mpris/mpris_service.h"

#include <QPointer>
#include <QUrl>

namespace velmo {

namespace rules = mpris_rules;

namespace {

// Negative when `to` is the earlier point; rules::position() counts that as no time passed.
double secondsBetween(NowPlayingInfoCenter::TimePoint from, NowPlayingInfoCenter::TimePoint to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service, NowPlayingInfoCenter &center,
    RemoteCommandCenter &commands, NowPlayingArtworkFiles &artworkFiles)
    : QDBusAbstractAdaptor(service),
      m_service(service),
      m_center(center),
      m_commands(commands),
      m_artworkFiles(artworkFiles)
{
    connect(&m_center, &NowPlayingInfoCenter::nowPlayingInfoChanged, this, &MprisPlayerAdaptor::entryChanged);
    connect(&m_center, &NowPlayingInfoCenter::playbackStateChanged, this, &MprisPlayerAdaptor::scheduleAnnouncement);
    connect(&m_commands, &RemoteCommandCenter::targetsChanged, this, &MprisPlayerAdaptor::scheduleAnnouncement);
    connect(&m_commands, &RemoteCommandCenter::playbackModesChanged, this, &MprisPlayerAdaptor::scheduleAnnouncement);
    // Records an entry that is already there as the baseline for jump detection. m_announcing is
    // still false, so this neither writes artwork nor schedules anything.
    entryChanged();
}

// MARK: - Properties

QString MprisPlayerAdaptor::playbackStatus() const
{
    return rules::playbackStatus(m_center.playbackState());
}

QString MprisPlayerAdaptor::loopStatus() const
{
    switch (m_commands.currentRepeatType()) {
    case RemoteRepeatType::one:
        return QStringLiteral("Track");
    case RemoteRepeatType::all:
        return QStringLiteral("Playlist");
    case RemoteRepeatType::off:
        break;
    }
    return QStringLiteral("None");
}

void MprisPlayerAdaptor::setRate(double rate)
{
    // Media players treat a rate of 0 as a pause; there is no other rate.
    if (rate == 0)
        Pause();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return rules::metadata(m_center.nowPlayingInfo(), artUrl());
}

qlonglong MprisPlayerAdaptor::position() const
{
    return rules::microseconds(currentPosition());
}

double MprisPlayerAdaptor::currentPosition() const
{
    const std::optional<NowPlayingInfo> &info = m_center.nowPlayingInfo();
    if (!info)
        return 0;
    return rules::position(*info, secondsBetween(m_center.infoSetAt(), m_center.now()));
}

bool MprisPlayerAdaptor::can(RemoteCommand command) const
{
    const std::optional<NowPlayingInfo> &info = m_center.nowPlayingInfo();
    // An entry without an identifier turns off every command, so the Can… properties and the
    // methods that go through send() agree.
    return info && info->trackIdentifier && m_commands.hasTarget(command);
}

std::optional<QString> MprisPlayerAdaptor::artUrl() const
{
    // Metadata read during a write, or after a failed one, simply lacks the art URL.
    if (m_artworkPending || !m_artworkPath)
        return std::nullopt;
    return QUrl::fromLocalFile(*m_artworkPath).toString();
}

// MARK: - Methods

void MprisPlayerAdaptor::send(RemoteCommand command, std::optional<double> positionTime)
{
    if (can(command))
        (void)m_commands.send({command, positionTime});
}

void MprisPlayerAdaptor::Next()
{
    send(RemoteCommand::nextTrack);
}

void MprisPlayerAdaptor::Previous()
{
    send(RemoteCommand::previousTrack);
}

void MprisPlayerAdaptor::Pause()
{
    send(RemoteCommand::pause);
}

void MprisPlayerAdaptor::PlayPause()
{
    send(RemoteCommand::togglePlayPause);
}

void MprisPlayerAdaptor::Stop()
{
    // The player has no stop of its own; pausing would report the wrong state.
}

void MprisPlayerAdaptor::Play()
{
    send(RemoteCommand::play);
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    // Also guarantees that there is an entry, which the dereference below relies on.
    if (!canSeek())
        return;
    // At 170 s of a 180 s item, an offset of 15000000 µs aims at 185 s, so there is no target and
    // the next track is asked for; an offset of -200 s lands on 0.
    const std::optional<double> target = rules::relativeSeekTarget(
        currentPosition(), double(Offset) / 1e6, m_center.nowPlayingInfo()->playbackDuration);
    if (target)
        send(RemoteCommand::changePlaybackPosition, *target);
    else
        send(RemoteCommand::nextTrack);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    // can() has checked both the entry and its identifier, so both may be dereferenced below.
    if (!canSeek())
        return;
    const NowPlayingInfo &info = *m_center.nowPlayingInfo();
    // A client that has not seen the track change yet.
    if (TrackId != rules::trackPath(*info.trackIdentifier))
        return;
    // Unlike Seek, a position past the end is ignored and does not move to the next track.
    const double seconds = double(Position) / 1e6;
    if (rules::acceptsPosition(seconds, info.playbackDuration))
        send(RemoteCommand::changePlaybackPosition, seconds);
}

void MprisPlayerAdaptor::OpenUri(const QString &)
{
    // Only the library's tracks are played.
}

// MARK: - Announcing changes

void MprisPlayerAdaptor::entryChanged()
{
    const std::optional<NowPlayingInfo> &info = m_center.nowPlayingInfo();
    const NowPlayingInfoCenter::TimePoint setAt = m_center.infoSetAt();
    // Must run before m_previousInfo is overwritten. With 10 s at rate 1 written 5 s ago, 15 s is
    // expected: a new entry at 40 s emits Seeked(40000000), one at 15.5 s nothing.
    // positionJumped() is true only if the new entry has an elapsed time, so reading it is safe.
    if (m_previousInfo && info && rules::positionJumped(*m_previousInfo, secondsBetween(m_previousSetAt, setAt), *info))
        Q_EMIT Seeked(rules::microseconds(*info->elapsedPlaybackTime));
    m_previousInfo = info;
    m_previousSetAt = setAt;

    if (m_announcing)
        updateArtwork();
    scheduleAnnouncement();
}

void MprisPlayerAdaptor::updateArtwork()
{
    const std::optional<NowPlayingInfo> &info = m_center.nowPlayingInfo();
    std::optional<QString> wanted;
    if (info && info->trackIdentifier && info->artwork)
        wanted = NowPlayingArtworkFiles::fileName(*info->trackIdentifier, *info->artwork);
    // A progress update of the same item keeps its path or its pending write. A failed write is
    // not tried again either while the same file is wanted.
    if (wanted == m_artworkWanted)
        return;
    // Set before store() is called, so that its callback finds the new state whenever it runs.
    m_artworkWanted = wanted;
    m_artworkPath.reset();
    m_artworkPending = wanted.has_value();
    if (!wanted)
        return;
    // The callback may come after the adaptor is gone, which the QPointer shows, or after the
    // entry has moved on. If B replaced A meanwhile, A's result returns early and the pending flag
    // stays set for B.
    QPointer<MprisPlayerAdaptor> self(this);
    m_artworkFiles.store(*info->trackIdentifier, *info->artwork, [self, wanted](Result<QString> path) {
        if (!self || self->m_artworkWanted != wanted)
            return;
        // Cleared on failure too; otherwise announceChanges() would hold back every later change.
        self->m_artworkPending = false;
        if (path)
            self->m_artworkPath = *path;
        else
            qWarning("Now Playing artwork: %s", qUtf8Printable(path.error().message));
        self->scheduleAnnouncement();
    });
}

QVariantMap MprisPlayerAdaptor::announcedProperties() const
{
    // The keys must match the property names. Rate, Volume and CanControl are constant here and so
    // are left out.
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("CanSeek"), canSeek()},
        {QStringLiteral("LoopStatus"), loopStatus()},
        {QStringLiteral("Shuffle"), shuffle()},
    };
}

void MprisPlayerAdaptor::startAnnouncing()
{
    m_announcing = true;
    // Files are only written for a player that is on the bus: another
    // instance's files stay alone.
    updateArtwork();
    // If the artwork is still being written, this snapshot has no art URL, so the finished file
    // later shows up as a Metadata change.
    m_announced = announcedProperties();
}

void MprisPlayerAdaptor::scheduleAnnouncement()
{
    // A burst of signals shares one queued call, which sees the state after all of them.
    if (!m_announcing || m_announcementScheduled)
        return;
    m_announcementScheduled = true;
    QMetaObject::invokeMethod(this, &MprisPlayerAdaptor::announceChanges, Qt::QueuedConnection);
}

void MprisPlayerAdaptor::announceChanges()
{
    // Cleared before the early return below, or no announcement could be scheduled again.
    m_announcementScheduled = false;
    // The metadata waits for its artwork: one announcement per item.
    if (m_artworkPending)
        return;
    const QVariantMap now = announcedProperties();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A value that changed and went back before this call ran compares equal and is not sent.
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_announced = now;
    m_service->sendPropertiesChanged(MprisService::kPlayerInterface, changed);
}

} // namespace velmo
