#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

namespace velmo {

class MacLibrary;
class MusicLibrary;
class OnlineFeatures;
class SerialExecutor;

// What support may learn of an installation: versions, the platform, the
// library's size and mix of formats, and a few switches. Counts and settings
// only: never a path, key, prompt, listening history or audio.
struct MacDiagnosticsReport {
    // Whole seconds, UTC.
    QDateTime generatedAt;
    QString appVersion;
    QString appBuild;
    // The system's own name and version of itself.
    QString macOSVersion;
    // The kernel's machine name ("x86_64", "aarch64").
    QString architecture;
    qint64 songCount = 0;
    qint64 albumCount = 0;
    qint64 artistCount = 0;
    qint64 playlistCount = 0;
    // Tracks whose source file can no longer be reached.
    qint64 missingSourceCount = 0;
    // Lower-cased file-name extension → tracks with it ("" without one).
    QMap<QString, qint64> formatCounts;
    bool onlineFeaturesEnabled = false;
    bool appleIntelligenceConfigured = true;
    bool receiverRunning = false;

    friend bool operator==(const MacDiagnosticsReport &, const MacDiagnosticsReport &) = default;

    // The report's keys are its field names.
    QJsonObject toJson() const;
};

// The report of the running services, taken now. Main thread, where the
// library lives; never fails.
MacDiagnosticsReport makeDiagnosticsReport(
    MacLibrary &library, const MusicLibrary &intelligenceLibrary, const OnlineFeatures &online, bool receiverRunning);

// Writes the report as indented JSON with sorted keys, atomically over
// `destination`; a failure leaves what was there. Any thread.
Result<void> writeDiagnosticsReport(const MacDiagnosticsReport &report, const QString &destination);
// Writes the report on `executor` and answers the sentence for the user: the
// success text or the failure's.
QCoro::Task<QString> saveDiagnosticsReport(MacDiagnosticsReport report, QString destination, SerialExecutor &executor);

} // namespace velmo
