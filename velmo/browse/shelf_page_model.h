#pragma once

#include "velmo/browse/album_tiles_model.h"
#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/keyed_rows_model.h"
#include "velmo/browse/shelf_geometry.h"
#include "velmo/browse/shelf_motion.h"
#include "velmo/library/mac_album.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmo {

class DesktopPlayer;
class MacLibrary;

// One cover of the shelf: the album at a shelf index.
struct ShelfCoverRow {
    int index = 0;
    MacAlbum album;
    friend bool operator==(const ShelfCoverRow &, const ShelfCoverRow &) = default;
};

// The covers built around the centre, identified by their index, with where
// each is drawn for the row's position and whether its artwork may move.
class ShelfCoversModel : public KeyedRowsModel<ShelfCoverRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shelf")
public:
    enum Role {
        indexRole = Qt::UserRole + 1,
        keyRole,
        titleRole,
        artworkKeyRole,
        // The album holds the player's current track: its saved motion may show.
        motionAllowedRole,
        // … and the player plays.
        playingRole,
        hiddenRole,
        brightnessRole,
        opacityRole,
        offsetRole,
        stackRole,
        transformRole,
    };

    explicit ShelfCoversModel(MacArtworkImageCache *cache, QObject *parent = nullptr);

    void setCovers(QList<ShelfCoverRow> rows);
    void setPlacement(double position, const ShelfStage &stage);
    void setCurrentAlbum(const QString &albumKey, bool playing);
    // The row's placement as drawn now.
    ShelfCoverPlacement placement(int row) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const ShelfCoverRow &row) const override { return QString::number(row.index); }

private:
    void announce(const QList<int> &roles);

    std::unique_ptr<ArtworkKeys> m_keys;
    double m_position = 0;
    ShelfStage m_stage;
    QString m_currentAlbumKey;
    bool m_playing = false;
};

// The Shelf page: the cover shelf over the window's album list, its
// navigator, the focused album with its actions, the quick actions and the
// Recently Added albums. The motion is `ShelfMotion`; this object hands it
// the view's gestures, keys and frames and publishes what changed.
class ShelfPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window's pages")
    Q_PROPERTY(ShelfCoversModel *covers READ covers CONSTANT)
    Q_PROPERTY(AlbumTilesModel *recentlyAdded READ recentlyAdded CONSTANT)
    Q_PROPERTY(int albumCount READ albumCount NOTIFY albumsChanged)
    Q_PROPERTY(bool showsNavigator READ showsNavigator NOTIFY albumsChanged)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool gliding READ gliding NOTIFY glidingChanged)
    Q_PROPERTY(int focusedIndex READ focusedIndex NOTIFY focusChanged)
    Q_PROPERTY(QString focusedAlbumKey READ focusedAlbumKey NOTIFY focusChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY focusChanged)
    Q_PROPERTY(bool canStepBack READ canStepBack NOTIFY focusChanged)
    Q_PROPERTY(bool canStepForward READ canStepForward NOTIFY focusChanged)
    Q_PROPERTY(bool hasFocusedAlbum READ hasFocusedAlbum NOTIFY focusChanged)
    Q_PROPERTY(QString focusedTitle READ focusedTitle NOTIFY focusChanged)
    Q_PROPERTY(QString focusedDetail READ focusedDetail NOTIFY focusChanged)
    Q_PROPERTY(bool canSend READ canSend CONSTANT)
    Q_PROPERTY(double coverSide READ coverSide NOTIFY stageChanged)
    Q_PROPERTY(double firstOffset READ firstOffset NOTIFY stageChanged)
