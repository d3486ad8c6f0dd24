#pragma once

#include "platform/result.h"
#include "velmo/ai/ai_service_catalogue.h"
#include "velmo/library/album.h"
#include "velmo/library/track_details.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace velmo {

class MusicLibrary;

// AI mixes, radio, the librarian and credits over the shared library model.
// Until they exist the service stays idle.
class AIService : public AIServiceCatalogue {
public:
    // The name the model provider is shown under.
    static inline const QString kProviderName = QStringLiteral("Google Gemini");

    explicit AIService(MusicLibrary &library) : m_library(library) { }
    virtual ~AIService() = default;

    MusicLibrary &library() const { return m_library; }

    // The library's eligible tracks as a ranked table for `query`.
    QCoro::Task<TrackCatalogue> trackCatalogue(QSet<QUuid> excludingIDs, QSet<QString> excludingSongKeys, QString query,
        QSet<MixTrackRequirement> requirements, std::optional<QSet<QString>> artistKeys)
    {
        return AIServiceCatalogue::trackCatalogue(m_library, std::move(excludingIDs), std::move(excludingSongKeys),
            std::move(query), std::move(requirements), std::move(artistKeys));
    }

    // Whether `lookUpCredits` can ask a model; until it can, views offer no
    // credit lookup and show stored credits only.
    virtual bool canLookUpCredits() const { return false; }
    // The documented credits of the album's tracks, by track id, holding only
    // tracks for which something came back; a failure carries the sentence
    // shown to the user.
    virtual QCoro::Task<Result<QHash<QUuid, TrackDetails>>> lookUpCredits(Album album)
    {
        Q_UNUSED(album);
        co_return Error::failure(QStringLiteral("Credit lookup is not available."));
    }

private:
    MusicLibrary &m_library;
};

} // namespace velmo
