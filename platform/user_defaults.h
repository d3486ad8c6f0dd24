#pragma once

#include "platform/date.h"
#include "platform/result.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// The settings store: typed values under dotted keys, persisted in the XDG
// config home. A value reads back with the type it was written with (a
// Boolean stays a Boolean), and a missing key stays missing.
//
// Reads and changes are served from memory on the calling (main) thread;
// files are written by a thread of the store's own, never by the caller. A
// change is written within about a second, a burst of changes at once, and
// whatever is pending at `synchronize()` and when the store is destroyed
// (which an orderly quit, also on a termination signal, does). Large values
// live in files of their own (UserDefaultsFiles), so a small change never
// rewrites them.
//
// Types: bool, qint64, double, QString, QByteArray, Date, QVariantList and
// QVariantMap (lists and maps hold values of these types).
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // How long changes gather before they are written [ms].
    static constexpr int kWriteDelayMs = 1000;

    explicit UserDefaults(QString filePath, QObject *parent = nullptr);
    // Writes what is pending and waits for it.
    ~UserDefaults() override;

    // <XDG config home>/app.velmo.mac/defaults.json
    static QString standardFilePath();

    const QString &filePath() const { return m_filePath; }
    bool contains(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }
    std::optional<QVariant> object(const QString &key) const;

    // Each returns nothing for a missing key or a value of another type;
    // doubleValue also reads an integer.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;
    std::optional<Date> dateValue(const QString &key) const;
    std::optional<QVariantList> arrayValue(const QString &key) const;
    std::optional<QVariantMap> dictionaryValue(const QString &key) const;

    // Values of an unsupported type are refused (returns false).
    bool set(const QString &key, const QVariant &value);
    // Data that `produce` makes when it is first read or written (normally on
    // the writer's thread): for values whose encoding would hold up the
    // caller. Always counts as a change.
    void setData(const QString &key, std::function<QByteArray()> produce);
    void remove(const QString &key);

    // Writes pending changes now and waits until they are on disk.
    Result<void> synchronize();

Q_SIGNALS:
    void valueChanged(const QString &key);

private:
    class Writer;

    void changed(const QString &key);
    void startWrite();
    // Waits for the write in flight; keys it could not write are pending again.
    void finishWrite();

    QString m_filePath;
    QVariantMap m_values;
    QSet<QString> m_changed; // not yet handed to the writer
    QTimer m_writeTimer;
    std::unique_ptr<Writer> m_writer;
};

} // namespace velmo
