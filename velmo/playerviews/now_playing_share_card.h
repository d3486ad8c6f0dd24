#pragma once

#include "velmo/browse/mac_now_playing_share_card_data.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmo {

// The share card's data as the share sheet's composer reads it: one object
// per window whose values follow the player in place, so that a composer
// keeps its own state while the time ticks.
class NowPlayingShareCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The now-playing window makes its share card.")
    Q_PROPERTY(QString title READ title NOTIFY cardChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY cardChanged)
    Q_PROPERTY(QString quality READ quality NOTIFY cardChanged)
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY cardChanged)
    // "nowPlaying".
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY timesChanged)
    Q_PROPERTY(double duration READ duration NOTIFY timesChanged)
    // The whole card (a MacNowPlayingShareCardData), for the composer.
    Q_PROPERTY(QVariant data READ data NOTIFY dataChanged)

public:
    struct Texts {
        QString title;
        QString artist;
        QString quality;
        QString artworkKey;
        AppearanceColor accent;
        bool operator==(const Texts &) const = default;
    };

    using QObject::QObject;

    QString title() const { return m_texts.title; }
    QString artist() const { return m_texts.artist; }
    QString quality() const { return m_texts.quality; }
    QString artworkKey() const { return m_texts.artworkKey; }
    QString kind() const { return QStringLiteral("nowPlaying"); }
    double elapsed() const { return m_elapsed; }
    double duration() const { return m_duration; }
    QVariant data() const;

    // Each announces only a change. The artwork goes with its key: it is
    // set again only when the key changes.
    void setTexts(Texts texts, const std::function<std::optional<QImage>()> &artwork);
    void setTimes(double elapsed, double duration);

Q_SIGNALS:
    void cardChanged();
    void timesChanged();
    void dataChanged();

private:
    Texts m_texts;
    std::optional<QImage> m_artwork;
    double m_elapsed = 0;
    double m_duration = 0;
};

} // namespace velmo
