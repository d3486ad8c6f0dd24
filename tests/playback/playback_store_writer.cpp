// Saves the playback state over and over, as a playing player does, until it
// is killed: the other half of PlaybackPersistence's kill test.
//   velmo_playback_store_writer DEFAULTS_FILE now|later
// "now" saves the whole history at every step and writes it at once, so that
// a kill mostly lands inside a write; "later" saves the history every fifth
// step and leaves the writing to the store, as the application does.
#include "platform/user_defaults.h"
#include "tests/playback/listening_history_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

using namespace velmo;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const bool writeAtOnce = qstrcmp(argv[2], "now") == 0;
    UserDefaults defaults(QString::fromLocal8Bit(argv[1]));
    MacPlaybackPersistence persistence(defaults);
    persistence.saveSession(test::sessionAt(0));
    persistence.saveListening(test::playCounts(0), test::lastPlayed(0), test::listeningEvents(0));
    if (!defaults.synchronize())
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    for (int step = 1;; ++step) {
        persistence.saveSession(test::sessionAt(step));
        if (writeAtOnce || step % 5 == 0)
            persistence.saveListening(test::playCounts(step), test::lastPlayed(step), test::listeningEvents(step));
        if (writeAtOnce) {
            (void)defaults.synchronize();
        } else {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
}
