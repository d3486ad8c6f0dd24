/*
 * Fits a request's catalogue into the prompt budget, reports whether Gemini can be used, and words
 * the failures of artwork requests. Prompt::make splits the catalogue text into header and rows,
 * perform moves the prompt to a background thread, and fit searches there for the largest number
 * of leading rows whose userText still fits. The result carries the ids of those rows, so a caller
 * can tell which row numbers an answer may refer to. The functions share no mutable state, and
 * fitting leaves the prompt unchanged.
 */
#include "velmo/ai/apple_ai_request.h"

#include "platform/async.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "velmo/ai/direct_gemini_transport.h"

namespace velmo {

namespace {

// The budget is in bytes, and QString::size() would count UTF-16 units: "é" is one unit but two
// bytes.
qint64 utf8Length(const QString &text)
{
    return text.toUtf8().size();
}

// The row's id: its first non-empty tab-separated piece as a 64-bit decimal
// integer with an optional sign.
std::optional<qint64> rowID(const QString &row)
{
    const QStringList pieces = row.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const QString &first = pieces.front();
    // "-7" and "+7" are read as numbers, while a sign on its own has no digits and gives none.
    const qsizetype digitsFrom = first.startsWith(QLatin1Char('+')) || first.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (first.size() == digitsFrom)
        return std::nullopt;
    // Checks the digits by hand because toLongLong also accepts surrounding whitespace. What
    // remains for its `ok` flag is a number too large for 64 bits.
    for (qsizetype i = digitsFrom; i < first.size(); ++i) {
        if (first[i] < u'0' || first[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 id = first.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

AppleAIRequest::Availability AppleAIRequest::Availability::current(const UserDefaults &defaults, bool hasKey)
{
    Availability availability;
    // Online features count as on until the setting has been stored.
    availability.online = defaults.boolValue(OnlineFeatures::kEnabledKey).value_or(true);
    availability.gemini = DirectGeminiTransport::isReady(defaults, hasKey);
    availability.directMessage = DirectGeminiTransport::statusMessage(defaults, hasKey);
    return availability;
}

// The list has one entry or none. allowCloud doesn't change the result.
QList<AppleAIRequest::Route> AppleAIRequest::Availability::routes(bool allowCloud) const
{
    Q_UNUSED(allowCloud);
    return gemini ? QList<Route> {Route::gemini} : QList<Route> {};
}

QString AppleAIRequest::Availability::statusText() const
{
    return directMessage.value_or(QString());
}

AppleAIRequest::Prompt AppleAIRequest::Prompt::make(QString instructions, QString user, const QString &catalogueText)
{
    Prompt prompt {std::move(instructions), std::move(user), {}, {}};
    // Splitting an empty text would give one empty line and thus an empty header, so it returns
    // early with no catalogue. Any other text has at least one line, which makes takeFirst valid.
    // A header and two rows give a catalogue of 2.
    if (catalogueText.isEmpty())
        return prompt;
    QStringList lines = catalogueText.split(QLatin1Char('\n'));
    prompt.header = lines.takeFirst();
    prompt.catalogue = std::move(lines);
    return prompt;
}

// Without a catalogue this is the user text alone. With one, even 0 rows add the count sentence
// and the header, and fit relies on that to measure the smallest possible prompt.
QString AppleAIRequest::Prompt::userText(qsizetype rows) const
{
    if (catalogue.isEmpty())
        return user;
    const qsizetype included = std::clamp<qsizetype>(rows, 0, catalogue.size());
    QString text = user;
    text += QStringLiteral("\n\nCatalogue: %1 of %2 candidate tracks. ").arg(rows).arg(catalogue.size());
    text += QStringLiteral("This may be a retrieved subset. Never infer complete-library counts or absence from it.\n");
    text += header + QLatin1Char('\n');
    text += catalogue.mid(0, included).join(QLatin1Char('\n'));
    return text;
}

AIResult<AppleAIRequest::FittedRequest> AppleAIRequest::fit(
    const Prompt &prompt, qint64 budget, const CancellationToken &cancel)
{
    // If the text is too large even without rows, no search can help. This also covers prompts
    // without a catalogue, which are otherwise returned whole just below.
    if (budget <= 0 || utf8Length(prompt.userText(0)) > budget)
        return Failure::inputTooLarge();
    if (prompt.catalogue.isEmpty())
        return FittedRequest {prompt.user, {}, 0};
    qsizetype low = 0;
    qsizetype high = prompt.catalogue.size();
    // Binary search in which `low` rows are known to fit and more than `high` are known not to, as
    // the text grows with each row. With 10 rows of which 6 fit, it tries 5, 8, 6 and 7 and ends
    // at 6.
    while (low < high) {
        if (cancel.isCancelled())
            return AIFailure::cancelled();
        // Rounds up so that the range shrinks each time: at low 3 and high 4 it tries 4, whereas
        // rounding down would try 3 and repeat forever once that fits.
        const qsizetype middle = (low + high + 1) / 2;
        if (utf8Length(prompt.userText(middle)) <= budget)
            low = middle;
        else
            high = middle - 1;
    }
    if (low == 0)
        return Failure::inputTooLarge();
    FittedRequest fitted {prompt.userText(low), {}, low};
    for (qsizetype i = 0; i < low; ++i) {
        // A row without a readable id is still sent and counted in rowCount, but no answer can be
        // matched to it.
        if (const std::optional<qint64> id = rowID(prompt.catalogue[i]))
            fitted.rowIDs.insert(*id);
    }
    return fitted;
}

QCoro::Task<AIResult<AppleAIRequest::FittedRequest>> AppleAIRequest::perform(
    Prompt prompt, qint64 budget, CancellationToken cancel)
{
    // The lambda owns the prompt and its own copy of the token, so the background work doesn't
    // depend on this coroutine's parameters.
    QCoro::Task<AIResult<FittedRequest>> fitting
        = runInBackground([prompt = std::move(prompt), budget, cancel] { return fit(prompt, budget, cancel); });
    co_return co_await fitting;
}

QString AppleAIRequest::text(ArtworkErrorKind kind)
{
    switch (kind) {
    case ArtworkErrorKind::network:
        return QStringLiteral(
            "Google Gemini’s artwork service could not connect. Check your internet connection and try again.");
    case ArtworkErrorKind::timeout:
        return QStringLiteral("Google Gemini’s artwork service did not respond in time. Please try again later.");
    case ArtworkErrorKind::rateLimited:
        return QStringLiteral(
            "Google Gemini’s artwork service is temporarily limiting requests. Please try again later.");
    case ArtworkErrorKind::quotaReached:
        return QStringLiteral("Google Gemini’s usage limit was reached. Please try again after the limit resets.");
    case ArtworkErrorKind::cancelled:
        return QStringLiteral("Artwork preparation was cancelled.");
    case ArtworkErrorKind::refused:
        return QStringLiteral("Google Gemini could not fulfil this artwork request.");
    case ArtworkErrorKind::unprocessable:
        return QStringLiteral("Google Gemini could not process this artwork request. Try a shorter description; if "
                              "this continues, check for an app update.");
    case ArtworkErrorKind::unavailable:
        return QStringLiteral(
            "Google Gemini is currently unavailable. Check Google Gemini and Online Features in Settings.");
    case ArtworkErrorKind::secureConnection:
        return QStringLiteral("A secure connection to Google Gemini’s artwork service could not be established. "
                              "Please try again later.");
    case ArtworkErrorKind::serviceUnavailable:
        return QStringLiteral("Google Gemini’s artwork service is temporarily unavailable. Please try again later.");
    case ArtworkErrorKind::unexpected:
        return QStringLiteral("Google Gemini’s artwork request failed unexpectedly. Please try again later.");
    }
    // The cases above cover the whole enum, so this is reached only by a value outside it.
    return {};
}

AppleAIRequest::ArtworkErrorKind AppleAIRequest::artworkErrorKind(const AIFailure &failure)
{
    // Cancellation is tested first, so a cancelled request is reported as such rather than as
    // unexpected.
    if (failure.isCancelled())
        return ArtworkErrorKind::cancelled;
    if (const std::optional<Failure> request = failure.request()) {
        switch (request->kind) {
        case Failure::Case::unavailable:
            return ArtworkErrorKind::unavailable;
        case Failure::Case::inputTooLarge:
            return ArtworkErrorKind::unprocessable;
        case Failure::Case::timedOut:
            return ArtworkErrorKind::timeout;
        case Failure::Case::quotaReached:
            return ArtworkErrorKind::quotaReached;
        }
    }
    // The transport has turned the HTTP layer's errors into its own, and no
    // on-device model framework exists here.
    return ArtworkErrorKind::unexpected;
}

QString AppleAIRequest::artworkErrorMessage(const AIFailure &failure)
{
    // Gemini and request failures bring their own description. Only the others, such as a
    // cancellation, get their wording from text().
    if (failure.gemini() || failure.request())
        return failure.description();
    return text(artworkErrorKind(failure));
}

} // namespace velmo
