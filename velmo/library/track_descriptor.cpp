/*
 * Holds the rules for describing, identifying and comparing tracks. Reading a descriptor applies
 * the defaults first and then computes an id from the resulting fields if the JSON gave none. That
 * id is built in layers: texts are folded and reduced to alphanumerics, duplicateKey joins the
 * parts that tell songs of one album apart, identityText puts album artist and album in front, and
 * stableIdentifier digests the whole. The quality comparison looks at three audio fields that have
 * no part in the id.
 */
#include "velmo/library/track_descriptor.h"

#include "platform/text_folding.h"
#include "velmo/library/identity_digest.h"
#include "velmo/library/name_keys.h"

#include <QHashFunctions>

#include <algorithm>

namespace velmo {

std::optional<QString> trimmedNonEmpty(const QString &text)
{
    QString trimmed = Text::trimmedWhitespace(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

namespace VelmoTransferContract {

namespace {

namespace Key {
const QString schemaVersion = QStringLiteral("schemaVersion");
const QString id = QStringLiteral("id");
const QString title = QStringLiteral("title");
const QString artist = QStringLiteral("artist");
const QString album = QStringLiteral("album");
const QString albumArtist = QStringLiteral("albumArtist");
const QString trackNumber = QStringLiteral("trackNumber");
const QString discNumber = QStringLiteral("discNumber");
const QString year = QStringLiteral("year");
const QString durationSeconds = QStringLiteral("durationSeconds");
const QString fileName = QStringLiteral("fileName");
const QString byteCount = QStringLiteral("byteCount");
const QString sampleRateHz = QStringLiteral("sampleRateHz");
const QString bitrateKbps = QStringLiteral("bitrateKbps");
const QString isLossless = QStringLiteral("isLossless");
const QString contentSHA256 = QStringLiteral("contentSHA256");
const QString replacementPolicy = QStringLiteral("replacementPolicy");
} // namespace Key

// Hashes the presence flag before the value, so an absent number and a present 0 give different
// input.
template<typename T> size_t hashOptional(size_t seed, const std::optional<T> &value)
{
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

} // namespace

Result<TrackDescriptor> TrackDescriptor::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    TrackDescriptor d;
    d.schemaVersion = reader.optionalInteger(Key::schemaVersion).value_or(1);
    d.title = reader.string(Key::title);
    d.artist = reader.string(Key::artist);
    d.album = reader.string(Key::album);
    const std::optional<QString> albumArtist = reader.optionalString(Key::albumArtist);
    // A missing or blank album artist becomes the track artist, so d.artist must be read before
    // this line.
    d.albumArtist = (albumArtist ? trimmedNonEmpty(*albumArtist) : std::nullopt).value_or(d.artist);
    d.trackNumber = reader.integer(Key::trackNumber);
    // A missing disc number, 0 or a negative one all become 1.
    d.discNumber = std::max<qint64>(reader.optionalInteger(Key::discNumber).value_or(1), 1);
    d.year = reader.optionalInteger(Key::year).value_or(0);
    d.durationSeconds = reader.integer(Key::durationSeconds);
    d.fileName = reader.string(Key::fileName);
    d.byteCount = reader.integer(Key::byteCount);
    d.sampleRateHz = reader.optionalInteger(Key::sampleRateHz);
    d.bitrateKbps = reader.optionalInteger(Key::bitrateKbps);
    d.isLossless = reader.optionalBoolean(Key::isLossless);
    d.contentSHA256 = reader.optionalString(Key::contentSHA256);
    d.replacementPolicy = readOptionalEnum<ReplacementPolicy>(reader, Key::replacementPolicy);
    const std::optional<QString> id = reader.optionalString(Key::id);
    if (!reader.ok())
        return Error::failure(QStringLiteral("Track descriptor: ") + reader.error());
    // Computed only after the check, since it needs the fields above with their defaults applied.
    // An id given in the JSON is kept as it stands, without comparing it with the computed one.
    d.id = id ? *id : d.computedIdentifier();
    return d;
}

QJsonObject TrackDescriptor::toJson() const
{
    QJsonObject object {
        {Key::schemaVersion, schemaVersion},
        {Key::id, id},
        {Key::title, title},
        {Key::artist, artist},
        {Key::album, album},
        {Key::albumArtist, albumArtist},
        {Key::trackNumber, trackNumber},
        {Key::discNumber, discNumber},
        {Key::year, year},
        {Key::durationSeconds, durationSeconds},
        {Key::fileName, fileName},
        {Key::byteCount, byteCount},
    };
    Json::insertIfPresent(object, Key::sampleRateHz, sampleRateHz);
    Json::insertIfPresent(object, Key::bitrateKbps, bitrateKbps);
    Json::insertIfPresent(object, Key::isLossless, isLossless);
    Json::insertIfPresent(object, Key::contentSHA256, contentSHA256);
    if (replacementPolicy)
        object.insert(Key::replacementPolicy, toText(*replacementPolicy));
    return object;
}

// File name, size, year and audio quality are left out, so they can differ between two files with
// the same identifier.
QString TrackDescriptor::computedIdentifier() const
{
    return stableIdentifier(identityText(albumArtist, album, title, artist, discNumber, trackNumber, durationSeconds));
}

// These test whether the optionals hold a value, not the value itself: isLossless set to false
// still counts as described.
bool TrackDescriptor::isDescribed() const
{
    return isLossless || sampleRateHz || bitrateKbps;
}

bool TrackDescriptor::isLowerQuality(const TrackDescriptor &than) const
{
    const TrackDescriptor &b = than;
    // With a description missing on either side, only an undescribed track against a described one
    // is lower; two undescribed tracks give false both ways.
    if (!isDescribed() || !b.isDescribed())
        return !isDescribed() && b.isDescribed();
    // Losslessness outranks the numbers. The optionals themselves are compared, so unset and false
    // differ here too, and then neither side is lower.
    if (isLossless != b.isLossless)
        return b.isLossless == true;
    // The sample rate decides before the bitrate: 44100 Hz at 320 kbps is lower than 48000 Hz at
    // 128 kbps. A missing rate counts as 0.
    if (sampleRateHz != b.sampleRateHz)
        return sampleRateHz.value_or(0) < b.sampleRateHz.value_or(0);
    return bitrateKbps.value_or(0) < b.bitrateKbps.value_or(0);
}

// The id stays valid in the copy because the content hash is not part of it; passing no hash
// clears the old one.
TrackDescriptor TrackDescriptor::withContentSHA256(std::optional<QString> hash) const
{
    TrackDescriptor copy = *this;
    copy.contentSHA256 = std::move(hash);
    return copy;
}

size_t qHash(const TrackDescriptor &d, size_t seed)
{
    seed = qHashMulti(seed, d.schemaVersion, d.id, d.title, d.artist, d.album, d.albumArtist, d.trackNumber,
        d.discNumber, d.year, d.durationSeconds, d.fileName, d.byteCount);
    seed = hashOptional(seed, d.sampleRateHz);
    seed = hashOptional(seed, d.bitrateKbps);
    seed = hashOptional(seed, d.isLossless);
    seed = hashOptional(seed, d.contentSHA256);
    return hashOptional(seed, d.replacementPolicy ? std::optional(toText(*d.replacementPolicy)) : std::nullopt);
}

// Changing either step changes the computed identifiers, which would then no longer match those
// already stored.
QString identityComponent(const QString &text)
{
    return alphanumericsOnly(Text::foldPosix(text));
}

QString duplicateKey(
    const QString &title, const QString &artist, qint64 discNumber, qint64 trackNumber, qint64 durationSeconds)
{
    const QLatin1Char bar('|');
    // A numbered track is known by position and title, without artist or duration: disc 0, track 3
    // gives "position|1|3|" and the title's component. Track 0 with 215 seconds gives "metadata|",
    // title, artist and "215" instead.
    if (trackNumber >= 1) {
        return QStringLiteral("position|") + QString::number(std::max<qint64>(discNumber, 1)) + bar
            + QString::number(trackNumber) + bar + identityComponent(title);
    }
    return QStringLiteral("metadata|") + identityComponent(title) + bar + identityComponent(artist) + bar
        + QString::number(durationSeconds);
}

// The four texts share one type, so swapped arguments would compile and quietly give another
// identifier.
QString identityText(const QString &albumArtist, const QString &album, const QString &title, const QString &artist,
    qint64 discNumber, qint64 trackNumber, qint64 durationSeconds)
{
    const QLatin1Char bar('|');
    return identityComponent(albumArtist) + bar + identityComponent(album) + bar
        + duplicateKey(title, artist, discNumber, trackNumber, durationSeconds);
}

// The same digest as Track::stableUUID, here as text without braces.
QString stableIdentifier(const QString &text)
{
    return identityDigest(text).toString(QUuid::WithoutBraces);
}

} // namespace VelmoTransferContract
} // namespace velmo
