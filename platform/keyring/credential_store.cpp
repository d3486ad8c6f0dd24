/*
 * Keeps the items in a hash and runs each callback inside the call, after the change, so
 * operations need no queue to stay in order.
 */
#include "platform/keyring/credential_store.h"

namespace velmo {

void InMemoryCredentialStore::read(const QString &account, ReadDone done)
{
    const auto item = m_items.constFind(account);
    // The text is copied out before `done` runs, so `done` may change the store.
    done(item == m_items.constEnd() ? std::nullopt : std::optional<QString>(*item));
}

void InMemoryCredentialStore::store(const QString &account, const QString &value, WriteDone done)
{
    m_items.insert(account, value);
    if (done)
        done(true);
}

void InMemoryCredentialStore::remove(const QString &account, WriteDone done)
{
    m_items.remove(account);
    if (done)
        done(true);
}

} // namespace velmo
