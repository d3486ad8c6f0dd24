#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace velmo {

// A page shown in place of a section's own: an artist, an album (opened from
// an artist's page or elsewhere), a playlist, the connections or the
// librarian. Texts compare as canonically equivalent, case-sensitively.
struct MacBrowseDestination {
    enum class Kind { artist, album, playlist, connections, librarian };

    Kind kind = Kind::connections;
    // The artist's name (`artist`) or the album key (`album`).
    QString id;
    // `album` only: the artist whose page opened it.
    std::optional<QString> artistOrigin;
    // `playlist` only.
    QUuid playlistID;

    static MacBrowseDestination artist(const QString &name) { return {Kind::artist, name, std::nullopt, {}}; }
    static MacBrowseDestination album(const QString &key, const std::optional<QString> &artistOrigin = std::nullopt)
    {
        return {Kind::album, key, artistOrigin, {}};
    }
    static MacBrowseDestination playlist(const QUuid &id) { return {Kind::playlist, {}, std::nullopt, id}; }
    static MacBrowseDestination connections() { return {Kind::connections, {}, std::nullopt, {}}; }
    static MacBrowseDestination librarian() { return {Kind::librarian, {}, std::nullopt, {}}; }

    friend bool operator==(const MacBrowseDestination &a, const MacBrowseDestination &b);
};

} // namespace velmo
