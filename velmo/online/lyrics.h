#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// One line of lyrics; the time is absent for plain lyrics.
struct LyricLine {
    // Start of the line in seconds from the beginning of the track.
    std::optional<double> time;
    // Already cleaned; may be empty.
    QString text;

    // Times equal as numbers (a time that is not a number equals nothing),
    // texts equal in any normal form.
    friend bool operator==(const LyricLine &a, const LyricLine &b);
};

// The lyrics of one track as the application passes them around. The JSON
// form is also the record of a lyrics cache file.
struct Lyrics {
    // In display order; ascending by time when synced.
    QList<LyricLine> lines;
    bool synced = false;
    // Where they came from, for the user: "LRCLIB" or "your file".
    QString source;
    // The source says the track has no vocals; `lines` is then empty.
    bool instrumental = false;

    friend bool operator==(const Lyrics &a, const Lyrics &b);

    // Only these are lyrics; every other value means no lyrics at all.
    bool countsAsLyrics() const { return !lines.isEmpty() || instrumental; }

    // LRC text becomes time-ordered lines when at least two lines and at
    // least half of the non-empty lines start with time tags; anything else
    // becomes plain lines. Never fails; empty text gives no lines.
    static Lyrics parse(const QString &text, const QString &source);

    // "lines", "synced", "source" and "instrumental" are all required; a line
    // has "text" and, only when timed, "time". Other keys are ignored; a
    // missing key or a wrong type fails the whole record.
    static Result<Lyrics> fromJson(const QJsonObject &object);
    static Result<Lyrics> fromJsonBytes(const QByteArray &bytes);
    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;
};

} // namespace velmo
