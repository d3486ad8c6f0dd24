#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <random>
#include <vector>

namespace velmo::test {

// Writes network files the way docs/sonic-model-format.md lays them out, with
// seeded random weights.
class ModelFile {
public:
    explicit ModelFile(unsigned seed) : m_random(seed) { }

    void setInput(const QString &name, int channels, int frames, int bins);
    // A tensor of random values in [low, high); gives its name.
    QString tensor(const QString &name, const std::vector<int> &shape, float low = -0.5f, float high = 0.5f);
    void layer(QJsonObject layer) { m_layers.append(layer); }
    void setOutputs(const QString &embedding, const QString &tags);

    // Shorthands for the layers with weights.
    void batchNorm(const QString &in, const QString &out, int axis, int size);
    void conv(const QString &in, const QString &out, int inChannels, int filters, int kt, int kf, bool same);
    void dense(const QString &in, const QString &out, int inSize, int units);
    void simple(const QString &type, const QJsonArray &inputs, const QString &out, int axis = -1);

    QJsonObject header() const;
    const QByteArray &data() const { return m_data; }
    // The whole file, with the given header (default: header()).
    QByteArray bytes() const { return bytes(header()); }
    QByteArray bytes(const QJsonObject &header) const;
    void save(const QString &path) const;

    std::vector<float> values(const QString &name) const;

private:
    std::mt19937 m_random;
    QJsonObject m_input, m_outputs, m_tensors;
    QJsonArray m_layers;
    QByteArray m_data;
};

// A network over the real patch shape (1 × 187 × 96 → 200 and 50), cheap to run.
ModelFile patchNetwork(unsigned seed);

} // namespace velmo::test
