/*
 * Connects a main window's librarian to an AI service whose Gemini is a local fake. One private
 * structure holds the network session, the transport, the fake, the key store and the gate, and
 * hands them to the window's view as it is built. Tests then switch Gemini on and script its
 * answers; the script reads the catalogue out of each request, so a reply can name tracks by
 * title.
 */
#include "tests/support/librarian_world.h"

#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/settings_fixture.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace velmo::test {

struct LibrarianWorld::Services {
    Services(MainWindowFixture &window, UserDefaults &defaults, AIService *given)
        : defaults(defaults),
          online(defaults),
          session(online, clock),
          transport(session, gemini.baseUrl()),
          gate(defaults, config, window.navigationRequests())
    {
        // The world's own service is made only when the test brings none; `ai` then points at
        // whichever is in use.
        if (!given)
            own.emplace(window.playlists(), GeminiAccess {defaults, config, transport});
        ai = given ? given : &*own;
        // Comes last, since it dereferences `ai` and passes on the finished gate.
        window.view().setLibrarianServices({*ai, window.playlists(), window.player(), gate});
    }

    // Members are built in the order declared here and destroyed in reverse. The session needs
    // `online` and `clock`, the transport needs the session and the fake's address, and `own`
    // needs the config and the transport, so keep each below what it uses.
    UserDefaults &defaults;
    FakeAIConfig config;
    OnlineFeatures online;
    ManualPlayerClock clock;
    NetworkSession session;
    FakeGemini gemini;
    DirectGeminiTransport transport;
    MacAIGateModel gate;
    std::optional<AIService> own;
    AIService *ai = nullptr;
};

LibrarianWorld::LibrarianWorld(MainWindowFixture &window, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_services(std::make_unique<Services>(window, defaults, nullptr))
{ }

LibrarianWorld::LibrarianWorld(MainWindowFixture &window, UserDefaults &defaults, AIService &ai, QObject *parent)
    : QObject(parent), m_services(std::make_unique<Services>(window, defaults, &ai))
{ }

// Defaulted here, where `Services` is complete, because the `unique_ptr` has to delete it.
LibrarianWorld::~LibrarianWorld() = default;

void LibrarianWorld::useGemini()
{
    // The two switches go into the caller's defaults, while the key goes only into the fake
    // config.
    m_services->defaults.set(OnlineFeatures::kEnabledKey, true);
    m_services->defaults.set(AIConfig::kGeminiEnabledKey, true);
    m_services->config.setStoredKey(QStringLiteral("test-key"));
}

void LibrarianWorld::answerWith(
    const QString &answer, const QStringList &titles, const QStringList &followUps, const QString &resultTitle)
{
    // Captures copies, because the handler runs on later requests, after the arguments are gone.
    m_services->gemini.server().setHandler([=](const RecordedRequest &request) {
        // The catalogue rows the request quotes: "row\tartist\ttitle\t…".
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // A missing step in this path gives an undefined value and so an empty text, which leads
        // to a reply with no rows.
        const QString user
            = body[QStringLiteral("contents")][0][QStringLiteral("parts")][0][QStringLiteral("text")].toString();
        QHash<QString, qint64> rowOf;
        bool inTable = false;
        // Lines before the header row are skipped. A row "7\tNight Owls\tDawn Chorus\t…" maps
        // "Dawn Chorus" to 7, and the first row wins when a title occurs twice.
        for (const QString &line : user.split(u'\n')) {
            const QStringList cells = line.split(u'\t');
            if (line.startsWith(QStringLiteral("id\tartist\ttitle\t"))) {
                inTable = true;
                continue;
            }
            if (inTable && cells.size() > 2 && !rowOf.contains(cells[2]))
                rowOf.insert(cells[2], cells[0].toLongLong());
        }
        QJsonArray rows;
        // Keeps the order of `titles`, not that of the catalogue, and leaves out titles the
        // request did not list.
        for (const QString &title : titles) {
            if (rowOf.contains(title))
                rows.append(rowOf.value(title));
        }
        QJsonObject reply {{QStringLiteral("answer"), answer}, {QStringLiteral("playTrackNumbers"), rows},
            {QStringLiteral("followUps"), QJsonArray::fromStringList(followUps)}};
        // An empty title is left out of the reply instead of being sent as an empty string.
        if (!resultTitle.isEmpty())
            reply.insert(QStringLiteral("resultTitle"), resultTitle);
        // The reply is JSON carried as text inside Gemini's own answer, hence the compact string
        // passed to `textAnswer`.
        return FakeHttpResponse::json(
            FakeGemini::textAnswer(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))));
    });
}

FakeGemini &LibrarianWorld::gemini()
{
    return m_services->gemini;
}

FakeAIConfig &LibrarianWorld::config()
{
    return m_services->config;
}

AIService &LibrarianWorld::ai()
{
    return *m_services->ai;
}

MacAIGateModel &LibrarianWorld::gate()
{
    return m_services->gate;
}

} // namespace velmo::test
