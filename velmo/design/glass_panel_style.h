/*
 * Turns panel settings into ready colours and shadow numbers that QML can bind to. The writable
 * properties are inputs and share one change signal; the read-only ones are results and share
 * another, sent after recomputing. The getters read stored state, and only the fill and the tints
 * do a little more, putting a computed opacity on a base colour.
 */
#pragma once

#include "velmo/design/panel_styles.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// A glass panel's colours for its five parameters, the colour scheme and the
// accent: what GlassPanel.qml draws with.
class GlassPanelStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY inputsChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY inputsChanged)
    Q_PROPERTY(double surfaceOpacity READ surfaceOpacity WRITE setSurfaceOpacity NOTIFY inputsChanged)
    Q_PROPERTY(bool moreTransparent READ moreTransparent WRITE setMoreTransparent NOTIFY inputsChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE setInteractive NOTIFY inputsChanged)

    Q_PROPERTY(QColor fill READ fill NOTIFY valuesChanged)
    Q_PROPERTY(QColor tintTopLeading READ tintTopLeading NOTIFY valuesChanged)
    Q_PROPERTY(QColor tintBottomTrailing READ tintBottomTrailing NOTIFY valuesChanged)
    Q_PROPERTY(QColor rimTopLeading READ rimTopLeading NOTIFY valuesChanged)
    Q_PROPERTY(QColor rimBottomTrailing READ rimBottomTrailing NOTIFY valuesChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY valuesChanged)
    Q_PROPERTY(bool hasShadow READ hasShadow NOTIFY valuesChanged)
    Q_PROPERTY(double shadowRadius READ shadowRadius NOTIFY valuesChanged)
    Q_PROPERTY(double shadowOffsetY READ shadowOffsetY NOTIFY valuesChanged)
    Q_PROPERTY(bool glassMaterial READ glassMaterial NOTIFY valuesChanged)
public:
    // The style is usable at once: the constructor computes the values for the default inputs.
    explicit GlassPanelStyle(QObject *parent = nullptr);

    bool dark() const { return m_dark; }
    // Setting the value already held emits nothing, which holds for all five setters and keeps a
    // repeated binding from causing a redraw.
    void setDark(bool dark);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);
    double surfaceOpacity() const { return m_surfaceOpacity; }
    void setSurfaceOpacity(double opacity);
    bool moreTransparent() const { return m_moreTransparent; }
    void setMoreTransparent(bool moreTransparent);
    bool interactive() const { return m_interactive; }
    void setInteractive(bool interactive);

    // The reference shows the current results, so its contents change with the next recompute.
    const GlassPanelValues &values() const { return m_values; }
    QColor fill() const;
    QColor tintTopLeading() const;
    QColor tintBottomTrailing() const;
    QColor rimTopLeading() const { return m_values.rimTopLeading; }
    QColor rimBottomTrailing() const { return m_values.rimBottomTrailing; }
    QColor shadowColor() const { return m_values.shadow; }
    // Alpha runs from 0 to 255 here, so a fully transparent shadow colour means no shadow,
    // whatever the radius and offset.
    bool hasShadow() const { return m_values.shadow.alpha() > 0; }
    double shadowRadius() const { return m_values.shadowRadius; }
    double shadowOffsetY() const { return m_values.shadowOffsetY; }
    bool glassMaterial() const { return m_values.glassMaterial; }

Q_SIGNALS:
    // One signal serves all five inputs, so a change to one makes bindings on the others read
    // again too.
    void inputsChanged();
    void valuesChanged();

private:
    // Defined in the .cpp file, which is enough because only the setters there use it.
    template<typename T> void assign(T &field, const T &value);
    void recompute();

    bool m_dark = false;
    QColor m_accent;
    double m_surfaceOpacity = 1;
    bool m_moreTransparent = false;
    bool m_interactive = false;
    // Derived from the inputs and written only by recompute; a new input must be passed on there
    // to have an effect.
    GlassPanelValues m_values;
};

} // namespace velmo
