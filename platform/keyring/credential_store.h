#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace velmo {

// Secrets kept for the user under one service name, one text per account: the
// stand-in for the platform's keychain. Failures are silent: a read that
// fails gives nothing, a failed store or delete leaves what was there.
// Operations take effect one at a time, in the order of the calls; a read
// sees every store and delete called before it.
class CredentialStore {
public:
    using ReadDone = std::function<void(std::optional<QString>)>;
    // Told whether the store or delete took effect; deleting an item that
    // does not exist counts as done.
    using WriteDone = std::function<void(bool done)>;

    virtual ~CredentialStore() = default;

    // Calls `done` with the account's text, or nothing (no item, unreadable,
    // not UTF-8). `done` may run inside this call.
    virtual void read(const QString &account, ReadDone done) = 0;
    // Stores the text, replacing the account's older item.
    virtual void store(const QString &account, const QString &value, WriteDone done = {}) = 0;
    // Removes the account's item; none is no failure.
    virtual void remove(const QString &account, WriteDone done = {}) = 0;
};

// Keeps the items in memory, for tests and for a run without a keyring.
class InMemoryCredentialStore final : public CredentialStore {
public:
    void read(const QString &account, ReadDone done) override;
    void store(const QString &account, const QString &value, WriteDone done = {}) override;
    void remove(const QString &account, WriteDone done = {}) override;

    const QHash<QString, QString> &items() const { return m_items; }

private:
    QHash<QString, QString> m_items;
};

} // namespace velmo
