/*
 * Runs a question-and-answer screen over the music library. `ask` starts a coroutine that ends in
 * `finish`, which stores the reply, adds a turn to the history sent with the next question and
 * refills the row models. Reply albums are matched to the library's own by `libraryAlbums`, and
 * `m_shownAlbums` holds the result; its indexes are the card numbers that the play, save and
 * toggle calls receive. `m_working` allows one question at a time.
 */
#include "velmo/aihub/mac_ai_librarian_view_model.h"

#include "platform/text_folding.h"
#include "velmo/aihub/ai_hub_play.h"
#include "velmo/browse/library_page_rules.h"
#include "velmo/library/music_library.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace velmo {

namespace {

using Reply = AIService::LibrarianReply;

// One question's run: holds the screen weakly, as the screen may go before
// the answer comes.
QCoro::Task<> runQuestion(QPointer<MacAILibrarianViewModel> screen, AIService &ai, QString asked,
    QList<AIService::LibrarianTurn> history, std::function<void(MacAILibrarianViewModel &, AIResult<Reply>)> finish)
{
    // The text, history and callback are taken by value because the coroutine outlives the call
    // that started it. `ai` is only a reference, so the service must live until the answer
    // arrives.
    QCoro::Task<AIResult<Reply>> asking = ai.askLibrarian(asked, std::move(history));
    AIResult<Reply> outcome = co_await std::move(asking);
    if (screen)
        finish(*screen, std::move(outcome));
}

} // namespace

MacAILibrarianViewModel::MacAILibrarianViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(services),
      m_starters(new ViewRowsModel({"title", "prompt", "requiresInput", "symbol", "accessibleHint"}, this)),
      m_albums(new ViewRowsModel({"albumID", "title", "subtitle", "expanded", "toggleTitle"}, this)),
      m_openAlbumTracks(new ViewRowsModel({"number", "title", "length"}, this)),
      m_songs(new ViewRowsModel({"line"}, this)),
      m_followUps(new ViewRowsModel({"followUp"}, this))
{
    QList<QVariantMap> rows;
    for (const MacLibrarianStarter &starter : starterTable()) {
        rows.append({{QStringLiteral("title"), starter.title}, {QStringLiteral("prompt"), starter.prompt},
            {QStringLiteral("requiresInput"), starter.requiresInput},
            {QStringLiteral("symbol"),
                starter.requiresInput ? QStringLiteral("magnifyingglass") : QStringLiteral("arrow.up.right")},
            {QStringLiteral("accessibleHint"),
                starter.requiresInput ? QStringLiteral("Adds this template to the question field")
                                      : QStringLiteral("Asks this question")}});
    }
    m_starters->setRows(std::move(rows));
    // When the library's albums change, the cards are matched again, so an album that has gone
    // disappears and an edited one shows its new tracks without another question.
    connect(
        &m_services.intelligenceLibrary, &MusicLibrary::albumsChanged, this, &MacAILibrarianViewModel::rebuildAlbums);
}

MacAILibrarianViewModel::~MacAILibrarianViewModel() = default;

const QList<MacLibrarianStarter> &MacAILibrarianViewModel::starterTable()
{
    const auto starter = [](const char *text, bool requiresInput) {
        const QString prompt = QString::fromUtf8(text);
        return MacLibrarianStarter {prompt, prompt, requiresInput};
    };
    // Built once, on first use. The rows marked true hold a bracketed blank for the user to fill
    // in, so `useStarter` puts them in the field instead of asking them. Their positions are the
    // row numbers it receives.
    static const QList<MacLibrarianStarter> table {
        starter("Ask for the best deep cuts", false),
        starter("Ask for the most played tracks", false),
        starter("Find the acoustic track I downloaded sometime last month.", false),
        starter("Show me my most recently added tracks from the past two weeks.", false),
        starter("Look for any instrumental tracks in my device storage and queue them for a study session.", false),
        starter("Play the live version of [Song Title] from my local files.", true),
        starter("Find the album [Album Name] by [Artist] on my device and queue it up.", true),
        starter("Show me all the tracks I have downloaded by [Artist Name].", true),
        starter("Search my music library for that song that has the lyrics [insert lyrics here].", true),
        starter("Look through my local files for songs that match a [e.g., chill, high-energy, workout] mood.", true),
        starter("Group my downloaded songs by genre and show me the [e.g., Rock] tracks.", true),
        starter(
            "Find all my downloaded [Artist Name] songs and add them to a new playlist called [Playlist Name].", true),
    };
    return table;
}

