#pragma once

#include "platform/network_session.h"
#include "velmo/library/track.h"
#include "velmo/sources/chromaprint.h"
#include "velmo/sources/identify_outcome.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace velmo {

// Identifies a track by its sound at the AcoustID web service: fingerprint
// the file, look the fingerprint up, and reduce the answer to one
// suggestion or a plain outcome. Keeps no state between calls and logs
// nothing; the client key never leaves the request body.
class AcoustID {
public:
    struct Configuration {
        // The service's base address (https, or http on a loopback host);
        // lookups go to its "/v2/lookup".
        QUrl baseAddress;
        // The application key registered with the service.
        QString clientKey;
        // A lookup without progress for this long fails.
        std::chrono::milliseconds transferTimeout {60000};

        // The key this build was configured with; the address is one of
        // the application's online endpoints.
        static QString buildClientKey();
    };

    // Seconds of audio a fingerprint covers.
    static constexpr qint64 kFingerprintSeconds = 120;

    // `session` must outlive the client, and the client its lookups.
    AcoustID(NetworkSession &session, Configuration configuration);

    const QUrl &lookupURL() const { return m_lookupURL; }
    // Whether this build can identify at all: a lookup address and a client
    // key. Without them nothing is fingerprinted or sent.
    bool isConfigured() const { return m_lookupURL.isValid() && !m_configuration.clientKey.trimmed().isEmpty(); }

    // The fingerprint of the file's first 120 seconds, made on a worker
    // thread; nothing when the file cannot be decoded.
    static QCoro::Task<std::optional<Chromaprint::Fingerprint>> fingerprint(QString path);
    // One POST to the lookup address: `offline` for any failed or refused
    // exchange (online features off, cancelled), `noMatch` for an answer
    // without a usable recording.
    QCoro::Task<IdentifyOutcome> lookup(QString fingerprint, qint64 duration, NetworkCall call) const;
    // Fingerprints the track's file and looks it up; `unreadable` when the
    // file cannot be found or fingerprinted (then nothing is sent).
    QCoro::Task<IdentifyOutcome> identify(Track track, NetworkCall call) const;

    // The form body of a lookup.
    QByteArray lookupBody(const QString &fingerprint, qint64 duration) const;
    // The outcome of a lookup's answer (status 200): `offline` for a body
    // that does not decode or does not report "ok".
    static IdentifyOutcome outcomeOfAnswer(const QByteArray &body);

private:
    NetworkSession &m_session;
    Configuration m_configuration;
    QUrl m_lookupURL;
};

} // namespace velmo
