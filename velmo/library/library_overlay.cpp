/*
 * Converts library overlays and their receipts to and from JSON, and checks an overlay against its
 * limits. Parsing and checking are separate steps: fromJson never calls isValid, so an overlay
 * that parsed can still break the limits until the caller asks. Reading and writing share one set
 * of keys, which keeps the two directions in step.
 */
#include "velmo/library/library_overlay.h"

#include "velmo/library/content_hash.h"

namespace velmo::VelmoTransferContract {

namespace {

namespace Key {
// These strings are the format on the wire, so changing one breaks exchange with peers that use
// the old spelling.
const QString schemaVersion = QStringLiteral("schemaVersion");
const QString protocolVersion = QStringLiteral("protocolVersion");
const QString contentSHA256 = QStringLiteral("contentSHA256");
const QString title = QStringLiteral("title");
const QString artist = QStringLiteral("artist");
const QString album = QStringLiteral("album");
const QString albumArtist = QStringLiteral("albumArtist");
const QString artworkData = QStringLiteral("artworkData");
const QString applied = QStringLiteral("applied");
const QString message = QStringLiteral("message");
const QString failureCode = QStringLiteral("failureCode");
} // namespace Key

// The length of the text in UTF-8, counted without encoding it.
qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    // Walks UTF-16 units, not characters: "aé😀" is four units and counts 1 + 2 + 4 = 7 bytes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // The pair is one character, so its low half is skipped here, or it would add three
            // more bytes.
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // a lone surrogate is written as U+FFFD
        }
    }
    return bytes;
}

// The limit is on bytes, so 4096 ASCII letters pass, but of three-byte characters only 1365 do
// (4095 bytes). Empty text fails.
bool hasAcceptedLength(const QString &text)
{
    const qsizetype bytes = utf8Length(text);
    return bytes >= 1 && bytes <= LibraryOverlay::kMaximumTextBytes;
}

} // namespace

bool LibraryOverlay::isValid() const
{
    if (schemaVersion != kOverlaySchemaVersion)
        return false;
    // Pointers spare a copy of each string.
    for (const QString *text : {&title, &artist, &album, &albumArtist})
        if (!hasAcceptedLength(*text))
            return false;
    if (!isValidContentHash(contentSHA256))
        return false;
    // Exactly 16 MiB still passes, and so does artwork that is present but empty.
    return !artworkData || artworkData->size() <= kMaximumArtworkBytes;
}

Result<LibraryOverlay> LibraryOverlay::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    LibraryOverlay o;
    o.schemaVersion = reader.integer(Key::schemaVersion);
    o.contentSHA256 = reader.string(Key::contentSHA256);
    o.title = reader.string(Key::title);
    o.artist = reader.string(Key::artist);
    o.album = reader.string(Key::album);
    o.albumArtist = reader.string(Key::albumArtist);
    o.artworkData = reader.optionalData(Key::artworkData);
    // The reads above are not checked one by one; this single test after the last one keeps a
    // partly filled overlay from being returned.
    if (!reader.ok())
        return Error::failure(QStringLiteral("Library overlay: ") + reader.error());
    return o;
}

// Writes the fields as they stand, without calling isValid first.
QJsonObject LibraryOverlay::toJson() const
{
    QJsonObject object {
        {Key::schemaVersion, schemaVersion},
        {Key::contentSHA256, contentSHA256},
        {Key::title, title},
        {Key::artist, artist},
        {Key::album, album},
        {Key::albumArtist, albumArtist},
    };
    Json::insertIfPresent(object, Key::artworkData, artworkData);
    return object;
}

Result<LibraryOverlayReceipt> LibraryOverlayReceipt::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    LibraryOverlayReceipt r;
    r.protocolVersion = reader.integer(Key::protocolVersion);
    r.contentSHA256 = reader.string(Key::contentSHA256);
    r.applied = reader.boolean(Key::applied);
    r.message = reader.string(Key::message);
    r.failureCode = readOptionalEnum<FailureCode>(reader, Key::failureCode);
    if (!reader.ok())
        return Error::failure(QStringLiteral("Library overlay receipt: ") + reader.error());
    return r;
}

QJsonObject LibraryOverlayReceipt::toJson() const
{
    QJsonObject object {
        {Key::protocolVersion, protocolVersion},
        {Key::contentSHA256, contentSHA256},
        {Key::applied, applied},
        {Key::message, message},
    };
    // Without a failure the key is left out, not written as null.
    if (failureCode)
        object.insert(Key::failureCode, toText(*failureCode));
    return object;
}

} // namespace velmo::VelmoTransferContract
