#pragma once

#include "velmo/library/album.h"
#include "velmo/library/track.h"
#include "velmo/library/track_details.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class AIService;
class MusicLibrary;
class OnlineFeatures;

// One track's credits as a details view shows them: the stored ones, else a
// lookup of the track's album that starts by itself once per album or on
// request. A lookup outlives its flow: its answer always reaches the shared
// library model and the album is marked, but only a flow still alive shows
// the outcome. Lives on the main thread.
class TrackCreditsFlow : public QObject {
    Q_OBJECT

public:
    // The first that holds: stored credits, a lookup running, its failure,
    // no lookup while offline, a lookup offered; `Hidden` when nothing is
    // stored and nothing can look credits up.
    enum class State { Stored, Enriching, Failed, Offline, Offer, Hidden };
    // The views' own copy of `State` as their models publish it: the same
    // cases in the same order, so one converts to the other by number.
    template<typename Mirror> static constexpr Mirror mirrored(State state)
    {
        static_assert(int(Mirror::Stored) == int(State::Stored) && int(Mirror::Enriching) == int(State::Enriching)
            && int(Mirror::Failed) == int(State::Failed) && int(Mirror::Offline) == int(State::Offline)
            && int(Mirror::Offer) == int(State::Offer) && int(Mirror::Hidden) == int(State::Hidden));
        return Mirror(int(state));
    }

    struct Services {
        MusicLibrary *intelligenceLibrary = nullptr;
        OnlineFeatures *online = nullptr;
        AIService *ai = nullptr;
    };

    // `noCreditsText` is the failure shown when a finished lookup brought
    // nothing for this track.
    TrackCreditsFlow(Track track, Services services, QString noCreditsText, QObject *parent = nullptr);

    State state() const;
    std::optional<TrackDetails> stored() const;
    const std::optional<QString> &error() const { return m_error; }
    bool isEnriching() const { return m_enriching; }
    // A lookup may be asked for now (the "Retry" of a failure too).
    bool lookupAllowed() const;

    // After the file was read: looks up when nothing is stored, a lookup is
    // allowed and the track's album was never looked up.
    void requestIfDue();
    // Does nothing while a lookup runs, when none is allowed, or when the
    // track belongs to no album.
    void request();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> lookUp(QPointer<TrackCreditsFlow> self, AIService *ai, MusicLibrary *library, Album album,
        Track track, QString noCreditsText);

    Track m_track;
    Services m_services;
    QString m_noCreditsText;
    bool m_enriching = false;
    std::optional<QString> m_error;
};

} // namespace velmo
