/*
 * Turns a watched-folder scan's state into the banner's texts. The signals connected in follow()
 * all lead to readFolders(), which reads the whole state afresh and hands it to setProgress(), so
 * the order in which they arrive does not matter.
 */
#include "velmo/mainwindow/mac_watched_folder_scan_banner.h"

#include "velmo/sources/mac_watched_folders.h"

namespace velmo {

MacWatchedFolderScanBanner::MacWatchedFolderScanBanner(QObject *parent) : QObject(parent)
{ }

void MacWatchedFolderScanBanner::follow(MacWatchedFolders *folders)
{
    // Without this the earlier service would still drive the banner, and following the same one
    // twice would connect it twice.
    if (m_folders)
        disconnect(m_folders, nullptr, this, nullptr);
    m_folders = folders;
    if (folders) {
        for (const auto signal : {&MacWatchedFolders::scanningChanged, &MacWatchedFolders::statusChanged,
                 &MacWatchedFolders::scanPhaseChanged, &MacWatchedFolders::scanCompletedFilesChanged,
                 &MacWatchedFolders::scanTotalFilesChanged})
            connect(folders, signal, this, &MacWatchedFolderScanBanner::readFolders);
    }
    // Shows a scan already under way at once, or goes idle when there is no service.
    readFolders();
}

void MacWatchedFolderScanBanner::readFolders()
{
    if (!m_folders) {
        setProgress(false, {}, {});
        return;
    }
    ScanBannerProgress progress;
    // Without a phase, the progress keeps its default one.
    if (const auto &phase = m_folders->scanPhase()) {
        progress.phase = *phase == MacWatchedFolders::ScanPhase::listing ? ScanBannerProgress::Phase::listing
                                                                         : ScanBannerProgress::Phase::importing;
    }
    progress.completedFiles = m_folders->scanCompletedFiles();
    progress.totalFiles = m_folders->scanTotalFiles();
    setProgress(m_folders->scanning(), m_folders->status(), progress);
}

void MacWatchedFolderScanBanner::setProgress(bool scanning, const QString &status, const ScanBannerProgress &progress)
{
    // The finished texts are compared, not the counts, so progress that changes nothing visible
    // sends no signal.
    ScanBannerTexts texts = scanBannerTexts(progress);
    if (scanning == m_scanning && status == m_status && texts == m_texts)
        return;
    m_scanning = scanning;
    m_status = status;
    m_texts = std::move(texts);
    Q_EMIT changed();
}

} // namespace velmo
