/*
 * Runs the artist notes sources against one loopback HTTP server that plays both Deezer and
 * Wikipedia, told apart by path alone. A test stores its answers, drives a coroutine to its end
 * with run(), and then checks the result and the requests the server recorded. Answers are stored
 * on the test's thread and looked up on the server's, so both sides take the same mutex. The
 * members at the end are built in the order they are declared, each over earlier ones: session
 * over online and clock, endpoints over the server, sources over both. That order has to stay.
 */
#pragma once

#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "velmo/artists/artist_notes_sources.h"
#include "velmo/online/online_endpoints.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrlQuery>

#include <qcoro/qcorotimer.h>

#include <array>

namespace velmo::test {

// Deezer and Wikipedia as one loopback fake, answering by path; the sources
// over a session on a manual clock.
class ArtistNotesFixture : public TempHomeTest {
    // Before the server, which reads them from its thread.
    QMutex m_mutex;
    // Keyed by path without the query. A second answer for a path replaces the first, which lets a
    // test change a reply between two calls.
    QHash<QByteArray, FakeHttpResponse> m_answers;

protected:
    ArtistNotesFixture()
    {
        server.setHandler([this](const RecordedRequest &request) {
            QMutexLocker locked(&m_mutex);
            // A path without an answer gets a 404, so a test sets up only what should be found.
            return m_answers.value(request.path, FakeHttpResponse(404));
        });
    }

    // Both services share one base address. Its trailing slash is stripped so that a path
    // beginning with a slash can be joined to it without doubling the slash.
    static OnlineEndpoints endpointsAt(const QUrl &base)
    {
        const QString text = base.toString(QUrl::StripTrailingSlash);
        OnlineEndpoints::Addresses addresses;
        addresses.deezer = text;
        addresses.wikipedia = text;
        return OnlineEndpoints(addresses);
    }

    // The answer to every request of `path` (as sent, without its query).
    void answer(const QByteArray &path, const FakeHttpResponse &response)
    {
        QMutexLocker locked(&m_mutex);
        m_answers.insert(path, response);
    }
    void answerJson(const QByteArray &path, const QJsonObject &object)
    {
        answer(path, FakeHttpResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    QString address(const QByteArray &path) const { return server.baseUrl().toString() + QString::fromLatin1(path); }

    // Deezer's search finds these artists (name, picture_xl, picture_big;
    // a null string leaves the member out).
    void deezerFinds(const QList<std::array<QString, 3>> &artists)
    {
        QJsonArray data;
        for (const auto &artist : artists) {
            QJsonObject object;
            const char *keys[] = {"name", "picture_xl", "picture_big"};
            // Only a null string is left out. An empty one is inserted as "", and the tests need
            // that difference to tell a missing picture from a blank one.
            for (int i = 0; i < 3; ++i)
                if (!artist[i].isNull())
                    object.insert(QLatin1String(keys[i]), artist[i]);
            data.append(object);
        }
        answerJson("/search/artist", {{QStringLiteral("data"), data}});
    }
    // Deezer's Nova Lane with its photo.
    void serveNovaLanePhoto()
    {
        deezerFinds({{QStringLiteral("Nova Lane"), address("/images/artist/abc/1000x1000.jpg"), QString()}});
        answer("/images/artist/abc/1000x1000.jpg", FakeHttpResponse::image(photo, "image/jpeg"));
    }
    static QJsonObject summary(const QString &title, const QString &description, const QString &extract,
        const QString &type = QStringLiteral("standard"))
    {
        return {{QStringLiteral("type"), type}, {QStringLiteral("title"), title},
            {QStringLiteral("description"), description}, {QStringLiteral("extract"), extract}};
    }
    // Answers only for the title spelled "Nova_Lane", with an underscore for the blank. Another
    // spelling gets the 404.
    void serveNovaLaneBiography()
    {
        answerJson("/api/rest_v1/page/summary/Nova_Lane",
            summary(QStringLiteral("Nova Lane"), QStringLiteral("English rock band"), novaLaneExtract));
    }

    // In the order received and with repeats, so tests can count how often a path was asked.
    QList<QByteArray> paths() const
    {
        QList<QByteArray> list;
        for (const RecordedRequest &request : server.requests())
            list.append(request.path);
        return list;
    }

    // Runs a call to its end.
    void run(QCoro::Task<> task)
    {
        // Turns a task without a result into one that gives true, so the overload below can tell
        // an ended call from one that never finished. The task is moved into the wrapper's frame
        // and lives as long as the wrapper.
        const auto finished = [](QCoro::Task<> task) -> QCoro::Task<bool> {
            co_await task;
            co_return true;
        };
        EXPECT_TRUE(run(finished(std::move(task))));
    }
    // A call that does not finish fails the test and yields a default T, so T must be default
    // constructible and the test still runs on.
    template<typename T> T run(QCoro::Task<T> task)
    {
        std::optional<T> result = runOnClock(std::move(task), clock);
        EXPECT_TRUE(result.has_value()) << "the call did not finish";
        return result.value_or(T {});
    }

    // Long enough at 53 characters, and with "rock band" in its text, to be accepted as a
    // musician's biography.
    const QString novaLaneExtract = QStringLiteral("Nova Lane are a rock band from Leeds, formed in 2011.");
    // A real JPEG, because bytes that are no image are refused as a photo.
    const QByteArray photo = solidImage({24, 24}, QColor(200, 40, 40), "JPEG");
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    ManualPlayerClock clock;
    NetworkSession session {online, clock};
    FakeHttpServer server;
    OnlineEndpoints endpoints = endpointsAt(server.baseUrl());
    ArtistNotesSources sources {session, endpoints};
};

} // namespace velmo::test
