/*
 * Finds the lyrics of one track and keeps the current line in step with the player. A lookup gets
 * a number, waits for the lyrics service in a coroutine, and hands its answer on only while that
 * number is still the latest. The answer fills the line model, after which changes of the player's
 * elapsed time move the current line and may ask the list to scroll. start() has to run first,
 * since it connects the player and the online switch. The current index is held both here and in
 * the line model, and the two are updated together.
 */
#include "velmo/detail/mac_album_lyrics_companion_model.h"

#include "platform/online_features.h"
#include "velmo/library/track.h"
#include "velmo/online/lyrics_service.h"
#include "velmo/playback/desktop_player.h"

#include <QTimer>

#include <algorithm>

namespace velmo {

std::optional<int> currentLyricLineIndex(const Lyrics &lyrics, double elapsed)
{
    if (!lyrics.synced)
        return std::nullopt;
    const double t = elapsed + MacAlbumLyricsCompanionModel::kLeadSeconds;
    std::optional<int> current;
    for (int i = 0; i < lyrics.lines.size(); ++i) {
        const std::optional<double> &time = lyrics.lines[i].time;
        // An untimed line can't become current, but it doesn't end the scan. Of lines with equal
        // times, the last one wins.
        if (!time)
            continue;
        if (*time > t)
            break;
        current = i;
    }
    return current;
}

int LyricLinesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has rows only under the invalid root index.
    return parent.isValid() ? 0 : int(m_lyrics.lines.size());
}

QVariant LyricLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lyrics.lines.size())
        return {};
    const int row = index.row();
    const LyricLine &line = m_lyrics.lines[row];
    switch (role) {
    case TextRole:
        // An empty line keeps the height of a row.
        return line.text.isEmpty() ? QStringLiteral(" ") : line.text;
    case CurrentRole:
        return m_current && *m_current == row;
    case PastRole:
        return m_current && row < *m_current;
    case SeekableRole:
        return m_lyrics.synced;
    default:
        return {};
    }
}

QHash<int, QByteArray> LyricLinesModel::roleNames() const
{
    return {{TextRole, "text"}, {CurrentRole, "current"}, {PastRole, "past"}, {SeekableRole, "seekable"}};
}

void LyricLinesModel::setLyrics(const Lyrics &lyrics, std::optional<int> current)
{
    // The rows and the current mark change inside one reset, so a view never reads new rows with
    // an old mark.
    beginResetModel();
    m_lyrics = lyrics;
    m_current = current;
    endResetModel();
}

void LyricLinesModel::setCurrent(std::optional<int> current)
{
    if (current == m_current)
        return;
    // Rows between the old and the new line change their past mark too.
    const int from = std::min(m_current.value_or(-1), current.value_or(-1));
    const int to = std::max(m_current.value_or(-1), current.value_or(-1));
    m_current = current;
    const int first = std::max(0, from);
    if (to >= first && to < rowCount())
        Q_EMIT dataChanged(index(first), index(to), {CurrentRole, PastRole});
}

MacAlbumLyricsCompanionModel::MacAlbumLyricsCompanionModel(MacTrack track, CompanionServices services, QObject *parent)
    : QObject(parent), m_track(std::move(track)), m_services(services)
{
    Q_ASSERT(m_services.player && m_services.online && m_services.lyrics);
}

MacAlbumLyricsCompanionModel::State MacAlbumLyricsCompanionModel::state() const
{
    // Loading comes first because m_lyrics keeps the previous answer while a new lookup runs.
    // Instrumental comes before the line check, so it wins even if the answer also has lines.
    if (m_loading)
        return State::Loading;
    if (m_lyrics && m_lyrics->instrumental)
        return State::Instrumental;
    if (m_lyrics && !m_lyrics->lines.isEmpty())
        return State::Lines;
    return State::NoLyrics;
}

void MacAlbumLyricsCompanionModel::setAutoFollow(bool autoFollow)
{
    if (autoFollow == m_autoFollow)
        return;
    m_autoFollow = autoFollow;
    Q_EMIT autoFollowChanged();
}

QString MacAlbumLyricsCompanionModel::footerText() const
{
    if (!m_lyrics)
        return {};
    return QStringLiteral("Lyrics from ") + m_lyrics->source
        + (m_lyrics->synced ? QStringLiteral(" · synced") : QString());
}

QString MacAlbumLyricsCompanionModel::footerSymbol() const
{
    return m_lyrics && m_lyrics->synced ? QStringLiteral("waveform") : QStringLiteral("doc.text");
}

