/*
 * Gathers versions, counts and switches from the running services into a plain value, turns it
 * into JSON and writes it to a given file. The live library is read only while the value is made;
 * saving needs just the finished value, which is why it can move to an executor. Tracks add to the
 * counts alone: their bookmarks and file names are read but not kept, except for the file-name
 * suffix.
 */
#include "velmo/sources/mac_diagnostics_report.h"

#include "platform/async.h"
#include "platform/atomic_file.h"
#include "platform/bookmark.h"
#include "platform/build_info.h"
#include "platform/online_features.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSysInfo>

#include <sys/utsname.h>

namespace velmo {

namespace {

QString machineName()
{
    utsname system {};
    // A failed call gives an empty architecture and does not stop the report.
    if (::uname(&system) != 0)
        return {};
    return QString::fromLocal8Bit(system.machine);
}

} // namespace

QJsonObject MacDiagnosticsReport::toJson() const
{
    QJsonObject formats;
    for (auto it = formatCounts.cbegin(); it != formatCounts.cend(); ++it)
        formats.insert(it.key(), it.value());
    return {
        {QStringLiteral("generatedAt"), generatedAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("appVersion"), appVersion},
        {QStringLiteral("appBuild"), appBuild},
        {QStringLiteral("macOSVersion"), macOSVersion},
        {QStringLiteral("architecture"), architecture},
        {QStringLiteral("songCount"), songCount},
        {QStringLiteral("albumCount"), albumCount},
        {QStringLiteral("artistCount"), artistCount},
        {QStringLiteral("playlistCount"), playlistCount},
        {QStringLiteral("missingSourceCount"), missingSourceCount},
        {QStringLiteral("formatCounts"), formats},
        {QStringLiteral("onlineFeaturesEnabled"), onlineFeaturesEnabled},
        {QStringLiteral("appleIntelligenceConfigured"), appleIntelligenceConfigured},
        {QStringLiteral("receiverRunning"), receiverRunning},
    };
}

MacDiagnosticsReport makeDiagnosticsReport(
    MacLibrary &library, const MusicLibrary &intelligenceLibrary, const OnlineFeatures &online, bool receiverRunning)
{
    MacDiagnosticsReport report;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Drops the milliseconds, because the ISO text written by toJson has none; the field and the
    // file then name the same moment.
    report.generatedAt = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    report.appVersion = BuildInfo::version();
    report.appBuild = BuildInfo::buildNumber();
    report.macOSVersion = QSysInfo::prettyProductName();
    report.architecture = machineName();

    const QList<MacTrack> &tracks = library.tracks();
    report.songCount = tracks.size();
    report.albumCount = library.albums().size();
    report.artistCount = library.artistNames().size();
    report.playlistCount = intelligenceLibrary.playlists().size();
    // One reading of the mount table for every track.
    const Bookmark::Resolver resolver;
    for (const MacTrack &track : tracks) {
        if (!resolver.resolve(track.bookmark))
            ++report.missingSourceCount;
        // A suffix met for the first time starts at zero. "Song.FLAC" and "b.flac" both count
        // under "flac", and "take.1.WAV" under "wav", since only the part after the last dot is
        // taken.
        ++report.formatCounts[QFileInfo(track.descriptor.fileName).suffix().toLower()];
    }
    report.onlineFeaturesEnabled = online.enabled();
    report.appleIntelligenceConfigured = true;
    report.receiverRunning = receiverRunning;
    return report;
}

Result<void> writeDiagnosticsReport(const MacDiagnosticsReport &report, const QString &destination)
{
    return AtomicFile::write(destination, QJsonDocument(report.toJson()).toJson(QJsonDocument::Indented));
}

// The report and the destination are taken by value because the coroutine goes on after its caller
// has returned. The executor is only referenced and has to outlive the write.
QCoro::Task<QString> saveDiagnosticsReport(MacDiagnosticsReport report, QString destination, SerialExecutor &executor)
{
    // A named task: g++ 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<Result<void>> writing
        = executor.run([report, destination] { return writeDiagnosticsReport(report, destination); });
    const Result<void> written = co_await std::move(writing);
    // A failure comes back as text like the success does, so the caller shows the answer without
    // telling the two apart.
    if (!written)
        co_return written.error().message;
    co_return QStringLiteral(
        "Privacy-scrubbed diagnostics saved. No file paths, API keys, prompts, listening history or audio were "
        "included.");
}

} // namespace velmo
