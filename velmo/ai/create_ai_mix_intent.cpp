/*
 * Gates and runs mix requests that come in as a text prompt. `openRequest` stops at the first
 * failed check and submits only a validated prompt to the center; `makeMix` later does the
 * generation as a coroutine and repeats the library and route checks, since either may have
 * changed in between. `operation` wraps `makeMix` in a callable that the center can run. The
 * center's failure kinds are translated in one helper, so an empty library reads the same on both
 * paths.
 */
#include "velmo/ai/create_ai_mix_intent.h"

#include "velmo/ai/ai_config.h"
#include "velmo/ai/apple_ai_request.h"
#include "velmo/library/music_library.h"

#include <algorithm>
#include <memory>

namespace velmo {

namespace {

CreateAIMixIntent::Failure failureOf(MixIntentRequestCenter::Failure failure)
{
    using Kind = CreateAIMixIntent::Failure::Kind;
    // The initial value only keeps `kind` defined. The switch has no default, so a compiler that
    // warns about unhandled enumerators points here when the center gains a failure.
    Kind kind = Kind::emptyPrompt;
    switch (failure) {
    case MixIntentRequestCenter::Failure::emptyPrompt:
        kind = Kind::emptyPrompt;
        break;
    case MixIntentRequestCenter::Failure::oversizedPrompt:
        kind = Kind::oversizedPrompt;
        break;
    case MixIntentRequestCenter::Failure::busy:
        kind = Kind::busy;
        break;
    case MixIntentRequestCenter::Failure::emptyLibrary:
        kind = Kind::emptyLibrary;
        break;
    }
    return {kind, MixIntentRequestCenter::description(failure)};
}

} // namespace

CreateAIMixIntent::CreateAIMixIntent(MixIntentRequestCenter &center, MusicLibrary &library, GeminiAccess gemini)
    : m_center(center), m_library(library), m_gemini(gemini)
{ }

std::optional<CreateAIMixIntent::Failure> CreateAIMixIntent::openRequest(const QString &prompt) const
{
    const auto validated = MixIntentRequestCenter::validatedPrompt(prompt);
    if (const auto *failure = std::get_if<MixIntentRequestCenter::Failure>(&validated))
        return failureOf(*failure);
    if (auto notReady = ensureReady())
        return notReady;
    // The center gets the validated string, not the raw `prompt`, and it can still refuse, so its
    // answer is checked as well.
    const auto submitted = m_center.submit(std::get<QString>(validated));
    if (const auto *failure = std::get_if<MixIntentRequestCenter::Failure>(&submitted))
        return failureOf(*failure);
    return std::nullopt;
}

std::optional<CreateAIMixIntent::Failure> CreateAIMixIntent::ensureReady() const
{
    const QList<Track> tracks = m_library.tracks();
    // `none_of` is true for an empty list, so a library without tracks fails the same way as one
    // whose tracks all lack a bookmark.
    if (std::none_of(tracks.cbegin(), tracks.cend(), [](const Track &track) { return track.bookmark.has_value(); }))
        return failureOf(MixIntentRequestCenter::Failure::emptyLibrary);
    const auto availability = AppleAIRequest::Availability::current(m_gemini.defaults, m_gemini.config.hasKey());
    if (availability.routes(true).isEmpty())
        return Failure {Failure::Kind::aiUnavailable, availability.statusText()};
    return std::nullopt;
}

QCoro::Task<AIResult<AIService::Curation>> CreateAIMixIntent::makeMix(QString prompt, CancellationToken cancel) const
{
    // A copy: the run may outlive the object it was asked of.
    const CreateAIMixIntent intent = *this;
    if (const auto notReady = intent.ensureReady()) {
        if (notReady->kind == Failure::Kind::aiUnavailable)
            co_return AIRequestFailure::unavailable(notReady->text);
        // The other kind `ensureReady` can return is the empty library, which goes out as a
        // general error with the same sentence.
        co_return AIFailure(Error::failure(notReady->text));
    }
    // The service is owned by this coroutine's frame, so it stays alive across the await until the
    // curation is in.
    const auto service = std::make_unique<AIService>(intent.m_library, intent.m_gemini);
    QCoro::Task<AIResult<AIService::Curation>> curating
        = service->curateMix(std::move(prompt), kTargetCount, MixAdventure::balanced, cancel);
    AIResult<AIService::Curation> curation = co_await std::move(curating);
    if (cancel.isCancelled())
        co_return AIFailure::cancelled();
    co_return curation;
}

MixIntentRequestCenter::Operation CreateAIMixIntent::operation() const
{
    // The callable owns a copy of the intent and may outlive this object, but the center and the
    // library behind the copied references must outlive the callable.
    return [intent = *this](QString prompt, CancellationToken cancel) {
        return intent.makeMix(std::move(prompt), std::move(cancel));
    };
}

} // namespace velmo
