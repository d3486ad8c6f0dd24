#pragma once

#include "platform/mpris/now_playing_artwork_files.h"
#include "platform/mpris/now_playing_info_center.h"
#include "platform/mpris/remote_command_center.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace velmo {

class MprisService;

// The MPRIS Player interface over the Now Playing entry and the remote
// commands. Changes are announced together once the current events are
// handled, and the metadata only once its artwork file is written; the
// position is never announced, only a jump of it (Seeked).
//
// Stop and OpenUri do nothing: the player has no such operations. Seek is a
// position change, or the next track past the end. The rate is always 1;
// setting it to 0 pauses. The volume is not the media controls' to change.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
    Q_PROPERTY(QString LoopStatus READ loopStatus)
    Q_PROPERTY(bool Shuffle READ shuffle)

public:
    MprisPlayerAdaptor(MprisService *service, NowPlayingInfoCenter &center, RemoteCommandCenter &commands,
        NowPlayingArtworkFiles &artworkFiles);

    QString playbackStatus() const;
    double rate() const { return 1.0; }
    void setRate(double rate);
    QVariantMap metadata() const;
    double volume() const { return 1.0; }
    qlonglong position() const; // [µs]
    bool canGoNext() const { return can(RemoteCommand::nextTrack); }
    bool canGoPrevious() const { return can(RemoteCommand::previousTrack); }
    bool canPlay() const { return can(RemoteCommand::play); }
    bool canPause() const { return can(RemoteCommand::pause); }
    bool canSeek() const { return can(RemoteCommand::changePlaybackPosition); }
    bool canControl() const { return true; }
    // Shown, not set from outside: the player's own controls change them.
    QString loopStatus() const;
    bool shuffle() const { return m_commands.currentShuffleEnabled(); }

    // From now on every change is measured against what the bus sees now.
    void startAnnouncing();

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    void OpenUri(const QString &Uri);

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    // The entry names an item and the command has a target.
    bool can(RemoteCommand command) const;
    void send(RemoteCommand command, std::optional<double> positionTime = std::nullopt);
    // The entry's position now [s].
    double currentPosition() const;
    std::optional<QString> artUrl() const;
    // The properties whose changes are announced, as the bus would read them.
    QVariantMap announcedProperties() const;
    void entryChanged();
    // Asks for the entry's artwork file when it names another one.
    void updateArtwork();
    void scheduleAnnouncement();
    void announceChanges();

    MprisService *m_service;
    NowPlayingInfoCenter &m_center;
    RemoteCommandCenter &m_commands;
    NowPlayingArtworkFiles &m_artworkFiles;

    // The entry as last changed, and when, for telling seeks from progress.
    std::optional<NowPlayingInfo> m_previousInfo;
    NowPlayingInfoCenter::TimePoint m_previousSetAt;
    // The artwork file the entry asks for, whether its write is still under
    // way, and the file once written.
    std::optional<QString> m_artworkWanted;
    bool m_artworkPending = false;
    std::optional<QString> m_artworkPath;

    bool m_announcing = false;
    bool m_announcementScheduled = false;
    QVariantMap m_announced;
};

} // namespace velmo
