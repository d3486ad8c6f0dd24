#pragma once

#include "velmo/library/mac_track.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class ArtworkKeys;
class DesktopPlayer;
class MacLibrary;
class RemovalConfirmation;

// Up Next: one row per entry of the player's queue, in queue order, the
// current track's rows lit. Rows are read only when a view shows them, so
// the queue may be the whole library. Edits of the queue reach views as the
// rows inserted, removed or moved, never as a reset, so a list keeps its
// place; every row is then read again, as a row's number may follow its
// position. Keeps no queue of its own beyond the ids of its rows.
class QueueListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The player's view-model makes Up Next.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "Playing from <title>", empty without a queue title.
    Q_PROPERTY(QString sourceText READ sourceText NOTIFY sourceTextChanged)

public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        TitleRole,
        ArtistRole,
        DurationRole,
        CurrentRole,
        RemovableRole,
        LibraryIDRole,
        ArtworkKeyRole,
        ArtworkSeedRole,
        MonogramSourceRole,
    };

    // `removal` asks before "Remove from Library"; none: that does nothing.
    // `artworkKeys` gives the rows' cover keys; none: rows without covers.
    QueueListModel(DesktopPlayer &player, MacLibrary &library, RemovalConfirmation *removal = nullptr,
        ArtworkKeys *artworkKeys = nullptr, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_ids.size()); }
    QString sourceText() const { return m_sourceText; }

    // A click: plays the row's track from 0:00 in the unchanged queue.
    Q_INVOKABLE void play(int row);
    // A drag that ends with the row at `to`.
    Q_INVOKABLE void move(int from, int to);
    // The row's context menu as it opens: remembers the row and its track;
    // true when it offers "Remove from Up Next".
    Q_INVOKABLE bool openMenu(int row);
    // The menu's items, for the row it opened on.
    Q_INVOKABLE void removeMenuRowFromQueue();
    Q_INVOKABLE void removeMenuRowFromLibrary();

Q_SIGNALS:
    void countChanged();
    void sourceTextChanged();

private:
    void queueDidChange();
    void currentTrackDidChange();
    void queueTitleDidChange();
    // Brings the rows to `ids` by the fewest moves, removals and insertions
    // it can find around a common start and end.
    void applyIDs(const QStringList &ids);
    bool applyMove(const QStringList &ids, qsizetype start, qsizetype oldEnd);
    bool applyRemovals(const QStringList &ids, qsizetype start, qsizetype oldEnd, qsizetype newEnd);
    bool applyInsertions(const QStringList &ids, qsizetype start, qsizetype oldEnd, qsizetype newEnd);
    void refreshAllRows(const QList<int> &roles = {});

    DesktopPlayer &m_player;
    MacLibrary &m_library;
    RemovalConfirmation *m_removal;
    ArtworkKeys *m_artworkKeys;
    QStringList m_ids;
    std::optional<QString> m_currentID;
    QString m_sourceText;
    qsizetype m_menuRow = -1;
    std::optional<MacTrack> m_menuTrack;
};

} // namespace velmo
