#pragma once

#include "velmo/library/mac_album.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The album page's artwork chooser: the "Choose Image File…" entry of its
// more-actions menu and the alert "Artwork could not be added". The page
// calls it; an implementation reads, squares and saves the image and reports
// failures through `reportError`, which the page shows as the alert.
class AlbumArtworkChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the artwork chooser.")
    Q_PROPERTY(QString artworkError READ artworkError NOTIFY artworkErrorChanged)
    Q_PROPERTY(bool showingArtworkError READ showingArtworkError WRITE setShowingArtworkError NOTIFY
            showingArtworkErrorChanged)

public:
    using QObject::QObject;

    // Whether the page offers "Choose Image File…".
    virtual bool canChooseFile() const = 0;
    // Opens the file panel; the image chosen is applied to the album.
    virtual void chooseArtworkFile(const MacAlbum &album) = 0;
    // Squares the image and stores it on every track of the album, or
    // reports why it could not.
    virtual void applyChosenArtwork(const QByteArray &image, const MacAlbum &album) = 0;

    // The alert's message: the last error, kept until the next one.
    QString artworkError() const { return m_artworkError; }
    bool showingArtworkError() const { return m_showingArtworkError; }
    // The alert's "OK" sets it false.
    void setShowingArtworkError(bool showing);

Q_SIGNALS:
    void artworkErrorChanged();
    void showingArtworkErrorChanged();

protected:
    // Sets the message, then shows the alert.
    void reportError(const QString &message);

private:
    QString m_artworkError;
    bool m_showingArtworkError = false;
};

// Until the chooser exists: offers nothing and does nothing.
class NoAlbumArtworkChooser : public AlbumArtworkChooser {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the artwork chooser.")

public:
    using AlbumArtworkChooser::AlbumArtworkChooser;

    bool canChooseFile() const override { return false; }
    void chooseArtworkFile(const MacAlbum &) override { }
    void applyChosenArtwork(const QByteArray &, const MacAlbum &) override { }
};

} // namespace velmo
