#pragma once

#include "velmo/browse/artwork_blur.h"
#include "velmo/design/grooves.h"
#include "velmo/design/mac_appearance.h"

#include <QColor>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace velmo {

// What the player ambience draws over the vinyl field in one colour scheme:
// the cover enlarged, blurred, saturated and faded, a diagonal gradient
// over it, and the grooves.
struct PlayerAmbienceValues {
    double artworkScale = 1;
    double blurRadius = 0; // [points]
    double saturation = 1;
    double artworkOpacity = 0;
    // Top-leading to bottom-trailing, three even stops.
    std::array<QColor, 3> gradient;
    double groovesOpacity = 0;

    bool operator==(const PlayerAmbienceValues &) const = default;
};

PlayerAmbienceValues playerAmbienceValues(ColorScheme scheme);

// About (0.24 w, 0.5 h): 32, 66, 100 … below the diagonal, white at 0.1.
inline constexpr GrooveLayout kPlayerGrooves {0.24, 0.5, 32, 34};
QColor playerGrooveStroke();

// The blurred cover for an ambience of `size` points. Sizes fall into
// classes (the longer side rounded up to 256), so that one blur serves a
// window while it is resized a little: a reduced copy an eighth of the
// class across, blurred in proportion to how far the view enlarges it.
// An empty size has no blur (edge 0).
ArtworkBlur ambienceArtworkBlur(QSizeF size);

// The ambience's values and its blurred cover's address for QML.
class PlayerAmbienceStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY lookChanged)
    // The cover's key in the artwork cache; empty: none.
    Q_PROPERTY(QString artworkKey READ artworkKey WRITE setArtworkKey NOTIFY artworkKeyChanged)
    // The ambience's size [points].
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY areaSizeChanged)
    // "image://artworkblur/…", empty without a cover or a size.
    Q_PROPERTY(QString artworkSource READ artworkSource NOTIFY artworkSourceChanged)
    Q_PROPERTY(double artworkScale READ artworkScale NOTIFY lookChanged)
    Q_PROPERTY(double artworkOpacity READ artworkOpacity NOTIFY lookChanged)
    Q_PROPERTY(QVariantList gradient READ gradient NOTIFY lookChanged)
    Q_PROPERTY(double groovesOpacity READ groovesOpacity NOTIFY lookChanged)

public:
    using QObject::QObject;

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QString artworkKey() const { return m_artworkKey; }
    void setArtworkKey(const QString &key);
    QSizeF areaSize() const { return m_areaSize; }
    void setAreaSize(QSizeF size);

    QString artworkSource() const { return m_artworkSource; }
    double artworkScale() const { return values().artworkScale; }
    double artworkOpacity() const { return values().artworkOpacity; }
    QVariantList gradient() const;
    double groovesOpacity() const { return values().groovesOpacity; }

Q_SIGNALS:
    void lookChanged();
    void artworkKeyChanged();
    void areaSizeChanged();
    void artworkSourceChanged();

private:
    PlayerAmbienceValues values() const;
    void refreshSource();

    bool m_dark = false;
    QString m_artworkKey;
    QSizeF m_areaSize;
    QString m_artworkSource;
};

} // namespace velmo
