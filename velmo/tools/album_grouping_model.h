#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/tools/album_grouping_tracks_model.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace velmo {

class MacLibrary;

// The album grouping window's state: which tracks it offers (fixed at
// opening), lists and selects, the album title and album artist to apply,
// and its two actions on the library. A track's album-title key is its
// effective album title, trimmed and folded in the current locale as album
// keys fold; each distinct title is folded at most once per revision of the
// library's tracks (most come from the library's album keys), so that a
// keystroke in the Album field only compares keys. Lives on the main thread.
class AlbumGroupingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album grouping window makes its model.")
    Q_PROPERTY(QString album READ album WRITE setAlbum NOTIFY albumChanged)
    Q_PROPERTY(QString albumArtist READ albumArtist WRITE setAlbumArtist NOTIFY albumArtistChanged)
    Q_PROPERTY(bool compilationAlbum READ compilationAlbum WRITE setCompilationAlbum NOTIFY compilationAlbumChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(velmo::AlbumGroupingTracksModel *visibleTracks READ visibleTracks CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY selectionChanged)
    Q_PROPERTY(bool canGroup READ canGroup NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionDiffersFromSource READ selectionDiffersFromSource NOTIFY selectionChanged)

public:
    static inline const QString kVariousArtists = QStringLiteral("Various Artists");
    static inline const QString kGrouped
        = QStringLiteral("Saved in Velmo. These tracks now appear together and the grouping travels with transfers.");
    static inline const QString kRestored = QStringLiteral("Source album grouping restored for the selected tracks.");
    static inline const QString kNotRestored = QStringLiteral("The grouping could not be restored.");

    // `tracks` are the seed tracks; `library` outlives the model.
    AlbumGroupingModel(const QList<MacTrack> &tracks, MacLibrary &library, QObject *parent = nullptr);

    const QSet<QString> &candidateIDs() const { return m_candidateIDs; }
    const QSet<QString> &selectedIDs() const { return m_selectedIDs; }
    const QString &album() const { return m_album; }
    void setAlbum(const QString &album);
    const QString &albumArtist() const { return m_albumArtist; }
    void setAlbumArtist(const QString &albumArtist);
    bool compilationAlbum() const { return m_compilationAlbum; }
    void setCompilationAlbum(bool on);
    const QString &message() const { return m_message; }
    AlbumGroupingTracksModel *visibleTracks() { return &m_visibleTracks; }
    // The libraryIDs listed, in library order.
    QStringList visibleIDs() const;
    QString countText() const;
    bool canGroup() const;
    bool selectionDiffersFromSource() const { return m_differsFromSource; }
    // "Various Artists" while the compilation switch is on, else as typed.
    QString albumArtistToApply() const;

    // The key the Album field is compared by; the same folding as album keys.
    static QString albumTitleKey(const QString &title);

    Q_INVOKABLE void setSelected(const QString &libraryID, bool selected);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll();
    // "Group Selected Tracks" and "Restore Source Grouping".
    Q_INVOKABLE bool group();
    Q_INVOKABLE bool restoreSource();

Q_SIGNALS:
    void albumChanged();
    void albumArtistChanged();
    void compilationAlbumChanged();
    void messageChanged();
    void selectionChanged();

private:
    // The key's number, folding the title the first time it is seen.
    int keyOfTitle(const QString &title);
    // Per library track: its key's number and whether it was offered.
    void indexTracks();
    void reuseAlbumKeys();
    void relist();
    void setMessage(const QString &message);

    MacLibrary &m_library;
    QSet<QString> m_candidateIDs;
    QSet<QString> m_selectedIDs;
    QString m_album;
    QString m_albumArtist;
    bool m_compilationAlbum = true;
    QString m_message;
    bool m_differsFromSource = false;

    // Each distinct effective album title's key number, and each key's.
    QHash<QString, int> m_keyOfTitle;
    QHash<QString, int> m_keyNumbers;
    quint64 m_indexedRevision = 0;
    bool m_indexed = false;
    std::vector<int> m_trackKeys;
    std::vector<bool> m_trackOffered;
    // The Album field's key number; -1 when no track has that key.
    int m_albumKey = -1;
    QList<qsizetype> m_listed;
    AlbumGroupingTracksModel m_visibleTracks;
};

} // namespace velmo
