// The artist notes' sources against Deezer and Wikipedia fakes on loopback.
#include "tests/artists/artist_notes_fixture.h"

#include <QUrlQuery>

using namespace velmo;
using test::FakeHttpResponse;

namespace {

// Adds nothing to the fixture; it only gives these tests a suite of their own.
class ArtistNotesSourcesTest : public test::ArtistNotesFixture { };

TEST_F(ArtistNotesSourcesTest, DeezerGivesThePhotoOfTheFirstArtistWhenItIsTheOneAskedFor)
{
    const QString picture = address("/images/artist/abc/1000x1000.jpg");
    const QString big = address("/images/artist/abc/500x500.jpg");
    answer("/images/artist/abc/1000x1000.jpg", FakeHttpResponse::image(photo, "image/jpeg"));
    answer("/images/artist/abc/500x500.jpg", FakeHttpResponse::image(photo, "image/jpeg"));
    // Sent as a successful reply, so only its content can show that it is no photo.
    answer("/page.html", FakeHttpResponse::text("<html>Not found</html>"));
    struct Case {
        const char *what;
        QString asked;
        QList<std::array<QString, 3>> found;
        bool photoExpected;
        // One request is the search alone, two are the search and a picture download. The number
        // tells a reply refused on sight from a picture refused after loading.
        int requests;
    };
    // Null, so deezerFinds() leaves the member out of the reply altogether.
    const QString none;
    // Names are compared after folding, so "Nóva-Lane" meets "Nova Lane". "?!" folds to nothing
    // and is refused even against itself. Only the first artist counts, although the second would
    // match. An empty picture_xl is taken as present, so picture_big is used only where picture_xl
    // is missing. The doubled slash in "artist//" is the mark of an artist without a picture, and
    // it is refused before a download.
    const QList<Case> cases {
        {"match", QStringLiteral("Nova Lane"), {{QStringLiteral("NOVA LANE"), picture, none}}, true, 2},
        {"accents and punctuation fold", QStringLiteral("Nóva-Lane"), {{QStringLiteral("Nova Lane"), picture, none}},
            true, 2},
        {"first artist only", QStringLiteral("Nova Lane"),
            {{QStringLiteral("Nova Lanes"), picture, none}, {QStringLiteral("Nova Lane"), picture, none}}, false, 1},
        {"no artists", QStringLiteral("Nova Lane"), {}, false, 1},
        {"no name", QStringLiteral("Nova Lane"), {{none, picture, none}}, false, 1},
        {"empty picture_xl wins over picture_big", QStringLiteral("Nova Lane"),
            {{QStringLiteral("Nova Lane"), QStringLiteral(""), big}}, false, 1},
        {"picture_big without picture_xl", QStringLiteral("Nova Lane"), {{QStringLiteral("Nova Lane"), none, big}},
            true, 2},
        {"Deezer's empty picture", QStringLiteral("Nova Lane"),
            {{QStringLiteral("Nova Lane"), address("/images/artist//1000x1000.jpg"), none}}, false, 1},
        {"an HTML page under 200", QStringLiteral("Nova Lane"),
            {{QStringLiteral("Nova Lane"), address("/page.html"), none}}, false, 2},
        {"a 404", QStringLiteral("Nova Lane"), {{QStringLiteral("Nova Lane"), address("/missing.jpg"), none}}, false,
            2},
        // A reply's address never makes a local file the photo.
        {"a file address", QStringLiteral("Nova Lane"),
            {{QStringLiteral("Nova Lane"), QStringLiteral("file:///etc/hostname"), none}}, false, 1},
        {"a name of punctuation only", QStringLiteral("?!"), {{QStringLiteral("?!"), picture, none}}, false, 1},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        // Replaces the answer of the case before, as both use the same path.
        deezerFinds(each.found);
        // The server's list grows over all cases, so each case counts from here.
        const int before = int(server.requests().size());
        const std::optional<QByteArray> found = run(sources.fetchDeezerPhoto(each.asked));
        EXPECT_EQ(found, each.photoExpected ? std::optional(photo) : std::nullopt);
        EXPECT_EQ(int(server.requests().size()) - before, each.requests);
    }
}

TEST_F(ArtistNotesSourcesTest, TheDeezerSearchTakesTheNameAsPassedWithTheProductsUserAgent)
{
    serveNovaLanePhoto();
    // The blanks round the name do not keep it from matching the artist found.
    EXPECT_EQ(run(sources.fetchDeezerPhoto(QStringLiteral(" Nova Lane "))), photo);
    const test::RecordedRequest search = server.requests().first();
    const QUrlQuery query(QUrl(QString::fromLatin1(search.target)).query());
    // The blanks do reach the query, and the order of the items is compared too. With a limit of 1
    // the search asks for no more than the first artist.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
        (QList<QPair<QString, QString>> {
            {QStringLiteral("q"), QStringLiteral(" Nova Lane ")}, {QStringLiteral("limit"), QStringLiteral("1")}}));
    // The address is a macro that expands to a string literal, which the compiler joins with its
    // neighbours.
    EXPECT_EQ(search.headers.value("user-agent"), QByteArray("Velmo/1.0 (" VELMO_TEST_WEB_ADDRESS ")"));
    // The last request is the picture download, which must carry the same header as the search.
    EXPECT_EQ(server.requests().last().headers.value("user-agent"), ArtistNotesSources::userAgent());
}

