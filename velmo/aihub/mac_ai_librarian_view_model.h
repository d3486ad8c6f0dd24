#pragma once

#include "velmo/ai/ai_service.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/library/album.h"
#include "velmo/library/track.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class DesktopPlayer;
class MusicLibrary;

// One starter card: `prompt` goes into the question field; with
// `requiresInput` the user fills in its bracketed parts before asking.
struct MacLibrarianStarter {
    QString title;
    QString prompt;
    bool requiresInput = false;
    friend bool operator==(const MacLibrarianStarter &, const MacLibrarianStarter &) = default;
};

// The AI librarian screen: the question field, the starters, one question
// at a time to the AI service with the whole conversation so far, and the
// latest reply with its albums and songs to play and save. Its state lives
// as long as the screen; a question's answer that comes after the screen
// went writes nothing.
class MacAILibrarianViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window makes the librarian's model.")
    Q_PROPERTY(QString headerTitle READ headerTitle CONSTANT)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle CONSTANT)
    Q_PROPERTY(velmo::MacAIGateModel *gate READ gate CONSTANT)
    // title, prompt, requiresInput, symbol, accessibleHint.
    Q_PROPERTY(velmo::ViewRowsModel *starters READ starters CONSTANT)
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool questionFocused READ questionFocused WRITE setQuestionFocused NOTIFY questionFocusedChanged)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(bool canAsk READ canAsk NOTIFY changed)
    Q_PROPERTY(bool startersShown READ startersShown NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText CONSTANT)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool replyShown READ replyShown NOTIFY changed)
    Q_PROPERTY(QString answer READ answer NOTIFY changed)
    Q_PROPERTY(QString sharedDataSummary READ sharedDataSummary NOTIFY changed)
    // albumID, title, subtitle, expanded, toggleTitle.
    Q_PROPERTY(velmo::ViewRowsModel *albums READ albums CONSTANT)
    // The open album's tracks: number, title, length.
    Q_PROPERTY(velmo::ViewRowsModel *openAlbumTracks READ openAlbumTracks CONSTANT)
    // line.
    Q_PROPERTY(velmo::ViewRowsModel *songs READ songs CONSTANT)
    Q_PROPERTY(QString playSongsTitle READ playSongsTitle NOTIFY changed)
    // followUp.
    Q_PROPERTY(velmo::ViewRowsModel *followUps READ followUps CONSTANT)

public:
    struct Services {
        AIService &ai;
        // The albums shown, the tracks played and the playlists saved.
        MusicLibrary &intelligenceLibrary;
        DesktopPlayer &player;
        MacAIGateModel &gate;
    };

    explicit MacAILibrarianViewModel(Services services, QObject *parent = nullptr);
    ~MacAILibrarianViewModel() override;

    static const QList<MacLibrarianStarter> &starterTable();
    // The reply's albums as the library holds them now, each album key
    // once, first place kept; albums the library lost are left out.
    static QList<Album> libraryAlbums(const QList<Album> &current, const AIService::LibrarianReply &reply);
    // "Play 12 songs"; plural for one song too.
    static QString playSongsTitle(qsizetype count);
    // "<title> — <artist>".
    static QString songLine(const Track &track);
    // "<artist> · 12 songs".
    static QString albumSubtitle(const Album &album);
    // What the two saves store: the name given to saveMix, the tracks and
    // the recipe made at `now`.
    struct Saving {
        QString name;
        QList<Track> tracks;
        MixRecipe recipe;
    };
    static Saving selectionSaving(const AIService::LibrarianReply &reply, const QString &question, const Date &now);
    static Saving albumSaving(const Album &album, const Date &now);

    QString headerTitle() const { return QStringLiteral("AI Librarian"); }
    QString headerSubtitle() const
    {
        return QStringLiteral("Ask natural-language questions about this computer's library");
    }
    MacAIGateModel *gate() const { return &m_services.gate; }
    ViewRowsModel *starters() const { return m_starters; }
    const QString &question() const { return m_question; }
    void setQuestion(const QString &question);
    bool questionFocused() const { return m_questionFocused; }
    void setQuestionFocused(bool focused);
    bool working() const { return m_working; }
    bool canAsk() const;
    bool startersShown() const { return !m_working && !m_reply; }
    QString progressText() const { return QStringLiteral("Reading your library\u2026"); }
    bool errorShown() const { return m_errorText.has_value(); }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool replyShown() const { return m_reply.has_value(); }
    QString answer() const;
    QString sharedDataSummary() const;
    ViewRowsModel *albums() const { return m_albums; }
    ViewRowsModel *openAlbumTracks() const { return m_openAlbumTracks; }
    ViewRowsModel *songs() const { return m_songs; }
    QString playSongsTitle() const;
    ViewRowsModel *followUps() const { return m_followUps; }

    const std::optional<AIService::LibrarianReply> &reply() const { return m_reply; }
    const QList<AIService::LibrarianTurn> &history() const { return m_history; }
    const std::optional<QUuid> &expandedAlbumID() const { return m_expandedAlbumID; }
    // The album cards' albums, in card order.
    const QList<Album> &shownAlbums() const { return m_shownAlbums; }

    // Sends the trimmed question with the conversation so far; nothing while
    // a question is answered or when nothing is left of it.
    Q_INVOKABLE void ask();
    Q_INVOKABLE void useStarter(int row);
    // Nothing at all while a question is answered: the field keeps its text.
    Q_INVOKABLE void askFollowUp(const QString &text);
    // "Play N songs".
    Q_INVOKABLE void playSongs();
    Q_INVOKABLE void saveSelection();
    // An album card's "Play", "Save" and "Open"/"Hide", by card.
    Q_INVOKABLE void playAlbum(int card);
    Q_INVOKABLE void saveAlbum(int card);
    Q_INVOKABLE void toggleAlbum(int card);
    // A row of the open album: that album from `position` to its end.
    Q_INVOKABLE void playOpenAlbum(int position);

Q_SIGNALS:
    void changed();
    void questionChanged();
    void questionFocusedChanged();

private:
    void finish(const QString &asked, AIResult<AIService::LibrarianReply> outcome);
    void rebuildReply();
    void rebuildAlbums();
    void play(const QList<Track> &tracks);
    std::optional<Album> openAlbum() const;

    Services m_services;
    ViewRowsModel *m_starters;
    ViewRowsModel *m_albums;
    ViewRowsModel *m_openAlbumTracks;
    ViewRowsModel *m_songs;
    ViewRowsModel *m_followUps;
    QString m_question;
    bool m_questionFocused = false;
    bool m_working = false;
    std::optional<AIService::LibrarianReply> m_reply;
    QList<AIService::LibrarianTurn> m_history;
    std::optional<QString> m_errorText;
    std::optional<QUuid> m_expandedAlbumID;
    QList<Album> m_shownAlbums;
};

} // namespace velmo