// Keeps the order of the reply but returns the library's own albums, found by `stableID`. Repeats
// and albums the library lacks are dropped: a reply of A, B, A, C against a library of B and A
// gives A, B.
QList<Album> MacAILibrarianViewModel::libraryAlbums(const QList<Album> &current, const Reply &reply)
{
    // The pointers lead into `current`, so they hold only while that list lives unchanged; the
    // albums are copied out before returning.
    QHash<QString, const Album *> byKey;
    for (const Album &album : current) {
        // If two library albums share a key, the first one wins.
        if (!byKey.contains(album.stableID))
            byKey.insert(album.stableID, &album);
    }
    QList<Album> shown;
    QSet<QString> seen;
    for (const Album &listed : reply.albums) {
        if (seen.contains(listed.stableID))
            continue;
        seen.insert(listed.stableID);
        if (const auto found = byKey.constFind(listed.stableID); found != byKey.cend())
            shown.append(**found);
    }
    return shown;
}

QString MacAILibrarianViewModel::playSongsTitle(qsizetype count)
{
    return QStringLiteral("Play ") + QString::number(count) + QStringLiteral(" songs");
}

QString MacAILibrarianViewModel::songLine(const Track &track)
{
    return track.title + QStringLiteral(" \u2014 ") + track.artist;
}

QString MacAILibrarianViewModel::albumSubtitle(const Album &album)
{
    return album.artist + QStringLiteral(" \u00b7 ") + QString::number(album.tracks.size()) + QStringLiteral(" songs");
}

MacAILibrarianViewModel::Saving MacAILibrarianViewModel::selectionSaving(
    const Reply &reply, const QString &question, const Date &now)
{
    MixRecipe recipe;
    recipe.prompt = question;
    recipe.vibe = reply.answer;
    // The count is at least 1, even for a reply that has no tracks to play.
    recipe.targetCount = std::max<qint64>(1, reply.play.size());
    recipe.adventure = MixAdventure::balanced;
    recipe.createdAt = now;
    return {reply.suggestedTitle, reply.play, recipe};
}

MacAILibrarianViewModel::Saving MacAILibrarianViewModel::albumSaving(const Album &album, const Date &now)
{
    MixRecipe recipe;
    // An album has no question behind it, so the recipe's prompt records where the mix came from.
    recipe.prompt = QStringLiteral("Album from AI Librarian: ") + album.title;
    recipe.vibe = QStringLiteral("Saved from your library");
    recipe.targetCount = std::max<qint64>(1, album.tracks.size());
    recipe.adventure = MixAdventure::balanced;
    recipe.createdAt = now;
    return {album.title, album.tracks, recipe};
}

void MacAILibrarianViewModel::setQuestion(const QString &question)
{
    if (question == m_question)
        return;
    // `changed` is sent only when typing flips `canAsk`: going from empty to "a" sends it, from
    // "a" to "ab" does not. `questionChanged` goes out for each new text.
    const bool could = canAsk();
    m_question = question;
    Q_EMIT questionChanged();
    if (canAsk() != could)
        Q_EMIT changed();
}

void MacAILibrarianViewModel::setQuestionFocused(bool focused)
{
    if (focused == m_questionFocused)
        return;
    m_questionFocused = focused;
    Q_EMIT questionFocusedChanged();
}

