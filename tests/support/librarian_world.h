#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmo {
class AIService;
class MacAIGateModel;
class UserDefaults;
} // namespace velmo

namespace velmo::test {

class FakeAIConfig;
class FakeGemini;
class MainWindowFixture;

// The AI librarian's services over a main window: the window's library
// model and player, an AI service over Gemini on a fake on loopback with its
// key in memory (or the test's own service), and the gate over the window's
// navigation requests. Handed to the window's view at once. Gemini is usable
// only when a test turns it on (`useGemini`).
class LibrarianWorld : public QObject {
    Q_OBJECT

public:
    LibrarianWorld(MainWindowFixture &window, UserDefaults &defaults, QObject *parent = nullptr);
    // The librarian asks `ai` instead of the world's own service.
    LibrarianWorld(MainWindowFixture &window, UserDefaults &defaults, AIService &ai, QObject *parent = nullptr);
    ~LibrarianWorld() override;

    // Online Features and Gemini on, a key stored.
    void useGemini();
    // Every question from now on is answered with `answer`, the catalogue
    // rows of the tracks titled `titles` (in that order), the follow-ups and
    // the title, as the model would.
    void answerWith(const QString &answer, const QStringList &titles, const QStringList &followUps = {},
        const QString &resultTitle = {});

    FakeGemini &gemini();
    FakeAIConfig &config();
    AIService &ai();
    MacAIGateModel &gate();

private:
    struct Services;
    std::unique_ptr<Services> m_services;
};

} // namespace velmo::test
