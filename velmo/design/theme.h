#pragma once

#include "velmo/design/mac_appearance.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velmo {

class DesktopAppearance;
class MacTheme;

// What the views draw with: the accent as a colour, the colour scheme in
// effect, the label colours and the text styles. A per-engine QML
// singleton: whoever owns an engine makes one over the theme and the
// desktop's appearance and hands it to the engine with `provide` before
// loading anything.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString accentChoice READ accentChoice WRITE setAccentChoice NOTIFY changed)
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY changed)
    // The surfaces of standard controls (menus, dialogs, buttons, fields),
    // so that they follow the appearance as their texts do.
    Q_PROPERTY(QColor controlWindow READ controlWindow NOTIFY changed)
    Q_PROPERTY(QColor controlBase READ controlBase NOTIFY changed)
    Q_PROPERTY(QColor controlButton READ controlButton NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    // The desktop asks for less motion: self-driven animations stand still.
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
public:
    // `fontFamily` empty: the application's font.
    Theme(MacTheme &theme, DesktopAppearance &desktop, const QString &fontFamily = {}, QObject *parent = nullptr);

    QString accentChoice() const;
    // An unknown name is refused with a warning.
    void setAccentChoice(const QString &accent);
    QString appearance() const;
    void setAppearance(const QString &appearance);

    ColorScheme colorScheme() const;
    bool dark() const { return colorScheme() == ColorScheme::dark; }
    QColor accent() const;
    QColor primaryText() const;
    QColor secondaryText() const;
    QColor tertiaryText() const;
    QColor controlWindow() const { return dark() ? QColor(0x1e, 0x20, 0x26) : QColor(0xec, 0xee, 0xf1); }
    QColor controlBase() const { return dark() ? QColor(0x2a, 0x2d, 0x34) : QColor(0xff, 0xff, 0xff); }
    QColor controlButton() const { return dark() ? QColor(0x3a, 0x3d, 0x44) : QColor(0xf4, 0xf5, 0xf7); }
    QString fontFamily() const { return m_fontFamily; }
    bool reduceMotion() const;

    // The font of a text style ("largeTitle" … "caption2"); with
    // `monospacedDigits`, from a family whose digits share one width.
    Q_INVOKABLE QFont font(const QString &style, bool monospacedDigits = false) const;
    // An accent's colour in either scheme, for swatches.
    Q_INVOKABLE QColor accentColor(const QString &accent, bool dark) const;

    static void provide(QQmlEngine &engine, Theme &theme);
    // Called by the engine: the instance `provide` gave it.
    static Theme *create(QQmlEngine *engine, QJSEngine *);

Q_SIGNALS:
    void changed();
    void reduceMotionChanged();

private:
    struct State {
        QString accentChoice;
        QString appearance;
        ColorScheme scheme;
        bool operator==(const State &) const = default;
    };
    State state() const;
    void refresh();

    MacTheme &m_theme;
    DesktopAppearance &m_desktop;
    QString m_fontFamily;
    QString m_digitsFamily;
    State m_state;
};

} // namespace velmo
