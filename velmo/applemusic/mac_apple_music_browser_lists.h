#pragma once

#include "velmo/applemusic/mac_apple_music_section.h"
#include "velmo/applemusic/mac_apple_music_source.h"
#include "velmo/musicservice/apple_music_values.h"

#include <QList>
#include <QString>

namespace velmo {

// The texts the Apple Music browser shows of its items, trimmed, with the
// fallbacks the library filter tests too.
QString displayTitle(const AppleMusic::Artist &artist);
QString displayTitle(const AppleMusic::Album &album);
QString displayTitle(const AppleMusic::Song &song);
QString displayTitle(const AppleMusic::Playlist &playlist);
QString displaySubtitle(const AppleMusic::Album &album);
QString displaySubtitle(const AppleMusic::Playlist &playlist);
// The artist, " · " and the album when there is one: "Nina · Blue".
QString songSubtitle(const AppleMusic::Song &song);

// The items of `list` with the trimmed `query` in one of their texts,
// ignoring case; all of them for a blank query.
QList<AppleMusic::Artist> filtered(const QList<AppleMusic::Artist> &list, const QString &query);
QList<AppleMusic::Album> filtered(const QList<AppleMusic::Album> &list, const QString &query);
QList<AppleMusic::Song> filtered(const QList<AppleMusic::Song> &list, const QString &query);
QList<AppleMusic::Playlist> filtered(const QList<AppleMusic::Playlist> &list, const QString &query);

// What an empty section shows.
struct AppleMusicEmptyState {
    QString title;
    QString description;
    QString symbol;

    friend bool operator==(const AppleMusicEmptyState &, const AppleMusicEmptyState &) = default;
};
AppleMusicEmptyState emptyState(MacAppleMusicSource source, MacAppleMusicSection section, const QString &query);

// Whether the item at `index` of a visible list of `count` is among the
// last eight, where the next library page is asked for.
bool isNearListEnd(int index, int count);

// "Artists", "Albums", …: the picker's labels; "Your Library", "Catalog".
QString rawValue(MacAppleMusicSection section);
QString rawValue(MacAppleMusicSource source);

} // namespace velmo
