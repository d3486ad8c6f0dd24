#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmo {

class GeneratedCoverSheet;

// The cover button of a user playlist: the image generator's sheet for a
// square cover of `title`, seeded with `context`, whose chosen picture is
// handed, normalised, to `save`. Without one the page shows no button.
class PlaylistCoverGenerator {
public:
    using Save = std::function<void(const QByteArray &image)>;

    virtual ~PlaylistCoverGenerator() = default;

    // The button's text.
    virtual QString buttonTitle() const = 0;
    virtual void generateCover(const QString &title, const QString &context, Save save) = 0;
    // The flow the page's dialog and alert show; none: the generator shows
    // its own.
    virtual GeneratedCoverSheet *sheet() { return nullptr; }
};

} // namespace velmo
