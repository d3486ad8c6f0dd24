#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QQmlEngine;

namespace velmo {
class AIService;
class CoverImageGenerator;
class DesktopPlayer;
class MacAIGateModel;
class MacAIRadioViewModel;
class MacArtworkImageCache;
class MacLibrary;
class MacNavigationRequests;
class MacRadioCoordinator;
class MusicLibrary;
class OnlineFeatures;
class PlayerClock;
class StationCoverStore;
class UserDefaults;
} // namespace velmo

namespace velmo::test {

class FakeAIConfig;
class FakeGemini;

// The AI radio screen's services over a library: the shared library model,
// the AI service over Gemini on a fake on loopback with its key in memory,
// the real player on an offline output, the coordinator with the real
// station loader, the cover store in the home folder, the navigation
// requests, the gate and the screen's model. The settings are `defaults`;
// Gemini is usable only when a test turns it on (`useGemini`).
class AIRadioWorld : public QObject {
    Q_OBJECT

public:
    // The gate posts to `navigation` when given (a main window's), else to
    // the world's own requests.
    AIRadioWorld(MacLibrary &library, UserDefaults &defaults, MacArtworkImageCache &artworkCache,
        MacNavigationRequests *navigation = nullptr, QObject *parent = nullptr);
    ~AIRadioWorld() override;

    // Online Features and Gemini on, a key stored.
    void useGemini();
    // Gives the engine's cover controls this world's covers and generator.
    void provide(QQmlEngine &engine);

    MusicLibrary &intelligenceLibrary();
    FakeAIConfig &config();
    FakeGemini &gemini();
    OnlineFeatures &online();
    AIService &ai();
    DesktopPlayer &player();
    MacRadioCoordinator &radio();
    StationCoverStore &covers();
    MacNavigationRequests &navigation();
    MacAIGateModel &gate();
    MacAIRadioViewModel &view();
    // What other hub screens' cover buttons are made with.
    CoverImageGenerator &coverGenerator();
    PlayerClock &clock();

private:
    struct Services;
    std::unique_ptr<Services> m_services;
};

} // namespace velmo::test
