// The network reader and evaluator against a straightforward computation of
// the same layers, and files it must refuse.
#include "tests/radio/model_file.h"
#include "velmo/radio/sonic_network.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <map>

using namespace velmo;
using velmo::test::ModelFile;

namespace {

// A value in double precision, indexed the obvious way.
struct Value {
    // The shape is [c, t, f], and v holds c * t * f numbers, all zero to start with.
    int c = 0, t = 0, f = 0;
    std::vector<double> v;
    Value(int c_, int t_, int f_) : c(c_), t(t_), f(f_), v(size_t(c_ * t_ * f_)) { }
    // Channel varies slowest and frequency fastest, the same order as the flat input vector. In a
    // [2, 3, 4] value, (1, 2, 3) lands at (1 * 3 + 2) * 4 + 3 = 23, the last of its 24 numbers.
    double &at(int ci, int ti, int fi) { return v[size_t((ci * t + ti) * f + fi)]; }
    double get(int ci, int ti, int fi) const { return v[size_t((ci * t + ti) * f + fi)]; }
    int dim(int axis) const { return axis == 0 ? c : (axis == 1 ? t : f); }
};

// Gives back a reference to the coordinate the axis names, so batchNorm() can read it and pool()
// can overwrite it. Any axis other than 0 or 1 means frequency.
int &index(int axis, int &ci, int &ti, int &fi)
{
    return axis == 0 ? ci : (axis == 1 ? ti : fi);
}

// Each of the four parameter vectors has one number per position along the axis, so k picks the
// same entry for all values that share that position. The 0.001 keeps the divisor above zero where
// a variance is zero.
Value batchNorm(const ModelFile &m, const QString &name, const Value &x, int axis)
{
    const auto g = m.values(name + ".gamma"), b = m.values(name + ".beta");
    const auto mu = m.values(name + ".mean"), var = m.values(name + ".variance");
    Value y = x;
    for (int ci = 0; ci < x.c; ++ci)
        for (int ti = 0; ti < x.t; ++ti)
            for (int fi = 0; fi < x.f; ++fi) {
                const size_t k = size_t(index(axis, ci, ti, fi));
                y.at(ci, ti, fi) = (x.get(ci, ti, fi) - mu[k]) / std::sqrt(var[k] + 0.001) * g[k] + b[k];
            }
    return y;
}

// Weights are laid out [filter, input channel, time, frequency], and the kernel is not flipped.
// Only time can be padded: on a [1, 12, 10] input, 4 filters of 3 by 4 with `same` give [4, 12,
// 7].
Value conv(const ModelFile &m, const QString &name, const Value &x, int filters, int kt, int kf, bool same)
{
    const auto w = m.values(name + ".w"), bias = m.values(name + ".b");
    // An even kernel has its extra padding at the end: kt = 4 puts (4 - 1) / 2 = 1 step before the
    // input and leaves 2 after it.
    const int before = same ? (kt - 1) / 2 : 0;
    Value y(filters, same ? x.t : x.t - kt + 1, x.f - kf + 1);
    for (int o = 0; o < y.c; ++o)
        for (int ti = 0; ti < y.t; ++ti)
            for (int fi = 0; fi < y.f; ++fi) {
                double sum = bias[size_t(o)];
                for (int ci = 0; ci < x.c; ++ci)
                    for (int i = 0; i < kt; ++i)
                        for (int j = 0; j < kf; ++j) {
                            const int source = ti + i - before;
                            // Skipping steps outside the input amounts to padding with zeros.
                            // Without `same` the condition holds throughout, as y.t is already
                            // short enough.
                            if (source >= 0 && source < x.t)
                                sum += w[size_t(((o * x.c + ci) * kt + i) * kf + j)] * x.get(ci, source, fi + j);
                        }
                y.at(o, ti, fi) = sum;
            }
    return y;
}

// Pools over the whole axis, which stays in the shape with length 1, so the result can still go to
// concatChannels() or conv().
Value pool(const Value &x, int axis, bool max)
{
    Value y(axis == 0 ? 1 : x.c, axis == 1 ? 1 : x.t, axis == 2 ? 1 : x.f);
    for (int ci = 0; ci < y.c; ++ci)
        for (int ti = 0; ti < y.t; ++ti)
            for (int fi = 0; fi < y.f; ++fi) {
                // Starting from minus infinity rather than zero keeps the maximum right where all
                // values are negative.
                double best = -INFINITY, sum = 0;
                for (int k = 0; k < x.dim(axis); ++k) {
                    int a = ci, b = ti, c = fi;
                    // The pooled coordinate is 0 in the loops above and runs through k here. The
                    // change is made to copies, since writing to ci, ti or fi would upset those
                    // loops.
                    index(axis, a, b, c) = k;
                    best = std::max(best, x.get(a, b, c));
                    sum += x.get(a, b, c);
                }
                y.at(ci, ti, fi) = max ? best : sum / x.dim(axis);
            }
    return y;
}

// With channel the slowest index, placing b's numbers after a's is the whole concatenation. Both
// must have the same t and f, which are taken from a.
Value concatChannels(const Value &a, const Value &b)
{
    Value y(a.c + b.c, a.t, a.f);
    std::copy(a.v.begin(), a.v.end(), y.v.begin());
    std::copy(b.v.begin(), b.v.end(), y.v.begin() + ptrdiff_t(a.v.size()));
    return y;
}

// Reads x flattened in storage order, with the weights laid out [unit, input]. A [2, 8, 1] value
// counts as 16 inputs. The result is [units, 1, 1], so it can be joined to pooled channels.
Value dense(const ModelFile &m, const QString &name, const Value &x, int units)
{
    const auto w = m.values(name + ".w"), bias = m.values(name + ".b");
    Value y(units, 1, 1);
    for (int u = 0; u < units; ++u) {
        double sum = bias[size_t(u)];
        for (size_t i = 0; i < x.v.size(); ++i)
            sum += w[u * x.v.size() + i] * x.v[i];
        y.v[size_t(u)] = sum;
    }
    return y;
}

// Takes x by value, so the caller's copy keeps its numbers.
Value map(Value x, double (*f)(double))
{
    for (double &v : x.v)
        v = f(v);
    return x;
}
double relu(double v)
{
    return std::max(v, 0.0);
}
double sigmoid(double v)
{
    return 1 / (1 + std::exp(-v));
}

// Every layer kind, with odd and even kernels, pooling over each axis,
// concatenation over channels and frequency, and a residual addition.
ModelFile everyLayerKind()
{
    ModelFile m(74);
    m.setInput("x", 1, 12, 10);
    // RefusesDamagedFiles picks layers by their place in this list, counting from 0: 1 is c1, 2 is
    // r1, 4 is p1, 7 is cat and 10 is res. A layer added or moved ahead of these changes what
    // those cases edit.
    m.batchNorm("x", "bn0", 2, 10);
    // Time is padded and frequency is not, so [1, 12, 10] becomes [4, 12, 10 - 4 + 1 = 7].
    m.conv("bn0", "c1", 1, 4, 3, 4, true);
    m.simple("relu", {"c1"}, "r1");
    m.batchNorm("r1", "bn1", 0, 4);
    m.simple("maxpool", {"bn1"}, "p1", 2);
    m.simple("meanpool", {"x"}, "m0", 2);
    m.conv("m0", "c2", 1, 3, 4, 1, true);
    // p1 is [4, 12, 1] and c2 is [3, 12, 1], so cat is [7, 12, 1]. c3 then makes 7 channels and
    // keeps the 12 steps, because the addition in res needs equal shapes.
    m.simple("concat", {"p1", "c2"}, "cat", 0);
    m.conv("cat", "c3", 7, 7, 3, 1, true);
    m.simple("relu", {"c3"}, "r3");
    m.simple("add", {"r3", "cat"}, "res");
    // Without padding 12 steps become 12 - 5 + 1 = 8, which gives d0 its 2 * 8 = 16 inputs.
    m.conv("res", "c4", 7, 2, 5, 1, false);
    m.simple("maxpool", {"res"}, "mx", 1);
    m.simple("meanpool", {"res"}, "mn", 1);
    m.simple("concat", {"mx", "mn"}, "pool", 0);
    m.dense("c4", "d0", 16, 3);
    // Pooling res over time gives 7 maxima and 7 means. With the 3 units of d0 that makes 17
    // channels, the size bn2 and embedding are declared with.
    m.simple("concat", {"pool", "d0"}, "joined", 0);
    m.batchNorm("joined", "bn2", 0, 17);
    m.simple("concat", {"c4", "c4"}, "wide", 2); // [2, 8, 2]
    m.simple("maxpool", {"wide"}, "wmax", 2);
    m.dense("bn2", "embedding", 17, 200);
    m.dense("embedding", "logits", 200, 50);
    m.simple("sigmoid", {"logits"}, "tags");
    m.setOutputs("embedding", "tags");
    return m;
}

// The tolerance is relative, with a floor for values near zero: a wanted 2 allows 2e-4, and
// anything below 0.01 in size allows 1e-6. A wrong size ends only this helper, before the loop
// could index past the shorter vector; the calling test goes on.
void expectClose(const std::vector<float> &got, const Value &want)
{
    ASSERT_EQ(got.size(), want.v.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want.v[i], 1e-4 * std::max(std::abs(want.v[i]), 1e-2)) << "value " << i;
}

} // namespace

