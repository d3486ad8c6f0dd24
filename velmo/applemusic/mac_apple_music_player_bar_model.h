#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class MacAppleMusicPlayer;

// The Apple Music transport bar over the player: the transport with its
// symbols and tints, the song that plays, the progress and the stream. The
// bar keeps no state; every action is the player's.
class MacAppleMusicPlayerBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes the bar over its player.")
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY songChanged)
    // The cover's address template; empty without one.
    Q_PROPERTY(QString artworkTemplate READ artworkTemplate NOTIFY songChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY transportChanged)
    Q_PROPERTY(QString playPauseSymbol READ playPauseSymbol NOTIFY transportChanged)
    Q_PROPERTY(QString playPauseName READ playPauseName NOTIFY transportChanged)
    // Drawn in the accent colour when true, else in the secondary one.
    Q_PROPERTY(bool shuffleAccented READ shuffleAccented NOTIFY transportChanged)
    Q_PROPERTY(QString repeatSymbol READ repeatSymbol NOTIFY transportChanged)
    Q_PROPERTY(bool repeatAccented READ repeatAccented NOTIFY transportChanged)
    Q_PROPERTY(QString repeatName READ repeatName NOTIFY transportChanged)
    Q_PROPERTY(double sliderUpper READ sliderUpper NOTIFY songChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY progressChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY progressChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY progressChanged)
    Q_PROPERTY(QString audioVariantLabel READ audioVariantLabel NOTIFY variantChanged)

public:
    explicit MacAppleMusicPlayerBarModel(MacAppleMusicPlayer &player, QObject *parent = nullptr);

    // Whole minutes and two-digit seconds, rounded to the nearest second
    // (halves away from zero), below 0 as 0: 187 → "3:07". The library
    // player's views truncate instead.
    static QString formatPlaybackTime(double seconds);

    QString title() const;
    QString subtitle() const;
    QString artworkTemplate() const;
    bool isPlaying() const;
    QString playPauseSymbol() const;
    QString playPauseName() const;
    bool shuffleAccented() const;
    QString repeatSymbol() const;
    bool repeatAccented() const;
    QString repeatName() const;
    double sliderUpper() const;
    double elapsed() const;
    QString elapsedText() const;
    QString remainingText() const;
    QString audioVariantLabel() const;

    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void cycleRepeatMode();
    // A move of the slider by the user.
    Q_INVOKABLE void seek(double seconds);

Q_SIGNALS:
    void songChanged();
    void transportChanged();
    void progressChanged();
    void variantChanged();

private:
    double duration() const;

    MacAppleMusicPlayer &m_player;
};

} // namespace velmo
