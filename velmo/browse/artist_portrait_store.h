#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace velmo {

// The artists' portraits by key ("local:" and the trimmed, lower-cased
// name for a library artist). Until the artist-information service exists
// it holds and loads nothing.
class ArtistPortraitStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ArtistPortraitStore() override = default;

    static QString localKey(const QString &artistName);

    const QHash<QString, QByteArray> &images() const { return m_images; }

    // Looks the artist's portrait up (downloading only with online features
    // on) and publishes it under its local key.
    virtual QCoro::Task<> loadLocalPortrait(QString artistName, bool onlineEnabled);

Q_SIGNALS:
    void imagesChanged();

protected:
    void publish(const QString &key, const QByteArray &image);

private:
    QHash<QString, QByteArray> m_images;
};

} // namespace velmo
