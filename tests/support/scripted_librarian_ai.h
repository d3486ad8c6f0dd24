#pragma once

#include "velmo/ai/ai_service.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <optional>

namespace velmo::test {

// An AI service whose librarian answers when the test says: each question is
// one run, noted with its text and the conversation it came with;
// `finish(i, outcome)` makes run i return that outcome a moment later, as a
// slow model would; `delivered()` counts the runs that returned. Nothing
// goes to a model.
class ScriptedLibrarianAI : public AIService {
public:
    using Reply = AIService::LibrarianReply;
    using Outcome = AIResult<Reply>;

    struct Run {
        QString question;
        QList<LibrarianTurn> conversation;
        std::shared_ptr<std::optional<Outcome>> outcome = std::make_shared<std::optional<Outcome>>();
    };

    explicit ScriptedLibrarianAI(MusicLibrary &library) : AIService(library) { }

    QCoro::Task<AIResult<Reply>> askLibrarian(
        QString question, QList<LibrarianTurn> conversation, CancellationToken = {}) override
    {
        Run run {std::move(question), std::move(conversation)};
        m_runs->append(run);
        return waitFor(run.outcome, m_delivered);
    }

    qsizetype count() const { return m_runs->size(); }
    const Run &run(qsizetype i) const { return (*m_runs)[i]; }
    void finish(qsizetype i, Outcome outcome) { *(*m_runs)[i].outcome = std::move(outcome); }
    int delivered() const { return *m_delivered; }

private:
    // The count goes up as the run returns: its caller has resumed by the
    // time the test's event loop sees it.
    static QCoro::Task<Outcome> waitFor(std::shared_ptr<std::optional<Outcome>> outcome, std::shared_ptr<int> delivered)
    {
        while (!outcome->has_value()) {
            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        const Outcome given = **outcome;
        ++*delivered;
        co_return given;
    }

    std::shared_ptr<QList<Run>> m_runs = std::make_shared<QList<Run>>();
    std::shared_ptr<int> m_delivered = std::make_shared<int>(0);
};

} // namespace velmo::test
