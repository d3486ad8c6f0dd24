/*
 * Drives a generated cover from the request to the saved picture through three coroutines: the
 * wait before the dialog, the generation, and the saving. Each takes a guarded pointer to the
 * sheet and a cancellation token, and checks both after a suspension before it touches any state.
 * The flow flag and the dialog flag are changed through setters that close each other, so ending
 * either ends both. A picture passes from the preview to the accepted data, and saving goes on
 * after the dialog has closed.
 */
#include "velmo/artworkmotion/generated_cover_sheet.h"

#include "platform/async.h"
#include "platform/player_clock.h"
#include "velmo/artworkmotion/cover_image_generator.h"
#include "velmo/artworkmotion/generated_cover_jpeg.h"

namespace velmo {

namespace {

// Begins with a space because it is appended directly to the generator's status sentence.
const QString kUnchanged = QStringLiteral(" Your current artwork is unchanged.");

} // namespace

GeneratedCoverSheet::GeneratedCoverSheet(CoverImageGenerator &generator, PlayerClock &clock, QObject *parent)
    : QObject(parent), m_generator(generator), m_clock(clock)
{ }

GeneratedCoverSheet::~GeneratedCoverSheet()
{
    m_opening.cancel();
    m_generation.cancel();
    m_saving.cancel();
}

void GeneratedCoverSheet::setCover(const QString &title, const QString &context)
{
    if (title == m_title && context == m_context)
        return;
    m_title = title;
    m_context = context;
    Q_EMIT coverChanged();
}

QString GeneratedCoverSheet::hint() const
{
    return QStringLiteral("Create custom artwork for ") + m_title + QStringLiteral(" with Google Gemini");
}

QStringList GeneratedCoverSheet::styles() const
{
    return CoverImageGenerator::styleTitles();
}

void GeneratedCoverSheet::setStyleIndex(int index)
{
    // An index outside the style titles is ignored, so the one later cast to a generator style has
    // a title.
    if (index < 0 || index >= styles().size() || index == m_styleIndex)
        return;
    m_styleIndex = index;
    Q_EMIT styleIndexChanged();
}

QString GeneratedCoverSheet::previewSource() const
{
    if (!m_preview)
        return {};
    return QStringLiteral("data:") + m_previewType + QStringLiteral(";base64,")
        + QString::fromLatin1(m_preview->toBase64());
}

void GeneratedCoverSheet::present()
{
    setPresented(true);
}

void GeneratedCoverSheet::setPresented(bool presented)
{
    if (presented == m_presented)
        return;
    m_presented = presented;
    Q_EMIT presentedChanged();

    // Withdraws a wait still running, so a flow closed within the 0.3 s does not open its dialog
    // afterwards.
    m_opening.cancel();
    m_opening = CancellationSource();
    if (!m_presented) {
        // Closing runs through both setters, whichever is called first. Each changes its flag
        // before calling the other, so the equality check at the top ends the recursion.
        setSystemPresented(false);
        return;
    }
    if (!m_generator.supported()) {
        // The flow is ended before the message is set, so the alert does not appear while the
        // sheet still counts as presented.
        setPresented(false);
        setError(m_generator.statusSentence() + kUnchanged);
        return;
    }
    // The concepts are fixed here, when the flow starts: a later setCover changes the title and
    // hint at once, but the concepts only at the next presentation.
    const QStringList concepts {QStringLiteral("Square music cover artwork for ") + m_title, m_context};
    if (concepts != m_concepts) {
        m_concepts = concepts;
        Q_EMIT conceptsChanged();
    }
    // A QCoro task starts running at once and goes on when its handle is dropped; only the token
    // ends it early.
    QCoro::Task<> opening = open(this, m_clock, m_opening.token());
    Q_UNUSED(opening);
}

QCoro::Task<> GeneratedCoverSheet::open(
    QPointer<GeneratedCoverSheet> self, PlayerClock &clock, CancellationToken cancel)
{
    QCoro::Task<bool> waiting = clock.wait(kOpeningWait, cancel);
    const bool waited = co_await waiting;
    if (!waited || !self || cancel.isCancelled() || !self->m_presented)
        co_return;
    self->setSystemPresented(true);
}

void GeneratedCoverSheet::setSystemPresented(bool shown)
{
    if (shown == m_systemPresented)
        return;
    m_systemPresented = shown;
    // Each opening starts afresh: the first style, no picture.
    m_generation.cancel();
    m_generation = CancellationSource();
    m_generating = false;
    m_generationError.clear();
    m_preview.reset();
    if (m_styleIndex != 0) {
        m_styleIndex = 0;
        Q_EMIT styleIndexChanged();
    }
    Q_EMIT generationChanged();
    Q_EMIT systemPresentedChanged();
    // Closing the dialog ends the flow.
    if (!shown)
        setPresented(false);
}

void GeneratedCoverSheet::generate()
{
    if (!m_systemPresented || m_generating)
        return;
    m_generation = CancellationSource();
    m_generating = true;
    m_generationError.clear();
    Q_EMIT generationChanged();
    // The concepts and style go in by value, so choosing another style meanwhile does not affect
    // the picture under way.
    QCoro::Task<> running = runGeneration(this, m_generator, m_concepts, m_styleIndex, m_generation.token());
    Q_UNUSED(running);
}

QCoro::Task<> GeneratedCoverSheet::runGeneration(QPointer<GeneratedCoverSheet> self, CoverImageGenerator &generator,
    QStringList concepts, int style, CancellationToken cancel)
{
    QCoro::Task<AIResult<GeminiImage>> generating
        = generator.generate(std::move(concepts), CoverImageGenerator::Style(style), cancel);
    AIResult<GeminiImage> image = co_await generating;
    // A cancelled run must leave the state alone: it was already reset, and m_generating may by
    // now belong to a newer run.
    if (!self || cancel.isCancelled())
        co_return;
    self->m_generating = false;
    if (image) {
        GeminiImage picture = std::move(image).value();
        self->m_preview = std::move(picture.data);
        self->m_previewType = picture.mimeType;
    } else if (!image.failure().isCancelled()) {
        // An earlier picture stays in m_preview after a failure, so it can still be used beside
        // the error text.
        self->m_generationError = image.failure().description();
    }
    Q_EMIT self->generationChanged();
}

void GeneratedCoverSheet::use()
{
    if (!canUse() || !m_systemPresented)
        return;
    // Closing resets m_preview, so the picture is handed to the accepted data first.
    const QByteArray picture = *m_preview;
    setAcceptedData(picture);
    setSystemPresented(false);
}

void GeneratedCoverSheet::close()
{
    // During the opening wait the dialog is not shown yet and this call does nothing; the next one
    // then ends the flow and its wait.
    setSystemPresented(false);
    setPresented(false);
}

void GeneratedCoverSheet::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void GeneratedCoverSheet::dismissError()
{
    setError({});
}

void GeneratedCoverSheet::setAcceptedData(std::optional<QByteArray> data)
{
    // A newly accepted picture stops the saving of the one before. When saveAccepted clears the
    // data as its last step, this cancels its own token, which it no longer consults.
    m_saving.cancel();
    m_saving = CancellationSource();
    const bool had = m_acceptedData.has_value();
    m_acceptedData = std::move(data);
    if (had || m_acceptedData)
        Q_EMIT acceptedDataChanged();
    if (!m_acceptedData)
        return;
    QCoro::Task<> saving = saveAccepted(this, m_clock, *m_acceptedData, m_saving.token());
    Q_UNUSED(saving);
}

QCoro::Task<> GeneratedCoverSheet::saveAccepted(
    QPointer<GeneratedCoverSheet> self, PlayerClock &clock, QByteArray data, CancellationToken cancel)
{
    // Decoding and encoding run off the main thread, on bytes moved into the job so that it does
    // not depend on the sheet.
    QCoro::Task<std::optional<QByteArray>> normalising
        = runInBackground([data = std::move(data)] { return generatedCoverJPEG(data); });
    const std::optional<QByteArray> jpeg = co_await normalising;
    if (!self || cancel.isCancelled())
        co_return;
    QCoro::Task<bool> waiting = clock.wait(kSavingWait, cancel);
    const bool waited = co_await waiting;
    if (!waited || !self || cancel.isCancelled())
        co_return;
    if (!jpeg) {
        self->setError(kUnreadableImage);
    } else {
        // Without a save action the result counts as a failure, so the user still gets the alert.
        const Result<void> saved = self->m_save ? self->m_save(*jpeg) : Result<void>(Error::failure(kNotSaved));
        // The save action is the owner's code and may have destroyed the sheet, so the pointer is
        // checked again.
        if (!self)
            co_return;
        if (!saved)
            self->setError(kNotSaved);
    }
    // Reached after success and failure alike, so hasAcceptedData turns false in both cases.
    self->setAcceptedData(std::nullopt);
}

} // namespace velmo
