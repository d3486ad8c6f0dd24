/*
 * Turns signatures into JSON text and back. Saving builds the bytes by hand, while loading walks a
 * document Qt has already parsed. Both directions are all or nothing: one non-finite float stops
 * the encoding, and one malformed element makes the whole decoding give nothing. The keys encode
 * writes must match those decodeOne looks up, so a new field has to be added in both places, and
 * in isFinite if it is a float.
 */
#include "velmo/radio/sonic_signature.h"

#include "platform/json_coding.h"

#include <QJsonArray>
#include <QJsonObject>

#include <charconv>
#include <cmath>

namespace velmo {

namespace {

bool finite(const std::vector<float> &values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

void appendFloat(QByteArray &out, float value)
{
    char text[32];
    // Without a format or precision, std::to_chars gives the shortest text that reads back to the
    // same float and ignores the locale, so 0.1f becomes 0.1 and no decimal comma can break the
    // JSON. It writes no terminating null, hence the explicit length below.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end - text);
}

// Starts with a comma, so it may only follow a member already written; encode writes trackID first
// without it. The key is not escaped and must need no escaping.
void appendKey(QByteArray &out, const char *key)
{
    out.append(",\"").append(key).append("\":");
}

void appendFloats(QByteArray &out, const std::vector<float> &values)
{
    out.append('[');
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendFloat(out, values[i]);
    }
    out.append(']');
}

// An empty array gives an empty vector, which is a valid result; one element that is not a number
// rejects the whole list.
std::optional<std::vector<float>> floats(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    std::vector<float> out;
    out.reserve(size_t(array.size()));
    for (const QJsonValue &v : array) {
        if (!v.isDouble())
            return std::nullopt;
        out.push_back(float(v.toDouble()));
    }
    return out;
}

// Present and a number, absent, or (in `bad`) wrongly typed.
std::optional<float> optionalFloat(const QJsonObject &object, const char *key, bool &bad)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        bad = true;
    return float(value.toDouble());
}

std::optional<SonicSignature> decodeOne(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SonicSignature signature;
    const auto id = Json::parseUuid(object.value(QStringLiteral("trackID")).toString());
    auto embedding = floats(object.value(QStringLiteral("embedding")));
    auto tags = floats(object.value(QStringLiteral("tagScores")));
    const auto version = Json::toInteger(object.value(QStringLiteral("version")));
    if (!id || !embedding || !tags || !version)
        return std::nullopt;
    signature.trackID = *id;
    signature.embedding = std::move(*embedding);
    signature.tagScores = std::move(*tags);
    signature.version = *version;
    bool bad = false;
    signature.bpm = optionalFloat(object, "bpm", bad);
    signature.bpmConfidence = optionalFloat(object, "bpmConfidence", bad);
    signature.keyConfidence = optionalFloat(object, "keyConfidence", bad);
    if (object.contains(QStringLiteral("auxVersion"))) {
        signature.auxVersion = Json::toInteger(object.value(QStringLiteral("auxVersion")));
        bad |= !signature.auxVersion;
    }
    if (object.contains(QStringLiteral("keyPitchClass"))) {
        const auto pitch = Json::toInteger(object.value(QStringLiteral("keyPitchClass")));
        // Checked before narrowing to qint8: 200 would otherwise turn into -56.
        if (!pitch || *pitch < -128 || *pitch > 127)
            return std::nullopt;
        signature.keyPitchClass = qint8(*pitch);
    }
    if (object.contains(QStringLiteral("keyIsMajor"))) {
        const QJsonValue major = object.value(QStringLiteral("keyIsMajor"));
        // A JSON null counts as present here and is rejected, whereas optionalFloat takes null as
        // absent.
        bad |= !major.isBool();
        signature.keyIsMajor = major.toBool();
    }
    if (bad)
        return std::nullopt;
    return signature;
}

} // namespace

bool SonicSignature::isFinite() const
{
    // An absent value passes, since encode leaves its key out.
    const auto ok = [](const std::optional<float> &v) { return !v || std::isfinite(*v); };
    return finite(embedding) && finite(tagScores) && ok(bpm) && ok(bpmConfidence) && ok(keyConfidence);
}

std::optional<QByteArray> SonicSignatureCoding::encode(const std::vector<SonicSignature> &signatures)
{
    QByteArray out;
    // Only a guess at the size, to save reallocations; longer output still grows.
    out.reserve(qsizetype(signatures.size()) * 3000);
    out.append('[');
    for (size_t i = 0; i < signatures.size(); ++i) {
        const SonicSignature &s = signatures[i];
        // JSON has no number for NaN or infinity, so the text built so far is dropped.
        if (!s.isFinite())
            return std::nullopt;
        if (i > 0)
            out.append(',');
        out.append("{\"trackID\":\"").append(Json::uuidText(s.trackID).toLatin1()).append('"');
        appendKey(out, "embedding");
        appendFloats(out, s.embedding);
        appendKey(out, "tagScores");
        appendFloats(out, s.tagScores);
        appendKey(out, "version");
        out.append(QByteArray::number(s.version));
        const auto optional = [&](const char *key, const std::optional<float> &value) {
            if (value) {
                appendKey(out, key);
                appendFloat(out, *value);
            }
        };
        optional("bpm", s.bpm);
        optional("bpmConfidence", s.bpmConfidence);
        if (s.auxVersion) {
            appendKey(out, "auxVersion");
            out.append(QByteArray::number(*s.auxVersion));
        }
        if (s.keyPitchClass) {
            appendKey(out, "keyPitchClass");
            out.append(QByteArray::number(int(*s.keyPitchClass)));
        }
        if (s.keyIsMajor) {
            appendKey(out, "keyIsMajor");
            out.append(*s.keyIsMajor ? "true" : "false");
        }
        optional("keyConfidence", s.keyConfidence);
        out.append('}');
    }
    out.append(']');
    return out;
}

// An empty array gives an empty vector, distinct from nothing, which SonicStore::load takes as a
// damaged file.
std::optional<std::vector<SonicSignature>> SonicSignatureCoding::decode(const QJsonDocument &document)
{
    if (!document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    std::vector<SonicSignature> out;
    out.reserve(size_t(array.size()));
    for (const QJsonValue &value : array) {
        auto signature = decodeOne(value);
        if (!signature)
            return std::nullopt;
        out.push_back(std::move(*signature));
    }
    return out;
}

} // namespace velmo
