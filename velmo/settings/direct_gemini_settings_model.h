#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace velmo {

class AIConfig;
class UrlOpener;
class UserDefaults;

// The Gemini block of the "Online Features" card: the "Use Google Gemini"
// switch, the masked key field with Save and Remove, the model id and the
// status sentences. The typed key lives only in `key` and in the call that
// stores it; the keyring answers asynchronously, and while a key job runs the
// field and both buttons take no input. The status line reads the stored
// switches and the configuration's cached `hasKey`, never the keyring.
class DirectGeminiSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its cards.")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool canSwitchGemini READ canSwitchGemini NOTIFY settingsChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY workingChanged)
    Q_PROPERTY(bool canSaveKey READ canSaveKey NOTIFY enablingChanged)
    Q_PROPERTY(bool canRemoveKey READ canRemoveKey NOTIFY enablingChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY settingsChanged)
    Q_PROPERTY(QString keyMessage READ keyMessage NOTIFY keyMessageChanged)
    Q_PROPERTY(bool showsAPIKeyLink READ showsAPIKeyLink CONSTANT)

public:
    static inline const QString kSavedMessage = QStringLiteral("API key saved in this computer's system keyring.");
    static inline const QString kSaveFailedMessage
        = QStringLiteral("Could not save the API key. Check that your login keyring is unlocked.");
    static inline const QString kRemovedMessage = QStringLiteral("API key removed.");
    static inline const QString kRemoveFailedMessage
        = QStringLiteral("Could not remove the API key. Check your system keyring.");

    // `apiKeyPage`: where "Get an API Key" leads; empty: not drawn.
    DirectGeminiSettingsModel(AIConfig &config, UserDefaults &defaults, UrlOpener &opener,
        QUrl apiKeyPage = ofThisBuild(), QObject *parent = nullptr);

    // This build's API-key page; empty when none is configured.
    static QUrl ofThisBuild();

    bool enabled() const;
    void setEnabled(bool enabled);
    bool canSwitchGemini() const;
    QString key() const { return m_key; }
    void setKey(const QString &key);
    bool isWorking() const { return m_isWorking; }
    bool canSaveKey() const;
    bool canRemoveKey() const;
    QString model() const;
    void setModel(const QString &model);
    QString statusMessage() const;
    QString keyMessage() const { return m_keyMessage; }
    bool showsAPIKeyLink() const { return !m_apiKeyPage.isEmpty(); }

    // Stores the typed key, reads it back and says whether it took; the field
    // is emptied whatever the outcome.
    QCoro::Task<> saveKey();
    QCoro::Task<> removeKey();

    // The buttons: the tasks above run on by themselves.
    Q_INVOKABLE void startSavingKey();
    Q_INVOKABLE void startRemovingKey();
    Q_INVOKABLE void openAPIKeyPage();

Q_SIGNALS:
    void settingsChanged();
    void keyChanged();
    void workingChanged();
    void enablingChanged();
    void modelChanged();
    void keyMessageChanged();

private:
    void setWorking(bool working);
    void setKeyMessage(const QString &message);

    AIConfig &m_config;
    UserDefaults &m_defaults;
    UrlOpener &m_opener;
    QUrl m_apiKeyPage;
    QString m_key;
    QString m_keyMessage;
    bool m_isWorking = false;
};

} // namespace velmo
