#pragma once

#include "platform/cancellation.h"
#include "velmo/library/audio_format.h"
#include "velmo/library/mac_track.h"
#include "velmo/library/track.h"
#include "velmo/tools/tool_window_services.h"
#include "velmo/tools/track_credits_flow.h"
#include "velmo/tools/track_detail_rows.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

// The track details window of one track: the header as the track was when
// the window opened, its stored credits (or a lookup of its album's), and its
// file's format with the analysed tempo. The file is read once, by a task
// that ends with the model; a credit lookup outlives it. Main thread only.
class TrackDetailsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The track details window makes its model.")
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(QString fileUnavailableText READ fileUnavailableText CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString artist READ artist CONSTANT)
    Q_PROPERTY(QString albumLine READ albumLine CONSTANT)
    Q_PROPERTY(QString monogramSource READ monogramSource CONSTANT)
    Q_PROPERTY(QString seed READ seed CONSTANT)
    Q_PROPERTY(QString artworkKey READ artworkKey CONSTANT)
    Q_PROPERTY(velmo::DetailRowsModel *fileRows READ fileRows CONSTANT)
    Q_PROPERTY(velmo::DetailRowsModel *creditRows READ creditRows CONSTANT)
    Q_PROPERTY(CreditsState creditsState READ creditsState NOTIFY creditsChanged)
    Q_PROPERTY(QString enrichError READ enrichErrorText NOTIFY creditsChanged)
    Q_PROPERTY(bool offersRetry READ offersRetry NOTIFY creditsChanged)
    Q_PROPERTY(FileState fileState READ fileState NOTIFY fileChanged)
    Q_PROPERTY(bool offersLibraryInfo READ offersLibraryInfo CONSTANT)
    Q_PROPERTY(QString fillInCreditsText READ fillInCreditsText CONSTANT)
    Q_PROPERTY(QString closingCaption READ closingCaption CONSTANT)

public:
    // The Credits section, first case first; `Hidden`: no section and no
    // closing caption (nothing stored, nothing can look credits up).
    enum class CreditsState { Stored, Enriching, Failed, Offline, Offer, Hidden };
    Q_ENUM(CreditsState)
    enum class FileState { Rows, Reading, Unavailable };
    Q_ENUM(FileState)

    static inline const QString kNoCreditsReturned
        = QStringLiteral("No widely documented credits were returned for this track.");
    static inline const QString kFileUnavailable
        = QStringLiteral("File details are unavailable. The source may be offline or its bookmark may need repair.");

    // `services` needs the library, the shared library model, the online
    // switch, the sonic and AI services; the rest may be missing.
    TrackDetailsModel(MacTrack track, const ToolWindowServices &services, QObject *parent = nullptr);
    ~TrackDetailsModel() override;

    const MacTrack &track() const { return m_track; }
    QString windowTitle() const;
    QString fileUnavailableText() const { return kFileUnavailable; }
    QString title() const;
    QString artist() const;
    QString albumLine() const;
    QString monogramSource() const;
    QString seed() const { return m_track.artworkSeed(); }
    QString artworkKey() const { return m_artworkKey; }
    DetailRowsModel *fileRows() { return &m_fileRows; }
    DetailRowsModel *creditRows() { return &m_creditRows; }
    CreditsState creditsState() const;
    QString enrichErrorText() const { return m_credits.error().value_or(QString()); }
    bool offersRetry() const { return m_credits.error() && m_credits.lookupAllowed(); }
    FileState fileState() const;
    const std::optional<AudioFormat> &format() const { return m_format; }
    bool offersLibraryInfo() const { return bool(m_editLibraryInfo); }
    QString fillInCreditsText() const;
    QString closingCaption() const;

    // Reads the file's format once, then asks for credits when that is due.
    Q_INVOKABLE void loadFileFormat();
    // "Fill in credits with …" and "Retry".
    Q_INVOKABLE void requestCredits();
    // The library's record of the track, else the window's own copy.
    Q_INVOKABLE void editLibraryInfo();

Q_SIGNALS:
    void creditsChanged();
    void fileChanged();

private:
    static QCoro::Task<> load(QPointer<TrackDetailsModel> self, QByteArray bookmark, CancellationToken token);
    void finishLoading(std::optional<AudioFormat> format);
    void refreshCredits();
    void refreshFileRows();

    MacTrack m_track;
    Track m_sharedTrack;
    MacLibrary *m_library;
    SonicService *m_sonic;
    std::function<void(const MacTrack &)> m_editLibraryInfo;
    QString m_artworkKey;
    TrackCreditsFlow m_credits;
    std::optional<AudioFormat> m_format;
    bool m_loadingFormat = true;
    bool m_loadStarted = false;
    CancellationSource m_loading;
    DetailRowsModel m_fileRows;
    DetailRowsModel m_creditRows;
};

} // namespace velmo
