#pragma once

#include "velmo/design/glass_panel_samples.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The gallery page's model: what the design system offers, to be looked at
// in one place.
class GalleryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Handed to the gallery page")
    Q_PROPERTY(velmo::GlassPanelSamples *panels READ panels CONSTANT)
    Q_PROPERTY(QStringList accents READ accents CONSTANT)
    Q_PROPERTY(QStringList textStyles READ textStyles CONSTANT)
    Q_PROPERTY(QStringList symbols READ symbols CONSTANT)
public:
    explicit GalleryModel(QObject *parent = nullptr);

    GlassPanelSamples *panels() { return &m_panels; }
    // Accent names, in the settings' order.
    QStringList accents() const;
    // Text style names, largest first.
    QStringList textStyles() const;
    // Every symbol name of the table.
    QStringList symbols() const;

private:
    GlassPanelSamples m_panels;
};

} // namespace velmo
