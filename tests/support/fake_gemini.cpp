/*
 * Builds response bodies in the shape the Gemini API uses and gives the current one to each
 * matching request. The constructor installs a handler on the HTTP server, and answer() swaps the
 * response which that handler returns, so a test can change the behaviour between requests. Text
 * answers are assembled from part() through candidateAnswer().
 */
#include "tests/support/fake_gemini.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmo::test {

FakeGemini::FakeGemini() : m_answer(FakeHttpResponse::json(textAnswer(QStringLiteral("{}"))))
{
    // Runs on the server's thread while tests set m_answer from theirs, so both sides take the
    // lock.
    m_server.setHandler([this](const RecordedRequest &request) {
        if (request.method != "POST" || !request.path.startsWith("/v1beta/models/")
            || !request.path.endsWith(":generateContent"))
            return FakeHttpResponse::json(R"({"error":{"code":404}})", 404);
        std::lock_guard lock(m_mutex);
        return m_answer;
    });
}

void FakeGemini::answer(FakeHttpResponse response)
{
    std::lock_guard lock(m_mutex);
    m_answer = std::move(response);
}

void FakeGemini::hang()
{
    FakeHttpResponse silent = FakeHttpResponse::json(textAnswer(QStringLiteral("late")));
    silent.delayMs = kHangMs;
    answer(std::move(silent));
}

QByteArray FakeGemini::candidateAnswer(const QJsonArray &parts, const QString &finishReason, const QJsonObject &extra)
{
    QJsonObject candidate {{QStringLiteral("content"),
        QJsonObject {{QStringLiteral("parts"), parts}, {QStringLiteral("role"), QStringLiteral("model")}}}};
    // An empty reason leaves the key out of the candidate.
    if (!finishReason.isEmpty())
        candidate.insert(QStringLiteral("finishReason"), finishReason);
    // The candidates go in last and so replace a "candidates" key in `extra`.
    QJsonObject body = extra;
    body.insert(QStringLiteral("candidates"), QJsonArray {candidate});
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray FakeGemini::textAnswer(const QString &text)
{
    return candidateAnswer(QJsonArray {part(text)});
}

QJsonObject FakeGemini::part(const QString &text, bool thought)
{
    QJsonObject object {{QStringLiteral("text"), text}};
    if (thought)
        object.insert(QStringLiteral("thought"), true);
    return object;
}

} // namespace velmo::test
