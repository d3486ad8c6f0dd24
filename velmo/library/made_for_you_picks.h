#pragma once

#include "platform/date.h"
#include "velmo/library/track.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

namespace velmo {

// The daily picks: a short list that looks random, is the same all day in the
// given calendar (its time zone decides where a day starts), changes the
// next day, and avoids the same artist twice in a row where it can. A pure
// function: same tracks, same day, same picks.

// The start of the day holding `date`, in `calendar`.
Date startOfDay(Date date, const QTimeZone &calendar);
// The bit pattern of the day start's seconds since 2001 as a double.
quint64 daySeed(Date dayStart);
// FNV-1a 64 of "<ID IN UPPER CASE>|<tag>|<seed>".
quint64 seededOrderKey(const QUuid &id, const QString &tag, quint64 seed);
// The picks' order: by key, ties by the id's text.
bool madeForYouPrecedes(const Track &a, const Track &b, quint64 seed);
// At most min(limit, tracks) tracks, each at most once.
QList<Track> madeForYouPicks(const QList<Track> &tracks, qint64 limit, Date date, const QTimeZone &calendar);

} // namespace velmo
