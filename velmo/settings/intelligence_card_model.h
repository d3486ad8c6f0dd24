#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmo {

class LoudnessService;
class MusicLibrary;
class SonicService;

// "12 of 40 songs analysed", numbers as they are (never clamped), or the
// sentence of a build without the tagging model.
QString sonicAnalysisStatus(bool available, int analyzed, int total);

// The "On-device Audio Intelligence" card: the sonic block over the sonic
// analysis and the Sound Check switch on the loudness service, which the
// playback card shows too.
class IntelligenceCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its cards.")
    Q_PROPERTY(QString sonicStatus READ sonicStatus NOTIFY sonicChanged)
    Q_PROPERTY(bool canAnalyseLibrary READ canAnalyseLibrary NOTIFY sonicChanged)
    Q_PROPERTY(bool soundCheckEnabled READ soundCheckEnabled WRITE setSoundCheckEnabled NOTIFY soundCheckChanged)

public:
    // `scheduleLocalAnalysis`: the container's local-analysis pass.
    IntelligenceCardModel(SonicService &sonic, const MusicLibrary &library, LoudnessService &loudness,
        std::function<void()> scheduleLocalAnalysis, QObject *parent = nullptr);

    QString sonicStatus() const;
    bool canAnalyseLibrary() const;
    bool soundCheckEnabled() const;
    void setSoundCheckEnabled(bool enabled);

    // "Analyse Library": only schedules; a running pass goes once more.
    Q_INVOKABLE void analyseLibrary();

Q_SIGNALS:
    void sonicChanged();
    void soundCheckChanged();

private:
    SonicService &m_sonic;
    const MusicLibrary &m_library;
    LoudnessService &m_loudness;
    std::function<void()> m_scheduleLocalAnalysis;
};

} // namespace velmo
