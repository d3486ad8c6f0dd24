/*
 * Runs a desktop search provider over a real index that keeps its artwork as files in a temporary
 * home. Tests fill the index through replace(), which deletes the domain and adds the new items
 * once the deletion has reported back. They then query the provider by terms and identifiers and
 * look at the artwork folder. The provider's two callbacks append to lists, so opened links and
 * launched searches can be compared as plain text.
 */
#include "velmo/integration/desktop_search_index.h"
#include "velmo/integration/desktop_search_provider.h"

#include "platform/sha256.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QString kDomain = QStringLiteral("app.velmo.mac.library");

SearchableItem item(const QString &id, const QString &title, const QString &description, const QStringList &keywords,
    std::optional<QByteArray> artwork = std::nullopt)
{
    return {id, kDomain, title, description, keywords, QStringLiteral("velmox://x/") + id,
        artwork ? std::optional<ArtworkData>(*artwork) : std::nullopt};
}

class DesktopSearchTest : public test::TempHomeTest {
protected:
    QString artworkFolder = home.filePath(QStringLiteral("search-artwork"));
    DesktopSearchIndex index {artworkFolder};
    QStringList opened;
    QStringList searched;
    DesktopSearchProvider provider {index,
        {[this](const QString &link) { opened.append(link); }, [this](const QString &text) { searched.append(text); }}};

    // Hidden files are listed too, so a leftover under a dotted name would also fail the
    // comparisons.
    QStringList artworkFiles() const { return QDir(artworkFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // A deletion then an addition, as the indexer replaces the domain.
    void replace(const QList<SearchableItem> &items)
    {
        bool deleted = false;
        index.deleteItems(kDomain, [&] { deleted = true; });
        EXPECT_FALSE(deleted) << "the completion runs later";
        // The completion arrives later, so the items must wait for it. A fatal failure here only
        // leaves this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        VELMO_TRY_VERIFY(deleted, 1000);
        index.indexItems(items);
    }
};

} // namespace

TEST_F(DesktopSearchTest, FindsItemsHoldingEveryTermAndDescribesThem)
{
    const QByteArray cover = "cover bytes";
    ASSERT_NO_FATAL_FAILURE(replace({
        item(QStringLiteral("album:k"), QStringLiteral("Blue Train"), QStringLiteral("Artist · 12 songs · 47 min"),
            {"album", "Artist", "Blue Train"}, cover),
        item(QStringLiteral("artist:Artist"), QStringLiteral("Artist"), QStringLiteral("1 album · 12 songs"),
            {"artist", "Artist"}),
        item(QStringLiteral("playlist:P"), QStringLiteral("Café Mix"), QStringLiteral("3 songs"), {"playlist"}),
    }));

    struct Case {
        QStringList terms;
        QStringList expected;
    };
    // Terms match without regard to case or accents, so "cafe" finds "Café Mix". Each term must
    // match: "artist" alone fits two items, but with "blue" only the album is left. No terms give
    // no results.
    const Case cases[] = {
        {{"Artist"}, {"album:k", "artist:Artist"}},
        {{"artist", "blue"}, {"album:k"}},
        {{"cafe"}, {"playlist:P"}},
        {{"blue", "nowhere"}, {}},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(provider.resultIDs(c.terms), c.expected) << c.terms.join(u' ').toStdString();
    // With earlier results passed in, the search stays inside them: album:k also matches "artist"
    // but is not in the list, and the playlist does not match.
    EXPECT_EQ(
        provider.resultIDs({"artist"}, QStringList {"artist:Artist", "playlist:P"}), QStringList {"artist:Artist"});

    // The artwork file is named by the SHA-256 of its bytes.
    const QString coverFile = QDir(artworkFolder).filePath(Sha256::hexDigest(cover));
    EXPECT_EQ(QFile(coverFile).size(), cover.size());
    // Results follow the order of the request, and an identifier the index does not hold is left
    // out rather than answered with an empty map.
    const QList<QVariantMap> metas = provider.resultMetas({"artist:Artist", "gone", "album:k"});
    ASSERT_EQ(metas.size(), 2);
    EXPECT_EQ(metas[0],
        (QVariantMap {{"id", "artist:Artist"}, {"name", "Artist"}, {"description", "1 album · 12 songs"},
            {"gicon", "app.velmo.mac"}}));
    EXPECT_EQ(metas[1].value("description"), QStringLiteral("Artist · 12 songs · 47 min"));
    EXPECT_EQ(metas[1].value("gicon"), coverFile);

    provider.activateResult(QStringLiteral("album:k"));
    provider.activateResult(QStringLiteral("gone"));
    provider.launchSearch({"blue", "train"});
    EXPECT_EQ(opened, QStringList {"velmox://x/album:k"});
    EXPECT_EQ(searched, QStringList {"blue train"});
}

TEST_F(DesktopSearchTest, AReplacementDropsGoneItemsAndTheirArtwork)
{
    const QByteArray first = "first cover";
    const QByteArray second = "second cover";
    ASSERT_NO_FATAL_FAILURE(replace({item("album:a", "A", "", {}, first), item("album:b", "B", "", {}, second)}));
    EXPECT_EQ(artworkFiles().size(), 2);
    ASSERT_NO_FATAL_FAILURE(replace({item("album:b", "B", "", {}, second)}));
    EXPECT_EQ(provider.resultIDs({"A"}), QStringList {});
    // The second cover is still used by album:b and keeps its file, while the first has no item
    // left.
    EXPECT_EQ(artworkFiles(), QStringList {Sha256::hexDigest(second)});
    ASSERT_NO_FATAL_FAILURE(replace({}));
    EXPECT_TRUE(index.items().isEmpty());
    EXPECT_TRUE(artworkFiles().isEmpty());
}
