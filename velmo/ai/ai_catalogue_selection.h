#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmo {

// The order of a catalogue's rows: the rows most likely to answer the
// request first, since only the leading rows that fit the prompt are sent.
class AICatalogueSelection {
public:
    struct Candidate {
        // Position of the row in the row list, from 0.
        qsizetype id = 0;
        // As stored.
        QString artist;
        // Artist, title, album, genre, tags, songwriters, producers and year.
        QString text;
        qint64 plays = 0;
        std::optional<qint64> daysSincePlayed;
        bool favorite = false;
    };

    // Words that never count as request terms.
    static const std::array<QString, 19> &stopWords();

    // Folded for case and diacritics, every run of characters outside the
    // letters, marks and numbers made one space, nothing at either end.
    static QString searchFold(const QString &text);

    // The candidates' ids in catalogue order, each once: by score, highest
    // first, then by id; without a play-count intent, artists take turns
    // within each score.
    static QList<qsizetype> rank(const QList<Candidate> &candidates, const QString &prompt);
};

} // namespace velmo
