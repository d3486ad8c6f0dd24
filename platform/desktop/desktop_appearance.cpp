/*
 * Follows two desktop preferences, dark colours and reduced motion, through the settings portal on
 * D-Bus. The constructor subscribes to changes first and then asks for the current values without
 * blocking, and a change heard in between outranks the answer still on its way. Dark mode falls
 * back to the application's palette while the portal states no preference. Signals go out only
 * when the resulting value differs from the one before.
 */
#include "platform/desktop/desktop_appearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace velmo {

namespace {

// Limits the wait for a portal that does not answer; the call then ends as an error and the
// current values stay.
constexpr int kPortalTimeoutMs = 3000;

// The portal's Read wraps its value in a second variant; newer portals may
// not.
QVariant unwrapped(QVariant value)
{
    // A doubly wrapped 1 loses both layers and the loop stops at the number; a bare 1 passes
    // through untouched.
    for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

// The number inside.
std::optional<uint> colorSchemeValue(const QVariant &wrapped)
{
    const QVariant value = unwrapped(wrapped);
    bool ok = false;
    // An unreadable value gives nothing instead of 0, since 0 would count as "no preference" and
    // clear one already known.
    const uint number = value.toUInt(&ok);
    return ok ? std::optional<uint>(number) : std::nullopt;
}

// Whether animations are on: a Boolean, nothing else.
std::optional<bool> animationsValue(const QVariant &wrapped)
{
    const QVariant value = unwrapped(wrapped);
    // toBool would also turn numbers and text into an answer, so the type is checked first.
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

} // namespace

DesktopAppearance::DesktopAppearance(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_paletteDark(paletteIsDark())
{
    if (qApp)
        qApp->installEventFilter(this);
    // Without a bus the filter above still works, so dark mode goes on following the palette.
    if (!bus.isConnected())
        return;
    QDBusConnection connection(bus);
    // The slot's argument type must be known by name before connecting.
    qRegisterMetaType<QDBusVariant>();
    connection.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read
        = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kAppearanceNamespace << kColorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(read, kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A setting change that came first is newer than this answer.
        if (reply.isError() || m_heardChange)
            return;
        if (const std::optional<uint> value = colorSchemeValue(QVariant::fromValue(reply.value())))
            setPortalPreference(prefersDark(*value));
    });
    readAnimations(connection);
}

void DesktopAppearance::readAnimations(QDBusConnection &connection)
{
    QDBusMessage read
        = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kInterfaceNamespace << kAnimationsKey;
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(read, kPortalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // Has its own flag, so a colour scheme change does not discard the answer about
        // animations.
        if (reply.isError() || m_heardAnimationsChange)
            return;
        if (const std::optional<bool> animations = animationsValue(QVariant::fromValue(reply.value())))
            setReduceMotion(!*animations);
    });
}

void DesktopAppearance::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    Q_EMIT reduceMotionChanged();
}

bool DesktopAppearance::dark() const
{
    return m_portalPrefersDark.value_or(m_paletteDark);
}

std::optional<bool> DesktopAppearance::prefersDark(uint colorScheme)
{
    // Only 1 and 2 decide; other numbers, 0 included, leave the choice to the palette.
    switch (colorScheme) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

void DesktopAppearance::onSettingChanged(
    const QString &settingsNamespace, const QString &key, const QDBusVariant &value)
{
    if (settingsNamespace == kInterfaceNamespace && key == kAnimationsKey) {
        // Set even when the value turns out unreadable, because the pending answer is older either
        // way.
        m_heardAnimationsChange = true;
        if (const std::optional<bool> animations = animationsValue(QVariant::fromValue(value)))
            setReduceMotion(!*animations);
        return;
    }
    if (settingsNamespace != kAppearanceNamespace || key != kColorSchemeKey)
        return;
    m_heardChange = true;
    if (const std::optional<uint> scheme = colorSchemeValue(QVariant::fromValue(value)))
        setPortalPreference(prefersDark(*scheme));
}

bool DesktopAppearance::eventFilter(QObject *watched, QEvent *event)
{
    // The palette is read again even while the portal decides, so the fallback is current once
    // that preference is withdrawn.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update(m_portalPrefersDark, paletteIsDark());
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::setPortalPreference(std::optional<bool> prefersDark)
{
    update(prefersDark, m_paletteDark);
}

void DesktopAppearance::update(std::optional<bool> portal, bool palette)
{
    // Compares the combined result, not its parts: a palette turning dark while the portal asks
    // for light is stored but emits nothing.
    const bool before = dark();
    m_portalPrefersDark = portal;
    m_paletteDark = palette;
    if (dark() != before)
        Q_EMIT darkChanged(dark());
}

bool DesktopAppearance::paletteIsDark()
{
    // A plain QCoreApplication has no palette to ask, so it counts as light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // Judged by the window background: a grey of 32 out of 255 has a lightness near 0.13 and
    // counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace velmo
