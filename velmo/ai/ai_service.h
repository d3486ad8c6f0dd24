#pragma once

#include "platform/result.h"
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
class AIService {
public:
    // The name the model provider is shown under.
    static inline const QString kProviderName = QStringLiteral("Google Gemini");

    explicit AIService(MusicLibrary &library) : m_library(library) { }
    virtual ~AIService() = default;

    MusicLibrary &library() const { return m_library; }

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
