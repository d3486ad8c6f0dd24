/*
 * Offers the state and actions of one track's correction window to QML, with properties grouped
 * under a few change signals. A method that alters one member sends its group's signal, which also
 * refreshes the values computed from that member, such as canSave from the text fields. Two views
 * of the track exist side by side: a fixed copy from when the window opened, behind the constant
 * properties, and the library's copy, asked for when needed. Actions return at once, and the slow
 * ones deliver their result later through the same signals.
 */
#pragma once

#include "velmo/library/artwork_acceptance.h"
#include "velmo/library/mac_track.h"
#include "velmo/library/track.h"
#include "velmo/online/lyrics.h"
#include "velmo/sources/identify_outcome.h"
#include "velmo/tools/artwork_search_sheet_model.h"
#include "velmo/tools/tool_window_services.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

// The library-info window of one track: the user's corrections of its title,
// artist, album and album artist kept in the library (and, when asked, title
// and artist written to the file), its identification by sound, its album's
// artwork and its lyrics. The fields follow the library's copy of the track
// whenever its edit changes. Tasks finish after the window has gone and then
// drop their message. Main thread only.
class TrackLibraryToolsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library info window makes its model.")
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY trackChanged)
    Q_PROPERTY(QString headerArtist READ headerArtist NOTIFY trackChanged)
    Q_PROPERTY(QString artworkKey READ artworkKey NOTIFY trackChanged)
    Q_PROPERTY(QString seed READ seed CONSTANT)
    Q_PROPERTY(QString monogramSource READ monogramSource CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY fieldsChanged)
    Q_PROPERTY(QString album READ album WRITE setAlbum NOTIFY fieldsChanged)
    Q_PROPERTY(QString albumArtist READ albumArtist WRITE setAlbumArtist NOTIFY fieldsChanged)
    Q_PROPERTY(bool compilationAlbum READ compilationAlbum WRITE setCompilationAlbum NOTIFY fieldsChanged)
    Q_PROPERTY(bool writeToSource READ writeToSource WRITE setWriteToSource NOTIFY fieldsChanged)
    Q_PROPERTY(QString writeCaption READ writeCaption NOTIFY fieldsChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY fieldsChanged)
    Q_PROPERTY(bool showsRestore READ showsRestore NOTIFY trackChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool onlineEnabled READ onlineEnabled NOTIFY onlineChanged)
    Q_PROPERTY(bool identifying READ identifying NOTIFY identifyChanged)
    // A build without an AcoustID key offers no identification.
    Q_PROPERTY(bool identifyOffered READ identifyOffered CONSTANT)
    Q_PROPERTY(bool identifyEnabled READ identifyEnabled NOTIFY identifyChanged)
    Q_PROPERTY(bool hasSuggestion READ hasSuggestion NOTIFY identifyChanged)
    Q_PROPERTY(QString suggestionHeadline READ suggestionHeadline NOTIFY identifyChanged)
    Q_PROPERTY(QString suggestionLine READ suggestionLine NOTIFY identifyChanged)
    Q_PROPERTY(QString suggestionAlbum READ suggestionAlbum NOTIFY identifyChanged)
    Q_PROPERTY(QString artworkQuery READ artworkQuery WRITE setArtworkQuery NOTIFY artworkChanged)
    Q_PROPERTY(velmo::ArtworkSearchResults *artworkResults READ artworkResults CONSTANT)
    Q_PROPERTY(bool findingArtwork READ findingArtwork NOTIFY artworkChanged)
    Q_PROPERTY(bool searchEnabled READ searchEnabled NOTIFY artworkChanged)
    Q_PROPERTY(bool loadingLyrics READ loadingLyrics NOTIFY lyricsChanged)
    Q_PROPERTY(bool hasLyrics READ hasLyrics NOTIFY lyricsChanged)
    Q_PROPERTY(bool lyricsInstrumental READ lyricsInstrumental NOTIFY lyricsChanged)
    Q_PROPERTY(QString lyricsText READ lyricsText NOTIFY lyricsChanged)
    Q_PROPERTY(QString lyricsSourceLine READ lyricsSourceLine NOTIFY lyricsChanged)

