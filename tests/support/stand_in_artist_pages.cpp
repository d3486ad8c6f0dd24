/*
 * Makes a page model for an artist as a child of the given parent, and records it through a
 * QPointer that turns null once the model is deleted.
 */
#include "tests/support/stand_in_artist_pages.h"

namespace velmo::test {

QUrl StandInArtistPages::pageSource() const
{
    return QUrl(QStringLiteral("qrc:/velmo/tests/artists/StandInArtistPage.qml"));
}

QObject *StandInArtistPages::makePage(
    const AppleMusic::Artist &artist, std::function<void()> close, QObject *parent) const
{
    auto *page = new StandInArtistPageModel(parent);
    page->name = artist.name;
    page->close = std::move(close);
    made << page;
    return page;
}

} // namespace velmo::test
