#pragma once

#include "platform/cancellation.h"
#include "platform/player_clock.h"
#include "velmo/applemusic/mac_apple_music_section.h"
#include "velmo/applemusic/mac_apple_music_source.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/musicservice/apple_music_values.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

namespace velmo {

class MacAppleMusicPlayer;

// The Apple Music page: the library or the catalogue in four sections over
// the application's Apple Music player, which holds every list. The page's
// section and open item start over with each page; its query and source
// belong to its creator, who hands their changes in. The catalogue is
// searched 0.4 s after the last change of the query or the source; leaving
// the page cancels that search, its request too.
class MacAppleMusicView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes the Apple Music page.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QStringList sourceLabels READ sourceLabels CONSTANT)
    Q_PROPERTY(QStringList sectionLabels READ sectionLabels CONSTANT)
    Q_PROPERTY(int sourceIndex READ sourceIndex NOTIFY sourceChanged)
    Q_PROPERTY(int sectionIndex READ sectionIndex NOTIFY sectionChanged)
    Q_PROPERTY(bool showsRefresh READ showsRefresh NOTIFY sourceChanged)
    // Songs show as rows, the other sections as a grid of cells.
    Q_PROPERTY(bool showsSongRows READ showsSongRows NOTIFY sectionChanged)
    // "connect", "working", "unavailable" or "section".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString workingText READ workingText NOTIFY contentChanged)
    Q_PROPERTY(QString messageText READ messageText NOTIFY contentChanged)
    // The visible lists. Artists: itemID, title, artworkTemplate. Albums and
    // playlists: itemID, title, subtitle, artworkTemplate. Songs: itemID,
    // title, subtitle, duration, statusSymbol, statusAccented, artworkTemplate.
    Q_PROPERTY(ViewRowsModel *artists READ artists CONSTANT)
    Q_PROPERTY(ViewRowsModel *albums READ albums CONSTANT)
    Q_PROPERTY(ViewRowsModel *songs READ songs CONSTANT)
    Q_PROPERTY(ViewRowsModel *playlists READ playlists CONSTANT)
    // Whether the selected section's visible list is empty, and what it says then.
    Q_PROPERTY(bool sectionIsEmpty READ sectionIsEmpty NOTIFY listsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY listsChanged)
    Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY listsChanged)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY listsChanged)
    Q_PROPERTY(bool showsLoadingMore READ showsLoadingMore NOTIFY listsChanged)
    // The connect screen.
    Q_PROPERTY(QString connectTitle READ connectTitle NOTIFY contentChanged)
    Q_PROPERTY(QString connectExplanation READ connectExplanation NOTIFY contentChanged)
    Q_PROPERTY(QString connectButton READ connectButton NOTIFY contentChanged)
    Q_PROPERTY(bool connectProminent READ connectProminent NOTIFY contentChanged)
    Q_PROPERTY(bool connectEnabled READ connectEnabled NOTIFY contentChanged)
    // The open item's sheet: "artist", "collection" or empty, and its page
    // (after a sheet closed, its page until the next one opens).
    Q_PROPERTY(QString detailKind READ detailKind NOTIFY detailChanged)
    Q_PROPERTY(QObject *detailPage READ detailPage NOTIFY detailChanged)
    // The artist pictures' store; none draws placeholders.
    Q_PROPERTY(QObject *portraits READ portraits CONSTANT)

