/*
 * Keeps the settings in one map in memory, answers reads from it and hands snapshots of it to a
 * single background thread for writing. A change goes through changed(), which notes the key and
 * starts the timer; the timer runs startWrite(), which passes the map and the noted keys on, and
 * finishWrite() collects the outcome. A key whose write failed is noted again, so it goes out with
 * a later one. The files object is used by both threads without a lock, so finishWrite() has to
 * come before any use of it on the store's thread.
 */
#include "platform/user_defaults.h"

#include "platform/app_paths.h"
#include "platform/deferred_data.h"
#include "platform/user_defaults_files.h"

#include <QDir>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

namespace {

// typed() compares exact types, so an int 5 kept as Int would be missed by integerValue(); here it
// becomes a qint64. Only the outermost value is converted, not the items of a list or map.
QVariant normalised(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return QVariant(value.toLongLong());
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QStringList:
        return QVariant(value.toList());
    default:
        return value;
    }
}

} // namespace

// The files and the one thread that writes them. The files belong to that
// thread while a write is in flight, to the store's thread otherwise.
class UserDefaults::Writer {
public:
    explicit Writer(const QString &filePath) : files(filePath) { pool.setMaxThreadCount(1); }

    // Declared before the pool so that it outlives it: members are destroyed in reverse order, and
    // the pool's destructor waits for a running write, which uses this object through a pointer.
    UserDefaultsFiles files;
    QThreadPool pool;
    // Stays set after the write ends, until finishWrite() has taken the result.
    std::optional<QFuture<Result<void>>> inFlight;
    QSet<QString> inFlightKeys;
    QFutureWatcher<Result<void>> watcher;
};

// m_filePath is declared before m_writer in the class, so it already holds the path when the
// Writer is built from it.
UserDefaults::UserDefaults(QString filePath, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_writer(std::make_unique<Writer>(m_filePath))
{
    m_values = m_writer->files.load();
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(kWriteDelayMs);
    connect(&m_writeTimer, &QTimer::timeout, this, &UserDefaults::startWrite);
    connect(&m_writer->watcher, &QFutureWatcherBase::finished, this, [this] {
        // Only the write in flight, and only once it is done: never waits.
        if (m_writer->inFlight && m_writer->inFlight->isFinished())
            finishWrite();
    });
}

UserDefaults::~UserDefaults()
{
    (void)synchronize();
}

QString UserDefaults::standardFilePath()
{
    return QDir(AppPaths::configDirectory()).filePath(QStringLiteral("defaults.json"));
}

std::optional<QVariant> UserDefaults::object(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    // Handed out as plain bytes, so that dataValue() finds the QByteArray it asks for.
    if (it->metaType() == QMetaType::fromType<DeferredData>())
        return QVariant(it->value<DeferredData>().bytes());
    return *it;
}

namespace {
// No conversion takes place: a stored string "1" is not an integer here, although QVariant itself
// could turn it into one.
template<typename T> std::optional<T> typed(const std::optional<QVariant> &value, QMetaType type)
{
    if (!value || value->metaType() != type)
        return std::nullopt;
    return value->value<T>();
}
} // namespace

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    return typed<bool>(object(key), QMetaType::fromType<bool>());
}
std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    return typed<qint64>(object(key), QMetaType::fromType<qint64>());
}
std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    if (auto n = integerValue(key))
        return double(*n);
    return typed<double>(object(key), QMetaType::fromType<double>());
}
std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    return typed<QString>(object(key), QMetaType::fromType<QString>());
}
std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const
{
    return typed<QByteArray>(object(key), QMetaType::fromType<QByteArray>());
}
std::optional<Date> UserDefaults::dateValue(const QString &key) const
{
    return typed<Date>(object(key), QMetaType::fromType<Date>());
}
std::optional<QVariantList> UserDefaults::arrayValue(const QString &key) const
{
    return typed<QVariantList>(object(key), QMetaType::fromType<QVariantList>());
}
std::optional<QVariantMap> UserDefaults::dictionaryValue(const QString &key) const
{
    return typed<QVariantMap>(object(key), QMetaType::fromType<QVariantMap>());
}

bool UserDefaults::set(const QString &key, const QVariant &value)
{
    const QVariant stored = normalised(value);
    if (!UserDefaultsFiles::isStorable(stored))
        return false;
    const auto it = m_values.constFind(key);
    // QVariant counts the integer 1 and the double 1.0 as equal, so the types are compared as
    // well. An unchanged value causes neither a write nor a signal.
    if (it != m_values.constEnd() && it->metaType() == stored.metaType() && *it == stored)
        return true;
    m_values.insert(key, stored);
    changed(key);
    return true;
}

void UserDefaults::setData(const QString &key, std::function<QByteArray()> produce)
{
    m_values.insert(key, QVariant::fromValue(DeferredData(std::move(produce))));
    changed(key);
}

void UserDefaults::remove(const QString &key)
{
    if (m_values.remove(key) == 0)
        return;
    changed(key);
}

void UserDefaults::changed(const QString &key)
{
    m_changed.insert(key);
    // The first change of a burst starts the wait; the rest join it.
    if (!m_writeTimer.isActive())
        m_writeTimer.start();
    // The map is already up to date here, so a connected slot reads the new value.
    Q_EMIT valueChanged(key);
}

void UserDefaults::startWrite()
{
    // The timer can fire with nothing left to do, for example when finishWrite() below started it
    // for failed keys that then went out with the very next write.
    if (m_changed.isEmpty())
        return;
    if (m_writer->inFlight && !m_writer->inFlight->isFinished()) {
        // A slow disk: the next write gathers everything until this one ends.
        m_writeTimer.start();
        return;
    }
    // Any earlier write has ended by now, so this does not wait. Keys it could not write return to
    // m_changed and must do so before the set is taken below.
    finishWrite();
    // The values are shared, not copied: the writer sees them as they are now.
    const QVariantMap values = m_values;
    const QSet<QString> keys = std::exchange(m_changed, {});
    m_writer->inFlightKeys = keys;
    m_writer->inFlight = QtConcurrent::run(
        &m_writer->pool, [files = &m_writer->files, values, keys] { return files->write(values, keys); });
    m_writer->watcher.setFuture(*m_writer->inFlight);
}

void UserDefaults::finishWrite()
{
    if (!m_writer->inFlight)
        return;
    const Result<void> written = m_writer->inFlight->result(); // waits
    m_writer->inFlight.reset();
    if (!written) {
        // Only the names come back: a key changed again in the meantime is written with its
        // present value.
        m_changed.unite(m_writer->inFlightKeys);
        if (!m_writeTimer.isActive())
            m_writeTimer.start();
    }
    m_writer->inFlightKeys.clear();
}

Result<void> UserDefaults::synchronize()
{
    m_writeTimer.stop();
    // Has to come before the check below: keys that the write in flight could not save return to
    // m_changed here and get another try.
    finishWrite();
    if (m_changed.isEmpty())
        return {};
    // The writer's thread is idle: the files are this thread's now.
    const Result<void> written = m_writer->files.write(m_values, m_changed);
    if (written)
        m_changed.clear();
    return written;
}

} // namespace velmo
