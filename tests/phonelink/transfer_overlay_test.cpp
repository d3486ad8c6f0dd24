/*
 * Posts library overlays to a running receiver over raw HTTP and checks both the JSON answer and
 * what became of the library. An overlay names its track by the SHA-256 of the audio bytes, so the
 * first test uploads a file before it sends one. The second test needs no track: it gives the
 * receiver bodies that are wrong in more than one way, and the answer shows which check came
 * first.
 */
#include "platform/sha256.h"
#include "tests/phonelink/transfer_fixture.h"
#include "tests/support/http_clients.h"
#include "tests/support/test_images.h"

#include <QColor>
#include <QJsonDocument>

using namespace velmo;
using test::TransferTest;

namespace {

// Artist and album are fixed, so tests vary the hash, title and artwork. An empty title makes an
// overlay that parses but is not valid.
QByteArray overlayBody(const QString &hash, const QString &title, const std::optional<QByteArray> &artwork = {})
{
    QJsonObject overlay {{"schemaVersion", 1}, {"contentSHA256", hash}, {"title", title}, {"artist", "Shared Artist"},
        {"album", "Shared Album"}, {"albumArtist", "Shared Artist"}};
    // JSON cannot hold raw bytes, so the image travels as Base64 text.
    if (artwork)
        overlay.insert("artworkData", QString::fromLatin1(artwork->toBase64()));
    return QJsonDocument(overlay).toJson(QJsonDocument::Compact);
}

} // namespace

// An overlay for held bytes changes their track's title and artwork; one for
// bytes no track holds, or one that is not valid, changes nothing. Overlays
// leave no row.
TEST_F(TransferTest, OverlaysChangeTheTrackOfTheirBytes)
{
    startReceiver();
    const QString flac = test::taggedAudio(QStringLiteral("overlay.flac"), QStringLiteral("Tagged Title"));
    // The track has to be in the library first, since an overlay does not bring any audio with it.
    ASSERT_EQ(upload(uploadOf(flac, QStringLiteral("overlay.flac"))).status, 200);
    // The receiver keeps the bytes as sent, so the hash of the local file also identifies the
    // received track.
    const QString hash = Sha256::hexDigestOfFile(flac).value();
    const QByteArray artwork = test::solidImage(QSize(64, 64), Qt::red);
    const auto send = [this](const QByteArray &body) {
        const test::RawResponse response = test::rawRequest(QHostAddress::LocalHost, receiver->port(), "POST",
            "/v2/library-overlay", {{"X-Velmo-Pairing-Code", code()}}, body);
        return std::make_pair(response.status, QJsonDocument::fromJson(response.body).object());
    };

    const auto [status, receipt] = send(overlayBody(hash, QStringLiteral("Shared Title"), artwork));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(receipt,
        QJsonObject({{"protocolVersion", 2}, {"contentSHA256", hash}, {"applied", true},
            {"message", "Applied the shared Velmo metadata and artwork."}}));
    ASSERT_EQ(library->tracks().size(), 1);
    const MacTrack &track = library->tracks().first();
    ASSERT_TRUE(track.metadataOverride);
    EXPECT_EQ(track.metadataOverride->title, "Shared Title");
    EXPECT_EQ(track.artworkData, artwork);

    // Sixty-four hex digits have the form of a SHA-256, so this overlay is valid and is refused
    // only because no track has that hash.
    const QString unknown(64, QLatin1Char('e'));
    const auto [unknownStatus, unknownReceipt] = send(overlayBody(unknown, QStringLiteral("Elsewhere")));
    EXPECT_EQ(unknownStatus, 422);
    EXPECT_EQ(unknownReceipt,
        QJsonObject({{"protocolVersion", 2}, {"contentSHA256", unknown}, {"applied", false},
            {"message", "The verified audio item was not available for this library overlay."},
            {"failureCode", "libraryOverlayFailed"}}));
    // The hash is held this time, so the refusal is due to the empty title.
    const auto [invalidStatus, invalidReceipt] = send(overlayBody(hash, QString()));
    EXPECT_EQ(invalidStatus, 422);
    EXPECT_EQ(invalidReceipt.value("message").toString(), "The library metadata or artwork sidecar is invalid.");
    EXPECT_EQ(library->tracks().first().metadataOverride->title, "Shared Title");
    // The one row belongs to the upload; the three overlays added none.
    EXPECT_EQ(receiver->activities().size(), 1);
}

