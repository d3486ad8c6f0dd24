#pragma once

#include "platform/cancellation.h"
#include "velmo/library/lenient_json_file.h"
#include "velmo/library/track.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <qcoro/qcorofwd.h>

#include <chrono>
#include <functional>
#include <memory>

class QThreadPool;

namespace velmo {

class UserDefaults;

// Per-track values keyed by the track's id in upper-case text.
using LoudnessMap = QHash<QString, double>;

// Loudness normalisation: the switch, the playback gain measured once per
// track, and the background pass that measures the tracks without one. The
// gains and the measured loudness live in two small JSON files beside the
// library, read at start and written at the end of a pass that changed them.
class LoudnessService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(velmo::LoudnessMap gains READ gains NOTIFY gainsChanged)
    Q_PROPERTY(velmo::LoudnessMap lufs READ lufs NOTIFY lufsChanged)
    Q_PROPERTY(bool analyzing READ analyzing NOTIFY analyzingChanged)
public:
    static constexpr auto kEnabledKey = "loudness.enabled";
    static constexpr auto kGainsFileName = "loudness.json";
    static constexpr auto kLufsFileName = "loudness-lufs.json";
    // How often a paused pass asks again whether it may go on.
    static constexpr std::chrono::milliseconds kPausePollInterval {2000};

    struct Options {
        // Where the two files lie; empty means the application-support folder.
        QString directory {};
        // Files measured at once; 0 means half the cores, at least one.
        int concurrentMeasurements = 0;
    };

    explicit LoudnessService(UserDefaults &defaults, QObject *parent = nullptr);
    LoudnessService(UserDefaults &defaults, Options options, QObject *parent = nullptr);
    ~LoudnessService() override;

    // Reads "loudness.enabled" (a Boolean, else true); every assignment
    // writes it back.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Playback gain [dB] per measured track.
    const LoudnessMap &gains() const { return m_gains; }
    // Integrated loudness [LUFS] per measured track.
    const LoudnessMap &lufs() const { return m_lufs; }
    bool analyzing() const { return m_analyzing; }

    // Asked before each track; while it answers true the pass waits, asking
    // again every two seconds. Unset: never pause.
    void setShouldPauseAnalysis(std::function<bool()> predicate) { m_shouldPauseAnalysis = std::move(predicate); }
    // Asked before each track; while it answers true the pass measures one
    // file at a time. Unset: always the full width.
    void setShouldNarrowAnalysis(std::function<bool()> predicate) { m_shouldNarrowAnalysis = std::move(predicate); }
    // The most files measured at once in this service's passes so far.
    int widestRun() const { return m_widestRun; }

    // The track's stored gain [dB] while normalisation is on; 0 when it is
    // off or the track has none. Never starts a measurement.
    float gain(const QUuid &trackID) const;

    // Measures, in order, the given tracks that have no gain and whose file
    // can be found, storing each gain as it arrives. Returns at once while
    // another pass runs. Cancelling stops the running measurement within one
    // block and keeps what was measured before.
    QCoro::Task<void> analyzeLibrary(QList<Track> tracks, CancellationToken cancel = {});

    // Where a file of the service lies.
    QString filePath(const QString &name) const;
    int concurrentMeasurements() const { return m_concurrentMeasurements; }

Q_SIGNALS:
    void enabledChanged();
    void gainsChanged();
    void lufsChanged();
    void analyzingChanged();

private:
    struct Measurement;

    Measurement startMeasurement(const Track &track, const QString &path, const CancellationToken &cancel);
    void store(const QString &key, double gain, double lufs);
    void setAnalyzing(bool analyzing);
    static LoudnessMap load(LenientJsonFile &file);
    void saveIfChanged();

    UserDefaults &m_defaults;
    QString m_directory;
    LenientJsonFile m_gainsFile;
    LenientJsonFile m_lufsFile;
    bool m_enabled = true;
    LoudnessMap m_gains;
    LoudnessMap m_lufs;
    bool m_analyzing = false;
    std::function<bool()> m_shouldPauseAnalysis;
    std::function<bool()> m_shouldNarrowAnalysis;
    int m_widestRun = 0;
    // What the files hold differs from the maps (a change, a failed write, a damaged file).
    bool m_unsaved = false;
    int m_concurrentMeasurements = 1;
    // Cancelled when the service goes, so that no measurement outlives it.
    CancellationSource m_shutdown;
    std::unique_ptr<QThreadPool> m_workers;
};

} // namespace velmo