public:
    // Has two uses: it is the album artist saved for a compilation, and the name by which a track
    // is recognised as one when the fields are filled. With another text, compilations saved
    // earlier would no longer tick the box.
    static inline const QString kVariousArtists = QStringLiteral("Various Artists");
    static inline const QString kNotSaved = QStringLiteral("The metadata could not be saved.");
    static inline const QString kSaved = QStringLiteral("Saved in Velmo.");
    // An interim message, replaced when the file write ends.
    static inline const QString kWriting = QStringLiteral("Writing source tags\u2026");
    static inline const QString kWritten = QStringLiteral("Saved in Velmo and wrote title/artist to the source file.");
    // Also used when the bookmark does not resolve to a path. The library has accepted the edit by
    // then, which is why the text still says it was saved.
    static inline const QString kNotWritten
        = QStringLiteral("Saved in Velmo, but the source tags could not be written.");
    static inline const QString kRestored = QStringLiteral("Source metadata restored.");
    static inline const QString kNoMatch = QStringLiteral("AcoustID has no match for this recording.");
    static inline const QString kUnreachable = QStringLiteral("AcoustID could not be reached.");
    static inline const QString kUnreadable = QStringLiteral("The audio could not be fingerprinted.");
    static inline const QString kNoCandidates = QStringLiteral("No artwork candidates were found.");
    static inline const QString kCataloguesUnreachable
        = QStringLiteral("Neither iTunes nor MusicBrainz could be reached, so no artwork was searched.");
    static inline const QString kNotDownloaded = QStringLiteral("That artwork could not be downloaded.");
    // Used for a downloaded candidate; a file picked by the user gets kUnusableCover instead.
    static inline const QString kArtworkNotSaved = QStringLiteral("That artwork could not be saved.");
    static inline const QString kArtworkSaved = QStringLiteral("Artwork saved in Velmo.");
    // Covers a file over the size limit, a picture the library did not accept and a library that
    // has gone.
    static inline const QString kUnusableCover = QStringLiteral("That image is not a usable square cover.");
    // This text or the next is picked by the state of the online switch when the load ends.
    static inline const QString kNoLyricsOnline = QStringLiteral("No embedded or LRCLIB lyrics were found.");
    static inline const QString kNoLyricsOffline
        = QStringLiteral("No embedded lyrics were found. Turn on Online Features to check LRCLIB.");
    // Candidates asked of each search.
    static constexpr int kArtworkLimit = 24;
    // The largest chosen image file read: the library's own artwork limit.
    static constexpr qint64 kMaxArtworkFileBytes = ArtworkAcceptance::kMaxBytes;

    // `services` needs the library and the online switch; a missing outside
    // service leaves its action doing nothing.
    TrackLibraryToolsModel(MacTrack track, const ToolWindowServices &services, QObject *parent = nullptr);
    ~TrackLibraryToolsModel() override;

    const MacTrack &track() const { return m_track; }
    // The library's copy of the track, else nothing.
    std::optional<MacTrack> currentTrack() const;

    QString windowTitle() const;
    QString headerTitle() const;
    QString headerArtist() const;
    QString artworkKey() const;
    QString seed() const;
    QString monogramSource() const;

    const QString &title() const { return m_title; }
    // The text setters keep what was typed, spaces included. Trimming is done by canSave for its
    // test and by save for the values that go to the file.
    void setTitle(const QString &value);
    const QString &artist() const { return m_artist; }
    void setArtist(const QString &value);
    const QString &album() const { return m_album; }
    void setAlbum(const QString &value);
    const QString &albumArtist() const { return m_albumArtist; }
    void setAlbumArtist(const QString &value);
    bool compilationAlbum() const { return m_compilationAlbum; }
    // Does not touch the album artist text, so ticking and unticking the box brings back the typed
    // name. The substitution is made only in save.
    void setCompilationAlbum(bool value);
    bool writeToSource() const { return m_writeToSource; }
    // Shares fieldsChanged with the texts because writeCaption changes along with it.
    void setWriteToSource(bool value);
    QString writeCaption() const;
    bool canSave() const;
    bool showsRestore() const;
    const QString &message() const { return m_message; }
    bool onlineEnabled() const;

    bool identifying() const { return m_identifying; }
    bool identifyOffered() const;
    // The idle test keeps the button from starting a second request while one runs, since both
    // would write the same suggestion.
    bool identifyEnabled() const { return identifyOffered() && !m_identifying && onlineEnabled(); }
    const std::optional<MetadataSuggestion> &suggestion() const { return m_suggestion; }
    bool hasSuggestion() const { return m_suggestion.has_value(); }
    QString suggestionHeadline() const;
    QString suggestionLine() const;
    QString suggestionAlbum() const;

    const QString &artworkQuery() const { return m_artworkQuery; }
    // Changes the query only; the search waits for searchArtwork.
    void setArtworkQuery(const QString &value);
    // Points to a member, so it is valid only as long as this model lives.
    ArtworkSearchResults *artworkResults() { return &m_artworkResults; }
    bool findingArtwork() const { return m_findingArtwork; }
    // Off during a search, so that two runs do not compete for the same result list.
    bool searchEnabled() const { return !m_findingArtwork && onlineEnabled(); }

    bool loadingLyrics() const { return m_loadingLyrics; }
    const std::optional<Lyrics> &lyrics() const { return m_lyrics; }
    // Also true for an instrumental, for which lyricsText is empty.
    bool hasLyrics() const { return m_lyrics.has_value(); }
    bool lyricsInstrumental() const { return m_lyrics && m_lyrics->instrumental; }
    QString lyricsText() const;
    QString lyricsSourceLine() const;

    // The whole-percent score of a suggestion, halves away from zero.
    static qint64 percentage(double score);

    // The fields from the library's copy of the track, when it has one.
    Q_INVOKABLE void reloadFields();
    // "Save" passes no recording id; an applied suggestion passes its own.
    void save(const std::optional<QString> &recordingID);
    // Takes no argument so that QML can call it without having to supply an optional.
    Q_INVOKABLE void save() { save(std::nullopt); }
    Q_INVOKABLE void restoreSource();
    Q_INVOKABLE void openAlbumGrouping();
    Q_INVOKABLE void identify();
    // Saves the suggestion at once instead of only filling the fields, and does nothing without
    // one. The suggestion is used up even if the save fails.
    Q_INVOKABLE void applySuggestion();
    Q_INVOKABLE void searchArtwork();
    // `row` counts from zero in the current artworkResults.
    Q_INVOKABLE void applyCandidate(int row);
    Q_INVOKABLE void chooseArtworkFile();
    Q_INVOKABLE void loadLyrics();