TEST(SonicNetwork, EveryLayerKindAgreesWithAStraightforwardComputation)
{
    const ModelFile m = everyLayerKind();
    const auto network = SonicNetwork::parse(m.bytes());
    ASSERT_TRUE(network.ok()) << network.error().message.toStdString();

    // A fixed seed gives the same input on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> draw(-2, 2);
    std::vector<float> input(120);
    Value x(1, 12, 10);
    // The draw is stored as a float first and widened afterwards, so both computations start from
    // exactly the same numbers.
    for (size_t i = 0; i < input.size(); ++i)
        x.v[i] = input[i] = draw(random);

    // From here the graph of everyLayerKind() is repeated by hand with the same names and sizes. A
    // change to a layer there that feeds an output has to be made here too.
    const Value r1 = map(conv(m, "c1", batchNorm(m, "bn0", x, 2), 4, 3, 4, true), relu);
    const Value cat
        = concatChannels(pool(batchNorm(m, "bn1", r1, 0), 2, true), conv(m, "c2", pool(x, 2, false), 3, 4, 1, true));
    Value res = map(conv(m, "c3", cat, 7, 3, 1, true), relu);
    // The residual addition goes element by element, which works on the flat vectors because res
    // and cat are both [7, 12, 1].
    for (size_t i = 0; i < res.v.size(); ++i)
        res.v[i] += cat.v[i];
    const Value c4 = conv(m, "c4", res, 2, 5, 1, false);
    const Value joined = concatChannels(concatChannels(pool(res, 1, true), pool(res, 1, false)), dense(m, "d0", c4, 3));
    const Value embedding = dense(m, "embedding", batchNorm(m, "bn2", joined, 0), 200);
    const Value tags = map(dense(m, "logits", embedding, 50), sigmoid);

    const SonicPrediction got = (*network)->run(input);
    expectClose(got.embedding, embedding);
    expectClose(got.tags, tags);
    // The real patch shape is what predict() takes; this network has another.
    EXPECT_FALSE((*network)->predict(input).has_value());
}

