/*
 * Finds the picture in an audio file's folder that best passes for its front cover. The folder is
 * listed and filtered by extension, then each image is read, tested through the verdicts and
 * scored by its name. The name only ranks images and never excludes one, so a lone "back.jpg" is
 * still returned despite its score of -80.
 */
#include "velmo/library/folder_artwork.h"

#include "platform/regular_file.h"
#include "platform/text_folding.h"
#include "velmo/library/artwork_acceptance.h"
#include "velmo/library/name_keys.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

// Splits at anything not alphanumeric: "cover-01_front" gives "cover", "01" and "front". It walks
// whole code points, so a letter stored as a surrogate pair is not cut in two.
QStringList wordsOf(const QString &text)
{
    QStringList words;
    QString word;
    for (const uint scalar : text.toUcs4()) {
        const char32_t codePoint = scalar;
        if (isAlphanumeric(codePoint)) {
            word.append(QString::fromUcs4(&codePoint, 1));
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// Never through a link: a cover is a file of the folder itself.
std::optional<QByteArray> readImageFile(const QByteArray &path)
{
    return readRegularFile(path, ArtworkAcceptance::kMaxBytes, false);
}

// Keeps the bytes with the score, so the winner need not be read a second time.
struct Candidate {
    QString fileName;
    QByteArray bytes;
    int score = 0;
};

} // namespace

const QSet<QString> &FolderArtwork::imageExtensions()
{
    static const QSet<QString> extensions {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("heic"), QStringLiteral("heif")};
    return extensions;
}

int FolderArtwork::folderArtworkScore(const QString &forName)
{
    static const QSet<QString> exactNames {QStringLiteral("cover"), QStringLiteral("front"), QStringLiteral("folder"),
        QStringLiteral("album art"), QStringLiteral("albumart")};
    static const QSet<QString> frontWords {QStringLiteral("cover"), QStringLiteral("front"), QStringLiteral("folder")};
    static const QSet<QString> otherSideWords {QStringLiteral("back"), QStringLiteral("rear"),
        QStringLiteral("booklet"), QStringLiteral("inside"), QStringLiteral("insert"), QStringLiteral("tray"),
        QStringLiteral("disc"), QStringLiteral("cd")};

    // Words are compared whole, so "cover2" earns nothing. Joining them with single spaces lets
    // "album_art" match "album art".
    const QStringList words = wordsOf(Text::fold(forName, Text::currentLocaleName()));
    const auto hasAny = [&](const QSet<QString> &set) {
        return std::any_of(words.begin(), words.end(), [&](const QString &word) { return set.contains(word); });
    };
    // "cover" gets 100 + 50 = 150, "album art" 100, "front cover" 50 and "cd cover" 50 - 80 = -30.
    // Each set counts once, however many of its words occur.
    int score = exactNames.contains(words.join(QLatin1Char(' '))) ? 100 : 0;
    if (hasAny(frontWords))
        score += 50;
    if (hasAny(otherSideWords))
        score -= 80;
    return score;
}

std::optional<QByteArray> FolderArtwork::folderArtwork(const QString &nextTo)
{
    // These verdicts last for this call only; pass your own when going through several files of a
    // folder.
    ArtworkVerdicts verdicts;
    return folderArtwork(nextTo, verdicts);
}

std::optional<QByteArray> FolderArtwork::folderArtwork(const QString &nextTo, ArtworkVerdicts &verdicts)
{
    const qsizetype slash = nextTo.lastIndexOf(QLatin1Char('/'));
    // "/music/a.flac" leads to "/music". A file directly under the root, or a path without a
    // slash, leads to "/".
    const QByteArray folder = QFile::encodeName(slash <= 0 ? QStringLiteral("/") : nextTo.left(slash));
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    // Names stay as the raw bytes the directory gave, so opening a file does not depend on
    // decoding and encoding its name again.
    std::vector<QByteArray> names;
    while (const dirent *entry = readdir(dir)) {
        // Also drops the "." and ".." entries.
        if (entry->d_name[0] == '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && imageExtensions().contains(name.mid(dot + 1).toLower()))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // The file system's order carries no meaning; this keeps equal names in one order.
    std::sort(names.begin(), names.end());

    std::optional<Candidate> pick;
    for (const QByteArray &name : names) {
        auto bytes = verdicts.usableArtwork(readImageFile(folder + '/' + name));
        if (!bytes)
            continue;
        Candidate candidate {QFile::decodeName(name), std::move(*bytes), 0};
        // The filter above let through only names with a dot, so there is always an extension to
        // cut off.
        candidate.score = folderArtworkScore(candidate.fileName.left(candidate.fileName.lastIndexOf(QLatin1Char('.'))));
        // A positive comparison means the current pick sorts after the candidate. When both rank
        // equal the earlier one stays, which is why the list was sorted first.
        if (!pick || candidate.score > pick->score
            || (candidate.score == pick->score
                && Text::localizedStandardCompare(pick->fileName, candidate.fileName) > 0))
            pick = std::move(candidate);
    }
    if (!pick)
        return std::nullopt;
    return pick->bytes;
}

} // namespace velmo
