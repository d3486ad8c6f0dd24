/*
 * Loads a music-tagging network from a model file and runs it on a patch. parse() checks the
 * preamble and the JSON header, then Builder gives each named value a numbered slot with a shape
 * and copies tensors out of the data behind the header. readLayer() checks a layer against the
 * shapes of its inputs and derives the shape of its output. run() then walks the layers in file
 * order, each filling its own slot, and relies on those load-time checks instead of repeating
 * them.
 */
#include "velmo/radio/sonic_network.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmo {

namespace {

constexpr char kMagic[8] = {'V', 'M', 'O', 'D', 'E', 'L', '\x1a', '\n'};
constexpr quint32 kVersion = 1;
// Eight bytes of magic, four of version and four of header length; the JSON header starts right
// after them.
constexpr qsizetype kPreamble = 16;
// Far above the real network; bounds what a crafted header can make us allocate.
constexpr qint64 kMostValues = qint64(1) << 28;

using Shape = SonicNetwork::Shape;
using Kind = SonicNetwork::LayerKind;

Error refused(const QString &why)
{
    return Error::failure(QStringLiteral("The music-tagging model cannot be read: %1.").arg(why));
}

// The first factor is widened so that the multiplication is not done in int.
qint64 count(const Shape &shape)
{
    return qint64(shape[0]) * shape[1] * shape[2];
}

// Reads the header's tensors and the layers that use them, keeping track of
// every value's shape.
class Builder {
public:
    // Both arguments are kept as references, so they must outlive the builder; parse() holds them
    // as locals beside it.
    Builder(const QJsonObject &header, const QByteArray &data) : m_header(header), m_data(data) { }

    // Copies a named tensor into `out` after checking it against the shape the layer expects. The
    // file's own dimensions only have to agree; they do not set the size. On an error `out` is
    // left untouched.
    std::optional<Error> tensor(
        const QJsonValue &nameValue, const std::vector<qint64> &expected, std::vector<float> &out)
    {
        const QString name = nameValue.toString();
        const QJsonObject entry = m_header.value(QStringLiteral("tensors")).toObject().value(name).toObject();
        if (name.isEmpty() || entry.isEmpty())
            return refused(QStringLiteral("the tensor \"%1\" is missing").arg(name));
        const QJsonArray dims = entry.value(QStringLiteral("shape")).toArray();
        if (dims.size() != qsizetype(expected.size()))
            return refused(QStringLiteral("the tensor \"%1\" has the wrong rank").arg(name));
        qint64 values = 1;
        for (qsizetype i = 0; i < dims.size(); ++i) {
            if (!dims[i].isDouble() || dims[i].toDouble() != double(expected[size_t(i)]))
                return refused(QStringLiteral("the tensor \"%1\" has the wrong shape").arg(name));
            values *= expected[size_t(i)];
        }
        const QJsonValue offsetValue = entry.value(QStringLiteral("offset"));
        const double offset = offsetValue.toDouble(-1);
        // The offset must be a whole multiple of 4, and the tensor must end within the data. A
        // tensor of 50 values takes 200 bytes, so in 1000 bytes of data the last accepted offset
        // is 800.
        if (!offsetValue.isDouble() || offset < 0 || offset != std::floor(offset) || std::fmod(offset, 4) != 0
            || offset + double(values) * 4 > double(m_data.size()))
            return refused(QStringLiteral("the tensor \"%1\" lies outside the data").arg(name));
        out.resize(size_t(values));
        const char *from = m_data.constData() + qint64(offset);
        // Values are stored little-endian, so they are converted one by one rather than copied as
        // a block, which would be wrong on a big-endian machine.
        for (qint64 i = 0; i < values; ++i)
            out[size_t(i)] = qFromLittleEndian<float>(from + i * 4);
        return std::nullopt;
    }

    // Finds only values defined so far, which is why a layer can read the network's input and the
    // outputs of earlier layers but not its own or a later one.
    std::optional<int> slot(const QJsonValue &name) const
    {
        const auto found = m_slots.find(name.toString());
        if (found == m_slots.end())
            return std::nullopt;
        return found->second;
    }

    // Registers a value under a new name and gives it the next free slot. The slot is the index
    // into `shapes`, so the map and the vector must grow together. A repeated name is refused,
    // which leaves every slot with a single writer.
    std::optional<Error> define(const QJsonValue &nameValue, const Shape &shape, int &slotOut)
    {
        const QString name = nameValue.toString();
        if (name.isEmpty() || m_slots.count(name))
            return refused(QStringLiteral("the value \"%1\" is defined twice or has no name").arg(name));
        // With every dimension at least 1, pooling in run() has no empty axis to divide by. A
        // dimension that was missing or not a number arrives here as 0 and is refused too.
        if (shape[0] < 1 || shape[1] < 1 || shape[2] < 1 || count(shape) > kMostValues)
            return refused(QStringLiteral("the value \"%1\" has an impossible shape").arg(name));
        slotOut = int(shapes.size());
        m_slots.emplace(name, slotOut);
        shapes.push_back(shape);
        return std::nullopt;
    }

