#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmo {

class DesktopPlayer;
class MacLibrary;
class MacNavigationRequests;

// Why an intent failed: a D-Bus error name and the text for the user.
struct MacIntentError {
    QString name;
    QString text;

    static MacIntentError emptyLibrary();
    friend bool operator==(const MacIntentError &, const MacIntentError &) = default;
};

// The application's intents, run on the main thread by the D-Bus interface
// "app.velmo.mac.Intents" and by `--intent=NAME`. Each shows the main window.
class MacIntents {
public:
    static inline const QString kShuffleLibrary = QStringLiteral("ShuffleLibrary");
    static inline const QString kSearchLibrary = QStringLiteral("SearchLibrary");
    static inline const QString kAddMusic = QStringLiteral("AddMusic");
    static inline const QString kReceiveMusic = QStringLiteral("ReceiveMusic");
    static const QStringList &names();

    MacIntents(MacLibrary &library, DesktopPlayer &player, MacNavigationRequests &requests,
        std::function<void()> showMainWindow);

    // Runs the intent `name`; an unknown name fails.
    std::optional<MacIntentError> run(const QString &name);

    // Plays the whole library shuffled and asks for the now-playing window;
    // fails on an empty library and then touches nothing.
    std::optional<MacIntentError> shuffleLibrary();

private:
    MacLibrary &m_library;
    DesktopPlayer &m_player;
    MacNavigationRequests &m_requests;
    std::function<void()> m_showMainWindow;
};

} // namespace velmo