public:
    using Section = MacAppleMusicSection;
    using Source = MacAppleMusicSource;
    using DetailItem = std::variant<AppleMusic::Artist, AppleMusic::Album, AppleMusic::Playlist>;

    static constexpr double kSearchDelay = 0.4;

    struct Options {
        // The search's wait; the player's clock when absent.
        std::shared_ptr<PlayerClock> clock;
        QObject *portraits = nullptr;
    };

    MacAppleMusicView(MacAppleMusicPlayer &model, std::function<void()> back, QString query, Source source,
        Options options, QObject *parent = nullptr);
    ~MacAppleMusicView() override;

    MacAppleMusicPlayer &model() const { return m_model; }
    QString title() const { return QStringLiteral("Apple Music"); }
    QString subtitle() const { return QStringLiteral("The Apple Music catalogue alongside the music you own"); }
    QStringList sourceLabels() const;
    QStringList sectionLabels() const;

    const QString &query() const { return m_query; }
    Source source() const { return m_source; }
    Section section() const { return m_section; }
    int sourceIndex() const { return int(m_source); }
    int sectionIndex() const { return int(m_section); }
    // The creator's query and source changed.
    void setQuery(const QString &query);
    void setSource(Source source);
    void setSection(Section section);
    // The pickers: a source goes to the creator too (`sourceChosen`).
    Q_INVOKABLE void chooseSource(int index);
    Q_INVOKABLE void chooseSection(int index);
    bool showsRefresh() const { return m_source == Source::library; }
    bool showsSongRows() const { return m_section == Section::songs; }

    QString content() const;
    QString workingText() const;
    QString messageText() const;

    const QList<AppleMusic::Artist> &visibleArtists() const { return m_visibleArtists; }
    const QList<AppleMusic::Album> &visibleAlbums() const { return m_visibleAlbums; }
    const QList<AppleMusic::Song> &visibleSongs() const { return m_visibleSongs; }
    const QList<AppleMusic::Playlist> &visiblePlaylists() const { return m_visiblePlaylists; }
    ViewRowsModel *artists() { return &m_artistRows; }
    ViewRowsModel *albums() { return &m_albumRows; }
    ViewRowsModel *songs() { return &m_songRows; }
    ViewRowsModel *playlists() { return &m_playlistRows; }
    int visibleCount() const;
    bool sectionIsEmpty() const { return visibleCount() == 0; }
    QString emptyTitle() const;
    QString emptyDescription() const;
    QString emptySymbol() const;
    bool showsLoadingMore() const;

    QString connectTitle() const;
    QString connectExplanation() const;
    QString connectButton() const;
    bool connectProminent() const;
    bool connectEnabled() const;

    // "artist-…", "album-…" or "playlist-…"; empty with nothing open.
    QString detailIdentity() const;
    QString detailKind() const;
    QObject *detailPage() const { return m_detailPage; }
    QObject *portraits() const { return m_portraits; }

    // The page shows: the access check, then the selected section; and the
    // catalogue search.
    Q_INVOKABLE void appear();
    // The page went: its access check and search end, and changes of the
    // query or the source start nothing more.
    void leave();
    Q_INVOKABLE void back();
    Q_INVOKABLE void refresh();
    // The connect screen's button.
    Q_INVOKABLE void connectAppleMusic();
    // A cell or row at `index` of a visible list of `count` came into view.
    Q_INVOKABLE void loadMoreIfNeeded(int index, int count);
    // A cell of the selected section.
    Q_INVOKABLE void openItem(int index);
    Q_INVOKABLE void closeDetail();
    // Plays the visible songs from `index` on.
    Q_INVOKABLE void playSong(int index);

    // The selected library section's first page, when access is ready.
    QCoro::Task<> loadSelectedSection();

Q_SIGNALS:
    void sourceChanged();
    void sectionChanged();
    void contentChanged();
    void listsChanged();
    void detailChanged();
    // The user picked a source; the creator keeps it.
    void sourceChosen(MacAppleMusicSource source);

private:
    QCoro::Task<> appearance();
    QCoro::Task<> search(QString query, Source source, CancellationToken cancel);
    void restartSearch();
    void startLoadingSelectedSection();
    void rebuildLists();
    void updateSongRows();
    void openDetail(DetailItem item);

    MacAppleMusicPlayer &m_model;
    std::function<void()> m_back;
    QString m_query;
    Source m_source;
    Section m_section = Section::artists;
    std::shared_ptr<PlayerClock> m_clock;
    QObject *m_portraits = nullptr;
    bool m_appeared = false;
    bool m_left = false;

    QList<AppleMusic::Artist> m_visibleArtists;
    QList<AppleMusic::Album> m_visibleAlbums;
    QList<AppleMusic::Song> m_visibleSongs;
    QList<AppleMusic::Playlist> m_visiblePlaylists;
    ViewRowsModel m_artistRows;
    ViewRowsModel m_albumRows;
    ViewRowsModel m_songRows;
    ViewRowsModel m_playlistRows;

    std::optional<DetailItem> m_detail;
    QPointer<QObject> m_detailPage;

    // Ends with the page: its appearance check and its search.
    CancellationSource m_leaving;
    std::unique_ptr<CancellationSource> m_search;
};

} // namespace velmo