    std::vector<Shape> shapes;

private:
    const QJsonObject &m_header;
    const QByteArray &m_data;
    std::map<QString, int> m_slots;
};

std::optional<Kind> kindNamed(const QString &type)
{
    static const std::pair<const char *, Kind> kinds[] = {{"batchnorm", Kind::BatchNorm}, {"conv2d", Kind::Conv2D},
        {"relu", Kind::Relu}, {"maxpool", Kind::MaxPool}, {"meanpool", Kind::MeanPool}, {"concat", Kind::Concat},
        {"add", Kind::Add}, {"dense", Kind::Dense}, {"sigmoid", Kind::Sigmoid}};
    for (const auto &[name, kind] : kinds)
        if (type == QLatin1String(name))
            return kind;
    return std::nullopt;
}

// Fills one layer from its JSON description, or returns the reason it is refused. The output is
// defined last, once its shape is known and the inputs have been looked up.
std::optional<Error> readLayer(Builder &builder, const QJsonObject &json, SonicNetwork::Layer &layer)
{
    const auto kind = kindNamed(json.value(QStringLiteral("type")).toString());
    if (!kind)
        return refused(QStringLiteral("a layer has an unknown type"));
    layer.kind = *kind;

    QJsonArray inputNames = json.value(QStringLiteral("inputs")).toArray();
    // A single "input" takes precedence over an "inputs" list when both are there.
    if (json.contains(QStringLiteral("input")))
        inputNames = QJsonArray {json.value(QStringLiteral("input"))};
    // Here −1 stands for any number from one up, which only a concatenation accepts; an addition
    // takes exactly two inputs and the other kinds one.
    const qsizetype wanted = (*kind == Kind::Concat) ? -1 : (*kind == Kind::Add ? 2 : 1);
    if (inputNames.isEmpty() || (wanted > 0 && inputNames.size() != wanted))
        return refused(QStringLiteral("a layer has the wrong number of inputs"));
    for (const QJsonValue &name : inputNames) {
        const auto slot = builder.slot(name);
        if (!slot)
            return refused(QStringLiteral("a layer reads the unknown value \"%1\"").arg(name.toString()));
        layer.inputs.push_back(*slot);
    }
    const Shape in = builder.shapes[size_t(layer.inputs[0])];

    const QJsonValue axisValue = json.value(QStringLiteral("axis"));
    // A missing axis becomes −1, which is refused only for the kinds that work along one; run()
    // treats it as axis 0 for the rest.
    layer.axis = axisValue.toInt(-1);
    const bool needsAxis
        = *kind == Kind::BatchNorm || *kind == Kind::MaxPool || *kind == Kind::MeanPool || *kind == Kind::Concat;
    if (needsAxis && (layer.axis < 0 || layer.axis > 2))
        return refused(QStringLiteral("a layer has no valid axis"));

    // The output starts with the first input's shape, so the kinds that work value by value need
    // not set it.
    Shape out = in;
    switch (*kind) {
    case Kind::BatchNorm: {
        const qint64 n = in[size_t(layer.axis)];
        std::vector<float> gamma, beta, mean, variance;
        for (auto [key, target] :
            {std::pair {"gamma", &gamma}, {"beta", &beta}, {"mean", &mean}, {"variance", &variance}})
            if (auto error = builder.tensor(json.value(QLatin1String(key)), {n}, *target))
                return error;
        const double epsilon = json.value(QStringLiteral("epsilon")).toDouble(0.001);
        layer.weights.resize(size_t(n));
        layer.bias.resize(size_t(n));
        // Folds the four tensors into one factor and one offset, so that run() needs just a
        // multiplication and an addition. With gamma 2, variance 4, epsilon 0, mean 3 and beta 1
        // the factor is 1 and the offset −2; an input of 5 gives 3, the same as (5 − 3) / 2 * 2 +
        // 1.
        for (size_t i = 0; i < size_t(n); ++i) {
            const double scale = double(gamma[i]) / std::sqrt(double(variance[i]) + epsilon);
            layer.weights[i] = float(scale);
            layer.bias[i] = float(double(beta[i]) - double(mean[i]) * scale);
        }
        break;
    }
    case Kind::Conv2D: {
        const QJsonArray dims = json.value(QStringLiteral("kernel")).toArray();
        if (dims.size() != 3)
            return refused(QStringLiteral("a convolution has no kernel size"));
        for (int i = 0; i < 3; ++i)
            layer.kernel[size_t(i)] = dims[i].toInt(0);
        const QString padding = json.value(QStringLiteral("padding")).toString();
        if (padding != QLatin1String("valid") && padding != QLatin1String("same"))
            return refused(QStringLiteral("a convolution has an unknown padding"));
        layer.samePadding = padding == QLatin1String("same");
        // The kernel is given as filters, time and bands. "same" pads only time, so the band width
        // must fit the input in either mode, while the time length must fit only for "valid".
        const auto [filters, kt, kf] = layer.kernel;
        if (filters < 1 || kt < 1 || kf < 1 || kf > in[2] || (!layer.samePadding && kt > in[1]))
            return refused(QStringLiteral("a convolution's kernel does not fit its input"));
        if (auto error = builder.tensor(json.value(QStringLiteral("weights")), {filters, in[0], kt, kf}, layer.weights))
            return error;
        if (auto error = builder.tensor(json.value(QStringLiteral("bias")), {filters}, layer.bias))
            return error;
        // A "valid" 7 × 86 kernel over 187 frames and 96 bands gives 187 − 7 + 1 = 181 frames and
        // 96 − 86 + 1 = 11 bands. With "same" the 187 frames would stay.
        out = {filters, layer.samePadding ? in[1] : in[1] - kt + 1, in[2] - kf + 1};
        break;
    }
    case Kind::MaxPool:
    case Kind::MeanPool:
        out[size_t(layer.axis)] = 1;
        break;
    case Kind::Concat:
        // The sum starts at 0 because the loop counts the first input as well: lengths 3 and 5
        // along the axis give 8. The other two axes must agree, which run() needs to copy whole
        // blocks.
        out[size_t(layer.axis)] = 0;
        for (const int slot : layer.inputs) {
            const Shape other = builder.shapes[size_t(slot)];
            for (size_t a = 0; a < 3; ++a)
                if (int(a) != layer.axis && other[a] != in[a])
                    return refused(QStringLiteral("a concatenation joins values of different shapes"));
            out[size_t(layer.axis)] += other[size_t(layer.axis)];
        }
        break;
    case Kind::Add:
        if (builder.shapes[size_t(layer.inputs[1])] != in)
            return refused(QStringLiteral("an addition joins values of different shapes"));
        break;
    case Kind::Dense: {
        const int units = json.value(QStringLiteral("units")).toInt(0);
        if (units < 1)
            return refused(QStringLiteral("a dense layer has no units"));
        // The input is taken as one flat row of values, whatever its shape, with one row of
        // weights per unit.
        if (auto error = builder.tensor(json.value(QStringLiteral("weights")), {units, count(in)}, layer.weights))
            return error;
        if (auto error = builder.tensor(json.value(QStringLiteral("bias")), {units}, layer.bias))
            return error;
        out = {units, 1, 1};
        break;
    }
    case Kind::Relu:
    case Kind::Sigmoid:
        break;
    }
    return builder.define(json.value(QStringLiteral("output")), out, layer.output);
}

// out[o][t][f] += Σ w[o][c][kt][kf] · in[c][t + kt − pad][f + kf], zero outside in time.
// Nearly all of the network's time; built for AVX2/FMA beside the baseline.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void convolve(
    const SonicNetwork::Layer &layer, const Shape &in, const Shape &out, const float *x, float *y)
{
    const auto [filters, kt, kf] = layer.kernel;
    // An odd length pads evenly, 3 on each side for 7. An even one puts the smaller part first:
    // for 4, one frame before and two after.
    const int pad = layer.samePadding ? (kt - 1) / 2 : 0;
    const int outT = out[1], outF = out[2], inT = in[1], inF = in[2];
    for (int o = 0; o < filters; ++o) {
        float *plane = y + size_t(o) * outT * outF;
        // Starting from the bias lets all the weighted sums below simply be added on top.
        std::fill(plane, plane + size_t(outT) * outF, layer.bias[size_t(o)]);
        for (int c = 0; c < in[0]; ++c) {
            const float *source = x + size_t(c) * inT * inF;
            const float *w = layer.weights.data() + ((size_t(o) * in[0] + c) * kt) * kf;
            for (int i = 0; i < kt; ++i) {
                // Clips t so that t + i − pad stays inside the input, which has the effect of zero
                // padding without a test in the inner loop. With 187 frames, kt = 7 and pad = 3, i
                // = 0 covers frames 3 to 186 and i = 6 covers 0 to 183.
                const int first = std::max(0, pad - i), last = std::min(outT, inT + pad - i);
                for (int j = 0; j < kf; ++j) {
                    const float weight = w[i * kf + j];
                    // When the kernel spans the whole band axis, a row of the output is a single
                    // value. Looping over time directly then avoids an inner loop of one step per
                    // frame.
                    if (outF == 1) {
                        for (int t = first; t < last; ++t)
                            plane[t] += weight * source[size_t(t + i - pad) * inF + j];
                        continue;
                    }
                    // The weight is fixed here, so the innermost loop runs over neighbouring
                    // values in both the source and the output.
                    for (int t = first; t < last; ++t) {
                        float *row = plane + size_t(t) * outF;
                        const float *from = source + size_t(t + i - pad) * inF + j;
                        for (int f = 0; f < outF; ++f)
                            row[f] += weight * from[f];
                    }
                }
            }
        }
    }
}

} // namespace

