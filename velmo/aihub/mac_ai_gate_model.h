#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class AIConfig;
class MacNavigationRequests;
class UserDefaults;

// Whether the AI part of a hub screen may show: only while a route is
// usable (here Gemini: Online Features on, Gemini on, a key stored), else
// the setup card with the transport's sentence and a way to the settings.
// The key's presence is the configuration's cached flag, never a keyring
// read; the decision is made again whenever a switch or that flag changes.
class MacAIGateModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A hub screen makes its gate.")
    Q_PROPERTY(bool usable READ usable NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString buttonTitle READ buttonTitle CONSTANT)

public:
    // All three must outlive the gate.
    MacAIGateModel(
        UserDefaults &defaults, AIConfig &config, MacNavigationRequests &navigation, QObject *parent = nullptr);

    bool usable() const { return m_usable; }
    // What is missing, or that Gemini is ready.
    QString message() const { return m_message; }
    QString symbol() const { return QStringLiteral("sparkles"); }
    QString title() const { return QStringLiteral("Set up Google Gemini"); }
    QString buttonTitle() const { return QStringLiteral("Open AI Settings"); }

    // Asks the main window for its settings, under a new request id.
    Q_INVOKABLE void openSettings();

Q_SIGNALS:
    void changed();

private:
    void evaluate();

    UserDefaults &m_defaults;
    AIConfig &m_config;
    MacNavigationRequests &m_navigation;
    bool m_usable = false;
    QString m_message;
};

} // namespace velmo
