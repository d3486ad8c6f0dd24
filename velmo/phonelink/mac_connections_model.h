#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class DesktopPlayer;
class MacRemoteControlServer;
class MacTransferReceiver;
class ProgramLauncher;
class UserDefaults;

// The Connections page: the audio output, read every 2 s while the page
// shows; the send and receive cards; and the remote-control card, whose
// switch is the stored "mac.remoteControl.enabled" and which keeps the
// server in step with it while the page lives. The page never writes the
// setting but for the user's own toggle.
class MacConnectionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window hands the Connections page its model.")
    Q_PROPERTY(QString outputName READ outputName NOTIFY outputChanged)
    Q_PROPERTY(QString outputRateLine READ outputRateLine NOTIFY outputChanged)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY trackCountChanged)
    Q_PROPERTY(QString sendDetail READ sendDetail NOTIFY trackCountChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY trackCountChanged)
    Q_PROPERTY(bool receiverRunning READ receiverRunning NOTIFY receiverChanged)
    Q_PROPERTY(QString receiveSymbol READ receiveSymbol NOTIFY receiverChanged)
    Q_PROPERTY(QString receiveDetail READ receiveDetail NOTIFY receiverChanged)
    Q_PROPERTY(QString receiveButton READ receiveButton NOTIFY receiverChanged)
    Q_PROPERTY(
        bool remoteControlEnabled READ remoteControlEnabled WRITE setRemoteControlEnabled NOTIFY remoteSettingChanged)
    Q_PROPERTY(bool remoteActive READ remoteActive NOTIFY remoteChanged)
    Q_PROPERTY(QString pairingCode READ pairingCode NOTIFY remoteChanged)
    Q_PROPERTY(QString spokenPairingCode READ spokenPairingCode NOTIFY remoteChanged)
    Q_PROPERTY(QString serverError READ serverError NOTIFY remoteChanged)

public:
    static inline const QString kRemoteControlKey = QStringLiteral("mac.remoteControl.enabled");
    static inline const QString kTitle = QStringLiteral("Connections");
    static inline const QString kSubtitle
        = QStringLiteral("Choose where audio plays and manage nearby Velmo devices from one place.");
    static constexpr int kOutputRefreshMilliseconds = 2000;

    struct Services {
        DesktopPlayer *player = nullptr;
        MacTransferReceiver *receiver = nullptr;
        MacRemoteControlServer *remote = nullptr;
        UserDefaults *defaults = nullptr;
        // Opens the sound settings; none: "Choose Output…" does nothing.
        ProgramLauncher *launcher = nullptr;
    };

    explicit MacConnectionsModel(Services services, QObject *parent = nullptr);

    // "Rate follows device", "44.1 kHz", "500 Hz".
    static QString outputRateText(double sampleRate);
    // "Add music before sending to another device." or "12 songs available
    // to send." with the locale's digit grouping.
    static QString sendSummary(int trackCount, const QLocale &locale = QLocale());
    // The desktop's sound settings, else the PulseAudio mixer; false when
    // neither started.
    static bool openSoundSettings(ProgramLauncher &launcher);

    QString outputName() const { return m_outputName; }
    QString outputRateLine() const { return m_outputRateLine; }
    int trackCount() const { return m_trackCount; }
    void setTrackCount(int count);
    QString sendDetail() const { return sendSummary(m_trackCount); }
    bool canSend() const { return m_trackCount > 0; }
    bool receiverRunning() const;
    QString receiveSymbol() const;
    QString receiveDetail() const;
    QString receiveButton() const;
    bool remoteControlEnabled() const;
    void setRemoteControlEnabled(bool enabled);
    bool remoteActive() const;
    QString pairingCode() const;
    QString spokenPairingCode() const;
    QString serverError() const;

    // The page shows: the output is read now and every 2 s, and the server
    // follows the setting when they differ.
    Q_INVOKABLE void appear();
    // The page goes: the output is no longer read.
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void chooseOutput();
    Q_INVOKABLE void sendMusic();
    Q_INVOKABLE void receiveOnThisComputer();
    // Reads the output now.
    void refreshOutput();

Q_SIGNALS:
    void outputChanged();
    void trackCountChanged();
    void receiverChanged();
    void remoteSettingChanged();
    void remoteChanged();
    // "Send Music…": the window shows its send sheet.
    void sendToPhoneRequested();
    // "Set Up…", "View Receiver…": the window shows its receive sheet.
    void receiveRequested();

private:
    void storedValueChanged(const QString &key);
    void applySetting(bool enabled);

    Services m_services;
    QTimer m_outputTimer;
    QString m_outputName;
    QString m_outputRateLine;
    int m_trackCount = 0;
    bool m_remoteSetting = false;
};

} // namespace velmo