Result<std::unique_ptr<SonicNetwork>> SonicNetwork::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("the file cannot be opened"));
    return parse(file.readAll());
}

Result<std::unique_ptr<SonicNetwork>> SonicNetwork::parse(const QByteArray &bytes)
{
    // The size is tested first because the comparison and the two integer reads below touch the
    // first 16 bytes. It also keeps the subtraction in the header-length test from going negative.
    if (bytes.size() < kPreamble || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return refused(QStringLiteral("it is not a model file"));
    if (qFromLittleEndian<quint32>(bytes.constData() + 8) != kVersion)
        return refused(QStringLiteral("its version is not supported"));
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes.constData() + 12);
    if (headerSize > quint64(bytes.size() - kPreamble))
        return refused(QStringLiteral("the file is truncated"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(kPreamble, headerSize), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refused(QStringLiteral("its header is not valid"));
    const QJsonObject header = document.object();
    // Tensor offsets count from the end of the JSON header, not from the start of the file.
    const QByteArray data = bytes.mid(kPreamble + headerSize);

    std::unique_ptr<SonicNetwork> network(new SonicNetwork);
    Builder builder(header, data);
    const QJsonObject input = header.value(QStringLiteral("input")).toObject();
    const QJsonArray dims = input.value(QStringLiteral("shape")).toArray();
    if (dims.size() != 3)
        return refused(QStringLiteral("its input has no shape"));
    int inputSlot = 0;
    // The input must be defined before any layer: that gives it slot 0, where run() places the
    // patch.
    if (auto error = builder.define(
            input.value(QStringLiteral("name")), {dims[0].toInt(0), dims[1].toInt(0), dims[2].toInt(0)}, inputSlot))
        return *error;

    // The order in the file is the order of execution, since a layer naming a value not yet
    // defined is refused.
    for (const QJsonValue &value : header.value(QStringLiteral("layers")).toArray()) {
        Layer layer;
        if (auto error = readLayer(builder, value.toObject(), layer))
            return *error;
        network->m_layers.push_back(std::move(layer));
    }
    const QJsonObject outputs = header.value(QStringLiteral("outputs")).toObject();
    const auto embedding = builder.slot(outputs.value(QStringLiteral("embedding")));
    const auto tags = builder.slot(outputs.value(QStringLiteral("tags")));
    if (!embedding || !tags)
        return refused(QStringLiteral("an output is missing"));
    network->m_embedding = *embedding;
    network->m_tags = *tags;
    // The shapes are moved out only after the last slot has been looked up and the last layer
    // read; the builder is not used again.
    network->m_shapes = std::move(builder.shapes);
    return network;
}

// Takes 0 for the embedding and anything else for the tags.
int SonicNetwork::outputSize(int which) const
{
    return int(count(m_shapes[size_t(which == 0 ? m_embedding : m_tags)]));
}

SonicPrediction SonicNetwork::run(std::span<const float> input) const
{
    // One buffer per slot, kept until the end because any later layer may read an earlier value.
    // The outer vector is not resized afterwards, so the references taken in the loop stay valid.
    // The buffers are local, so calls running at the same time do not share them.
    std::vector<std::vector<float>> values(m_shapes.size());
    values[0].assign(input.begin(), input.end());
    // Brings the input to the size of slot 0: a shorter one is filled up with zeros and a longer
    // one is cut. predict() lets only the exact size through.
    values[0].resize(size_t(count(m_shapes[0])), 0.0f);
    for (const Layer &layer : m_layers) {
        const Shape in = m_shapes[size_t(layer.inputs[0])];
        const Shape out = m_shapes[size_t(layer.output)];
        const std::vector<float> &x = values[size_t(layer.inputs[0])];
        // Input and output are different buffers, since a layer's output has a slot of its own, so
        // no layer overwrites what it is still reading.
        std::vector<float> &y = values[size_t(layer.output)];
        y.assign(size_t(count(out)), 0.0f);
        // Strides of the value seen as [outer][axis][inner].
        const size_t a = size_t(layer.axis < 0 ? 0 : layer.axis);
        // For a shape of 64 × 187 × 96, axis 1 gives outer 64, length 187 and inner 96; axis 2
        // gives outer 11968, length 96 and inner 1. An element then sits at (o * length + k) *
        // inner + i.
        const size_t outer = a == 0 ? 1 : (a == 1 ? size_t(in[0]) : size_t(in[0]) * in[1]);
        const size_t inner = a == 0 ? size_t(in[1]) * in[2] : (a == 1 ? size_t(in[2]) : 1);
        const size_t length = size_t(in[a]);
        switch (layer.kind) {
        case Kind::BatchNorm:
            for (size_t o = 0; o < outer; ++o)
                for (size_t k = 0; k < length; ++k)
                    for (size_t i = 0; i < inner; ++i) {
                        const size_t at = (o * length + k) * inner + i;
                        y[at] = x[at] * layer.weights[k] + layer.bias[k];
                    }
            break;
        case Kind::Conv2D:
            convolve(layer, in, out, x.data(), y.data());
            break;
        case Kind::Relu:
            for (size_t i = 0; i < x.size(); ++i)
                y[i] = std::max(x[i], 0.0f);
            break;
        case Kind::Sigmoid:
            for (size_t i = 0; i < x.size(); ++i)
                y[i] = 1.0f / (1.0f + std::exp(-x[i]));
            break;
        case Kind::MaxPool:
        case Kind::MeanPool: {
            const bool max = layer.kind == Kind::MaxPool;
            for (size_t o = 0; o < outer; ++o)
                for (size_t i = 0; i < inner; ++i) {
                    // The maximum starts at minus infinity so that an axis holding only negative
                    // values gives its largest one rather than 0.
                    float best = -std::numeric_limits<float>::infinity(), sum = 0;
                    for (size_t k = 0; k < length; ++k) {
                        const float v = x[(o * length + k) * inner + i];
                        best = std::max(best, v);
                        sum += v;
                    }
                    y[o * inner + i] = max ? best : sum / float(length);
                }
            break;
        }
        case Kind::Concat: {
            // Each outer block of the result takes one stretch from every input in turn. With
            // lengths 3 and 5 along the axis, the second input is written from position 3 of each
            // block of 8. The outer and inner sizes come from the first input and hold for all, as
            // readLayer() checked.
            const size_t total = size_t(out[a]);
            size_t placed = 0;
            for (const int slot : layer.inputs) {
                const std::vector<float> &part = values[size_t(slot)];
                const size_t partLength = size_t(m_shapes[size_t(slot)][a]);
                for (size_t o = 0; o < outer; ++o)
                    std::copy_n(part.begin() + ptrdiff_t(o * partLength * inner), partLength * inner,
                        y.begin() + ptrdiff_t((o * total + placed) * inner));
                placed += partLength;
            }
            break;
        }
        case Kind::Add: {
            const std::vector<float> &other = values[size_t(layer.inputs[1])];
            for (size_t i = 0; i < x.size(); ++i)
                y[i] = x[i] + other[i];
            break;
        }
        case Kind::Dense: {
            // The input's size equals the row length the weights were checked against when
            // loading, so row u starts at u * n.
            const size_t n = x.size();
            for (size_t u = 0; u < size_t(out[0]); ++u) {
                const float *w = layer.weights.data() + u * n;
                float sum = 0;
                for (size_t i = 0; i < n; ++i)
                    sum += w[i] * x[i];
                y[u] = sum + layer.bias[u];
            }
            break;
        }
        }
    }
    return {values[size_t(m_embedding)], values[size_t(m_tags)]};
}

// Checks the loaded network as well as the patch, because parse() accepts other input and output
// shapes. A patch must have exactly 187 * 96 = 17952 values. On a mismatch there is no prediction,
// and the analyzer passes over that patch.
std::optional<SonicPrediction> SonicNetwork::predict(std::span<const float> patch) const
{
    if (inputShape() != Shape {1, kPatchFrames, kBands} || patch.size() != size_t(kPatchFrames) * kBands
        || outputSize(0) < kEmbeddingSize || outputSize(1) < kTagCount)
        return std::nullopt;
    return run(patch);
}

} // namespace velmo
