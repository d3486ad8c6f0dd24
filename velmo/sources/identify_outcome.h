#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmo {

// What an online identification suggests for a track's tags.
struct MetadataSuggestion {
    QString title; // never empty
    QString artist; // the recording's artists joined by ", ", or "Unknown Artist"
    std::optional<QString> album; // the first titled release group
    std::optional<qint64> year; // the earliest year among the releases
    double score = 0; // the service's match score, 0 … 1
    QString recordingID;

    friend bool operator==(const MetadataSuggestion &, const MetadataSuggestion &) = default;
};

// How an identification ended: a match with its suggestion, no usable
// recording, no good answer from the service, or no readable file.
struct IdentifyOutcome {
    enum class Kind { match, noMatch, offline, unreadable };

    Kind kind = Kind::noMatch;
    std::optional<MetadataSuggestion> suggestion; // with a match only

    static IdentifyOutcome match(MetadataSuggestion suggestion) { return {Kind::match, std::move(suggestion)}; }
    static IdentifyOutcome noMatch() { return {Kind::noMatch, std::nullopt}; }
    static IdentifyOutcome offline() { return {Kind::offline, std::nullopt}; }
    static IdentifyOutcome unreadable() { return {Kind::unreadable, std::nullopt}; }

    friend bool operator==(const IdentifyOutcome &, const IdentifyOutcome &) = default;
};

} // namespace velmo
