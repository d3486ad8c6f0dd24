#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// The short album shipped with the application so that a new library is not
// empty. None is shipped yet: there are no tracks, so nothing is seeded.
class WelcomeAlbum {
public:
    virtual ~WelcomeAlbum() = default;

    // The welcome tracks among the application's resources.
    virtual QStringList bundledWelcomeTrackURLs() const { return {}; }
    // The album's cover among the resources, when there is one.
    virtual std::optional<QString> coverURL() const { return std::nullopt; }
    // Copies the tracks and the cover into the album's folder under
    // `libraryDirectory` and answers that folder; nothing when there is no
    // track to copy or a copy failed.
    virtual std::optional<QString> seedWelcomeAlbum(
        const QStringList &trackURLs, const std::optional<QString> &coverURL, const QString &libraryDirectory)
    {
        Q_UNUSED(trackURLs);
        Q_UNUSED(coverURL);
        Q_UNUSED(libraryDirectory);
        return std::nullopt;
    }
};

} // namespace velmo
