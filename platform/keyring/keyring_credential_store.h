#pragma once

#include "platform/keyring/credential_store.h"

#include <QObject>

#include <deque>

namespace QKeychain {
class Job;
}

namespace velmo {

// The items in the desktop's Secret Service (the default collection), through
// qtkeychain: one item per account under the service name, the text as UTF-8.
// Never falls back to a plain-text file. The jobs run one at a time, in call
// order; the first failure is logged once, without any value.
class KeyringCredentialStore final : public QObject, public CredentialStore {
    Q_OBJECT
public:
    explicit KeyringCredentialStore(QString service, QObject *parent = nullptr);
    ~KeyringCredentialStore() override;

    void read(const QString &account, ReadDone done) override;
    void store(const QString &account, const QString &value, WriteDone done = {}) override;
    void remove(const QString &account, WriteDone done = {}) override;

    // Whether every job called so far has ended.
    bool isIdle() const { return !m_running && m_waiting.empty(); }

Q_SIGNALS:
    // The last waiting job has ended.
    void idle();

private:
    // Makes the job, connects what its end does and returns it, unstarted.
    using MakeJob = std::function<QKeychain::Job *()>;

    void enqueue(MakeJob make);
    void startNext();
    void jobEnded(QKeychain::Job *job, const char *operation, const QString &account);
    void configure(QKeychain::Job *job, const QString &account) const;

    QString m_service;
    std::deque<MakeJob> m_waiting;
    QKeychain::Job *m_running = nullptr;
    bool m_reportedFailure = false;
};

} // namespace velmo
