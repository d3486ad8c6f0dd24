#pragma once

#include "velmo/library/lenient_json_file.h"
#include "velmo/radio/sonic_signature.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmo {

// "sonic.json" in the application-support folder. Without that folder there
// is no file: the signatures live in memory for the run (never a shared
// temporary folder, where others could read or plant them).
class SonicStore {
public:
    // The file in the application-support folder, created if need be;
    // nothing when the folder cannot be made.
    static std::optional<QString> defaultPath();

    explicit SonicStore(std::optional<QString> path);

    std::optional<QString> path() const;
    // Every signature, in file order; empty when the file is missing or any
    // element is malformed. Slow for a large library: call it off the main thread.
    std::vector<SonicSignature> load();
    // Replaces the file atomically; false (the old file kept) when a value is
    // not finite or the write fails.
    bool save(const std::vector<SonicSignature> &signatures);

private:
    // Remembers a damaged file, which the first save puts aside.
    std::optional<LenientJsonFile> m_file;
};

} // namespace velmo
