#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace velmo {

// Whether the desktop asks for dark styling. The settings portal's
// "color-scheme" of "org.freedesktop.appearance" decides (1 dark, 2 light),
// and its changes are followed; with no preference (0) or no portal, a dark
// window colour in the application's palette means dark.
//
// It also tells whether the desktop asks for less motion: "enable-animations"
// of "org.gnome.desktop.interface" through the same portal, false meaning
// reduce; without a portal motion is not reduced. One value for every view.
class DesktopAppearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
public:
    static inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString kColorSchemeKey = QStringLiteral("color-scheme");
    static inline const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString kAnimationsKey = QStringLiteral("enable-animations");

    // Asks the portal on `bus` without waiting; until it answers, the
    // palette decides.
    explicit DesktopAppearance(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool dark() const;
    bool reduceMotion() const { return m_reduceMotion; }

    // The portal's "color-scheme" value: dark (1), light (2), or no
    // preference (anything else).
    static std::optional<bool> prefersDark(uint colorScheme);

Q_SIGNALS:
    void darkChanged(bool dark);
    void reduceMotionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void onSettingChanged(const QString &settingsNamespace, const QString &key, const QDBusVariant &value);

private:
    void setPortalPreference(std::optional<bool> prefersDark);
    void update(std::optional<bool> portal, bool palette);
    void setReduceMotion(bool reduce);
    void readAnimations(QDBusConnection &connection);
    static bool paletteIsDark();

    std::optional<bool> m_portalPrefersDark;
    bool m_paletteDark = false;
    bool m_heardChange = false;
    bool m_reduceMotion = false;
    bool m_heardAnimationsChange = false;
};

} // namespace velmo