TEST_F(ArtistNotesSourcesTest, TheSummaryGivesTheBiographyOfAMusicianElseTheSearchDoes)
{
    // Together with the next text this marks the border: 40 characters are too few and 41 are
    // enough. The size is asserted so that an edit of the wording cannot move the border
    // unnoticed.
    const QString extract40 = QStringLiteral("Nova Lane is a rock band from Leeds, UK.");
    ASSERT_EQ(extract40.size(), 40);
    const QString extract41 = extract40 + QLatin1Char('!');
    // Long enough, but with no word for a musician or a band, so in the cases that use it the
    // description has to decide.
    const QString quiet = QStringLiteral("Nova Lane came from Leeds and played loud songs everywhere.");
    struct Case {
        const char *what;
        QJsonObject summary;
        std::optional<QString> expected;
        // Says whether the summary was refused and the search asked next. The search has no answer
        // here and gives a 404, so every refused summary ends without a biography.
        bool searched;
    };
    // The first text is expected back without the blanks and the line break round it. A title may
    // add a qualifier in brackets, as in "Nova Lane (band)", but not a further word, as in "Nova
    // Lane Orchestra". The description "rock band" is accepted where "band" alone is not, because
    // the keyword includes a blank.
    const QList<Case> cases {
        {"an extract of 41", summary(QStringLiteral("Nova Lane"), QString(), QStringLiteral("  ") + extract41 + "\n"),
            extract41, false},
        {"an extract of 40", summary(QStringLiteral("Nova Lane"), QString(), extract40), std::nullopt, true},
        {"a qualifier in brackets", summary(QStringLiteral("Nova Lane (band)"), QStringLiteral("rock band"), quiet),
            quiet, false},
        {"a title that only begins with the name",
            summary(QStringLiteral("Nova Lane Orchestra"), QStringLiteral("rock band"), quiet), std::nullopt, true},
        {"a keyword needs its blank", summary(QStringLiteral("Nova Lane"), QStringLiteral("band"), quiet), std::nullopt,
            true},
        {"a disambiguation page",
            summary(QStringLiteral("Nova Lane"), QStringLiteral("rock band"), quiet, QStringLiteral("disambiguation")),
            std::nullopt, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        answerJson("/api/rest_v1/page/summary/Nova_Lane", each.summary);
        const int before = int(server.requests().size());
        EXPECT_EQ(run(sources.fetchWikipediaBiography(QStringLiteral("Nova Lane"))), each.expected);
        EXPECT_EQ(paths().last() == "/w/api.php", each.searched);
        // A summary that is accepted costs one request; a refused one costs a second, for the
        // search.
        EXPECT_EQ(int(server.requests().size()) - before, each.searched ? 2 : 1);
    }
}

TEST_F(ArtistNotesSourcesTest, TheSearchTriesPagesByRankAndTakesTheNameAsPassed)
{
    // Builds one page of a search reply. A null index leaves the rank out, which a default
    // QJsonValue does.
    const auto page = [](QJsonValue index, const QString &title, const QString &extract) {
        QJsonObject object {{QStringLiteral("title"), title}, {QStringLiteral("description"), "indie band"},
            {QStringLiteral("extract"), extract}};
        if (!index.isNull())
            object.insert(QStringLiteral("index"), index);
        return object;
    };
    const QString second = QStringLiteral("Nova Lane, the second page, long enough to count here.");
    const QString first = QStringLiteral("Nova Lane, the first page by rank, long enough to count.");
    // The pages stand in the reverse of their rank: unranked, 2, 1. Each has a fitting title and a
    // long enough text, so taking the first of the array would give the wrong biography.
    answerJson("/w/api.php",
        {{QStringLiteral("query"),
            QJsonObject {{QStringLiteral("pages"),
                QJsonArray {page(QJsonValue(), QStringLiteral("Nova Lane"),
                                QStringLiteral("unranked, long enough to count as one")),
                    page(2, QStringLiteral("Nova Lane"), second),
                    page(1, QStringLiteral("Nova Lane (band)"), first)}}}}});
    EXPECT_EQ(run(sources.searchWikipediaBiography(QStringLiteral(" Nova Lane "))), first);
    const QUrlQuery query(QUrl(QString::fromLatin1(server.requests().last().target)).query());
    // The name keeps its own blanks and " musician band" is added to it, hence the two blanks
    // before "musician".
    EXPECT_EQ(query.queryItemValue(QStringLiteral("gsrsearch"), QUrl::FullyDecoded),
        QStringLiteral(" Nova Lane  musician band"));
    // Collects the keys in the order sent, so the check below covers the order and would also
    // notice an extra parameter.
    QStringList keys;
    for (const auto &item : query.queryItems())
        keys << item.first;
    EXPECT_EQ(keys.join(QLatin1Char(',')),
        QStringLiteral("action,format,formatversion,generator,gsrsearch,gsrlimit,prop,exintro,explaintext,redirects"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("prop"), QUrl::FullyDecoded), QStringLiteral("extracts|description"));

    // A page without a title spoils the reply.
    answerJson("/w/api.php",
        {{QStringLiteral("query"),
            QJsonObject {{QStringLiteral("pages"),
                QJsonArray {
                    page(1, QStringLiteral("Nova Lane"), first), QJsonObject {{QStringLiteral("index"), 2}}}}}}});
    // Page 1 alone would have given the biography, as it did above; one bad page discards the
    // whole reply.
    EXPECT_EQ(run(sources.searchWikipediaBiography(QStringLiteral("Nova Lane"))), std::nullopt);
}

TEST_F(ArtistNotesSourcesTest, TheSummaryTitleIsOnePathSegment)
{
    // A slash in a name must be sent as %2F, otherwise "AC/DC" would be two segments and "a/../b"
    // could lead to another path. The dots may stay as they are between encoded slashes. Blanks at
    // the ends are trimmed, one inside becomes an underscore, and "ó" is sent as its two UTF-8
    // bytes, %C3%B3.
    for (const auto &[name, path] : QList<std::pair<QString, QByteArray>> {
             {QStringLiteral("AC/DC"), "/api/rest_v1/page/summary/AC%2FDC"},
             {QStringLiteral("a/../b"), "/api/rest_v1/page/summary/a%2F..%2Fb"},
             {QStringLiteral("  Sigur Rós \n"), "/api/rest_v1/page/summary/Sigur_R%C3%B3s"},
         }) {
        // Neither the summary nor the search has an answer, so each name costs two requests and
        // finds nothing.
        const std::optional<QString> none = run(sources.fetchWikipediaBiography(name));
        EXPECT_FALSE(none);
        // The summary first, then the search.
        ASSERT_GE(server.requests().size(), 2);
        EXPECT_EQ(server.requests()[server.requests().size() - 2].path, path) << name.toStdString();
    }
}

} // namespace
