#pragma once

#include <QDateTime>
#include <QMetaType>

#include <compare>

namespace velmo {

// A point in time as seconds since 2001-01-01 00:00:00 UTC, kept as a double
// so that stored values round-trip exactly through the library's JSON files.
class Date {
public:
    // 2001-01-01T00:00:00Z as seconds since 1970.
    static constexpr double kReferenceSince1970 = 978307200.0;

    constexpr Date() = default;
    static constexpr Date fromReference(double seconds) { return Date(seconds); }
    static constexpr Date fromUnix(double seconds) { return Date(seconds - kReferenceSince1970); }
    static Date fromDateTime(const QDateTime &dateTime);
    static Date now();
    // The platform's earliest date (0000-12-30 00:00:00 UTC), the "never" of
    // latest-date reductions over nothing.
    static constexpr Date distantPast() { return Date(-63114076800.0); }

    constexpr double sinceReference() const { return m_seconds; }
    constexpr double sinceUnix() const { return m_seconds + kReferenceSince1970; }
    QDateTime toDateTime() const;

    constexpr Date addingSeconds(double seconds) const { return Date(m_seconds + seconds); }
    constexpr double secondsSince(Date other) const { return m_seconds - other.m_seconds; }

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date a, Date b) { return a.m_seconds <=> b.m_seconds; }

private:
    constexpr explicit Date(double seconds) : m_seconds(seconds) { }
    double m_seconds = 0;
};

} // namespace velmo

Q_DECLARE_METATYPE(velmo::Date)
