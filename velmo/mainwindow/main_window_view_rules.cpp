/*
 * Works out the sizes, texts and on-off states of the main window's overlays and cover-size
 * popover, and picks the local paths out of URLs; each function depends on its arguments alone.
 */
#include "velmo/mainwindow/main_window_view_rules.h"

#include <algorithm>
#include <cmath>

namespace velmo {

ScanBannerTexts scanBannerTexts(const ScanBannerProgress &progress)
{
    using Phase = ScanBannerProgress::Phase;
    ScanBannerTexts texts;
    // Progress without a phase equals neither value, so it gets the second title and neither
    // counter nor bar.
    texts.title = progress.phase == Phase::listing ? QStringLiteral("Finding your music")
                                                   : QStringLiteral("Adding music to your library");
    const bool importing = progress.phase == Phase::importing;
    if (importing && progress.totalFiles >= 1) {
        texts.counter = QStringLiteral("%1 of %2").arg(progress.completedFiles).arg(progress.totalFiles);
    }
    texts.showsBar = importing && progress.totalFiles > 0;
    // More files completed than the total, say 45 of 40, hold the bar at 1.
    if (texts.showsBar)
        texts.fraction = std::clamp(double(progress.completedFiles) / double(progress.totalFiles), 0.0, 1.0);
    return texts;
}

QSizeF settingsPanelSize(QSizeF space)
{
    // The minimum wins over the margins: a content 500 wide gives 436, raised to 540, while 1000
    // gives 936, cut to 920.
    return {
        std::min(920.0, std::max(space.width() - 64, 540.0)), std::min(760.0, std::max(space.height() - 48, 500.0))};
}

int coverSizePercent(double scale)
{
    // std::round takes halves away from zero.
    return int(std::round(scale * 100));
}

QString coverSizePercentText(double scale)
{
    return QStringLiteral("%1%").arg(coverSizePercent(scale));
}

QString coverSizeSpokenPercent(double scale)
{
    return QStringLiteral("%1 percent").arg(coverSizePercent(scale));
}

bool coverSizeResetEnabled(double scale)
{
    // Finer than the percentage shown: 1.004 reads 100% yet can be reset.
    return std::abs(scale - 1.0) >= 0.001;
}

bool coverSizeKnobFollows(double knob, double value)
{
    return std::abs(knob - value) > 0.0001;
}

QStringList localFilePaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace velmo
