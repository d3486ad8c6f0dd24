/*
 * Turns each read, store and delete into a closure that builds a keychain job, and queues it.
 * startNext() takes the front closure, builds its job and starts it. When the job finishes, the
 * caller's callback runs first, then the next job starts, until the queue is empty and idle() is
 * emitted.
 */
#include "platform/keyring/keyring_credential_store.h"

#include <QStringDecoder>

#include <qt6keychain/keychain.h>

namespace velmo {

namespace {

// Strict UTF-8: bytes that are not give nothing.
std::optional<QString> decodedText(const QByteArray &bytes)
{
    // Stateless, so a sequence cut off at the end counts as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion to QString does the work, so hasError() tells nothing
    // before this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

KeyringCredentialStore::KeyringCredentialStore(QString service, QObject *parent)
    : QObject(parent), m_service(std::move(service))
{ }

KeyringCredentialStore::~KeyringCredentialStore()
{
    // A job that ends later must not call back into a store that is gone.
    if (m_running)
        m_running->disconnect(this);
}

void KeyringCredentialStore::configure(QKeychain::Job *job, const QString &account) const
{
    // Never the plain-text file, and no settings object it could write to.
    job->setInsecureFallback(false);
    // The job deletes itself once finished() has been delivered, so nothing here frees it and
    // m_running must be cleared by then.
    job->setAutoDelete(true);
    job->setKey(account);
}

void KeyringCredentialStore::read(const QString &account, ReadDone done)
{
    enqueue([this, account, done = std::move(done)]() -> QKeychain::Job * {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        configure(job, account);
        // A missing item, a failed job and invalid UTF-8 all reach the caller as nullopt; only the
        // failed job is logged.
        connect(job, &QKeychain::Job::finished, this, [this, job, account, done] {
            std::optional<QString> text;
            if (job->error() == QKeychain::NoError)
                text = decodedText(job->binaryData());
            else if (job->error() != QKeychain::EntryNotFound)
                jobEnded(job, "read", account);
            done(std::move(text));
        });
        return job;
    });
}

void KeyringCredentialStore::store(const QString &account, const QString &value, WriteDone done)
{
    enqueue([this, account, value, done = std::move(done)]() -> QKeychain::Job * {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        configure(job, account);
        // Text mode: the item holds the UTF-8 bytes themselves.
        job->setTextData(value);
        connect(job, &QKeychain::Job::finished, this, [this, job, account, done] {
            jobEnded(job, "store", account);
            if (done)
                done(job->error() == QKeychain::NoError);
        });
        return job;
    });
}

void KeyringCredentialStore::remove(const QString &account, WriteDone done)
{
    enqueue([this, account, done = std::move(done)]() -> QKeychain::Job * {
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        configure(job, account);
        connect(job, &QKeychain::Job::finished, this, [this, job, account, done] {
            // An item that was not there counts as removed, so deleting twice reports success both
            // times.
            const bool removed = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
            if (!removed)
                jobEnded(job, "delete", account);
            if (done)
                done(removed);
        });
        return job;
    });
}

void KeyringCredentialStore::jobEnded(QKeychain::Job *job, const char *operation, const QString &account)
{
    // store() calls this after successes too, hence the first test. The flag is shared by all
    // three operations and never reset.
    if (job->error() == QKeychain::NoError || m_reportedFailure)
        return;
    m_reportedFailure = true;
    // The error text names the backend's failure, never a stored value.
    qWarning("System keyring: could not %s the item \"%s\" of %s (%s); later failures are not logged", operation,
        qUtf8Printable(account), qUtf8Printable(m_service), qUtf8Printable(job->errorString()));
}

void KeyringCredentialStore::enqueue(MakeJob make)
{
    m_waiting.push_back(std::move(make));
    // While a job runs, its finished handler picks up the new entry.
    if (!m_running)
        startNext();
}

void KeyringCredentialStore::startNext()
{
    if (m_waiting.empty()) {
        Q_EMIT idle();
        return;
    }
    const MakeJob make = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_running = make();
    // Connected after the job's own handler, so that it runs first.
    connect(m_running, &QKeychain::Job::finished, this, [this] {
        // Until here m_running is still set, so a call made from the caller's callback only queues
        // and cannot start a second job. Clearing it before startNext() makes isIdle() true when
        // idle() is emitted.
        m_running = nullptr;
        startNext();
    });
    m_running->start();
}

} // namespace velmo
