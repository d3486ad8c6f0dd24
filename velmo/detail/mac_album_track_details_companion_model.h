#pragma once

#include "velmo/detail/companion_services.h"
#include "velmo/library/album.h"
#include "velmo/library/mac_track.h"
#include "velmo/library/track.h"
#include "velmo/tools/track_credits_flow.h"
#include "velmo/tools/track_detail_rows.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class AIService;
class MusicLibrary;

// One track's details beside its album: what the library knows ("Track"),
// its credits ("Credits", stored ones, or looked up once per album when the
// AI service can) and its file's audio properties ("Audio"), read each time
// the companion starts. A credit lookup outlives the companion: its result
// always reaches the shared library model, and only a companion still alive
// shows it. Lives on the main thread.
class MacAlbumTrackDetailsCompanionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album inspector makes its companions.")
    Q_PROPERTY(velmo::DetailRowsModel *trackRows READ trackRows CONSTANT)
    Q_PROPERTY(velmo::DetailRowsModel *creditRows READ creditRows CONSTANT)
    Q_PROPERTY(velmo::DetailRowsModel *audioRows READ audioRows CONSTANT)
    Q_PROPERTY(CreditsState creditsState READ creditsState NOTIFY creditsChanged)
    Q_PROPERTY(QString enrichError READ enrichErrorText NOTIFY creditsChanged)
    Q_PROPERTY(bool offersRetry READ offersRetry NOTIFY creditsChanged)
    Q_PROPERTY(QString fillInCreditsText READ fillInCreditsText CONSTANT)
    Q_PROPERTY(AudioState audioState READ audioState NOTIFY audioChanged)
    Q_PROPERTY(bool offersFullTrackDetails READ offersFullTrackDetails CONSTANT)
    Q_PROPERTY(bool offersLibraryInfo READ offersLibraryInfo CONSTANT)

public:
    // What the Credits section shows, first case first; `Hidden` when there
    // are no stored credits and nothing can look them up.
    enum class CreditsState { Stored, Enriching, Failed, Offline, Offer, Hidden };
    Q_ENUM(CreditsState)
    enum class AudioState { Format, Loading, Unavailable };
    Q_ENUM(AudioState)

    static inline const QString kNoCreditsFound
        = QStringLiteral("No widely documented credits were found for this track.");

    // `services` needs the library, the shared library model, the online
    // switch, the sonic and AI services; `windows` may be missing.
    MacAlbumTrackDetailsCompanionModel(MacTrack track, CompanionServices services, QObject *parent = nullptr);

    const MacTrack &track() const { return m_track; }
    DetailRowsModel *trackRows() { return &m_trackRows; }
    DetailRowsModel *creditRows() { return &m_creditRows; }
    DetailRowsModel *audioRows() { return &m_audioRows; }
    CreditsState creditsState() const;
    const std::optional<QString> &enrichError() const { return m_credits.error(); }
    QString enrichErrorText() const { return m_credits.error().value_or(QString()); }
    bool offersRetry() const { return m_credits.error() && m_credits.lookupAllowed(); }
    QString fillInCreditsText() const;
    AudioState audioState() const;
    const std::optional<AudioFormat> &format() const { return m_format; }
    bool isEnriching() const { return m_credits.isEnriching(); }
    bool offersFullTrackDetails() const;
    bool offersLibraryInfo() const;

    // Reads the file, then looks the album's credits up when that is due;
    // the view calls it once it shows.
    Q_INVOKABLE void start();
    // "Fill in credits with …" and "Retry".
    Q_INVOKABLE void enrich();
    Q_INVOKABLE void openFullTrackDetails();
    Q_INVOKABLE void editLibraryInfo();

Q_SIGNALS:
    void creditsChanged();
    void audioChanged();

private:
    static QCoro::Task<> load(QPointer<MacAlbumTrackDetailsCompanionModel> self, MacTrack track);
    void finishLoading(std::optional<AudioFormat> format);
    void refreshCredits();
    // The library's record of the track now, else the one shown.
    MacTrack currentRecord() const;

    MacTrack m_track;
    Track m_sharedTrack;
    CompanionServices m_services;
    std::optional<AudioFormat> m_format;
    bool m_loadingFormat = true;
    TrackCreditsFlow m_credits;
    bool m_started = false;
    DetailRowsModel m_trackRows;
    DetailRowsModel m_creditRows;
    DetailRowsModel m_audioRows;
};

} // namespace velmo
