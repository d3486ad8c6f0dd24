#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmo {

// The AI provider's key and model settings, which the Gemini settings edit.
// The key lives only in the system keyring, which answers asynchronously:
// the key operations are jobs to await. Lives on the main thread. The base
// answers as a configuration that holds no key and keeps nothing; the
// application's is `KeyringAIConfig`.
class AIConfig : public QObject {
    Q_OBJECT
public:
    // The one model provider.
    enum class Provider { gemini };

    static inline const QString kGeminiEnabledKey = QStringLiteral("ai.gemini.enabled");
    static inline const QString kGeminiModelKey = QStringLiteral("ai.gemini.model");
    // Where the key is kept in the system keyring.
    static inline const QString kCredentialService = QStringLiteral("app.velmo.gemini");
    static inline const QString kAPIKeyAccount = QStringLiteral("api-key");

    using QObject::QObject;

    Provider provider() const { return Provider::gemini; }
    // Whether a non-empty key is stored, as last learnt from the keyring.
    virtual bool hasKey() const { return false; }
    // The model id; every assignment is written to "ai.gemini.model" as given.
    virtual QString model() const { return {}; }
    virtual void setModel(const QString &model) { Q_UNUSED(model); }

    // Run after a key was saved and read back.
    void setOnKeyApplied(std::function<void()> hook) { m_onKeyApplied = std::move(hook); }

    // Stores the trimmed key (none left: removes it) and refreshes `hasKey`;
    // a failed save leaves `hasKey` as it was.
    virtual QCoro::Task<> applyKey(QString text)
    {
        Q_UNUSED(text);
        co_return;
    }
    // Deletes the key; `hasKey` turns false unless the keyring refused.
    virtual QCoro::Task<> removeKey() { co_return; }
    // The stored key when there is a non-empty one.
    virtual QCoro::Task<std::optional<QString>> storedAPIKey() { co_return std::nullopt; }

Q_SIGNALS:
    void hasKeyChanged();
    void modelChanged();

protected:
    const std::function<void()> &onKeyApplied() const { return m_onKeyApplied; }

private:
    std::function<void()> m_onKeyApplied;
};

} // namespace velmo
