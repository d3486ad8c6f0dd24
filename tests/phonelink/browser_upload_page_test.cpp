#include "platform/sha256.h"
#include "tests/phonelink/transfer_fixture.h"
#include "tests/phonelink/webdriver_session.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QJsonObject>
#include <QTest>

using namespace velmo;
using test::TransferTest;
using test::WebDriverSession;

namespace {

// The page as a browser on another device reaches it: by the machine's
// ".local" name, over plain HTTP, which makes no secure context. Other names
// lead to the same address, as a rebinding name would.
class BrowserUploadPageTest : public TransferTest {
protected:
    void SetUp() override
    {
        if (!WebDriverSession::isAvailable()) {
            if (qEnvironmentVariableIsSet("VELMO_REQUIRE_BROWSER"))
                FAIL() << "chromium and chromium-driver are missing (scripts/deps.sh installs them)";
            GTEST_SKIP() << "no chromium";
        }
        startReceiver();
        browser = std::make_unique<WebDriverSession>(
            QStringList {QStringLiteral("--host-resolver-rules=MAP %1 127.0.0.1, MAP evil.test 127.0.0.1, MAP "
                                        "elsewhere.test 127.0.0.1, MAP * ~NOTFOUND")
                             .arg(host())});
        ASSERT_TRUE(browser->isOpen()) << browser->error().toStdString();
        ASSERT_TRUE(browser->navigate(QStringLiteral("http://%1:%2/").arg(host()).arg(receiver->port())))
            << browser->error().toStdString();
    }

    static QString host() { return QHostInfo::localHostName().toLower() + QStringLiteral(".local"); }

    void TearDown() override { browser.reset(); }

    QString text(const QString &selector)
    {
        return browser->execute(QStringLiteral("return document.querySelector(arguments[0]).textContent;"), {selector})
            .value_or(QJsonValue())
            .toString();
    }

    bool waitForStatus(const QString &wanted)
    {
        return QTest::qWaitFor([&] { return text(QStringLiteral("#batch")) == wanted; }, 60000);
    }

    struct Row {
        QString name;
        QString state;
        QString className;
    };
    QList<Row> rows()
    {
        const QJsonArray found
            = browser
                  ->execute(QStringLiteral("return Array.from(document.querySelectorAll('#log li'), (row) => ["
                                           "row.children[0].textContent, row.children[1].textContent,"
                                           "row.children[1].className]);"))
                  .value_or(QJsonValue())
                  .toArray();
        QList<Row> list;
        for (const QJsonValue &row : found) {
            const QJsonArray cells = row.toArray();
            list.append({cells[0].toString(), cells[1].toString(), cells[2].toString()});
        }
        return list;
    }

    // Chooses the files through the page's file picker.
    void choose(const QStringList &paths)
    {
        ASSERT_TRUE(browser->sendKeys(QStringLiteral("#files"), paths.join(u'\n'))) << browser->error().toStdString();
    }

    void typeCode(const QString &typed)
    {
        ASSERT_TRUE(browser->sendKeys(QStringLiteral("#code"), typed)) << browser->error().toStdString();
    }

    // A folder of generated tracks, a note among them.
    QStringList tracks(int count, const QString &prefix)
    {
        const QString folder = home.filePath(prefix);
        QDir().mkpath(folder);
        QStringList paths;
        for (int i = 1; i <= count; ++i) {
            const QString extension = i % 2 ? QStringLiteral("mp3") : QStringLiteral("flac");
            const QString title = QStringLiteral("%1 %2").arg(prefix).arg(i);
            // One name carries markup, which the page must show as text.
            const QString name = i == 1 ? QStringLiteral("<img src=x onerror=window.pwned=1>.mp3")
                                        : QStringLiteral("%1.%2").arg(title, extension);
            const QString path = QDir(folder).filePath(name);
            QFile::copy(test::taggedAudio(title + QLatin1Char('.') + extension, title), path);
            paths << path;
        }
        return paths;
    }

    std::unique_ptr<WebDriverSession> browser;
};

// The bytes of a test slice: the same formula in the page and here.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + (i >> 8)) & 0xff);
    return bytes;
}

} // namespace

// The page reached by name is no secure context, so the browser lends it no
// hashing: its own SHA-256 gives OpenSSL's digests, around the padding
// boundaries and the size of its slices, and all traffic stays with the
// receiver.
TEST_F(BrowserUploadPageTest, ThePageHashesByItselfOutsideASecureContext)
{
    EXPECT_EQ(browser->execute(QStringLiteral("return window.isSecureContext;")), QJsonValue(false));
    EXPECT_EQ(browser->execute(QStringLiteral("return typeof window.crypto.subtle;")), QJsonValue("undefined"));
    EXPECT_EQ(text(QStringLiteral("#batch")), "Trusted local Wi-Fi only · paired, not encrypted · no Velmo server.");
    const qsizetype slice = 4 * 1024 * 1024;
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(55), qsizetype(56), qsizetype(64), slice - 1,
             slice, slice + 1, 2 * slice + 63}) {
        SCOPED_TRACE(size);
        const std::optional<QJsonValue> digest = browser->executeAsync(QStringLiteral(R"(
            const done = arguments[arguments.length - 1];
            const bytes = new Uint8Array(arguments[0]);
            for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31 + (i >> 8)) & 0xff;
            sha256Hex(new Blob([bytes])).then(done, (error) => done('failed: ' + error));
        )"),
            {double(size)});
        ASSERT_TRUE(digest) << browser->error().toStdString();
        EXPECT_EQ(digest->toString(), Sha256::hexDigest(patternBytes(size)));
    }
    const std::optional<QJsonValue> origins = browser->execute(
        QStringLiteral("return [location.host].concat(performance.getEntriesByType('resource').map((entry) => new "
                       "URL(entry.name).host));"));
    ASSERT_TRUE(origins);
    for (const QJsonValue &origin : origins->toArray())
        EXPECT_EQ(origin.toString(), QStringLiteral("%1:%2").arg(host()).arg(receiver->port()));
}

