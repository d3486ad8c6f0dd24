#pragma once

#include "platform/cancellation.h"
#include "velmo/library/mac_album.h"
#include "velmo/online/artwork_candidate.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorofwd.h>

#include <optional>

namespace velmo {

class BackdropArtwork;
class MacArtworkImageCache;
class MacLibrary;
namespace ArtworkService {
class Client;
}

// The candidates of the artwork search sheet's grid, in the search's order.
class ArtworkSearchResults : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The artwork search sheet's model makes its results.")
public:
    enum Role { idRole = Qt::UserRole + 1, thumbnailRole, titleRole, artistRole, accessibleNameRole };

    using QAbstractListModel::QAbstractListModel;

    void setCandidates(const QList<ArtworkCandidate> &candidates);
    const QList<ArtworkCandidate> &candidates() const { return m_candidates; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ArtworkCandidate> m_candidates;
};

// The "Find Album Artwork" sheet of one album: its query, the candidates of
// the newest search, the spinner, the cover being applied and the message
// line, and what the user does there. Searches and the chosen cover's
// download are sent whatever the online switch says: the user asked for
// them. Main thread only.
class ArtworkSearchSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The artwork search sheet is opened for an album.")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(ArtworkSearchResults *results READ results CONSTANT)
    Q_PROPERTY(bool searching READ searching NOTIFY stateChanged)
    Q_PROPERTY(bool hasSearched READ hasSearched NOTIFY stateChanged)
    Q_PROPERTY(QString applyingID READ applyingIDText NOTIFY stateChanged)
    Q_PROPERTY(bool applying READ applying NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(int searchRevision READ searchRevision NOTIFY stateChanged)
    Q_PROPERTY(bool searchEnabled READ searchEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool showsClear READ showsClear NOTIFY queryChanged)
    // "spinner", "empty" (no covers found) or "grid".
    Q_PROPERTY(QString area READ area NOTIFY stateChanged)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString searchingText READ searchingText CONSTANT)
    // "No covers found", or that no catalogue answered.
    Q_PROPERTY(QString noCoversTitle READ noCoversTitle NOTIFY stateChanged)
    Q_PROPERTY(QString noCoversDescription READ noCoversDescription NOTIFY stateChanged)
    // The cover key of the album's backdrop; empty without artwork.
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY artworkKeyChanged)

public:
    static inline const QString kTitle = QStringLiteral("Find Album Artwork");
    static inline const QString kSearchingText = QStringLiteral("Searching public music catalogues\u2026");
    static inline const QString kNoCoversTitle = QStringLiteral("No covers found");
    static inline const QString kNoCoversDescription
        = QStringLiteral("Try a simpler query\u2014usually the artist and album title work best.");
    static inline const QString kUnreachableTitle = QStringLiteral("Catalogues not reachable");
    static inline const QString kUnreachableDescription
        = QStringLiteral("Neither iTunes nor MusicBrainz could be reached. Check the connection and search again.");
    static inline const QString kDownloadFailedText
        = QStringLiteral("That cover could not be downloaded. Try another result.");
    static inline const QString kSaveFailedText = QStringLiteral("That cover was downloaded but could not be saved.");
    // The largest side of a stored cover [pixels].
    static constexpr int kMaxPixelSize = 1600;
    // Candidates asked of each search.
    static constexpr int kLimit = 24;

    struct Services {
        // Stores the chosen cover; must outlive every apply.
        MacLibrary *library = nullptr;
        // The catalogue clients; must outlive the model and every apply.
        const ArtworkService::Client *client = nullptr;
        // The backdrop's covers; none: the plain vinyl field.
        MacArtworkImageCache *artworkCache = nullptr;
    };

    ArtworkSearchSheetModel(MacAlbum album, Services services, QObject *parent = nullptr);
    ~ArtworkSearchSheetModel() override;

    // The opening query: the album's search artist, a space and its title
    // without edition tags, trimmed.
    static QString defaultArtworkQuery(const MacAlbum &album);

    const MacAlbum &album() const { return m_album; }
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    ArtworkSearchResults *results() { return &m_results; }
    bool searching() const { return m_searching; }
    bool hasSearched() const { return m_hasSearched; }
    const std::optional<QString> &applyingID() const { return m_applyingID; }
    QString applyingIDText() const { return m_applyingID.value_or(QString()); }
    bool applying() const { return m_applyingID.has_value(); }
    const QString &message() const { return m_message; }
    int searchRevision() const { return m_searchRevision; }
    bool searchEnabled() const;
    bool showsClear() const { return !m_query.isEmpty(); }
    QString area() const;
    QString searchingText() const { return kSearchingText; }
    QString noCoversTitle() const { return m_unreachable ? kUnreachableTitle : kNoCoversTitle; }
    QString noCoversDescription() const { return m_unreachable ? kUnreachableDescription : kNoCoversDescription; }
    QString subtitle() const;
    QString artworkKey() const;

    // The adaptive grid in `width`: as many columns of 132 to 172 as fit,
    // 18 apart, and their width.
    Q_INVOKABLE int columnCount(double width) const;
    Q_INVOKABLE double cellWidth(double width) const;

    // The search the sheet starts as it is shown; closing cancels it.
    void start();
    // Return in the field and the Search button: a search with the query.
    Q_INVOKABLE void search();
    Q_INVOKABLE void clear() { setQuery(QString()); }
    // A result cell: downloads, squares and stores that cover, then closes.
    Q_INVOKABLE void choose(int row);
    // "Cancel" and Escape.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void queryChanged();
    void artworkKeyChanged();
    void stateChanged();
    // The sheet closes: cancelled, or the cover was stored.
    void closed();

private:
    static QCoro::Task<void> runSearch(QPointer<ArtworkSearchSheetModel> self, const ArtworkService::Client &client,
        QString query, QString artist, QString albumTitle, bool albumSearch, int revision, CancellationToken cancel);
    static QCoro::Task<void> apply(QPointer<ArtworkSearchSheetModel> self, const ArtworkService::Client &client,
        QPointer<MacLibrary> library, QString albumKey, ArtworkCandidate candidate);
    void startSearch(CancellationToken cancel);
    void finishSearch(int revision, const QList<ArtworkCandidate> &candidates, bool unreachable);
    void applyFailed(const QString &message);
    void close();

    MacAlbum m_album;
    Services m_services;
    QString m_query;
    ArtworkSearchResults m_results;
    bool m_searching = true;
    bool m_hasSearched = false;
    // The last search found nothing because no catalogue answered.
    bool m_unreachable = false;
    std::optional<QString> m_applyingID;
    QString m_message;
    int m_searchRevision = 0;
    BackdropArtwork *m_backdrop = nullptr;
    bool m_closed = false;
    // The opening search's: cancelled as the sheet closes.
    CancellationSource m_opening;
};

} // namespace velmo
