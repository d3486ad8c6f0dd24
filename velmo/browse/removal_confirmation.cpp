/*
 * Words the removal questions and carries out the removal once the user agrees. The three public
 * entries reduce their input to a list of tracks and a question, then meet in confirm, which asks
 * through the presenter. The answer arrives in a callback that may run after this object is gone,
 * so the callback holds all it needs itself. It removes the records, brings the player in line and
 * reports whether the tracks really left.
 */
#include "velmo/browse/removal_confirmation.h"

#include "velmo/browse/library_page_rules.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"

#include <QPointer>
#include <QSet>

namespace velmo {

namespace {

const QString kRemove = QStringLiteral("Remove");
const QString kCancel = QStringLiteral("Cancel");
const QString kOK = QStringLiteral("OK");

QString plural(qsizetype count)
{
    // Only 1 takes no ending: "1 song", but "0 songs" and "2 songs".
    return count == 1 ? QString() : QStringLiteral("s");
}

// Concatenated, never through arg(): a title holding "%1" stays as it is.
QString quotedQuestion(const QString &title)
{
    return QStringLiteral("Remove \u201C") + title + QStringLiteral("\u201D from Library?");
}

ConfirmationRequest request(QString message, QString informativeText)
{
    return {std::move(message), std::move(informativeText), kRemove, kCancel};
}

} // namespace

QList<MacTrack> uniqueTracksByID(const QList<MacTrack> &tracks)
{
    return DesktopPlayer::uniqueByLibraryID(tracks);
}

ConfirmationRequest songsRemovalRequest(const QList<MacTrack> &uniqueTracks)
{
    const qsizetype count = uniqueTracks.size();
    const QString s = plural(count);
    // One track is asked about by its title, three as "Remove 3 Songs from Library?". The
    // explanation below follows the same count for "song" and "file".
    const QString message = count == 1
        ? quotedQuestion(AlbumDerivation::effectiveTitle(uniqueTracks.first()))
        : QStringLiteral("Remove ") + QString::number(count) + QStringLiteral(" Songs from Library?");
    return request(message,
        QStringLiteral("This removes the selected song") + s
            + QStringLiteral(" from your Velmo library. The original audio file") + s
            + QStringLiteral(" will not be deleted."));
}

ConfirmationRequest trackRemovalRequest(const MacTrack &track)
{
    return request(quotedQuestion(AlbumDerivation::effectiveTitle(track)),
        QStringLiteral("This removes the song from your Velmo library. The original audio file will not be deleted."));
}

ConfirmationRequest albumRemovalRequest(const MacAlbum &album)
{
    const qsizetype count = album.tracks.size();
    const QString s = plural(count);
    return request(quotedQuestion(album.title),
        QStringLiteral("This removes ") + QString::number(count) + QStringLiteral(" song") + s
            + QStringLiteral(" from your Velmo library. The original audio file") + s
            + QStringLiteral(" will not be deleted."));
}

void RemovalConfirmation::confirmRemoveTracksFromLibrary(
    const QList<MacTrack> &tracks, MacLibrary &library, DesktopPlayer &player, Done done)
{
    const QList<MacTrack> unique = uniqueTracksByID(tracks);
    // The empty request is never shown: confirm answers false for an empty list before it reaches
    // the presenter.
    confirm(unique, unique.isEmpty() ? ConfirmationRequest {} : songsRemovalRequest(unique), library, player,
        std::move(done));
}

void RemovalConfirmation::confirmRemoveTrackFromLibrary(
    const MacTrack &track, MacLibrary &library, DesktopPlayer &player, Done done)
{
    // A single track cannot repeat, so it needs no de-duplication.
    confirm({track}, trackRemovalRequest(track), library, player, std::move(done));
}

void RemovalConfirmation::confirmRemoveAlbumFromLibrary(
    const MacAlbum &album, MacLibrary &library, DesktopPlayer &player, Done done)
{
    const QList<MacTrack> unique = uniqueTracksByID(album.tracks);
    confirm(unique, unique.isEmpty() ? ConfirmationRequest {} : albumRemovalRequest(album), library, player,
        std::move(done));
}

void RemovalConfirmation::confirm(const QList<MacTrack> &uniqueTracks, const ConfirmationRequest &question,
    MacLibrary &library, DesktopPlayer &player, Done done)
{
    // Callers may pass no callback, and calling an empty std::function throws; every path below
    // therefore answers through this wrapper.
    const auto answer = [done = std::move(done)](bool removed) {
        if (done)
            done(removed);
    };
    if (uniqueTracks.isEmpty() || !m_presenter) {
        answer(false);
        return;
    }
    // The ids are taken now, so that the callback removes exactly the tracks the question was
    // about, whatever the library holds by then.
    const QSet<QString> ids = LibraryPageRules::trackIDs(uniqueTracks);
    ConfirmationPresenter *presenter = m_presenter;
    // The library and the player are watched, as either may be destroyed while the question is
    // open. The presenter is held as a bare pointer and must outlive the question.
    presenter->present(question,
        [presenter, ids, library = QPointer<MacLibrary>(&library), player = QPointer<DesktopPlayer>(&player), answer](
            bool confirmed) {
            if (!confirmed || !library || !player) {
                answer(false);
                return;
            }
            library->removeTracks(ids);
            // Comes after the removal, so that the player is given the list as it now stands,
            // including when nothing was removed.
            player->syncLibraryTracks(library->tracks());
            // A protected index or a failed save keeps the records: that is
            // no removal, and the library's status says why.
            const bool removed = std::none_of(library->tracks().cbegin(), library->tracks().cend(),
                [&](const MacTrack &track) { return ids.contains(track.libraryID); });
            // The notice has only an OK button and its reply is ignored; the caller gets its
            // answer without waiting for it.
            if (!removed)
                presenter->present({library->status(), QString(), kOK, QString()}, [](bool) {});
            answer(removed);
        });
}

} // namespace velmo
