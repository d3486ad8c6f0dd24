/*
 * Maps an intent's name to an action on the player or a posted navigation request, then brings up
 * the main window. run is the entry point by name; shuffleLibrary can also be called directly, and
 * then no window is shown by this class. Success is an empty optional, and a failure carries an
 * error name with its text.
 */
#include "velmo/app/mac_intents.h"

#include "velmo/library/mac_library.h"
#include "velmo/navigation/mac_navigation_requests.h"
#include "velmo/playback/desktop_player.h"

namespace velmo {

MacIntentError MacIntentError::emptyLibrary()
{
    return {QStringLiteral("app.velmo.mac.Error.EmptyLibrary"),
        QStringLiteral("Your Velmo library is empty. Add music first.")};
}

const QStringList &MacIntents::names()
{
    static const QStringList list {kShuffleLibrary, kSearchLibrary, kAddMusic, kReceiveMusic};
    return list;
}

MacIntents::MacIntents(
    MacLibrary &library, DesktopPlayer &player, MacNavigationRequests &requests, std::function<void()> showMainWindow)
    : m_library(library), m_player(player), m_requests(requests), m_showMainWindow(std::move(showMainWindow))
{ }

std::optional<MacIntentError> MacIntents::run(const QString &name)
{
    using Kind = MacNavigationDestination::Kind;
    // A failed shuffle is kept here, not returned at once, so the main window still comes up. An
    // unknown name returns before that step.
    std::optional<MacIntentError> error;
    if (name == kShuffleLibrary)
        error = shuffleLibrary();
    else if (name == kSearchLibrary)
        m_requests.post(Kind::search);
    else if (name == kAddMusic)
        m_requests.post(Kind::addMusic);
    else if (name == kReceiveMusic)
        m_requests.post(Kind::receiveMusic);
    else
        return MacIntentError {QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("Velmo has no intent named \"%1\".").arg(name)};
    // The callback may be empty, and calling an empty std::function throws.
    if (m_showMainWindow)
        m_showMainWindow();
    return error;
}

std::optional<MacIntentError> MacIntents::shuffleLibrary()
{
    // The same list is tested and played, and an empty one returns before the player or the
    // requests are touched.
    const QList<MacTrack> tracks = m_library.tracks();
    if (tracks.isEmpty())
        return MacIntentError::emptyLibrary();
    m_player.shufflePlay(tracks);
    m_requests.post(MacNavigationDestination::Kind::nowPlaying);
    return std::nullopt;
}

} // namespace velmo
