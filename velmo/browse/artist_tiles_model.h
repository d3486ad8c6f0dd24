#pragma once

#include "velmo/browse/artist_menu_model.h"
#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/keyed_rows_model.h"
#include "velmo/library/mac_artist_summary.h"

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmo {

class ArtistPortraitStore;
class OnlineFeatures;

// The Artists page's tiles: photo, name, counts and the spoken label, keyed
// by the artist's name; a click opens the artist.
class ArtistTilesModel : public KeyedRowsModel<MacArtistSummary> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Part of a tile's portrait load key: a change loads the tiles in view again.
    Q_PROPERTY(bool portraitsOnline READ portraitsOnline NOTIFY portraitsOnlineChanged)
    // A tile's context menu.
    Q_PROPERTY(ArtistMenuModel *menu READ menu CONSTANT)
public:
    enum Role { nameRole = Qt::UserRole + 1, countsRole, accessibleLabelRole, artworkKeyRole, firstAlbumTitleRole };

    // Without a cache, no photos; without a store, no portraits.
    ArtistTilesModel(MacArtworkImageCache *cache, ArtistPortraitStore *portraits,
        std::function<void(const MacArtistSummary &)> openArtist, QObject *parent = nullptr);

    // The store the tiles' portraits come from, loaded with the online
    // switch's value; none: no portraits.
    void setPortraits(ArtistPortraitStore *portraits, OnlineFeatures *online);
    bool portraitsOnline() const;
    // A tile came into view, or its load key changed: its artist's portrait
    // is looked up (only tiles in view ask).
    Q_INVOKABLE void loadPortrait(const QString &name);

    int count() const { return int(m_rows.size()); }
    void setArtists(QList<MacArtistSummary> artists);
    Q_INVOKABLE void open(const QString &name);
    ArtistMenuModel *menu() { return &m_menu; }
    // The menus' actions the tile menu offers; none: no menu.
    void setMenuActions(const ContextMenuActions *actions) { m_menu.setActions(actions); }
    // Builds the tile menu of the artist; false when it has nothing to show.
    Q_INVOKABLE bool openMenu(const QString &name);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void portraitsOnlineChanged();

protected:
    QString keyOf(const MacArtistSummary &artist) const override { return artist.name; }
    void countDidChange() override { Q_EMIT countChanged(); }

private:
    std::unique_ptr<ArtworkKeys> m_keys;
    ArtistPortraitStore *m_portraits = nullptr;
    OnlineFeatures *m_online = nullptr;
    QMetaObject::Connection m_portraitsChanged;
    QMetaObject::Connection m_onlineChanged;
    std::function<void(const MacArtistSummary &)> m_openArtist;
    ArtistMenuModel m_menu;
};

} // namespace velmo
