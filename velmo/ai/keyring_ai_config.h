#pragma once

#include "velmo/ai/ai_config.h"

#include <memory>

namespace velmo {

class CredentialStore;
class UserDefaults;

// The application's AI configuration: the key in the credential store (the
// system keyring), the switches and the model in the settings. Made, it
// reads the keyring once, then migrates the settings (`loaded` tells when).
// The key itself is never kept here: every request reads it again.
class KeyringAIConfig final : public AIConfig {
    Q_OBJECT
public:
    KeyringAIConfig(std::shared_ptr<CredentialStore> store, UserDefaults &defaults, QObject *parent = nullptr);

    bool hasKey() const override { return m_hasKey; }
    QString model() const override { return m_model; }
    void setModel(const QString &model) override;

    // Whether the first read of the keyring has come back.
    bool isLoaded() const { return m_loaded; }

    QCoro::Task<> applyKey(QString text) override;
    QCoro::Task<> removeKey() override;
    QCoro::Task<std::optional<QString>> storedAPIKey() override;

Q_SIGNALS:
    void loaded();

private:
    void setHasKey(bool hasKey);

    std::shared_ptr<CredentialStore> m_store;
    UserDefaults &m_defaults;
    QString m_model;
    bool m_hasKey = false;
    bool m_loaded = false;
};

} // namespace velmo
