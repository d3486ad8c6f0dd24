#pragma once

#include "velmo/musicservice/apple_music_values.h"

#include <QObject>
#include <QUrl>

#include <functional>

namespace velmo {

// Makes the page that shows one Apple Music artist where a library artist is
// linked to Apple Music. The page lives in a folder above this one, so the
// application hands it in; until it does, there is no page and nothing offers
// the link.
class AppleMusicArtistPages {
public:
    virtual ~AppleMusicArtistPages() = default;

    virtual bool available() const { return false; }
    // A QML item with a `required property QtObject model`, given the object
    // that makePage returns.
    virtual QUrl pageSource() const { return {}; }
    virtual QObject *makePage(const AppleMusic::Artist &, std::function<void()> close, QObject *parent) const
    {
        Q_UNUSED(close);
        Q_UNUSED(parent);
        return nullptr;
    }
};

} // namespace velmo