// The code is checked first, then the declared length (no body is read
// without one, or with one over 16 MiB and 64 KiB), then the JSON.
TEST_F(TransferTest, OverlayBodiesAreCheckedInOrder)
{
    startReceiver();
    // Expected for broken JSON and for a refused length alike. The hash is empty because no body
    // was decoded to take it from.
    const QJsonObject undecodable {{"protocolVersion", 2}, {"contentSHA256", ""}, {"applied", false},
        {"message", "The library overlay could not be decoded."}, {"failureCode", "libraryOverlayFailed"}};
    const auto post = [this](const QByteArray &body, const QByteArray &presented) {
        const test::RawResponse response = test::rawRequest(QHostAddress::LocalHost, receiver->port(), "POST",
            "/v2/library-overlay", {{"X-Velmo-Pairing-Code", presented}}, body);
        return std::make_pair(response.status, QJsonDocument::fromJson(response.body).object());
    };

    // Both the code and the JSON are wrong, so a 401 instead of a 422 shows that the code is
    // checked first.
    const auto [wrongStatus, wrongReceipt] = post("{not json", "000000");
    EXPECT_EQ(wrongStatus, 401);
    EXPECT_EQ(wrongReceipt,
        QJsonObject({{"protocolVersion", 2}, {"contentSHA256", ""}, {"applied", false},
            {"message", "Enter the pairing code shown on this Mac."}, {"failureCode", "pairingRejected"}}));
    EXPECT_EQ(post("{not json", code()), std::make_pair(422, undecodable));

    // A valid overlay padded to the limit is read whole.
    QByteArray atLimit = overlayBody(QString(64, QLatin1Char('e')), QStringLiteral("Padded"));
    // JSON allows blanks after the closing brace, so the padding changes the length and not the
    // meaning.
    atLimit.append(QByteArray(MacTransferReceiver::kMaximumOverlayBytes - atLimit.size(), ' '));
    // 16 MiB is 16,777,216 bytes and 64 KiB is 65,536, which add up to this.
    ASSERT_EQ(atLimit.size(), 16'842'752);
    const auto [limitStatus, limitReceipt] = post(atLimit, code());
    // The status is the same as for undecodable bodies; it is the message about a missing item
    // that proves the body was read and parsed.
    EXPECT_EQ(limitStatus, 422);
    EXPECT_EQ(limitReceipt.value("message").toString(),
        "The verified audio item was not available for this library overlay.");

    // Without a length, or with one past the limit, the body is refused
    // unread: the answer comes on the headers alone to a client that waits
    // for the go-ahead.
    for (const QByteArray length : {"Transfer-Encoding: chunked", "Content-Length: 16842753"}) {
        // The second length is one byte past the limit, the smallest that must be refused.
        SCOPED_TRACE(length.toStdString());
        test::RawConnection unread;
        ASSERT_TRUE(unread.connectTo(receiver->port()));
        // The code is right, so the answer cannot be a 401. No body follows the headers, so a
        // receiver that waited for one would not get to its answer.
        unread.send("POST /v2/library-overlay HTTP/1.1\r\nHost: localhost\r\nExpect: 100-continue\r\n" + length
            + "\r\nX-Velmo-Pairing-Code: " + code() + "\r\n\r\n");
        const test::RawResponse answer = unread.readResponse();
        EXPECT_EQ(answer.status, 422);
        EXPECT_EQ(QJsonDocument::fromJson(answer.body).object(), undecodable);
    }
}
