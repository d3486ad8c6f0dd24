#pragma once

#include "velmo/browse/confirmation_presenter.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_track.h"

#include <QList>

#include <functional>

namespace velmo {

class DesktopPlayer;
class MacLibrary;

// The first track of each libraryID, in input order.
QList<MacTrack> uniqueTracksByID(const QList<MacTrack> &tracks);

// The question and its explanation; the tracks are already de-duplicated.
ConfirmationRequest songsRemovalRequest(const QList<MacTrack> &uniqueTracks);
ConfirmationRequest trackRemovalRequest(const MacTrack &track);
ConfirmationRequest albumRemovalRequest(const MacAlbum &album);

// Asks before tracks leave the library and removes them when the user agrees:
// their records only, never their files. The player then forgets them. Every
// removal of the application goes through here.
//
// The answer is true only when the tracks really left the library; a
// protected library or a failed save answers false and tells the user the
// library's reason. Nothing to remove asks nothing and answers false. Without
// a presenter nobody is asked and nothing is removed.
class RemovalConfirmation {
public:
    using Done = std::function<void(bool removed)>;

    RemovalConfirmation() = default;
    explicit RemovalConfirmation(ConfirmationPresenter &presenter) : m_presenter(&presenter) { }
    virtual ~RemovalConfirmation() = default;

    virtual void confirmRemoveTracksFromLibrary(
        const QList<MacTrack> &tracks, MacLibrary &library, DesktopPlayer &player, Done done = {});
    void confirmRemoveTrackFromLibrary(
        const MacTrack &track, MacLibrary &library, DesktopPlayer &player, Done done = {});
    void confirmRemoveAlbumFromLibrary(
        const MacAlbum &album, MacLibrary &library, DesktopPlayer &player, Done done = {});

private:
    void confirm(const QList<MacTrack> &uniqueTracks, const ConfirmationRequest &request, MacLibrary &library,
        DesktopPlayer &player, Done done);

    ConfirmationPresenter *m_presenter = nullptr;
};

} // namespace velmo