// A code typed with a blank and a dash, six tracks and a note chosen: the
// note stays behind, the six arrive (four at a time), each row green with the
// receiver's message, names shown as text.
TEST_F(BrowserUploadPageTest, ChosenTracksArriveWithTheirReceipts)
{
    const QString code = QString::fromLatin1(this->code());
    typeCode(code.left(2) + QLatin1Char(' ') + code.mid(2, 2) + QLatin1Char('-') + code.mid(4));
    QStringList chosen = tracks(6, QStringLiteral("Chosen"));
    const QString note = home.filePath(QStringLiteral("Chosen/notes.txt"));
    test::writeFile(note, "liner notes");
    chosen.insert(3, note);
    choose(chosen);
    ASSERT_TRUE(waitForStatus(QStringLiteral("Finished 6 of 6 tracks.")))
        << text(QStringLiteral("#batch")).toStdString();

    const QList<Row> shown = rows();
    ASSERT_EQ(shown.size(), 6);
    for (const Row &row : shown) {
        EXPECT_EQ(row.state, "Added with its embedded metadata and artwork.") << row.name.toStdString();
        EXPECT_EQ(row.className, "state ok");
    }
    const auto markup = std::find_if(
        shown.cbegin(), shown.cend(), [](const Row &row) { return row.name.startsWith(QLatin1String("<img")); });
    ASSERT_NE(markup, shown.cend());
    EXPECT_EQ(markup->name, "<img src=x onerror=window.pwned=1>.mp3");
    EXPECT_EQ(browser->execute(QStringLiteral("return document.querySelectorAll('#log img').length;")), QJsonValue(0));
    EXPECT_EQ(browser->execute(QStringLiteral("return typeof window.pwned;")), QJsonValue("undefined"));

    EXPECT_EQ(library->tracks().size(), 6);
    EXPECT_EQ(receiver->importedCount(), 6);
    EXPECT_EQ(receiver->currentBatchTotal(), 6);
    EXPECT_EQ(receiver->currentBatchCompleted(), 6);
}

// Nothing to send without audio; a wrong code turns every row red with the
// receiver's message, and the selection still finishes.
TEST_F(BrowserUploadPageTest, AWrongCodeTurnsEveryRowRed)
{
    const QString note = home.filePath(QStringLiteral("notes.txt"));
    test::writeFile(note, "liner notes");
    choose({note});
    ASSERT_TRUE(waitForStatus(QStringLiteral("No supported audio files were selected.")));
    EXPECT_TRUE(rows().isEmpty());

    const QString code = QString::fromLatin1(this->code());
    typeCode(code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
    choose(tracks(3, QStringLiteral("Refused")));
    ASSERT_TRUE(waitForStatus(QStringLiteral("Finished 3 of 3 tracks.")))
        << text(QStringLiteral("#batch")).toStdString();
    const QList<Row> shown = rows();
    ASSERT_EQ(shown.size(), 3);
    for (const Row &row : shown) {
        EXPECT_EQ(row.state, "Enter the pairing code shown on this Mac.");
        EXPECT_EQ(row.className, "state error");
    }
    EXPECT_TRUE(library->tracks().isEmpty());
    EXPECT_EQ(receiver->refusedCount(), 3);
    EXPECT_TRUE(receiver->activities().isEmpty());
}

// A page of another origin can post without the code (a no-cors request
// carries no header of its own): it is refused and counted, and leaves no
// row to push the real ones out. A name of its own pointed at this machine
// gets nothing at all.
TEST_F(BrowserUploadPageTest, OtherSitesLeaveNoRow)
{
    test::FakeHttpServer elsewhere;
    elsewhere.route("GET", "/", {200, {{"Content-Type", "text/html"}}, "<p>elsewhere</p>"});
    ASSERT_TRUE(browser->navigate(QStringLiteral("http://elsewhere.test:%1/").arg(elsewhere.port())))
        << browser->error().toStdString();
    const QString target = QStringLiteral("http://%1:%2/v2/upload?name=%3&sha256=%4")
                               .arg(host())
                               .arg(receiver->port())
                               .arg(QStringLiteral("x%E2%80%AEcalf.flac"), QString(64, QLatin1Char('0')));
    const std::optional<QJsonValue> sent = browser->executeAsync(
        QStringLiteral("const done = arguments[arguments.length - 1];"
                       "Promise.all(Array.from({length: 20}, () => fetch(arguments[0], "
                       "{method: 'POST', mode: 'no-cors', body: 'abc'}).then(() => 1, () => 0)))"
                       ".then((all) => done(all.reduce((a, b) => a + b, 0)));"),
        {target});
    ASSERT_TRUE(sent) << browser->error().toStdString();
    EXPECT_EQ(sent->toInt(), 20) << "every request was answered";
    EXPECT_EQ(receiver->refusedCount(), 20);
    EXPECT_TRUE(receiver->activities().isEmpty());

    ASSERT_TRUE(browser->navigate(QStringLiteral("http://evil.test:%1/").arg(receiver->port())));
    EXPECT_TRUE(text(QStringLiteral("body")).contains(QStringLiteral("421")));
    EXPECT_TRUE(receiver->activities().isEmpty());
}
