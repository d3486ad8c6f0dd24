#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velmo {

// The numbers and texts of the main window's overlays and of the cover-size
// popover, as functions of values.

// What the watched-folder scan banner shows.
struct ScanBannerProgress {
    enum class Phase { listing, importing };
    std::optional<Phase> phase {};
    qint64 completedFiles = 0;
    qint64 totalFiles = 0;
};

struct ScanBannerTexts {
    QString title;
    // "12 of 40"; empty: no counter.
    QString counter;
    // The bar in place of the waiting caption.
    bool showsBar = false;
    // completed / total while the bar shows, else 0.
    double fraction = 0;

    friend bool operator==(const ScanBannerTexts &, const ScanBannerTexts &) = default;
};
ScanBannerTexts scanBannerTexts(const ScanBannerProgress &progress);

inline const QString kScanBannerCaption = QStringLiteral("Velmo stays ready while it searches this folder.");

// The settings panel in a window content of `space`: 32 to each side and 24
// above and below, at most 920 × 760, at least 540 × 500.
QSizeF settingsPanelSize(QSizeF space);

// The cover size factor's bounds.
inline constexpr double kCoverScaleMinimum = 0.65;
inline constexpr double kCoverScaleMaximum = 1.6;

// The factor as a whole percentage, halves away from zero.
int coverSizePercent(double scale);
// "120%", and "120 percent" for accessibility.
QString coverSizePercentText(double scale);
QString coverSizeSpokenPercent(double scale);
// Reset applies once the factor is 0.001 or more away from 1.
bool coverSizeResetEnabled(double scale);
// The knob follows a value changed elsewhere only when it moved more than
// 0.0001 from where the knob stands.
bool coverSizeKnobFollows(double knob, double value);

// The paths of the local files among URLs (dragged, dropped or chosen in a
// panel), in order. The window takes a drag only when there is one: web
// links and other views' drags go past it.
QStringList localFilePaths(const QList<QUrl> &urls);

} // namespace velmo