// A patch is 187 * 96 = 17952 numbers. One that is 95 wide has 17765 and must yield no prediction.
TEST(SonicNetwork, PredictsOnePatchOfTheRealShape)
{
    const auto network = SonicNetwork::parse(test::patchNetwork(1).bytes());
    ASSERT_TRUE(network.ok()) << network.error().message.toStdString();
    const std::vector<float> patch(187 * 96, 0.5f);
    const auto prediction = (*network)->predict(patch);
    ASSERT_TRUE(prediction.has_value());
    EXPECT_EQ(prediction->embedding.size(), 200u);
    EXPECT_EQ(prediction->tags.size(), 50u);
    EXPECT_FALSE((*network)->predict(std::vector<float>(187 * 95)).has_value());
}

TEST(SonicNetwork, RefusesDamagedFiles)
{
    const ModelFile m = everyLayerKind();
    const QByteArray good = m.bytes();
    // Each edit gets its own copy of the sound header, which is then written out with the model's
    // data, so one case cannot affect another.
    const auto edited = [&](auto edit) {
        QJsonObject header = m.header();
        edit(header);
        return m.bytes(header);
    };
    // toObject() returns a copy, so the changed entry has to be put back into the tensors, and the
    // tensors back into the header.
    const auto setTensor = [](QJsonObject &header, const QString &name, const QString &key, QJsonValue value) {
        QJsonObject tensors = header["tensors"].toObject();
        QJsonObject entry = tensors[name].toObject();
        entry[key] = value;
        tensors[name] = entry;
        header["tensors"] = tensors;
    };
    // Each of the three changes one byte in its own copy; `good` keeps its contents, as QByteArray
    // detaches on writing.
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    QByteArray wrongVersion = good;
    wrongVersion[8] = 2;
    QByteArray longHeader = good;
    longHeader[15] = 0x7f;

    const std::vector<std::pair<const char *, QByteArray>> cases {
        {"empty", {}},
        {"wrong magic", wrongMagic},
        {"wrong version", wrongVersion},
        {"header longer than the file", longHeader},
        {"truncated weights", good.left(good.size() - 4)},
        {"truncated header", good.left(40)},
        {"header not JSON", edited([](QJsonObject &) {}).replace("\"layers\"", "\"layers}")},
        {"conv weights of the wrong shape", edited([&](QJsonObject &h) {
             // c1 has 4 filters over 1 channel with a 3 by 4 kernel, so a last dimension of 5
             // contradicts the layer.
             setTensor(h, "c1.w", "shape", QJsonArray {4, 1, 3, 5});
         })},
        {"dense of the wrong input size", edited([&](QJsonObject &h) {
             // c4 flattens to 16 numbers, not 15. The smaller shape needs only 45 of the 48 stored
             // weights, so running out of data is not what gives it away.
             setTensor(h, "d0.w", "shape", QJsonArray {3, 15});
         })},
        {"offset past the data", edited([&](QJsonObject &h) { setTensor(h, "logits.b", "offset", m.data().size()); })},
        {"unaligned offset", edited([&](QJsonObject &h) { setTensor(h, "c1.b", "offset", 2); })},
        {"negative offset", edited([&](QJsonObject &h) { setTensor(h, "c1.b", "offset", -4); })},
        {"missing tensor", edited([](QJsonObject &h) {
             QJsonObject t = h["tensors"].toObject();
             t.remove("bn0.beta");
             h["tensors"] = t;
         })},
        {"missing output", edited([](QJsonObject &h) {
             h["outputs"] = QJsonObject {{"embedding", "embedding"}};
         })},
        {"output of no value", edited([](QJsonObject &h) {
             h["outputs"] = QJsonObject {{"embedding", "embedding"}, {"tags", "nothing"}};
         })},
        {"unknown layer", edited([](QJsonObject &h) {
             QJsonArray l = h["layers"].toArray();
             QJsonObject o = l[2].toObject();
             o["type"] = "softmax";
             l[2] = o;
             h["layers"] = l;
         })},
        {"value read before it is made", edited([](QJsonObject &h) {
             QJsonArray l = h["layers"].toArray();
             // Without c1, the relu that follows reads a value no layer has made.
             l.removeAt(1);
             h["layers"] = l;
         })},
        {"value made twice", edited([](QJsonObject &h) {
             QJsonArray l = h["layers"].toArray();
             // The repeated relu has a valid input; the fault lies only in making r1 a second
             // time.
             l.append(l[2]);
             h["layers"] = l;
         })},
        {"addition of different shapes", edited([](QJsonObject &h) {
             QJsonArray l = h["layers"].toArray();
             QJsonObject o = l[10].toObject();
             // r3 is [7, 12, 1] and c2 is [3, 12, 1].
             o["inputs"] = QJsonArray {"r3", "c2"};
             l[10] = o;
             h["layers"] = l;
         })},
        {"concatenation of different shapes", edited([](QJsonObject &h) {
             QJsonArray l = h["layers"].toArray();
             QJsonObject o = l[7].toObject();
             // Joined over channels, the other axes must agree, but c1 has 7 frequencies and c2
             // has 1.
             o["inputs"] = QJsonArray {"c1", "c2"};
             l[7] = o;
             h["layers"] = l;
         })},
        {"pooling axis out of range", edited([](QJsonObject &h) {
             QJsonArray l = h["layers"].toArray();
             QJsonObject o = l[4].toObject();
             o["axis"] = 3;
             l[4] = o;
             h["layers"] = l;
         })},
        {"kernel wider than its input", edited([](QJsonObject &h) {
             QJsonArray l = h["layers"].toArray();
             QJsonObject o = l[1].toObject();
             // The input has 10 frequencies and that axis is not padded, so a width of 11 would
             // leave 10 - 11 + 1 = 0 positions.
             o["kernel"] = QJsonArray {4, 3, 11};
             l[1] = o;
             h["layers"] = l;
         })},
        {"input without a shape", edited([](QJsonObject &h) {
             h["input"] = QJsonObject {{"name", "x"}};
         })},
    };
    // The unedited file has to parse, or the refusals below would prove nothing about the edits.
    ASSERT_TRUE(SonicNetwork::parse(good).ok());
    // Expectations rather than assertions let the remaining cases run after one fails, and the
    // name tells which it was. The error is read only when there is one.
    for (const auto &[name, bytes] : cases) {
        const auto network = SonicNetwork::parse(bytes);
        EXPECT_FALSE(network.ok()) << name;
        if (!network.ok()) {
            EXPECT_TRUE(network.error().message.startsWith("The music-tagging model cannot be read")) << name;
        }
    }
    EXPECT_FALSE(SonicNetwork::read("/nonexistent/MSD_musicnn.vmodel").ok());
}
