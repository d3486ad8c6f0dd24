#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QUuid>

#include <optional>
#include <vector>

namespace velmo {

// What the local sonic analysis knows of one track.
struct SonicSignature {
    QUuid trackID;
    std::vector<float> embedding; // unit length (unless all zero)
    std::vector<float> tagScores;
    qint64 version = 1;
    std::optional<float> bpm; // raw, not folded
    std::optional<float> bpmConfidence;
    std::optional<qint64> auxVersion;
    std::optional<qint8> keyPitchClass;
    std::optional<bool> keyIsMajor;
    std::optional<float> keyConfidence;

    // Every float finite; only such signatures can be saved.
    bool isFinite() const;

    friend bool operator==(const SonicSignature &, const SonicSignature &) = default;
};

// "sonic.json": a compact array of signature objects, ids in upper case,
// floats in the shortest text that reads back to the same float32, absent
// keys left out.
namespace SonicSignatureCoding {

// Nothing when a value is not finite.
std::optional<QByteArray> encode(const std::vector<SonicSignature> &signatures);
// Nothing when any element is malformed.
std::optional<std::vector<SonicSignature>> decode(const QJsonDocument &document);

} // namespace SonicSignatureCoding
} // namespace velmo
