#pragma once

#include "velmo/design/mac_accent.h"
#include "velmo/design/mac_appearance.h"

#include <QObject>

namespace velmo {

class UserDefaults;

// The user's accent and appearance, kept in the settings. One instance,
// owned by the service container; views reach it through `Theme`.
class MacTheme : public QObject {
    Q_OBJECT
public:
    static inline const QString kAccentKey = QStringLiteral("mac.theme.accent");
    static inline const QString kAppearanceKey = QStringLiteral("mac.theme.appearance");

    // Reads both keys (a missing or unknown text reads as peregrine and
    // studio); writes nothing.
    explicit MacTheme(UserDefaults &defaults, QObject *parent = nullptr);

    MacAccent accentChoice() const { return m_accentChoice; }
    MacAppearance appearance() const { return m_appearance; }
    // Each assignment writes its key, also one that changes nothing; only a
    // change is announced.
    void setAccentChoice(MacAccent accent);
    void setAppearance(MacAppearance appearance);

Q_SIGNALS:
    void accentChoiceChanged();
    void appearanceChanged();

private:
    UserDefaults &m_defaults;
    MacAccent m_accentChoice;
    MacAppearance m_appearance;
};

} // namespace velmo
