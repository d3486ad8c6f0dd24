#pragma once

namespace velmo {

// The AI provider's key and model settings. Until the AI service exists there
// is no provider to configure.
class AIConfig {
public:
    virtual ~AIConfig() = default;
};

} // namespace velmo
