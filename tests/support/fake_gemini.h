#pragma once

#include "tests/support/fake_http_server.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <mutex>

namespace velmo::test {

// A Gemini API on 127.0.0.1 over FakeHttpServer: every `generateContent`
// request gets the answer set last (a text as the first candidate, "STOP",
// unless told otherwise); the requests' targets, headers and bodies are
// recorded.
class FakeGemini {
public:
    // How long a hanging answer waits: longer than any test [ms].
    static constexpr int kHangMs = 3'600'000;

    FakeGemini();

    QUrl baseUrl() const { return m_server.baseUrl(); }
    FakeHttpServer &server() { return m_server; }
    QList<RecordedRequest> requests() const { return m_server.requests(); }

    // What every request is answered with from now on.
    void answer(FakeHttpResponse response);
    void answerText(const QString &text) { answer(FakeHttpResponse::json(textAnswer(text))); }
    // Answers nothing and keeps the connection open.
    void hang();

    // An answer body with one candidate of the given parts.
    static QByteArray candidateAnswer(
        const QJsonArray &parts, const QString &finishReason = QStringLiteral("STOP"), const QJsonObject &extra = {});
    // An answer body whose first candidate holds `text`, finished by "STOP".
    static QByteArray textAnswer(const QString &text);
    // A text part, a thought when `thought`.
    static QJsonObject part(const QString &text, bool thought = false);

private:
    mutable std::mutex m_mutex;
    FakeHttpResponse m_answer;
    FakeHttpServer m_server;
};

} // namespace velmo::test
