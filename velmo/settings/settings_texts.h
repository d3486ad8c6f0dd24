#pragma once

#include "platform/date.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace velmo {

// A gain [dB] to the nearest whole number, halves away from zero: "0 dB",
// "+3 dB", "-12 dB".
QString gainText(double gainDb);
// The output's rate: "44.1 kHz" from 1000 Hz on, "800 Hz" below, "rate
// follows device" for none.
QString outputRateText(double sampleRate);
// The sleep timer's countdown "m:ss" from `now` to `end`, whole seconds
// truncated; "0:00" once less than a second is left.
QString remainingText(Date end, Date now);
// A remaining duration: "1 sec" … "59 sec", "2 min", "2 min 5 sec"; at least
// one second, rounded halves away from zero.
QString remainingDurationText(double seconds);
// A running job's remaining-time line: "About 2 min 5 sec remaining" with an
// estimate; without one "Almost done…" once something is done, else
// `beforeFirst`.
QString remainingTimeSentence(std::optional<double> seconds, qint64 completed, const QString &beforeFirst);
// "Version 2.4 (318)" from an info dictionary's "CFBundleShortVersionString"
// (a text, else "1.0") and "CFBundleVersion" (a text; left out when empty).
QString versionLine(const QVariantMap &info);
// This build's info dictionary: its version and build number (empty when
// the build set none).
QVariantMap buildInfoDictionary();

} // namespace velmo
