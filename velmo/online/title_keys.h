#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The keys that compare album titles and artist names from the user's tags
// with those of the music catalogues: edition, disc, credit and region tags
// removed, case and accents folded, numbering styles made one. Pure
// functions, safe on any thread.
namespace velmo::ArtworkService {

// Whether the text names no real artist ("", "Various Artists", "V.A.",
// "Unknown Artist", "Compilation" …).
bool isPlaceholderArtist(const QString &text);
// The title without trailing edition, disc, credit, format, soundtrack and
// bonus tags; a title that is only a tag comes back trimmed.
QString strippedAlbumTitle(const QString &title);
// The comparison key of a title or a name: lower case, no accents, single
// spaces between letter-and-digit words, "Vol. II" as "volume 2".
QString normalizedKey(const QString &text);
// The artist of a "Best of …" or "Greatest Hits of …" title.
std::optional<QString> bestOfSubject(const QString &title);
// The artists credited in an artist text, in order; placeholders left out.
QStringList artistCredits(const QString &artist);
// The stripped title without disc numbers and region tags; may be empty.
QString cleanedAlbumTitle(const QString &title);
// The comparison key of album titles ("&" as "and", "Pt. II" as "part 2").
QString titleMatchKey(const QString &title);
// The words of the title's match key.
QSet<QString> titleWords(const QString &title);
// The artist to search covers of an album with: the album artist when it
// names one, else the one artist its tracks have in common.
std::optional<QString> searchArtist(
    const std::optional<QString> &albumArtist, const QString &albumTitle, const QStringList &trackArtists);

} // namespace velmo::ArtworkService
