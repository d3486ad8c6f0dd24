/*
 * Builds small network files with random weights for the tests. Each layer method adds a JSON
 * description and has tensor() append its weights to one shared data block, noting shape and byte
 * offset under the tensor's name. Layers are linked by name: an input is the model's input or the
 * output of another layer. All weights come from the same generator, so the order of calls decides
 * the values. bytes() puts the header and the data together, and values() reads a tensor back for
 * comparison.
 */
#include "tests/radio/model_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

namespace velmo::test {

void ModelFile::setInput(const QString &name, int channels, int frames, int bins)
{
    m_input = {{"name", name}, {"shape", QJsonArray {channels, frames, bins}}};
}

QString ModelFile::tensor(const QString &name, const std::vector<int> &shape, float low, float high)
{
    std::uniform_real_distribution<float> draw(low, high);
    qint64 n = 1;
    QJsonArray dims;
    for (const int d : shape) {
        n *= d;
        dims.append(d);
    }
    // The offset is taken before the values are appended and counts bytes from the start of the
    // data block, not of the file.
    m_tensors.insert(name, QJsonObject {{"shape", dims}, {"offset", m_data.size()}});
    for (qint64 i = 0; i < n; ++i) {
        char bytes[4];
        // Written as little-endian whatever the host, matching the read in values().
        qToLittleEndian<float>(draw(m_random), bytes);
        m_data.append(bytes, 4);
    }
    return name;
}

void ModelFile::setOutputs(const QString &embedding, const QString &tags)
{
    m_outputs = {{"embedding", embedding}, {"tags", tags}};
}

// The variance is drawn from 0.2 upwards, away from zero, because normalising divides by its root.
void ModelFile::batchNorm(const QString &in, const QString &out, int axis, int size)
{
    layer({{"type", "batchnorm"}, {"input", in}, {"output", out}, {"axis", axis}, {"epsilon", 0.001},
        {"gamma", tensor(out + ".gamma", {size}, 0.5f, 1.5f)}, {"beta", tensor(out + ".beta", {size})},
        {"mean", tensor(out + ".mean", {size})}, {"variance", tensor(out + ".variance", {size}, 0.2f, 2.0f)}});
}

// Weights are ordered by filter, input channel, time and frequency size, with one bias per filter.
// The call in patchNetwork() makes 4 * 1 * 5 * 8 = 160 weights and 4 biases.
void ModelFile::conv(const QString &in, const QString &out, int inChannels, int filters, int kt, int kf, bool same)
{
    layer({{"type", "conv2d"}, {"input", in}, {"output", out}, {"kernel", QJsonArray {filters, kt, kf}},
        {"padding", same ? "same" : "valid"}, {"weights", tensor(out + ".w", {filters, inChannels, kt, kf})},
        {"bias", tensor(out + ".b", {filters})}});
}

void ModelFile::dense(const QString &in, const QString &out, int inSize, int units)
{
    layer({{"type", "dense"}, {"input", in}, {"output", out}, {"units", units},
        {"weights", tensor(out + ".w", {units, inSize})}, {"bias", tensor(out + ".b", {units})}});
}

void ModelFile::simple(const QString &type, const QJsonArray &inputs, const QString &out, int axis)
{
    QJsonObject object {{"type", type}, {"inputs", inputs}, {"output", out}};
    // A negative axis means that the layer has none, and the key is then left out.
    if (axis >= 0)
        object.insert("axis", axis);
    layer(object);
}

QJsonObject ModelFile::header() const
{
    return {{"input", m_input}, {"outputs", m_outputs}, {"tensors", m_tensors}, {"layers", m_layers}};
}

QByteArray ModelFile::bytes(const QJsonObject &header) const
{
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    // The length is given because the signature is binary. With the two 4-byte words after it the
    // JSON starts at byte 16, and the tensor data follows the JSON without padding.
    QByteArray out("VMODEL\x1a\n", 8);
    char word[4];
    qToLittleEndian<quint32>(1, word);
    out.append(word, 4);
    qToLittleEndian<quint32>(quint32(json.size()), word);
    out.append(word, 4);
    return out + json + m_data;
}

void ModelFile::save(const QString &path) const
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes());
}

// The name must belong to a tensor added before; its shape gives the number of values to read.
std::vector<float> ModelFile::values(const QString &name) const
{
    const QJsonObject entry = m_tensors.value(name).toObject();
    qint64 n = 1;
    for (const QJsonValue &d : entry.value("shape").toArray())
        n *= d.toInt();
    std::vector<float> out(static_cast<size_t>(n));
    const qint64 offset = entry.value("offset").toInteger();
    for (qint64 i = 0; i < n; ++i)
        out[size_t(i)] = qFromLittleEndian<float>(m_data.constData() + offset + i * 4);
    return out;
}

// The sizes must fit from layer to layer. The padded convolution turns 1 x 187 x 96 into 4 x 187 x
// 96, pooling over axis 2 leaves 4 x 187, and the max and mean over axis 1 give 4 values each.
// Joined they make the 8 inputs of the first dense layer.
ModelFile patchNetwork(unsigned seed)
{
    ModelFile model(seed);
    model.setInput("mel_input", 1, 187, 96);
    model.conv("mel_input", "c", 1, 4, 5, 8, true);
    model.simple("relu", {"c"}, "r");
    model.simple("maxpool", {"r"}, "f", 2);
    model.simple("maxpool", {"f"}, "mx", 1);
    model.simple("meanpool", {"f"}, "mn", 1);
    model.simple("concat", {"mx", "mn"}, "pool", 0);
    model.dense("pool", "embedding", 8, 200);
    model.dense("embedding", "logits", 200, 50);
    model.simple("sigmoid", {"logits"}, "tags");
    model.setOutputs("embedding", "tags");
    return model;
}

} // namespace velmo::test
