#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// The welcome tracks among the resources in `resourceFolder`: the files
// "welcome-*.m4a" at its top and in its folder "WelcomeAlbum", one per file
// name (the top one wins). Missing resources give nothing; the order carries
// no meaning.
QStringList bundledWelcomeTrackURLs(const QString &resourceFolder);

// Copies the m4a tracks among `trackURLs` (in the file manager's order) and
// the cover, as "folder.jpg", into "Bundled Music/<title>" under
// `libraryDirectory`, and answers that folder. A file already in place is
// kept as it is; every other one is copied under a hidden temporary name and
// renamed into place only once whole, so an interrupted copy is never taken
// for a done one. Nothing when no track is given or a copy failed.
std::optional<QString> seedWelcomeAlbum(
    const QStringList &trackURLs, const std::optional<QString> &coverURL, const QString &libraryDirectory);

// The short album shipped with the application so that a new library is not
// empty. The container seeds it through this object; tests put in their own.
class WelcomeAlbum {
public:
    // The album's title, a name of this build: it names the album's folder
    // and its cover among the resources.
    static QString title();
    // The application's resources: "share/velmo" beside the executable's
    // folder, in the build tree as when installed.
    static QString applicationResourceFolder();

    explicit WelcomeAlbum(QString resourceFolder);
    virtual ~WelcomeAlbum() = default;

    // The welcome tracks among the resources.
    virtual QStringList bundledWelcomeTrackURLs() const;
    // The album's cover among the resources ("<title>.jpg"), when there is one.
    virtual std::optional<QString> coverURL() const;
    virtual std::optional<QString> seedWelcomeAlbum(
        const QStringList &trackURLs, const std::optional<QString> &coverURL, const QString &libraryDirectory);

private:
    QString m_resourceFolder;
};

} // namespace velmo
