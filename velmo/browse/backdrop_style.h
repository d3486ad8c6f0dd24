#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/library/playlist.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

// How an album's or a playlist's page backdrop draws its artwork over the
// vinyl field, in either appearance.
struct BackdropValues {
    double imageScale = 1;
    double blurRadius = 0;
    double imageOpacity = 0;
    // Top-leading to bottom-trailing, three even stops.
    QList<QColor> diagonalWash;
    // Top to bottom from clear; transparent: none.
    QColor verticalWashEnd;
    // Over the field when there is no artwork; empty: nothing.
    QList<QColor> tintWithoutArtwork;
};

enum class BackdropKind { album, playlist };

BackdropValues backdropValues(BackdropKind kind, bool dark);

// The playlist's own artwork, else its first track's; none otherwise.
std::optional<ArtworkData> playlistBackdropArtwork(const Playlist &playlist, const QList<MacTrack> &tracks);

// BackdropValues for QML.
class BackdropStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool playlist READ playlist WRITE setPlaylist NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(double imageScale READ imageScale NOTIFY changed)
    Q_PROPERTY(double blurRadius READ blurRadius NOTIFY changed)
    Q_PROPERTY(double imageOpacity READ imageOpacity NOTIFY changed)
    Q_PROPERTY(QVariantList diagonalWash READ diagonalWash NOTIFY changed)
    Q_PROPERTY(QColor verticalWashEnd READ verticalWashEnd NOTIFY changed)
    Q_PROPERTY(QVariantList tintWithoutArtwork READ tintWithoutArtwork NOTIFY changed)
public:
    using QObject::QObject;

    bool playlist() const { return m_playlist; }
    void setPlaylist(bool playlist);
    bool dark() const { return m_dark; }
    void setDark(bool dark);

    double imageScale() const { return values().imageScale; }
    double blurRadius() const { return values().blurRadius; }
    double imageOpacity() const { return values().imageOpacity; }
    QVariantList diagonalWash() const;
    QColor verticalWashEnd() const { return values().verticalWashEnd; }
    QVariantList tintWithoutArtwork() const;

Q_SIGNALS:
    void changed();

private:
    BackdropValues values() const;

    bool m_playlist = false;
    bool m_dark = false;
};

} // namespace velmo
