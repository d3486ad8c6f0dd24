/*
 * Finds an audio CD, shows its tracks and copies them into the library's folder, keeping the
 * sheet's properties in step. The drive search and the copy are coroutines that do their slow part
 * on a background thread and check a QPointer before touching the model again. State changes go
 * through setters that return early on an equal value, so a notification means a real change. The
 * import button depends on the disc, the copy and the library together; those changes meet in
 * refreshImportButton, which compares against what was last announced.
 */
#include "velmo/sources/mac_audio_cd_import_model.h"

#include "platform/async.h"
#include "velmo/library/mac_library.h"
#include "velmo/sources/audio_cd_hand_over.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace velmo {

namespace {

// Carries a copy's progress from the copying thread to the sheet's model,
// which may be gone by then: the queued calls die with it.
class CopyProgressRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Emitted on the copying thread while the model lives on another, so the automatic connection
    // queues the call and setCopiedTracks runs on the model's own thread.
    void copied(qint64 count);
};

} // namespace

MacAudioCDImportModel::MacAudioCDImportModel(MacLibrary &library, AudioCDDiscovery discovery, QObject *parent)
    : QObject(parent), m_library(library), m_discovery(std::move(discovery))
{
    // The library's importing state is one of the three inputs of importEnabled and can change
    // without any action on the sheet.
    connect(&m_library, &MacLibrary::isImportingChanged, this, &MacAudioCDImportModel::refreshImportButton);
    // Seeds the compared values without a signal, so that the first refresh reports only a
    // difference from this state.
    m_shownButtonTitle = importButtonTitle();
    m_shownButtonEnabled = importEnabled();
}

QUrl MacAudioCDImportModel::chooserFolder() const
{
    for (const QString &root : m_discovery.volumeRoots) {
        if (QFileInfo(root).isDir())
            return QUrl::fromLocalFile(root);
    }
    return QUrl::fromLocalFile(QDir::homePath());
}

bool MacAudioCDImportModel::importEnabled() const
{
    return importEnabled(hasDisc(), m_isCopying, m_library.isImporting());
}

QString MacAudioCDImportModel::discSubtitle(qsizetype trackCount)
{
    return QStringLiteral("%1 audio tracks · imported as lossless AIFF").arg(trackCount);
}

QString MacAudioCDImportModel::progressLabel(qint64 copiedTracks, qsizetype trackCount)
{
    // The track in progress is the one after those finished: 3 of 12 copied reads "track 4 of 12".
    // The cap keeps 12 of 12 from reading "track 13".
    return QStringLiteral("Copying track %1 of %2…")
        .arg(std::min(copiedTracks + 1, qint64(trackCount)))
        .arg(trackCount);
}

double MacAudioCDImportModel::progressTotal(qsizetype trackCount)
{
    // At least 1, so that the progress range is not empty while there is no disc.
    return double(std::max(trackCount, qsizetype(1)));
}

QString MacAudioCDImportModel::importButtonTitle(bool isCopying, qsizetype trackCount)
{
    return isCopying ? QStringLiteral("Copying…") : QStringLiteral("Import %1 Tracks").arg(trackCount);
}

bool MacAudioCDImportModel::importEnabled(bool hasDisc, bool isCopying, bool libraryIsImporting)
{
    return hasDisc && !isCopying && !libraryIsImporting;
}

void MacAudioCDImportModel::detectDiscIfNeeded()
{
    if (m_disc)
        return;
    if (std::optional<AudioCD> disc = AudioCD::firstMountedDisc(m_discovery.volumeRoots)) {
        setDisc(std::move(*disc));
        return;
    }
    // The flag keeps a sheet shown again during a search from starting a second one.
    if (m_discovery.drives && !m_findingDriveDisc)
        findDriveDisc();
}

QCoro::Task<> MacAudioCDImportModel::findDriveDisc()
{
    const QPointer<MacAudioCDImportModel> self(this);
    m_findingDriveDisc = true;
    // Captures the shared pointer, not the model, so the drive reader lives until the search ends
    // even when the sheet has closed.
    auto find = [drives = m_discovery.drives] { return AudioCD::firstDriveDisc(drives); };
    // Made before it is awaited: g++ 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<std::optional<AudioCD>> finding = runInBackground(std::move(find));
    std::optional<AudioCD> disc = co_await finding;
    if (!self)
        co_return;
    m_findingDriveDisc = false;
    // The user may have chosen a folder during the search; that choice wins over the drive's disc.
    if (disc && !m_disc)
        setDisc(std::move(*disc));
}

