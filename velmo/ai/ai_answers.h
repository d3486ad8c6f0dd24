#pragma once

#include "velmo/ai/ordered_json.h"
#include "velmo/ai/strict_json_reader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// The structured answers the AI service asks Gemini for. Every field may be
// left out; the schema lists the fields in declaration order and requires
// none, and the reader keeps `StrictJsonReader`'s rules.

// A mix: the chosen catalogue row numbers in play order.
struct CurationJSON {
    std::optional<QString> title;
    std::optional<QString> vibe;
    std::optional<QList<qint64>> candidateTrackNumbers;

    static OrderedJson schema();
    static CurationJSON read(StrictJsonReader &reader);
    friend bool operator==(const CurationJSON &, const CurationJSON &) = default;
};

// The Librarian's answer to a question about the library.
struct LibrarianJSON {
    std::optional<QString> answer;
    std::optional<QList<qint64>> playTrackNumbers;
    std::optional<QStringList> followUps;
    std::optional<QString> resultTitle;

    static OrderedJson schema();
    static LibrarianJSON read(StrictJsonReader &reader);
    friend bool operator==(const LibrarianJSON &, const LibrarianJSON &) = default;
};

// An album's documented credits, one record per track.
struct CreditsJSON {
    struct Credit {
        std::optional<QString> title;
        std::optional<QString> genre;
        std::optional<QStringList> songwriters;
        std::optional<QStringList> producers;

        static OrderedJson schema();
        static Credit read(StrictJsonReader &reader);
        friend bool operator==(const Credit &, const Credit &) = default;
    };

    std::optional<QString> releaseDate;
    std::optional<QList<Credit>> tracks;

    static OrderedJson schema();
    static CreditsJSON read(StrictJsonReader &reader);
    friend bool operator==(const CreditsJSON &, const CreditsJSON &) = default;
};

} // namespace velmo
