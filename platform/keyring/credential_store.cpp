#include "platform/keyring/credential_store.h"

namespace velmo {

void InMemoryCredentialStore::read(const QString &account, ReadDone done)
{
    const auto item = m_items.constFind(account);
    done(item == m_items.constEnd() ? std::nullopt : std::optional<QString>(*item));
}

void InMemoryCredentialStore::store(const QString &account, const QString &value)
{
    m_items.insert(account, value);
}

void InMemoryCredentialStore::remove(const QString &account)
{
    m_items.remove(account);
}

} // namespace velmo
