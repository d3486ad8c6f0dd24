#pragma once

#include "platform/cancellation.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/musicservice/apple_music_values.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace velmo {

class MacAppleMusicPlayer;

// The page of one Apple Music album or playlist, shown as a sheet: its
// header, its songs (music videos left out) loaded once it shows, and the
// play actions that hand them to the player. Destroying the page cancels
// its load.
class MacAppleMusicCollectionDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pages make the album and playlist sheets.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString artworkTemplate READ artworkTemplate NOTIFY songsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY songsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY songsChanged)
    // Position, title, artist, duration, statusSymbol, statusAccented, songID.
    Q_PROPERTY(ViewRowsModel *rows READ rows CONSTANT)

public:
    using Collection = AppleMusic::Collection;
    // A whole number below `bound`, uniformly drawn.
    using RandomSource = std::function<quint32(quint32 bound)>;

    MacAppleMusicCollectionDetailModel(Collection collection, MacAppleMusicPlayer &player,
        RandomSource random = systemRandom(), QObject *parent = nullptr);
    ~MacAppleMusicCollectionDetailModel() override;

    static RandomSource systemRandom();
    // A uniformly random order of `songs` (Fisher–Yates over `random`).
    static QList<AppleMusic::Song> shuffled(QList<AppleMusic::Song> songs, const RandomSource &random);

    const Collection &collection() const { return m_collection; }
    QString title() const;
    QString subtitle() const;
    // The collection's own artwork, else that of its first song with one.
    std::optional<AppleMusic::Artwork> shownArtwork() const;
    QString artworkTemplate() const;
    QString countText() const;
    bool isLoading() const { return m_isLoading; }
    bool canPlay() const { return !m_songs.isEmpty(); }
    const QList<AppleMusic::Song> &songs() const { return m_songs; }
    ViewRowsModel *rows() { return &m_rows; }

    // Loads the songs; the page calls it as it comes on screen.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void play();
    Q_INVOKABLE void shuffle();
    Q_INVOKABLE void playRow(int row);
    // "Close": the sheet goes.
    Q_INVOKABLE void close() { Q_EMIT closeRequested(); }

Q_SIGNALS:
    void songsChanged();
    void isLoadingChanged();
    void closeRequested();

private:
    QCoro::Task<> load();
    void setLoading(bool loading);
    void updateRows();

    Collection m_collection;
    MacAppleMusicPlayer &m_player;
    RandomSource m_random;
    QList<AppleMusic::Song> m_songs;
    std::optional<AppleMusic::Artwork> m_resolvedArtwork;
    bool m_isLoading = true;
    ViewRowsModel m_rows;
    CancellationSource m_leaving;
};

} // namespace velmo
