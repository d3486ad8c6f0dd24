#pragma once

// What the files of MainWindowModel share, and nothing else includes.

#include "velmo/mainwindow/main_window_model.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace velmo::main_window {

// Stores `value` and tells whether it changed.
template<typename T> bool store(T &member, T value)
{
    if (member == value)
        return false;
    member = std::move(value);
    return true;
}

// One text per track, then one per playlist, that changes when anything the
// player, the analysis or the index use of it changes. Touch nothing but
// their arguments: run on any thread.
QStringList trackSignaturesOf(const QList<MacTrack> &tracks);
QStringList playlistSignaturesOf(const QList<Playlist> &playlists);
// What the change handlers keep: digests of those texts, made without
// holding a text per track (tens of MiB on a large library).
QByteArray trackSignatureDigestOf(const QList<MacTrack> &tracks);
QByteArray librarySignatureDigestOf(const QByteArray &trackDigest, const QStringList &playlistSignatures);

} // namespace velmo::main_window

namespace velmo {

// What is derived from one revision of the library's tracks, made on first
// use after a change; the filtered rows also follow the search text. The
// revision the model starts with is made on the thread pool, so that the
// window's first frame does not wait for it.
struct MainWindowModel::Derived {
    quint64 tracksRevision = 0;
    QList<MacAlbum> albums;
    TrackSearchIndex index;
    AlbumOrdering ordering;
    // The artist summaries' names, composed; made when the Artists page is
    // first searched.
    std::optional<std::vector<QString>> summaryNames;
    QString needle;
    std::vector<qsizetype> trackRows;

    // Touches nothing but its arguments: runs on any thread.
    static std::shared_ptr<Derived> make(quint64 tracksRevision, const QList<MacTrack> &tracks,
        const QList<MacAlbum> &albums, const Derived *previous, const QString &localeName)
    {
        auto made = std::make_shared<Derived>();
        made->tracksRevision = tracksRevision;
        made->albums = albums;
        made->index = TrackSearchIndex(tracks, albums, previous ? &previous->index : nullptr);
        made->ordering = AlbumOrdering(albums, previous ? &previous->ordering : nullptr, localeName);
        made->trackRows = made->index.matchingTracks({});
        return made;
    }
};

} // namespace velmo
