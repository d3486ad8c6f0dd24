#pragma once

#include "velmo/browse/album_tiles_model.h"

#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmo {

class MacLibrary;

// The Albums page: its pinned strip and its grid over the albums the caller
// lists, and what a click or a double click on a tile does. Pins come from
// the library; pinning or unpinning moves one tile between the two.
class AlbumsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
    Q_PROPERTY(AlbumTilesModel *pinned READ pinned CONSTANT)
    Q_PROPERTY(AlbumTilesModel *albums READ albums CONSTANT)
public:
    // What the page's caller does: the selection it owns, opening and playing.
    struct Actions {
        std::function<void(QSet<QString>)> select;
        std::function<void(const MacAlbum &)> openAlbum;
        std::function<void(const MacAlbum &)> play;
    };

    AlbumsPageModel(MacLibrary &library, MacArtworkImageCache *cache, Actions actions, QObject *parent = nullptr);

    AlbumTilesModel *pinned() { return &m_pinned; }
    AlbumTilesModel *albums() { return &m_grid; }

    // The albums to show, in order; the strip takes the pinned ones.
    void setAlbums(QList<MacAlbum> albums);
    void setSelection(const QSet<QString> &selectedIDs);

    // The album's tracks become the selection.
    Q_INVOKABLE void select(const QString &albumKey);
    // A click: select, then open the album's page.
    Q_INVOKABLE void activate(const QString &albumKey);
    // A double click: the click's action, then the album plays.
    Q_INVOKABLE void activateAndPlay(const QString &albumKey);

private:
    void refresh();
    const MacAlbum *album(const QString &key) const;

    MacLibrary &m_library;
    Actions m_actions;
    QList<MacAlbum> m_albums;
    QSet<QString> m_selection;
    AlbumTilesModel m_pinned;
    AlbumTilesModel m_grid;
};

} // namespace velmo
