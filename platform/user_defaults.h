#pragma once

#include "platform/date.h"
#include "platform/result.h"

#include <QObject>
#include <QVariant>

#include <optional>

namespace velmo {

// The settings store: typed values under dotted keys, persisted as one file
// in the XDG config home. A value reads back with the type it was written
// with (a Boolean stays a Boolean), and a missing key stays missing.
//
// Types: bool, qint64, double, QString, QByteArray, Date, QVariantList and
// QVariantMap (lists and maps hold values of these types).
class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(QString filePath, QObject *parent = nullptr);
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
    void remove(const QString &key);

    // Writes pending changes now. Changes are otherwise written on the next
    // turn of the event loop, and when the store is destroyed.
    Result<void> synchronize();

Q_SIGNALS:
    void valueChanged(const QString &key);

private:
    void load();
    void scheduleWrite();

    QString m_filePath;
    QVariantMap m_values;
    bool m_dirty = false;
    bool m_writeScheduled = false;
};

} // namespace velmo