Q_SIGNALS:
    // Sent for each library change, so it does not prove that this track is different.
    void trackChanged();
    // One signal for the texts, both check boxes and what follows from them, so a reload of
    // several fields needs to send it only once.
    void fieldsChanged();
    void messageChanged();
    // A flip of the switch sends identifyChanged and artworkChanged too, as their enabled states
    // depend on it.
    void onlineChanged();
    void identifyChanged();
    void artworkChanged();
    // Sent twice for each load: when the busy flag goes up, and when the result is in.
    void lyricsChanged();

private:
    // Only `read` comes with bytes. `unread` ends without a message, while `tooLarge` is reported
    // as an unusable cover.
    enum class ChosenFile { unread, tooLarge, read };

    MacTrack actingTrack() const;
    QString albumKeyOfActingTrack() const;
    void setFieldsFrom(const MacTrack &track);
    void setMessage(const QString &message);
    void libraryChanged();

    // These tasks are static because a member coroutine would hold a plain `this`, which may
    // dangle once the window closes during a wait. Their parameters are values or pointers, not
    // references, since a reference could outlive the caller's object.
    static QCoro::Task<> writeTags(QPointer<TrackLibraryToolsModel> self, QString path, QString title, QString artist);
    static QCoro::Task<> runIdentify(QPointer<TrackLibraryToolsModel> self, const AcoustID *acoustID, Track track);
    static QCoro::Task<> runSearch(
        QPointer<TrackLibraryToolsModel> self, const ArtworkService::Client *client, QString query);
    // The library has its own guard, apart from the model's, because saving the picture goes on
    // after the window has closed.
    static QCoro::Task<> runDownload(QPointer<TrackLibraryToolsModel> self, const ArtworkService::Client *client,
        QPointer<MacLibrary> library, QUrl address, QString albumKey);
    static QCoro::Task<> runChooseFile(QPointer<TrackLibraryToolsModel> self, FilePanelPresenter *panels,
        QPointer<MacLibrary> library, QString albumKey);
    // `online` is the switch as it was when the load began.
    static QCoro::Task<> runLyrics(
        QPointer<TrackLibraryToolsModel> self, LyricsService *lyrics, Track track, bool online);

    // The copy the window opened with. It is not updated after construction; its library ID is
    // what finds the current copy.
    MacTrack m_track;
    // Members of it may be missing, so a method tests the service it needs before using it.
    ToolWindowServices m_services;
    // The override last seen in the library, not what is in the fields. It lets libraryChanged
    // tell an edit of this track from other changes.
    std::optional<MacTrack::MetadataOverride> m_shownOverride;
    // The four texts are drafts, free to differ from the library until they are saved or reloaded.
    QString m_title;
    QString m_artist;
    QString m_album;
    QString m_albumArtist;
    bool m_compilationAlbum = false;
    // Off at first, so the file is written only after the user asks. A reload of the fields does
    // not reset it.
    bool m_writeToSource = false;
    QString m_message;
    bool m_identifying = false;
    // Filled only by a match, and emptied when a new identification starts or the suggestion is
    // applied.
    std::optional<MetadataSuggestion> m_suggestion;
    // Empty before the first load and also after one that found nothing.
    std::optional<Lyrics> m_lyrics;
    bool m_loadingLyrics = false;
    QString m_artworkQuery;
    ArtworkSearchResults m_artworkResults;
    // Raised by searchArtwork before its coroutine starts and lowered there once the candidates
    // are in the list.
    bool m_findingArtwork = false;
};

} // namespace velmo
