#pragma once

#include "velmo/ai/ai_service.h"

#include <qcoro/qcorotimer.h>

#include <QStringList>

#include <chrono>

namespace velmo::test {

// A credit lookup the test drives: available or not, its answer, whether it
// holds until released, how often it was asked and for which albums.
class ScriptedCreditLookup : public AIService {
public:
    using AIService::AIService;

    bool canLookUpCredits() const override { return available; }
    QCoro::Task<Result<QHash<QUuid, TrackDetails>>> lookUpCredits(Album album, CancellationToken) override
    {
        ++calls;
        albums.append(album.stableID);
        while (holding)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        Result<QHash<QUuid, TrackDetails>> result = answer;
        co_return result;
    }

    bool available = true;
    bool holding = false;
    Result<QHash<QUuid, TrackDetails>> answer = QHash<QUuid, TrackDetails> {};
    int calls = 0;
    QStringList albums;
};

} // namespace velmo::test