bool MacAILibrarianViewModel::canAsk() const
{
    // A question of nothing but whitespace counts as empty, the same test `ask` makes on its
    // trimmed text.
    return !m_working && !Text::trimmedWhitespace(m_question).isEmpty();
}

QString MacAILibrarianViewModel::answer() const
{
    return m_reply ? m_reply->answer : QString();
}

QString MacAILibrarianViewModel::sharedDataSummary() const
{
    return m_reply ? m_reply->sharedDataSummary : QString();
}

QString MacAILibrarianViewModel::playSongsTitle() const
{
    return playSongsTitle(m_reply ? m_reply->play.size() : 0);
}

void MacAILibrarianViewModel::ask()
{
    const QString asked = Text::trimmedWhitespace(m_question);
    if (asked.isEmpty() || m_working)
        return;
    // Set before the run starts, because the coroutine begins at once and might finish within the
    // call; setting it afterwards could leave the screen busy for good. The old error goes now,
    // while the old reply stays until a new one replaces it.
    m_working = true;
    m_errorText.reset();
    Q_EMIT changed();
    // Never cancelled: the answer is kept only while the screen lives.
    QCoro::Task<> run = runQuestion(QPointer(this), m_services.ai, asked, m_history,
        [asked](
            MacAILibrarianViewModel &screen, AIResult<Reply> outcome) { screen.finish(asked, std::move(outcome)); });
    // Dropping the handle does not stop the run: a QCoro task carries on without it, and
    // `runQuestion` checks that the screen still exists.
    Q_UNUSED(run);
}

// On success the reply is replaced and the history grows by one turn; on failure both stay as they
// were and only the error text is set, so a failed question is not sent along with later ones.
void MacAILibrarianViewModel::finish(const QString &asked, AIResult<Reply> outcome)
{
    if (outcome) {
        // The turn copies the answer and the track ids first, since the reply is moved out of
        // `outcome` just below.
        AIService::LibrarianTurn turn {asked, outcome->answer, {}};
        for (const Track &track : outcome->play)
            turn.trackIDs.append(track.id);
        m_reply = std::move(*outcome);
        m_history.append(std::move(turn));
        rebuildReply();
    } else {
        m_errorText = outcome.failure().description();
    }
    // Cleared before the signal, so that `canAsk` already gives its new result when listeners read
    // it.
    m_working = false;
    Q_EMIT changed();
}

// A complete starter is asked straight away, while one with a blank only fills the field and gives
// it the focus. A row outside the table is ignored.
void MacAILibrarianViewModel::useStarter(int row)
{
    if (row < 0 || row >= starterTable().size())
        return;
    const MacLibrarianStarter &starter = starterTable()[row];
    setQuestion(starter.prompt);
    if (starter.requiresInput) {
        // The field takes the focus anew even when it held it.
        m_questionFocused = false;
        // Without the reset above, `setQuestionFocused` would see no change and send no signal.
        setQuestionFocused(true);
        return;
    }
    ask();
}

void MacAILibrarianViewModel::askFollowUp(const QString &text)
{
    // Checked before `setQuestion`, so that a follow-up chosen during a run leaves the text in the
    // field untouched.
    if (m_working)
        return;
    setQuestion(text);
    ask();
}

void MacAILibrarianViewModel::play(const QList<Track> &tracks)
{
    playLibraryTracks(m_services.intelligenceLibrary, m_services.player, tracks);
}

void MacAILibrarianViewModel::playSongs()
{
    if (m_reply)
        play(m_reply->play);
}

void MacAILibrarianViewModel::saveSelection()
{
    if (!m_reply)
        return;
    const Saving saving = selectionSaving(*m_reply, m_question, Date::now());
    m_services.intelligenceLibrary.saveMix(saving.name, saving.tracks, saving.recipe, std::nullopt);
}

void MacAILibrarianViewModel::playAlbum(int card)
{
    if (card >= 0 && card < m_shownAlbums.size())
        play(m_shownAlbums[card].tracks);
}