public:
    // A drag's end is foreseen this far past the pointer's last velocity [s]:
    // about what a scroll view's normal deceleration still travels.
    static constexpr double kPredictionSeconds = 0.5;
    // The pointer's velocity at release is read over this last stretch [s].
    static constexpr double kVelocityWindow = 0.1;

    // What the main window does for the page; no `send`: no send button or action.
    struct Actions {
        std::function<void(const MacAlbum &)> openAlbum;
        std::function<void()> importMusic;
        std::function<void(const QList<MacTrack> &)> send;
    };

    // Without a cache, no covers.
    ShelfPageModel(MacLibrary &library, DesktopPlayer &player, MacArtworkImageCache *cache, Actions actions,
        QObject *parent = nullptr);
    ~ShelfPageModel() override;

    // The window's albums for the page, in its order. A change of their keys
    // after the first list runs the motion's list-change hook.
    void setAlbums(QList<MacAlbum> albums);
    const QList<MacAlbum> &albums() const { return m_albums; }
    // The cover-size setting as stored.
    void setArtworkScale(double scale);
    // Seconds of a monotonic clock; tests give their own.
    void setClock(std::function<double()> clock);
    const ShelfMotion &motion() const { return m_motion; }

    ShelfCoversModel *covers() { return &m_covers; }
    AlbumTilesModel *recentlyAdded() { return &m_recent; }
    int albumCount() const { return int(m_albums.size()); }
    bool showsNavigator() const { return m_albums.size() >= 2; }
    double position() const { return m_motion.position(); }
    bool gliding() const { return m_motion.isGliding(); }
    int focusedIndex() const { return m_motion.focusedIndex(); }
    QString focusedAlbumKey() const { return m_motion.focusedAlbum().value_or(QString()); }
    QString counterText() const;
    bool canStepBack() const;
    bool canStepForward() const;
    bool hasFocusedAlbum() const { return !m_albums.isEmpty(); }
    QString focusedTitle() const;
    // The artist, then " · " and the year when there is one.
    QString focusedDetail() const;
    bool canSend() const { return bool(m_actions.send); }
    double coverSide() const { return m_stage.coverSide; }
    double firstOffset() const { return m_stage.firstOffset; }
    const ShelfStage &stage() const { return m_stage; }

    // The stage's size [pt].
    Q_INVOKABLE void setStageSize(double width, double height);
    Q_INVOKABLE static double stageHeight(double visibleHeight);
    Q_INVOKABLE static double fittedStageHeight(double visibleHeight, double heightBelowAndAbove);

    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // Left and right keys, and the navigator's buttons.
    Q_INVOKABLE void step(int delta);
    // The stage's left-button drag, in the stage's coordinates.
    Q_INVOKABLE void press(QPointF at);
    Q_INVOKABLE void move(QPointF at);
    Q_INVOKABLE void release(QPointF at);
    // A frame of the glide ticker.
    Q_INVOKABLE void advanceGlide();

    Q_INVOKABLE void playFocused();
    Q_INVOKABLE void viewFocused();
    Q_INVOKABLE void sendFocused();
    // Shuffles the whole library.
    Q_INVOKABLE void shuffle();
    Q_INVOKABLE void addMusic();
    Q_INVOKABLE void openAlbum(const QString &albumKey);

Q_SIGNALS:
    void albumsChanged();
    void positionChanged();
    void glidingChanged();
    void focusChanged();
    void stageChanged();

private:
    // After the motion moved, or the list changed: what changed is announced.
    void motionDidChange(bool listChanged = false);
    void refreshCurrentAlbum();
    const MacAlbum *focused() const;

    MacLibrary &m_library;
    DesktopPlayer &m_player;
    Actions m_actions;
    QList<MacAlbum> m_albums;
    // A list was given: later ones are changes.
    bool m_hasList = false;
    ShelfMotion m_motion;
    double m_artworkScale = 1;
    double m_width = 0;
    double m_height = 0;
    ShelfStage m_stage;
    std::function<double()> m_clock;
    ShelfCoversModel m_covers;
    AlbumTilesModel m_recent;

    // What was announced last.
    double m_shownPosition = 0;
    bool m_shownGliding = false;
    std::optional<QString> m_shownFocus;
    int m_shownFocusedIndex = 0;
    QList<int> m_shownIndices;

    // The drag in progress.
    struct Sample {
        double time;
        QPointF at;
    };
    std::optional<QPointF> m_pressedAt;
    QList<Sample> m_samples;
};

} // namespace velmo
