#pragma once

#include "velmo/settings/accent_swatch_model.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class MacTheme;
class UserDefaults;

// The appearance card: the look (studio, light, dark), the accent
// swatches, and putting the standard window icon back.
class MacAppearanceSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its appearance settings.")
    Q_PROPERTY(int appearanceIndex READ appearanceIndex WRITE setAppearanceIndex NOTIFY appearanceChanged)
    Q_PROPERTY(QStringList appearanceLabels READ appearanceLabels CONSTANT)
    Q_PROPERTY(QStringList appearanceSymbols READ appearanceSymbols CONSTANT)
    Q_PROPERTY(AccentSwatchModel *accents READ accents CONSTANT)

public:
    MacAppearanceSettingsModel(MacTheme &theme, UserDefaults &defaults, QObject *parent = nullptr);

    int appearanceIndex() const;
    void setAppearanceIndex(int index);
    QStringList appearanceLabels() const;
    QStringList appearanceSymbols() const;
    AccentSwatchModel *accents() { return &m_accents; }

    Q_INVOKABLE void chooseAccent(int index);
    // Turns icon matching off and shows the standard window icon.
    Q_INVOKABLE void restoreStandardIcon();

Q_SIGNALS:
    void appearanceChanged();

private:
    MacTheme &m_theme;
    UserDefaults &m_defaults;
    AccentSwatchModel m_accents;
};

} // namespace velmo
