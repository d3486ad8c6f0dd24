#pragma once

#include "velmo/browse/album_artwork_index.h"
#include "velmo/browse/artwork_keys.h"
#include "velmo/library/mac_track.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace velmo {

class DesktopPlayer;
class MacLibrary;

// The songs list: the caller's tracks in the caller's order, each row with
// its effective texts, duration, cover, and the current, favourite and
// selected marks. The marks change by dataChanged on the rows concerned,
// never by a reset. The selection is the caller's set of library ids; the
// list changes it as clicks and keys ask.
class SongListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The row the keyboard moves from; -1 before any.
    Q_PROPERTY(int cursorRow READ cursorRow NOTIFY cursorRowChanged)
public:
    enum Role {
        libraryIDRole = Qt::UserRole + 1,
        titleRole,
        artistRole,
        albumRole,
        durationRole,
        artworkKeyRole,
        seedRole,
        currentRole,
        favoriteRole,
        selectedRole,
    };

    // The selection its owner keeps.
    struct Selection {
        std::function<QSet<QString>()> get;
        std::function<void(QSet<QString>)> set;
    };

    // Without a cache, no covers.
    SongListModel(MacLibrary &library, DesktopPlayer &player, MacArtworkImageCache *cache, QObject *parent = nullptr);

    void setSelection(Selection selection);
    // The owner's selection changed.
    void selectionDidChange();
    // The library's favourites changed: the rows that gained or lost the mark
    // are announced.
    void favoritesDidChange();
    void setTracks(QList<MacTrack> tracks);
    // The row at `from` goes before the row that stood at `offset` (the row
    // count: the end), announced as a move of that row.
    void moveRow(int from, int offset);
    const QList<MacTrack> &tracks() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    int cursorRow() const;
    const AlbumArtworkIndex &artworkIndex() const { return m_artwork; }

    // A click with its modifiers: alone it selects the row, with Ctrl it
    // toggles it, with Shift it selects from the anchor to it.
    Q_INVOKABLE void click(int row, int modifiers);
    // Up or Down: the next row alone, or with `extend` the rows from the
    // anchor to it.
    Q_INVOKABLE void moveCursor(int delta, bool extend);
    Q_INVOKABLE void selectAll();
    // Plays the listed tracks from that row on.
    Q_INVOKABLE void play(int row);
    Q_INVOKABLE QString libraryID(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void cursorRowChanged();

private:
    void currentTrackDidChange();
    // The rows of those ids, each announced for `role`.
    void announceRows(const QSet<QString> &ids, int role);
    void setCursor(const QString &id, bool moveAnchor);
    int rowOfID(const QString &id) const;
    QSet<QString> idsBetween(int first, int last) const;
    void select(QSet<QString> ids);

    MacLibrary &m_library;
    DesktopPlayer &m_player;
    Selection m_selection;
    QList<MacTrack> m_rows;
    // The rows' library ids side by side: scanned without touching the records.
    std::vector<QString> m_ids;
    // Their hashes: a few ids are found by comparing numbers, not texts.
    std::vector<size_t> m_idHashes;
    std::vector<char> m_selected;
    QString m_currentID;
    QSet<QString> m_favorites;
    QString m_anchorID;
    QString m_cursorID;
    mutable int m_cursorRowHint = -1;
    mutable AlbumArtworkIndex m_artwork;
    std::unique_ptr<ArtworkKeys> m_keys;
};

} // namespace velmo
