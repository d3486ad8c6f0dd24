#pragma once

#include "velmo/settings/mac_settings_view.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// Makes the settings window anew at each opening and lets the last one go
// when it closes, so that no view state outlives an opening.
class MacSettingsHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application hands the main window its settings host.")
    Q_PROPERTY(MacSettingsView *view READ view NOTIFY viewChanged)

public:
    explicit MacSettingsHost(MacSettingsServices services, QObject *parent = nullptr);

    MacSettingsView *view() const { return m_view; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void viewChanged();

private:
    MacSettingsServices m_services;
    QPointer<MacSettingsView> m_view;
};

} // namespace velmo
