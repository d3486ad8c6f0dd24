/*
 * Decides which catalogue artist a requested name stands for, or that none can be told. Names are
 * compared whole in their normalised form, and bestArtistID answers only when the matching
 * candidates come down to one ID.
 */
#include "velmo/artists/artist_link_matching.h"

#include "platform/text_folding.h"

#include <QRegularExpression>
#include <QSet>

namespace velmo::ArtistLinkMatching {

namespace {

// Repeats of one ID count once, so the same artist found twice is no doubt; an empty list gives
// nothing.
std::optional<QString> onlyID(const QList<Candidate> &candidates)
{
    QSet<QString> ids;
    for (const Candidate &candidate : candidates)
        ids.insert(candidate.id);
    if (ids.size() != 1)
        return std::nullopt;
    return *ids.cbegin();
}

} // namespace

const QStringList &placeholderNames()
{
    // Entries must be written in normalised form, since isPlaceholderName compares them exactly.
    static const QStringList names {QString(), QStringLiteral("unknown"), QStringLiteral("unknown artist"),
        QStringLiteral("various artists"), QStringLiteral("n/a")};
    return names;
}

QString normalizedName(const QString &name)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return Text::foldPosix(name).split(whitespace, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

bool isPlaceholderName(const QString &name)
{
    return placeholderNames().contains(normalizedName(name));
}

std::optional<QString> bestArtistID(const AppleMusicArtistRequest &request, const QList<Candidate> &candidates)
{
    if (isPlaceholderName(request.artist))
        return std::nullopt;
    const QString wanted = normalizedName(request.artist);
    QList<Candidate> exact, withContext;
    for (const Candidate &candidate : candidates) {
        if (normalizedName(candidate.name) != wanted)
            continue;
        exact << candidate;
        if (candidate.matchesContext)
            withContext << candidate;
    }
    // Two exact names with IDs 1 and 2, of which only 2 is tied to the album, give 2. With both
    // tied, or neither, the result is none.
    if (const std::optional<QString> id = onlyID(withContext))
        return id;
    return onlyID(exact);
}

} // namespace velmo::ArtistLinkMatching
