#pragma once

#include "velmo/ai/mix_intent_request_center.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <optional>

namespace velmo::test {

// A mix request's run that ends when the test says: each call is one run,
// noted with its prompt and token; `finish(i, outcome)` makes run i return
// that outcome a moment later, cancelled or not, as a slow model would.
class ScriptedMixOperation {
public:
    using Curation = MixIntentRequestCenter::Curation;
    using Outcome = AIResult<Curation>;

    struct Run {
        QString prompt;
        CancellationToken cancel;
        std::shared_ptr<std::optional<Outcome>> outcome = std::make_shared<std::optional<Outcome>>();
    };

    MixIntentRequestCenter::Operation operation()
    {
        return [runs = m_runs](QString prompt, CancellationToken cancel) {
            Run run {std::move(prompt), std::move(cancel)};
            runs->append(run);
            return waitFor(run.outcome);
        };
    }

    qsizetype count() const { return m_runs->size(); }
    const Run &run(qsizetype i) const { return (*m_runs)[i]; }
    void finish(qsizetype i, Outcome outcome) { *(*m_runs)[i].outcome = std::move(outcome); }

    // A mix of `count` made-up tracks.
    static Curation mix(const QString &title, const QString &vibe, int count)
    {
        Curation curation;
        curation.title = title;
        curation.vibe = vibe;
        for (int i = 0; i < count; ++i) {
            Track track;
            track.id = QUuid::createUuid();
            track.title = QStringLiteral("Song %1").arg(i + 1);
            curation.tracks.append(track);
        }
        return curation;
    }

private:
    static QCoro::Task<Outcome> waitFor(std::shared_ptr<std::optional<Outcome>> outcome)
    {
        while (!outcome->has_value()) {
            QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        const Outcome given = **outcome;
        co_return given;
    }

    std::shared_ptr<QList<Run>> m_runs = std::make_shared<QList<Run>>();
};

} // namespace velmo::test
