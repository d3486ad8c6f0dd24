#pragma once

#include "velmo/sources/audio_cd.h"
#include "velmo/sources/audio_cd_track_list.h"
#include "velmo/sources/libcdio_drive_reader.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velmo {

class MacLibrary;

// Where the sheet looks for a disc when it is shown.
struct AudioCDDiscovery {
    // Folders whose subfolders may be disc folders, looked through first.
    QStringList volumeRoots = AudioCD::defaultVolumeRoots();
    // The drives, asked off the main thread; none: no drive is asked.
    std::shared_ptr<const CdDriveReader> drives = std::make_shared<LibcdioDriveReader>();
};

// The Audio CD import sheet's state, texts and actions. One per opening of
// the sheet: it starts with no disc. A copy it starts runs on and is
// imported after the sheet is gone.
class MacAudioCDImportModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Handed to the Audio CD import sheet")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDescription READ emptyDescription CONSTANT)
    Q_PROPERTY(QString selectDiscTitle READ selectDiscTitle CONSTANT)
    Q_PROPERTY(QString chooseAnotherDiscTitle READ chooseAnotherDiscTitle CONSTANT)
    Q_PROPERTY(QString doneTitle READ doneTitle CONSTANT)
    Q_PROPERTY(QString chooserTitle READ chooserTitle CONSTANT)
    Q_PROPERTY(QString chooserAcceptLabel READ chooserAcceptLabel CONSTANT)
    Q_PROPERTY(QUrl chooserFolder READ chooserFolder CONSTANT)
    Q_PROPERTY(bool hasDisc READ hasDisc NOTIFY discChanged)
    Q_PROPERTY(QString discName READ discName NOTIFY discChanged)
    Q_PROPERTY(QString discSubtitle READ discSubtitle NOTIFY discChanged)
    Q_PROPERTY(velmo::AudioCDTrackList *tracks READ trackList CONSTANT)
    Q_PROPERTY(bool isCopying READ isCopying NOTIFY isCopyingChanged)
    Q_PROPERTY(qint64 copiedTracks READ copiedTracks NOTIFY copiedTracksChanged)
    Q_PROPERTY(bool hasCopyError READ hasCopyError NOTIFY copyErrorChanged)
    Q_PROPERTY(QString copyError READ copyErrorText NOTIFY copyErrorChanged)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY progressChanged)
    Q_PROPERTY(double progressValue READ progressValue NOTIFY progressChanged)
    Q_PROPERTY(double progressTotal READ progressTotal NOTIFY progressChanged)
    Q_PROPERTY(QString importButtonTitle READ importButtonTitle NOTIFY importButtonChanged)
    Q_PROPERTY(bool importEnabled READ importEnabled NOTIFY importButtonChanged)

public:
    static inline const QString kNotADiscError
        = QStringLiteral("That location is not a mounted audio CD. Choose the disc volume containing AIFF tracks.");
    static inline const QString kNothingCopiedError = QStringLiteral("Velmo could not copy any tracks from this CD.");

    MacAudioCDImportModel(MacLibrary &library, AudioCDDiscovery discovery, QObject *parent = nullptr);

    QString title() const { return QStringLiteral("Import Audio CD"); }
    QString headerSubtitle() const { return QStringLiteral("Copy a mounted audio CD into your local Velmo library."); }
    QString emptyTitle() const { return QStringLiteral("No audio CD selected"); }
    QString emptyDescription() const
    {
        return QStringLiteral("Insert an audio CD in your computer or USB drive, then select its mounted disc.");
    }
    QString selectDiscTitle() const { return QStringLiteral("Select Audio CD…"); }
    QString chooseAnotherDiscTitle() const { return QStringLiteral("Choose Another Disc…"); }
    QString doneTitle() const { return QStringLiteral("Done"); }
    QString chooserTitle() const { return QStringLiteral("Select an Audio CD"); }
    QString chooserAcceptLabel() const { return QStringLiteral("Use This Disc"); }
    // The first volume root that exists, else the home folder.
    QUrl chooserFolder() const;

    const std::optional<AudioCD> &disc() const { return m_disc; }
    bool hasDisc() const { return m_disc.has_value(); }
    QString discName() const { return m_disc ? m_disc->name : QString(); }
    QString discSubtitle() const { return discSubtitle(trackCount()); }
    AudioCDTrackList *trackList() { return &m_trackList; }
    bool isCopying() const { return m_isCopying; }
    qint64 copiedTracks() const { return m_copiedTracks; }
    const std::optional<QString> &copyError() const { return m_copyError; }
    bool hasCopyError() const { return m_copyError.has_value(); }
    QString copyErrorText() const { return m_copyError.value_or(QString()); }
    QString progressLabel() const { return progressLabel(m_copiedTracks, trackCount()); }
    double progressValue() const { return double(m_copiedTracks); }
    double progressTotal() const { return progressTotal(trackCount()); }
    QString importButtonTitle() const { return importButtonTitle(m_isCopying, trackCount()); }
    bool importEnabled() const;

    // The rules behind the texts and the import button.
    static QString discSubtitle(qsizetype trackCount);
    static QString progressLabel(qint64 copiedTracks, qsizetype trackCount);
    static double progressTotal(qsizetype trackCount);
    static QString importButtonTitle(bool isCopying, qsizetype trackCount);
    static bool importEnabled(bool hasDisc, bool isCopying, bool libraryIsImporting);

    // When the sheet is shown: the first disc folder under the volume
    // roots, else (later, off the main thread) the disc in the first drive
    // holding one. A disc already shown stays.
    Q_INVOKABLE void detectDiscIfNeeded();
    // The folder the user chose: shown when it is a disc, else the error
    // line says so and the disc shown stays.
    Q_INVOKABLE void chooseDisc(const QUrl &folder);
    // Copies the disc shown into the library's folder off the main thread,
    // then hands the copies to the library's import and asks the sheet to
    // close; a failure stays on the error line. Returns at once; does
    // nothing while a copy runs.
    Q_INVOKABLE void importDisc();

Q_SIGNALS:
    void discChanged();
    void isCopyingChanged();
    void copiedTracksChanged();
    void copyErrorChanged();
    void progressChanged();
    void importButtonChanged();
    // The copy succeeded and its files went to the library: close the sheet.
    void dismissRequested();

private:
    qsizetype trackCount() const { return m_disc ? m_disc->tracks.size() : 0; }
    void setDisc(AudioCD disc);
    void setIsCopying(bool isCopying);
    void setCopiedTracks(qint64 copiedTracks);
    void setCopyError(const std::optional<QString> &copyError);
    // Announces the import button's title and enabling when they changed.
    void refreshImportButton();
    QCoro::Task<> findDriveDisc();
    QCoro::Task<> copyAndImport(AudioCD disc);

    MacLibrary &m_library;
    AudioCDDiscovery m_discovery;
    std::optional<AudioCD> m_disc;
    AudioCDTrackList m_trackList;
    bool m_isCopying = false;
    qint64 m_copiedTracks = 0;
    std::optional<QString> m_copyError;
    bool m_findingDriveDisc = false;
    QString m_shownButtonTitle;
    bool m_shownButtonEnabled = false;
};

} // namespace velmo
