#pragma once

#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/music_brainz_request_gate.h"
#include "velmo/online/online_endpoints.h"

#include <QFile>

namespace velmo::test {

// Every service at the fake's address.
inline OnlineEndpoints endpointsAt(const QUrl &base, const QString &contact = QStringLiteral("tests@velmo.invalid"))
{
    const QString text = base.toString(QUrl::StripTrailingSlash);
    return OnlineEndpoints(
        {text + QLatin1Char('/'), text, text, text, text, base.host(), contact, text, text, text, text, text, text});
}

// The cover clients against one loopback fake for every service, on a clock
// that the test moves: every retry wait is recorded, none is slept.
class OnlineFixture : public TempHomeTest {
protected:
    // A recorded answer of tests/online/answers/.
    static QByteArray answer(const char *name)
    {
        QFile file(QStringLiteral(VELMO_ONLINE_ANSWERS "/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QUrl at(const QByteArray &path) const { return QUrl(server.baseUrl().toString() + QString::fromLatin1(path)); }

    // Runs a client call to its end; `waits` gets the length of every wait.
    template<typename T> T run(QCoro::Task<T> task, std::vector<double> *waits = nullptr)
    {
        std::optional<T> result = runOnClock(std::move(task), clock, waits);
        EXPECT_TRUE(result.has_value()) << "the call neither finished nor waited";
        return result.value_or(T {});
    }

    QList<QByteArray> targets() const
    {
        QList<QByteArray> list;
        for (const RecordedRequest &request : server.requests())
            list.append(request.target);
        return list;
    }

    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    ManualPlayerClock clock;
    NetworkSession session {online, clock};
    FakeHttpServer server;
    OnlineEndpoints endpoints = endpointsAt(server.baseUrl());
    MusicBrainzRequestGate gate {session};
    ArtworkService::Client client {session, endpoints, gate};
    NetworkCall automatic;
};

} // namespace velmo::test
