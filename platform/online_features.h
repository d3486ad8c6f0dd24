#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace velmo {

class UserDefaults;

// The one switch that allows or forbids every feature that talks to the
// network. It lives this low so that the network session and every online
// client can read it.
class OnlineFeatures : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    static inline const QString kEnabledKey = QStringLiteral("online.enabled");

    // Reads the stored switch: a missing value, or one that is not a
    // Boolean, reads as on. Writes nothing.
    explicit OnlineFeatures(UserDefaults &defaults, QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    // Every assignment stores the value and calls `onChange`, also one that
    // changes nothing; observers hear only a real change.
    void setEnabled(bool enabled);

    // Called after every assignment with the current value; the service
    // container installs it.
    std::function<void(bool)> onChange;

Q_SIGNALS:
    void enabledChanged(bool enabled);

private:
    UserDefaults &m_defaults;
    bool m_enabled;
};

} // namespace velmo
