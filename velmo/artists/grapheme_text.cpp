#include "velmo/artists/grapheme_text.h"

#include <QTextBoundaryFinder>

namespace velmo::GraphemeText {

namespace {

// The end of the first `limit` clusters, and how many there were.
std::pair<qsizetype, qsizetype> boundary(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    qsizetype end = 0;
    while (clusters < limit) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
        ++clusters;
    }
    return {end, clusters};
}

} // namespace

qsizetype count(const QString &text)
{
    return boundary(text, text.size()).second;
}

QString prefix(const QString &text, qsizetype limit)
{
    return text.left(boundary(text, limit).first);
}

} // namespace velmo::GraphemeText
