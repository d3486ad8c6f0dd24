/*
 * Connects the Gemini settings to their stores: the switch lives in the user defaults, the model
 * id and the key in the AI configuration. The object itself holds only the typed text, the last
 * result message and the working flag. Setters for stored values emit nothing; the stores'
 * signals, connected in the constructor, refresh QML. Saving and removing are coroutines that
 * exclude each other through the working flag.
 */
#include "velmo/settings/direct_gemini_settings_model.h"

#include "platform/desktop/url_opener.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"

#include <QPointer>

namespace velmo {

DirectGeminiSettingsModel::DirectGeminiSettingsModel(
    AIConfig &config, UserDefaults &defaults, UrlOpener &opener, QUrl apiKeyPage, QObject *parent)
    : QObject(parent), m_config(config), m_defaults(defaults), m_opener(opener), m_apiKeyPage(std::move(apiKeyPage))
{
    // The first key changes `enabled`, the second `canSwitchGemini`; both properties share one
    // signal.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == AIConfig::kGeminiEnabledKey || key == OnlineFeatures::kEnabledKey)
            Q_EMIT settingsChanged();
    });
    // A stored key affects both the status line and the Remove button, which have separate
    // signals.
    connect(&config, &AIConfig::hasKeyChanged, this, [this] {
        Q_EMIT settingsChanged();
        Q_EMIT enablingChanged();
    });
    connect(&config, &AIConfig::modelChanged, this, &DirectGeminiSettingsModel::modelChanged);
}

QUrl DirectGeminiSettingsModel::ofThisBuild()
{
    return QUrl(QStringLiteral(VELMO_GEMINI_API_KEY_URL));
}

bool DirectGeminiSettingsModel::enabled() const
{
    return m_defaults.boolValue(AIConfig::kGeminiEnabledKey).value_or(false);
}

void DirectGeminiSettingsModel::setEnabled(bool enabled)
{
    m_defaults.set(AIConfig::kGeminiEnabledKey, enabled);
}

bool DirectGeminiSettingsModel::canSwitchGemini() const
{
    // An unset online switch counts as on, while an unset Gemini switch counts as off.
    return m_defaults.boolValue(OnlineFeatures::kEnabledKey).value_or(true);
}

void DirectGeminiSettingsModel::setKey(const QString &key)
{
    if (key == m_key)
        return;
    // Taken before the change so that the buttons are announced only when the answer flips: going
    // from "" to "a" does so, from "a" to "ab" doesn't.
    const bool couldSave = canSaveKey();
    m_key = key;
    Q_EMIT keyChanged();
    if (canSaveKey() != couldSave)
        Q_EMIT enablingChanged();
}

bool DirectGeminiSettingsModel::canSaveKey() const
{
    return !m_isWorking && !m_key.trimmed().isEmpty();
}

bool DirectGeminiSettingsModel::canRemoveKey() const
{
    return !m_isWorking && m_config.hasKey();
}

QString DirectGeminiSettingsModel::model() const
{
    return m_config.model();
}

void DirectGeminiSettingsModel::setModel(const QString &model)
{
    m_config.setModel(model);
}

QString DirectGeminiSettingsModel::statusMessage() const
{
    return DirectGeminiTransport::statusMessage(m_defaults, m_config.hasKey());
}

QCoro::Task<> DirectGeminiSettingsModel::saveKey()
{
    if (m_isWorking)
        co_return;
    // The model may be destroyed during a wait, so this is checked after each co_await before any
    // member is touched.
    const QPointer<DirectGeminiSettingsModel> self(this);
    setWorking(true);
    // A copy, because m_key can change during the waits and the check below must compare the text
    // that was submitted.
    const QString typed = m_key;
    QCoro::Task<> applying = m_config.applyKey(typed);
    co_await applying;
    if (!self)
        co_return;
    QCoro::Task<std::optional<QString>> reading = m_config.storedAPIKey();
    const std::optional<QString> stored = co_await reading;
    if (!self)
        co_return;
    // Success is judged by the value read back, compared with the trimmed input; a missing or
    // different value reports failure.
    setKeyMessage(stored && *stored == typed.trimmed() ? kSavedMessage : kSaveFailedMessage);
    // Cleared while still working: canSaveKey() is false before and after, so the buttons are
    // announced once, by setWorking().
    setKey(QString());
    setWorking(false);
}

QCoro::Task<> DirectGeminiSettingsModel::removeKey()
{
    if (m_isWorking)
        co_return;
    const QPointer<DirectGeminiSettingsModel> self(this);
    setWorking(true);
    QCoro::Task<> removing = m_config.removeKey();
    co_await removing;
    if (!self)
        co_return;
    // A key still present after the removal means that it failed.
    setKeyMessage(m_config.hasKey() ? kRemoveFailedMessage : kRemovedMessage);
    setWorking(false);
}

void DirectGeminiSettingsModel::startSavingKey()
{
    // Dropping a QCoro task doesn't cancel it; the coroutine runs on to its end.
    QCoro::Task<> task = saveKey();
    Q_UNUSED(task);
}

void DirectGeminiSettingsModel::startRemovingKey()
{
    QCoro::Task<> task = removeKey();
    Q_UNUSED(task);
}

void DirectGeminiSettingsModel::openAPIKeyPage()
{
    if (!m_apiKeyPage.isEmpty())
        m_opener.open(m_apiKeyPage);
}

void DirectGeminiSettingsModel::setWorking(bool working)
{
    if (working == m_isWorking)
        return;
    m_isWorking = working;
    Q_EMIT workingChanged();
    Q_EMIT enablingChanged();
}

void DirectGeminiSettingsModel::setKeyMessage(const QString &message)
{
    if (message == m_keyMessage)
        return;
    m_keyMessage = message;
    Q_EMIT keyMessageChanged();
}

} // namespace velmo