QString MacAlbumLyricsCompanionModel::noLyricsMessage() const
{
    return m_services.online->enabled()
        ? QStringLiteral("No embedded or LRCLIB lyrics were found for this track.")
        : QStringLiteral("Embedded lyrics work offline. Turn on Online Features to also search LRCLIB.");
}

bool MacAlbumLyricsCompanionModel::offersOnlineFeatures() const
{
    return !m_services.online->enabled();
}

QString MacAlbumLyricsCompanionModel::loadKey() const
{
    return m_track.libraryID + QLatin1Char('|')
        + (m_services.online->enabled() ? QStringLiteral("true") : QStringLiteral("false"));
}

void MacAlbumLyricsCompanionModel::start()
{
    // A second pass would connect the signals again and run two lookups for each flip of the
    // switch.
    if (m_started)
        return;
    m_started = true;
    connect(m_services.online, &OnlineFeatures::enabledChanged, this, [this] {
        Q_EMIT onlineChanged();
        startLookup();
    });
    connect(m_services.player, &DesktopPlayer::elapsedChanged, this, &MacAlbumLyricsCompanionModel::updateCurrentLine);
    startLookup();
}

void MacAlbumLyricsCompanionModel::startLookup()
{
    // The number goes up before anything else, so an answer still on its way no longer matches and
    // is dropped.
    ++m_lookup;
    // m_loading starts out true, so the first lookup emits no change; a later one does.
    if (!m_loading) {
        m_loading = true;
        Q_EMIT stateChanged();
    }
    // QCoro runs a task at once up to its first suspension and lets it go on after the handle is
    // dropped, so nothing has to hold it.
    QCoro::Task<> lookup = lookUp(this, m_services.lyrics, m_track, m_services.online->enabled(), m_lookup);
    Q_UNUSED(lookup);
}

// Static, with its arguments by value: they live in the coroutine's frame, and the companion is
// reached only through `self`, which turns null when it is destroyed.
QCoro::Task<> MacAlbumLyricsCompanionModel::lookUp(
    QPointer<MacAlbumLyricsCompanionModel> self, LyricsService *service, MacTrack track, bool online, quint64 lookup)
{
    QCoro::Task<std::optional<Lyrics>> asking = service->lyrics(Track::fromMacTrack(track), online);
    const std::optional<Lyrics> answer = co_await asking;
    // An answer for an older key, or for a companion that is gone, writes
    // nothing.
    if (!self || self->m_lookup != lookup)
        co_return;
    self->finishLookup(answer);
}

void MacAlbumLyricsCompanionModel::finishLookup(const std::optional<Lyrics> &lyrics)
{
    m_lyrics = lyrics;
    m_loading = false;
    m_current = m_lyrics ? currentLyricLineIndex(*m_lyrics, m_services.player->elapsed()) : std::nullopt;
    // The index and the rows are set before the signals go out, so a view that reacts to the new
    // state finds both ready. No answer becomes an empty list.
    m_lines.setLyrics(m_lyrics.value_or(Lyrics {}), m_current);
    Q_EMIT currentLineIndexChanged();
    Q_EMIT stateChanged();
    if (state() != State::Lines || !m_current)
        return;
    const int row = *m_current;
    const quint64 lookup = m_lookup;
    // Once the list has laid out its rows; still only while it shows.
    QTimer::singleShot(kScrollAfterLookupMs, this, [this, row, lookup] {
        if (lookup == m_lookup && state() == State::Lines)
            Q_EMIT scrollRequested(row, false);
    });
}

// Runs on each change of the elapsed time, but goes past the comparison only when the line
// differs, so the list isn't asked to scroll on every tick.
void MacAlbumLyricsCompanionModel::updateCurrentLine()
{
    if (m_loading || !m_lyrics)
        return;
    const std::optional<int> current = currentLyricLineIndex(*m_lyrics, m_services.player->elapsed());
    if (current == m_current)
        return;
    m_current = current;
    m_lines.setCurrent(current);
    Q_EMIT currentLineIndexChanged();
    if (m_autoFollow && current && state() == State::Lines)
        Q_EMIT scrollRequested(*current, true);
}

void MacAlbumLyricsCompanionModel::seek(int row)
{
    if (!m_lyrics || !m_lyrics->synced || row < 0 || row >= m_lyrics->lines.size())
        return;
    // The seek goes to the line's own time, without the lead. An untimed line in synced lyrics
    // does nothing.
    if (const std::optional<double> time = m_lyrics->lines[row].time)
        m_services.player->seek(*time);
}

void MacAlbumLyricsCompanionModel::turnOnOnlineFeatures()
{
    // Flipping the switch is enough: the handler connected in start() begins the new lookup.
    m_services.online->setEnabled(true);
}

} // namespace velmo
