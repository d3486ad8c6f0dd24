/*
 * Builds, checks and converts the capabilities a receiver announces. The receiving side fills them
 * with desktopReceiver and writes them with toJson; the sending side reads them with fromJson and
 * then asks isCompatible. Parsing does not judge compatibility, so a well-formed reply can still
 * come from a receiver that must not be used. Both directions take their field names from one set
 * of keys.
 */
#include "velmo/library/capabilities.h"

namespace velmo::VelmoTransferContract {

namespace {

namespace Key {
// These strings are the wire format. Changing one here keeps reading and writing in step with each
// other but breaks the exchange with peers that use the old spelling.
const QString protocolVersion = QStringLiteral("protocolVersion");
const QString deviceName = QStringLiteral("deviceName");
const QString deviceKind = QStringLiteral("deviceKind");
const QString acceptedExtensions = QStringLiteral("acceptedExtensions");
const QString contentIdentity = QStringLiteral("contentIdentity");
const QString preservesEmbeddedMetadataAndArtwork = QStringLiteral("preservesEmbeddedMetadataAndArtwork");
const QString descriptorSchemaVersion = QStringLiteral("descriptorSchemaVersion");
const QString supportsReplacementReceipts = QStringLiteral("supportsReplacementReceipts");
const QString requiresContentSHA256ForNativeUploads = QStringLiteral("requiresContentSHA256ForNativeUploads");
const QString supportsLibraryOverlays = QStringLiteral("supportsLibraryOverlays");
const QString requiresPairingCode = QStringLiteral("requiresPairingCode");
} // namespace Key

// Both announced and compared against, so this desktop's own receiver passes isCompatible.
const QString kSha256 = QStringLiteral("sha256");

} // namespace

Capabilities Capabilities::desktopReceiver(const QString &deviceName)
{
    // The optional fields are all set here, so the announcement states each of them outright and
    // leaves no peer to guess from an absent one.
    Capabilities capabilities;
    capabilities.protocolVersion = kProtocolVersion;
    capabilities.deviceName = deviceName;
    capabilities.deviceKind = QStringLiteral("Mac");
    capabilities.acceptedExtensions = sortedAcceptedExtensions();
    capabilities.contentIdentity = kSha256;
    capabilities.preservesEmbeddedMetadataAndArtwork = true;
    capabilities.descriptorSchemaVersion = kDescriptorSchemaVersion;
    capabilities.supportsReplacementReceipts = true;
    capabilities.requiresContentSHA256ForNativeUploads = true;
    capabilities.supportsLibraryOverlays = true;
    capabilities.requiresPairingCode = true;
    return capabilities;
}

bool Capabilities::isCompatible() const
{
    // A newer protocol passes too, as only the lower bound is tested. "SHA256" matches, whereas
    // "sha-256" does not, since only case is disregarded.
    return protocolVersion >= kProtocolVersion && contentIdentity.compare(kSha256, Qt::CaseInsensitive) == 0;
}

Result<Capabilities> Capabilities::fromJson(const QJsonValue &value)
{
    // The reader is asked for every field first and checked once at the end, so the values in c
    // mean nothing until ok() has been tested.
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    Capabilities c;
    c.protocolVersion = reader.integer(Key::protocolVersion);
    c.deviceName = reader.string(Key::deviceName);
    c.deviceKind = reader.string(Key::deviceKind);
    c.acceptedExtensions = reader.stringList(Key::acceptedExtensions);
    c.contentIdentity = reader.string(Key::contentIdentity);
    c.preservesEmbeddedMetadataAndArtwork = reader.boolean(Key::preservesEmbeddedMetadataAndArtwork);
    // From here on a field may be absent. It then stays empty, which keeps "not stated" apart from
    // a stated false.
    c.descriptorSchemaVersion = reader.optionalInteger(Key::descriptorSchemaVersion);
    c.supportsReplacementReceipts = reader.optionalBoolean(Key::supportsReplacementReceipts);
    c.requiresContentSHA256ForNativeUploads = reader.optionalBoolean(Key::requiresContentSHA256ForNativeUploads);
    c.supportsLibraryOverlays = reader.optionalBoolean(Key::supportsLibraryOverlays);
    c.requiresPairingCode = reader.optionalBoolean(Key::requiresPairingCode);
    // The prefix tells which message failed, as the reader's own text is passed on behind it.
    if (!reader.ok())
        return Error::failure(QStringLiteral("Capabilities: ") + reader.error());
    return c;
}

QJsonObject Capabilities::toJson() const
{
    // The required fields are written whatever they hold, empty strings and lists included,
    // because fromJson demands them.
    QJsonObject object {
        {Key::protocolVersion, protocolVersion},
        {Key::deviceName, deviceName},
        {Key::deviceKind, deviceKind},
        {Key::acceptedExtensions, QJsonArray::fromStringList(acceptedExtensions)},
        {Key::contentIdentity, contentIdentity},
        {Key::preservesEmbeddedMetadataAndArtwork, preservesEmbeddedMetadataAndArtwork},
    };
    // Empty optionals leave their key out, so a parsed reply written again does not gain claims
    // its sender never made.
    Json::insertIfPresent(object, Key::descriptorSchemaVersion, descriptorSchemaVersion);
    Json::insertIfPresent(object, Key::supportsReplacementReceipts, supportsReplacementReceipts);
    Json::insertIfPresent(object, Key::requiresContentSHA256ForNativeUploads, requiresContentSHA256ForNativeUploads);
    Json::insertIfPresent(object, Key::supportsLibraryOverlays, supportsLibraryOverlays);
    Json::insertIfPresent(object, Key::requiresPairingCode, requiresPairingCode);
    return object;
}

} // namespace velmo::VelmoTransferContract
