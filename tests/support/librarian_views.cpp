/*
 * Builds view entries that show the main window on its librarian page. Both share one builder,
 * which makes the window fixture and the librarian's world, turns Gemini on, opens the page and
 * then runs the entry's own arrangement. The reply entry scripts the fake's answer and drives the
 * page through a starter.
 */
#include "tests/support/librarian_views.h"

#include "tests/support/librarian_world.h"
#include "tests/support/main_window_fixture.h"
#include "velmo/aihub/mac_ai_librarian_view_model.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QTest>

namespace velmo::test {

namespace {

const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// The main window on the librarian, arranged by `arrange` over its world.
ViewEntry librarianWindow(const char *name, std::function<void(MainWindowFixture &, LibrarianWorld &)> arrange)
{
    // The callback runs after this function has returned, so it holds its own copy of `arrange`.
    return {QString::fromLatin1(name), kMainWindow, true, {}, [arrange](ViewServices &services, QObject &owner) {
                // Owned by `owner`, as is the world below, because the returned map carries only a
                // pointer to the view and both must outlive this callback.
                auto *fixture
                    = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
                auto *world = new LibrarianWorld(*fixture, services.defaults, &owner);
                world->useGemini();
                fixture->model().selectSection(MacLibrarySection::albums);
                fixture->model().openLibrarian();
                arrange(*fixture, *world);
                return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
            }};
}

} // namespace

ViewEntry mainLibrarian(const char *name)
{
    // Nothing to arrange: the page stays as it opened.
    return librarianWindow(name, [](MainWindowFixture &, LibrarianWorld &) {});
}

ViewEntry mainLibrarianReply(const char *name)
{
    return librarianWindow(name, [](MainWindowFixture &fixture, LibrarianWorld &world) {
        // Set before the starter is used, so the question meets this answer. The titles are the
        // last tracks of the three standard albums and must match them exactly, since `answerWith`
        // leaves out a title it cannot find in the request.
        world.answerWith(QStringLiteral("Your deepest cuts sit at the ends of your albums: the closers rarely get "
                                        "played, and each rewards a patient listen."),
            {QStringLiteral("Dawn Chorus"), QStringLiteral("Foghorn"), QStringLiteral("Tin Can Phone")},
            {QStringLiteral("Which of these did I play least?"), QStringLiteral("Show me more album closers")},
            QStringLiteral("Album Closers"));
        MacAILibrarianViewModel *librarian = fixture.view().librarianPage();
        if (!librarian)
            return;
        librarian->useStarter(0);
        // The wait turns the event loop, which lets the request and its answer pass. On a timeout,
        // or with no reply shown, no album is opened.
        if (QTest::qWaitFor([librarian] { return !librarian->working(); }, 30000) && librarian->replyShown())
            librarian->toggleAlbum(0);
    });
}

} // namespace velmo::test
