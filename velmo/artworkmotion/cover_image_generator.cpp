/*
 * Turns concepts and a style into a text request and hands it to Gemini; readiness and status come
 * from the same settings and key.
 */
#include "velmo/artworkmotion/cover_image_generator.h"

#include "velmo/ai/ai_config.h"

namespace velmo {

QStringList CoverImageGenerator::styleTitles()
{
    // Must keep the order of `Style`, because `prompt` uses the enum value as the index.
    return {
        QStringLiteral("Any"), QStringLiteral("Illustration"), QStringLiteral("Sketch"), QStringLiteral("Animation")};
}

bool CoverImageGenerator::supported() const
{
    return DirectGeminiTransport::isReady(m_access.defaults, m_access.config.hasKey());
}

QString CoverImageGenerator::statusSentence() const
{
    return DirectGeminiTransport::statusMessage(m_access.defaults, m_access.config.hasKey());
}

QString CoverImageGenerator::prompt(const QStringList &concepts, Style style)
{
    QStringList lines = concepts;
    // Concepts "sea" and "moon" with `sketch` give the lines "sea", "moon" and "Style: sketch."
    if (style != Style::any)
        lines << QStringLiteral("Style: %1.").arg(styleTitles().at(int(style)).toLower());
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<AIResult<GeminiImage>> CoverImageGenerator::generate(
    QStringList concepts, Style style, CancellationToken cancel) const
{
    return generateImageWithGemini(m_access, prompt(concepts, style), kTimeout, std::move(cancel));
}

} // namespace velmo
