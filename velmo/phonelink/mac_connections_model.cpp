/*
 * Turns the state of the player, receiver, remote-control server and stored settings into texts
 * and flags for the Connections page. The model keeps only the output texts, the track count and
 * the last seen remote setting; the rest is read from the services on each call, and their signals
 * are relayed as the page's notify signals. The remote switch works in a circle: the toggle writes
 * the stored setting, the store reports the change, and only then is the server started or
 * stopped. `appear` settles a difference left between the two, and the output is polled from there
 * until `disappear`.
 */
#include "velmo/phonelink/mac_connections_model.h"

#include "platform/user_defaults.h"
#include "velmo/design/symbol_table.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/phonelink/program_launcher.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/playback_engine.h"

#include <cmath>

namespace velmo {

// `m_remoteSetting` is read through `m_services`, so `m_services` must stay declared before it.
// Only the launcher may be null: the other services are used without a check.
MacConnectionsModel::MacConnectionsModel(Services services, QObject *parent)
    : QObject(parent), m_services(services), m_remoteSetting(remoteControlEnabled())
{
    m_outputTimer.setInterval(kOutputRefreshMilliseconds);
    connect(&m_outputTimer, &QTimer::timeout, this, &MacConnectionsModel::refreshOutput);
    connect(m_services.receiver, &MacTransferReceiver::isRunningChanged, this, &MacConnectionsModel::receiverChanged);
    // One signal serves the four remote properties, so a change of the state, the code or the
    // error makes the page read them all again.
    for (auto signal : {&MacRemoteControlServer::isEnabledChanged, &MacRemoteControlServer::pairingCodeChanged,
             &MacRemoteControlServer::serverErrorChanged})
        connect(m_services.remote, signal, this, &MacConnectionsModel::remoteChanged);
    connect(m_services.defaults, &UserDefaults::valueChanged, this, &MacConnectionsModel::storedValueChanged);
    // Fills the output texts before the page first shows; the timer waits for `appear`.
    refreshOutput();
}

QString MacConnectionsModel::outputRateText(double sampleRate)
{
    // Written as a negation so that NaN, which fails each comparison, also lands here.
    if (!(sampleRate > 0))
        return QStringLiteral("Rate follows device");
    // 44100 gives "44.1 kHz" and 48000 "48.0 kHz"; below 1000 the fraction is cut, so 999.9 gives
    // "999 Hz".
    if (sampleRate >= 1000)
        return QString::asprintf("%.1f kHz", sampleRate / 1000);
    return QStringLiteral("%1 Hz").arg(static_cast<qint64>(std::trunc(sampleRate)));
}

QString MacConnectionsModel::sendSummary(int trackCount, const QLocale &locale)
{
    if (trackCount <= 0)
        return QStringLiteral("Add music before sending to another device.");
    // Works on a copy with grouping switched back on, since a locale may omit it, as the C locale
    // does. In US English 1234 gives "1,234 songs available to send.", and 1 gives "1 song".
    QLocale grouping = locale;
    grouping.setNumberOptions(grouping.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouping.toString(trackCount) + QStringLiteral(" song") + (trackCount == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" available to send.");
}

bool MacConnectionsModel::openSoundSettings(ProgramLauncher &launcher)
{
    // The mixer is tried only when the first program did not start.
    return launcher.startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("sound")})
        || launcher.startDetached(QStringLiteral("pavucontrol"), {});
}

void MacConnectionsModel::setTrackCount(int count)
{
    if (count == m_trackCount)
        return;
    m_trackCount = count;
    Q_EMIT trackCountChanged();
}

bool MacConnectionsModel::receiverRunning() const
{
    return m_services.receiver->isRunning();
}

QString MacConnectionsModel::receiveSymbol() const
{
    return receiverRunning() ? symbolName("wifi.circle.fill") : symbolName("macbook.and.iphone");
}

QString MacConnectionsModel::receiveDetail() const
{
    return receiverRunning() ? QStringLiteral("Ready for a paired device on your local network.")
                             : QStringLiteral("Start a temporary local receiver when another device is ready.");
}

QString MacConnectionsModel::receiveButton() const
{
    return receiverRunning() ? QStringLiteral("View Receiver…") : QStringLiteral("Set Up…");
}

bool MacConnectionsModel::remoteControlEnabled() const
{
    return m_services.defaults->boolValue(kRemoteControlKey).value_or(false);
}

void MacConnectionsModel::setRemoteControlEnabled(bool enabled)
{
    // Only the store is written; `storedValueChanged` does the rest. A missing key reads as false,
    // so switching off an unset switch writes nothing.
    if (enabled != remoteControlEnabled())
        m_services.defaults->set(kRemoteControlKey, enabled);
}

bool MacConnectionsModel::remoteActive() const
{
    return m_services.remote->isEnabled();
}

QString MacConnectionsModel::pairingCode() const
{
    return m_services.remote->pairingCode().value_or(QString());
}

QString MacConnectionsModel::spokenPairingCode() const
{
    return QStringLiteral("Pairing code ") + pairingCode();
}

QString MacConnectionsModel::serverError() const
{
    return m_services.remote->serverError().value_or(QString());
}

void MacConnectionsModel::appear()
{
    refreshOutput();
    m_outputTimer.start();
    const bool enabled = remoteControlEnabled();
    // Noted before the server is touched, so that a later report of this same value is not taken
    // for a change.
    m_remoteSetting = enabled;
    // They can differ with the setting untouched: a run that failed switches the server off but
    // leaves the setting on, and showing the page then tries again.
    if (m_services.remote->isEnabled() != enabled)
        applySetting(enabled);
}

void MacConnectionsModel::disappear()
{
    m_outputTimer.stop();
}

void MacConnectionsModel::chooseOutput()
{
    if (m_services.launcher)
        openSoundSettings(*m_services.launcher);
}

void MacConnectionsModel::sendMusic()
{
    if (canSend())
        Q_EMIT sendToPhoneRequested();
}

void MacConnectionsModel::receiveOnThisComputer()
{
    Q_EMIT receiveRequested();
}

void MacConnectionsModel::refreshOutput()
{
    const PlaybackEngine &engine = m_services.player->audio();
    const QString name = engine.outputDeviceName();
    const QString line = outputRateText(engine.outputSampleRate()) + QStringLiteral(" · ")
        + QStringLiteral("follows the output selected in the system");
    // Most polls find the same texts; staying silent then spares the page's bindings a new
    // evaluation every two seconds.
    if (name == m_outputName && line == m_outputRateLine)
        return;
    m_outputName = name;
    m_outputRateLine = line;
    Q_EMIT outputChanged();
}

void MacConnectionsModel::storedValueChanged(const QString &key)
{
    if (key != kRemoteControlKey)
        return;
    const bool enabled = remoteControlEnabled();
    if (enabled == m_remoteSetting)
        return;
    // Stored before the signal, so a slot that leads back here finds nothing left to do.
    m_remoteSetting = enabled;
    Q_EMIT remoteSettingChanged();
    applySetting(enabled);
}

void MacConnectionsModel::applySetting(bool enabled)
{
    if (enabled)
        m_services.remote->start();
    else
        m_services.remote->stop();
}

} // namespace velmo
