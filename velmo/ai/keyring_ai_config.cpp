/*
 * Keeps the Gemini key in the credential store and holds in memory only a flag for whether there
 * is one. Construction starts one read of the store, and its callback sets the flag, migrates the
 * settings and then announces `loaded`. Applying a key changes the flag only after the store took
 * it and a second read returned. The object may be destroyed while the store works, so code that
 * touches it after a wait tests a `QPointer` first.
 */
#include "velmo/ai/keyring_ai_config.h"

#include "platform/callback_result.h"
#include "platform/keyring/credential_store.h"
#include "platform/user_defaults.h"
#include "velmo/ai/direct_gemini_transport.h"

#include <QPointer>

namespace velmo {

KeyringAIConfig::KeyringAIConfig(std::shared_ptr<CredentialStore> store, UserDefaults &defaults, QObject *parent)
    : AIConfig(parent),
      m_store(std::move(store)),
      m_defaults(defaults),
      m_model(DirectGeminiTransport::normalizedModel(defaults.stringValue(kGeminiModelKey)))
{
    const QPointer<KeyringAIConfig> self(this);
    m_store->read(kAPIKeyAccount, [self](std::optional<QString> key) {
        if (!self)
            return;
        self->setHasKey(key && !key->isEmpty());
        // Needs the flag set just above: the migration is told whether a key exists.
        DirectGeminiTransport::migrateDefaults(self->m_defaults, self->m_hasKey);
        // Set before the signal, so that a slot asking `isLoaded` gets true.
        self->m_loaded = true;
        Q_EMIT self->loaded();
    });
}

void KeyringAIConfig::setModel(const QString &model)
{
    const bool changed = model != m_model;
    m_model = model;
    // Written even when the model is unchanged, since `m_model` began as the normalized form and
    // the stored text may differ.
    m_defaults.set(kGeminiModelKey, model);
    if (changed)
        Q_EMIT modelChanged();
}

QCoro::Task<> KeyringAIConfig::applyKey(QString text)
{
    const QString key = text.trimmed();
    if (key.isEmpty()) {
        QCoro::Task<> removing = removeKey();
        co_await removing;
        co_return;
    }
    // A first key leaves Gemini off: the user turns it on.
    if (!m_defaults.contains(kGeminiEnabledKey))
        m_defaults.set(kGeminiEnabledKey, false);
    const QPointer<KeyringAIConfig> self(this);
    CallbackResult<bool> stored;
    m_store->store(kAPIKeyAccount, key, stored.callback());
    const bool done = co_await stored;
    if (!self || !done)
        co_return;
    // The flag follows what the store now returns, not the text just given to it.
    QCoro::Task<std::optional<QString>> reading = storedAPIKey();
    const std::optional<QString> now = co_await reading;
    if (!self)
        co_return;
    setHasKey(now.has_value());
    if (m_hasKey && onKeyApplied())
        onKeyApplied()();
}

QCoro::Task<> KeyringAIConfig::removeKey()
{
    const QPointer<KeyringAIConfig> self(this);
    CallbackResult<bool> removed;
    m_store->remove(kAPIKeyAccount, removed.callback());
    const bool done = co_await removed;
    if (self && done)
        setHasKey(false);
}

QCoro::Task<std::optional<QString>> KeyringAIConfig::storedAPIKey()
{
    CallbackResult<std::optional<QString>> read;
    m_store->read(kAPIKeyAccount, read.callback());
    const std::optional<QString> key = co_await read;
    co_return key && !key->isEmpty() ? key : std::nullopt;
}

void KeyringAIConfig::setHasKey(bool hasKey)
{
    if (std::exchange(m_hasKey, hasKey) != hasKey)
        Q_EMIT hasKeyChanged();
}

} // namespace velmo
