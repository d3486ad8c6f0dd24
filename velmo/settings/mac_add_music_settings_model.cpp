/*
 * Drives music imports and watched folders from a settings card. Library signals funnel into
 * importStateChanged(), which starts or stops the ticker, refreshes the cached remaining-time text
 * and emits importChanged so that bindings read the getters again. Each user action starts a
 * coroutine that shows a panel, awaits the choice and hands the paths to the library or the
 * watched-folder service. A QPointer checked after the panel tells whether the model still exists;
 * if it is gone, or nothing was chosen, the flow ends there.
 */
#include "velmo/settings/mac_add_music_settings_model.h"

#include "platform/file_panel_presenter.h"
#include "velmo/library/import_summary.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/transfer_contract.h"
#include "velmo/settings/settings_texts.h"
#include "velmo/sources/mac_watched_folders.h"

#include <QDir>
#include <QPointer>

namespace velmo {

namespace {

QStringList musicFilters()
{
    // The archive extension is appended after the sorted audio extensions, so it comes last in the
    // filter.
    return {panelNameFilter(QStringLiteral("Audio files and ZIP archives"),
        VelmoTransferContract::sortedAcceptedExtensions() << QStringLiteral("zip"))};
}

// Files and folders through the chooser, several at once.
OpenPanel musicPanel(const QString &title, const QString &message)
{
    OpenPanel panel;
    panel.title = title;
    panel.prompt = QStringLiteral("Import");
    panel.message = message;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = true;
    panel.chooseFilesTitle = QStringLiteral("Choose Files…");
    panel.chooseFolderTitle = QStringLiteral("Choose Folder…");
    panel.nameFilters = musicFilters();
    return panel;
}

} // namespace

MacAddMusicSettingsModel::MacAddMusicSettingsModel(MacLibrary &library, MacWatchedFolders &watched,
    FilePanelPresenter &panels, std::function<void(const QString &)> report, std::function<Date()> now, QObject *parent)
    : QObject(parent),
      m_library(library),
      m_watched(watched),
      m_panels(panels),
      m_report(std::move(report)),
      m_now(std::move(now))
{
    m_ticker.setInterval(1000);
    // A tick refreshes only the remaining-time text; it does not emit importChanged, so the other
    // bindings are not read again every second.
    connect(&m_ticker, &QTimer::timeout, this, &MacAddMusicSettingsModel::updateRemainingText);
    // The braced list needs one common type, so a signal added here must have the same signature
    // as the others.
    for (auto signal :
        {&MacLibrary::isImportingChanged, &MacLibrary::statusChanged, &MacLibrary::importCompletedChanged,
            &MacLibrary::importTotalChanged, &MacLibrary::importStartedAtChanged, &MacLibrary::notImportedFilesChanged})
        connect(&library, signal, this, &MacAddMusicSettingsModel::importStateChanged);
    // Covers a model created while an import is already running: no signal may be due soon, so the
    // ticker and the text are set up now.
    importStateChanged();
}

bool MacAddMusicSettingsModel::isImporting() const
{
    return m_library.isImporting();
}

QString MacAddMusicSettingsModel::status() const
{
    return m_library.status();
}

QString MacAddMusicSettingsModel::countsText() const
{
    // Until there is a total the text is empty, which avoids showing "0 of 0".
    if (m_library.importTotal() < 1)
        return {};
    return QStringLiteral("%1 of %2").arg(m_library.importCompleted()).arg(m_library.importTotal());
}

QStringList MacAddMusicSettingsModel::notImportedFiles() const
{
    // Hidden during an import, so a list from an earlier run does not appear beside live progress.
    // notImportedText() counts this filtered list and therefore sees zero files at that time.
    return isImporting() ? QStringList() : m_library.notImportedFiles();
}

QString MacAddMusicSettingsModel::notImportedText() const
{
    return ImportSummary::notImportedText(notImportedFiles().size());
}

double MacAddMusicSettingsModel::progressFraction() const
{
    return m_library.importProgress();
}

QString MacAddMusicSettingsModel::importRemainingText(const MacLibrary &library, Date now)
{
    // The time is a parameter, so the sentence depends only on the library's state and the clock
    // the caller chose.
    return remainingTimeSentence(library.estimatedImportTimeRemaining(now), library.importCompleted(),
        QStringLiteral("Calculating time remaining…"));
}

void MacAddMusicSettingsModel::importStateChanged()
{
    // The ticker runs only while the live block shows.
    if (m_library.isImporting() && !m_ticker.isActive())
        m_ticker.start();
    else if (!m_library.isImporting())
        m_ticker.stop();
    // Must run on stopping too: with the ticker off, no later tick would clear the last sentence.
    updateRemainingText();
    Q_EMIT importChanged();
}

void MacAddMusicSettingsModel::updateRemainingText()
{
    const QString text = m_library.isImporting() ? importRemainingText(m_library, m_now()) : QString();
    // Ticks often produce the same sentence; comparing first keeps remainingTextChanged for real
    // changes.
    if (text == m_remainingText)
        return;
    m_remainingText = text;
    Q_EMIT remainingTextChanged();
}

void MacAddMusicSettingsModel::connectNASFolder()
{
    // Runs on by itself, and its scan after the window closes.
    QCoro::Task<> flow = runConnectNASFolder();
    // Dropping a QCoro task does not cancel its coroutine, so the flow continues after this method
    // returns. The same holds for the two methods below.
    Q_UNUSED(flow);
}

void MacAddMusicSettingsModel::chooseMusicFiles()
{
    QCoro::Task<> flow = runChooseMusicFiles();
    Q_UNUSED(flow);
}

void MacAddMusicSettingsModel::importAirDroppedMusic()
{
    QCoro::Task<> flow = runImportAirDroppedMusic();
    Q_UNUSED(flow);
}

QCoro::Task<> MacAddMusicSettingsModel::runConnectNASFolder()
{
    OpenPanel panel;
    panel.title = QStringLiteral("Connect a NAS Music Folder");
    panel.prompt = QStringLiteral("Watch Folder");
    panel.message = QStringLiteral(
        "Mount your NAS share in your file manager, then choose its music folder. Velmo will keep that folder in "
        "sync whenever this computer is active.");
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = false;
    const QPointer<MacAddMusicSettingsModel> self(this);
    // The service pointers are copied into the coroutine before it suspends, so the later steps do
    // not reach them through this object.
    MacWatchedFolders *watched = &m_watched;
    MacLibrary *library = &m_library;
    QCoro::Task<std::optional<QStringList>> choosing = m_panels.runOpenPanel(panel);
    const std::optional<QStringList> chosen = co_await std::move(choosing);
    // The model may have been destroyed while the panel was open, so self is tested before any
    // member is used. The emptiness test also protects constFirst() below, which needs at least
    // one entry.
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    if (!watched->addFolder(chosen->constFirst())) {
        // Nothing suspends between the self check and this call, so m_report still exists here.
        m_report(QStringLiteral("That folder is already watched, or Velmo could not keep permission to access it."));
        co_return;
    }
    // Owned by the service: runs to its end whatever happens to the window.
    QCoro::Task<MacWatchedFolders::ScanResult> scan = watched->scanAfterCurrent(*library);
    Q_UNUSED(scan);
}

QCoro::Task<> MacAddMusicSettingsModel::runChooseMusicFiles()
{
    OpenPanel panel = musicPanel(QStringLiteral("Import music into Velmo"),
        QStringLiteral("Choose music files or folders, including folders on a plugged-in drive."));
    MacLibrary *library = &m_library;
    const QPointer<MacAddMusicSettingsModel> self(this);
    QCoro::Task<std::optional<QStringList>> choosing = m_panels.runOpenPanel(panel);
    const std::optional<QStringList> chosen = co_await std::move(choosing);
    if (!self || !chosen)
        co_return;
    // The panel accepts files and folders together, so this one call may carry a mixture of both.
    library->importFiles(*chosen, false);
}

QCoro::Task<> MacAddMusicSettingsModel::runImportAirDroppedMusic()
{
    OpenPanel panel = musicPanel(QStringLiteral("Import AirDropped Music"),
        QStringLiteral("Select music AirDropped from your iPhone. It is normally saved in Downloads."));
    // Only the starting folder differs from the general import: a home of /home/user gives
    // /home/user/Downloads, and the user can still choose elsewhere.
    panel.startFolder = QDir::home().filePath(QStringLiteral("Downloads"));
    MacLibrary *library = &m_library;
    const QPointer<MacAddMusicSettingsModel> self(this);
    QCoro::Task<std::optional<QStringList>> choosing = m_panels.runOpenPanel(panel);
    const std::optional<QStringList> chosen = co_await std::move(choosing);
    if (!self || !chosen)
        co_return;
    library->importFiles(*chosen, false);
}

} // namespace velmo