void MacAILibrarianViewModel::saveAlbum(int card)
{
    if (card < 0 || card >= m_shownAlbums.size())
        return;
    const Saving saving = albumSaving(m_shownAlbums[card], Date::now());
    m_services.intelligenceLibrary.saveMix(saving.name, saving.tracks, saving.recipe, std::nullopt);
}

// At most one album is open: opening a second closes the first, and toggling the open one closes
// it. The album's id is remembered rather than its card number, so the right card stays open when
// a rebuild moves it.
void MacAILibrarianViewModel::toggleAlbum(int card)
{
    if (card < 0 || card >= m_shownAlbums.size())
        return;
    // Copied out, as `rebuildAlbums` replaces the list it comes from.
    const QUuid id = m_shownAlbums[card].id;
    if (m_expandedAlbumID == id)
        m_expandedAlbumID.reset();
    else
        m_expandedAlbumID = id;
    rebuildAlbums();
}

void MacAILibrarianViewModel::playOpenAlbum(int position)
{
    const std::optional<Album> album = openAlbum();
    // Plays from the chosen track to the end of the album: position 2 of five tracks passes on the
    // third, fourth and fifth. Positions count from 0, unlike the "number" shown in the row.
    if (album && position >= 0 && position < album->tracks.size())
        play(album->tracks.mid(position));
}

std::optional<Album> MacAILibrarianViewModel::openAlbum() const
{
    // With nothing expanded the empty optional equals no id, so no album is found. The same
    // happens when the expanded album is not among those shown.
    const auto found = std::find_if(m_shownAlbums.cbegin(), m_shownAlbums.cend(),
        [this](const Album &album) { return album.id == m_expandedAlbumID; });
    if (found == m_shownAlbums.cend())
        return std::nullopt;
    return *found;
}

void MacAILibrarianViewModel::rebuildReply()
{
    QList<QVariantMap> songs;
    QList<QVariantMap> followUps;
    if (m_reply) {
        for (const Track &track : m_reply->play)
            songs.append({{QStringLiteral("line"), songLine(track)}});
        for (const QString &text : m_reply->suggestedFollowUps)
            followUps.append({{QStringLiteral("followUp"), text}});
    }
    // Replaces all rows, so nothing of the previous reply remains; the albums follow through their
    // own rebuild, which library changes also use.
    m_songs->setRows(std::move(songs));
    m_followUps->setRows(std::move(followUps));
    rebuildAlbums();
}

void MacAILibrarianViewModel::rebuildAlbums()
{
    // Must come first: the cards are built from this list and `openAlbum` searches it. Before any
    // reply it is empty, and so are both models.
    m_shownAlbums = m_reply ? libraryAlbums(m_services.intelligenceLibrary.albums(), *m_reply) : QList<Album>();
    QList<QVariantMap> cards;
    for (const Album &album : std::as_const(m_shownAlbums)) {
        const bool expanded = m_expandedAlbumID == album.id;
        cards.append({{QStringLiteral("albumID"), album.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("title"), album.title}, {QStringLiteral("subtitle"), albumSubtitle(album)},
            {QStringLiteral("expanded"), expanded},
            {QStringLiteral("toggleTitle"), expanded ? QStringLiteral("Hide") : QStringLiteral("Open")}});
    }
    m_albums->setRows(std::move(cards));
    // Stays empty when no shown album is open, which clears the track rows. The expanded id itself
    // is kept, so an album with that id opens again if it returns to the list.
    QList<QVariantMap> rows;
    if (const std::optional<Album> album = openAlbum()) {
        for (qsizetype p = 0; p < album->tracks.size(); ++p) {
            const Track &track = album->tracks[p];
            rows.append({{QStringLiteral("number"), int(p + 1)}, {QStringLiteral("title"), track.title},
                {QStringLiteral("length"), LibraryPageRules::durationText(track.durationSeconds)}});
        }
    }
    m_openAlbumTracks->setRows(std::move(rows));
}

} // namespace velmo
