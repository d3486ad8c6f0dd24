/*
 * Presents the watched folders and their scan state to a view, and passes the user's actions on to
 * MacWatchedFolders. It keeps no copy of that state: the getters read it afresh, and the signals
 * only say when to read again. The library, the folders and the panel presenter are held by
 * reference and have to outlive this object.
 */
#include "velmo/tools/mac_watched_folders_view.h"

#include "platform/file_panel_presenter.h"
#include "velmo/library/mac_library.h"
#include "velmo/sources/mac_watched_folders.h"

#include <QPointer>
#include <QVariantMap>

namespace velmo {

MacWatchedFoldersView::MacWatchedFoldersView(
    MacLibrary &library, MacWatchedFolders &watched, FilePanelPresenter &panels, QObject *parent)
    : QObject(parent), m_library(library), m_watched(watched), m_panels(panels)
{
    connect(&watched, &MacWatchedFolders::foldersChanged, this, &MacWatchedFoldersView::foldersChanged);
    // The same signal is passed on a second time because scanEnabled() depends on whether there
    // are folders.
    connect(&watched, &MacWatchedFolders::foldersChanged, this, &MacWatchedFoldersView::scanChanged);
    // Looping over the signals in one braced list works only while they all have the same
    // signature.
    for (auto signal :
        {&MacWatchedFolders::scanningChanged, &MacWatchedFolders::statusChanged, &MacWatchedFolders::scanPhaseChanged,
            &MacWatchedFolders::scanCompletedFilesChanged, &MacWatchedFolders::scanTotalFilesChanged})
        connect(&watched, signal, this, &MacWatchedFoldersView::scanChanged);
}

QVariantList MacWatchedFoldersView::folders() const
{
    QVariantList rows;
    // The id goes out as text without braces; stopWatching() parses it back.
    for (const MacWatchedFolders::Folder &folder : m_watched.folders())
        rows.append(QVariantMap {{QStringLiteral("id"), folder.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), folder.name}, {QStringLiteral("pathHint"), folder.pathHint}});
    return rows;
}

bool MacWatchedFoldersView::scanning() const
{
    return m_watched.scanning();
}

QString MacWatchedFoldersView::scanButtonTitle() const
{
    return scanning() ? QStringLiteral("Scanning…") : QStringLiteral("Scan Now");
}

bool MacWatchedFoldersView::scanEnabled() const
{
    return !scanning() && !m_watched.folders().isEmpty();
}

QString MacWatchedFoldersView::status() const
{
    return m_watched.status();
}

bool MacWatchedFoldersView::showsProgressBar() const
{
    // The bar waits for the import phase and a known total, so it does not show while the total is
    // 0.
    return m_watched.scanPhase() == MacWatchedFolders::ScanPhase::importing && m_watched.scanTotalFiles() > 0;
}

double MacWatchedFoldersView::progress() const
{
    const qint64 total = m_watched.scanTotalFiles();
    // With no files the result is 0 instead of a division by zero. Otherwise 30 of 120 files give
    // 0.25; without the casts, integer division would give 0.
    return total > 0 ? double(m_watched.scanCompletedFiles()) / double(total) : 0.0;
}

void MacWatchedFoldersView::addWatchedFolder()
{
    // Runs on by itself, and its scan after the sheet closes.
    QCoro::Task<> flow = runAddWatchedFolder();
    Q_UNUSED(flow);
}

// The view may be destroyed while the panel is open, so what is needed after the await is copied
// into locals first and no member is used later. The library is a plain pointer and has to outlive
// the panel.
QCoro::Task<> MacWatchedFoldersView::runAddWatchedFolder()
{
    OpenPanel panel;
    panel.title = QStringLiteral("Watch a Music Folder");
    panel.prompt = QStringLiteral("Watch Folder");
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = false;
    const QPointer<MacWatchedFolders> watched(&m_watched);
    MacLibrary *library = &m_library;
    QCoro::Task<std::optional<QStringList>> choosing = m_panels.runOpenPanel(panel);
    const std::optional<QStringList> chosen = co_await std::move(choosing);
    // The order matters, as each test guards the next. A vanished folder list, a cancelled panel,
    // an empty choice or a folder that addFolder() turns down ends the flow without a scan.
    if (!watched || !chosen || chosen->isEmpty() || !watched->addFolder(chosen->constFirst()))
        co_return;
    QCoro::Task<MacWatchedFolders::ScanResult> scan = watched->scanAfterCurrent(*library);
    Q_UNUSED(scan);
}

void MacWatchedFoldersView::scanNow()
{
    QCoro::Task<MacWatchedFolders::ScanResult> scan = m_watched.scan(m_library);
    // The task is dropped on purpose: the scan goes on, and its progress arrives through the
    // connected signals.
    Q_UNUSED(scan);
}

void MacWatchedFoldersView::stopWatching(const QString &id)
{
    // Text that is not a UUID becomes a null QUuid and is passed on as such.
    m_watched.removeFolder(QUuid::fromString(id));
}

} // namespace velmo