void MacAudioCDImportModel::chooseDisc(const QUrl &folder)
{
    if (folder.isEmpty())
        return;
    std::optional<AudioCD> disc = folder.isLocalFile() ? AudioCD::fromFolder(folder.toLocalFile()) : std::nullopt;
    if (!disc) {
        setCopyError(kNotADiscError);
        return;
    }
    setCopyError(std::nullopt);
    setDisc(std::move(*disc));
}

void MacAudioCDImportModel::importDisc()
{
    // One copy at a time. The library may be busy: the copies wait for it.
    if (!m_disc || m_isCopying)
        return;
    // The disc goes in by value, so choosing another one during the copy does not change what is
    // being copied.
    copyAndImport(*m_disc);
}

QCoro::Task<> MacAudioCDImportModel::copyAndImport(AudioCD disc)
{
    setIsCopying(true);
    setCopiedTracks(0);
    setCopyError(std::nullopt);
    // Nothing below holds on to the sheet: it may close while the copy runs.
    const QPointer<MacAudioCDImportModel> self(this);
    // Guarded separately from the model: the copies still go to the library when only the sheet is
    // gone.
    const QPointer<MacLibrary> library(&m_library);
    // Read before the background work starts, so that the copying thread gets a plain string and
    // never touches the library.
    const QString root = m_library.store().directoryPath();
    // Lives in the coroutine's frame, which stays until the copy has been awaited, so the pointer
    // given to the copying thread remains valid.
    CopyProgressRelay progress;
    connect(&progress, &CopyProgressRelay::copied, this, &MacAudioCDImportModel::setCopiedTracks);

    auto copy = [disc = std::move(disc), root, relay = &progress] {
        return disc.copyTracks(root, [relay](qint64 count) { Q_EMIT relay->copied(count); });
    };
    QCoro::Task<AudioCD::CopyResult> copying = runInBackground(std::move(copy));
    const AudioCD::CopyResult result = co_await copying;

    if (self)
        setIsCopying(false);
    // The list of files decides, not the error: one copied track is enough for the import and for
    // closing the sheet.
    if (!result.urls.isEmpty()) {
        if (library)
            handOverCopiedTracks(*library, result.urls);
        if (self)
            Q_EMIT dismissRequested();
    } else if (self) {
        setCopyError(result.error.value_or(kNothingCopiedError));
    }
}

void MacAudioCDImportModel::setDisc(AudioCD disc)
{
    if (m_disc == disc)
        return;
    m_disc = std::move(disc);
    // The track list is filled before the signals go out, so that a listener of discChanged sees
    // disc and tracks agree.
    m_trackList.setTracks(m_disc->tracks);
    Q_EMIT discChanged();
    Q_EMIT progressChanged();
    refreshImportButton();
}

void MacAudioCDImportModel::setIsCopying(bool isCopying)
{
    if (m_isCopying == isCopying)
        return;
    m_isCopying = isCopying;
    Q_EMIT isCopyingChanged();
    refreshImportButton();
}

void MacAudioCDImportModel::setCopiedTracks(qint64 copiedTracks)
{
    if (m_copiedTracks == copiedTracks)
        return;
    m_copiedTracks = copiedTracks;
    Q_EMIT copiedTracksChanged();
    Q_EMIT progressChanged();
}

void MacAudioCDImportModel::setCopyError(const std::optional<QString> &copyError)
{
    if (m_copyError == copyError)
        return;
    m_copyError = copyError;
    Q_EMIT copyErrorChanged();
}

void MacAudioCDImportModel::refreshImportButton()
{
    const QString title = importButtonTitle();
    const bool enabled = importEnabled();
    if (title == m_shownButtonTitle && enabled == m_shownButtonEnabled)
        return;
    m_shownButtonTitle = title;
    m_shownButtonEnabled = enabled;
    Q_EMIT importButtonChanged();
}

} // namespace velmo

#include "mac_audio_cd_import_model.moc"
