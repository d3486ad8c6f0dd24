/*
 * Picks the one sentence that tells the user whether Gemini can be used. The checks return at the
 * first obstacle, so with Online Features off a missing key isn't mentioned.
 */
#include "velmo/ai/ai_config.h"

#include "platform/online_features.h"
#include "platform/user_defaults.h"

namespace velmo {

QString AIConfig::statusMessage(const UserDefaults &defaults, bool hasKey)
{
    if (defaults.boolValue(OnlineFeatures::kEnabledKey) == false)
        return QStringLiteral("Google Gemini is paused because Online Features are off.");
    if (defaults.boolValue(kGeminiEnabledKey) != true)
        return QStringLiteral("Enable Google Gemini to use AI in this edition.");
    if (!hasKey)
        return QStringLiteral("Add your Google AI Studio API key to use Gemini.");
    return QStringLiteral("Google Gemini is ready. Your Google account's model availability and usage limits apply.");
}

} // namespace velmo
