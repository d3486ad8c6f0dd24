#pragma once

#include "platform/result.h"
#include "velmo/radio/sonic_model.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace velmo {

// A feed-forward network read from a ".vmodel" file (docs/sonic-model-format.md)
// and evaluated in plain C++. Every shape and offset is checked on reading, so
// evaluation cannot go out of bounds.
class SonicNetwork final : public SonicModel {
public:
    // Channels, time, frequency.
    using Shape = std::array<int, 3>;

    enum class LayerKind { BatchNorm, Conv2D, Relu, MaxPool, MeanPool, Concat, Add, Dense, Sigmoid };

    struct Layer {
        LayerKind kind = LayerKind::Relu;
        std::vector<int> inputs; // value slots
        int output = 0;
        int axis = 0;
        bool samePadding = false;
        Shape kernel {}; // conv: output channels, time, frequency
        std::vector<float> weights;
        std::vector<float> bias; // batch norm: the shift; weights hold the scale
    };

    static Result<std::unique_ptr<SonicNetwork>> read(const QString &path);
    static Result<std::unique_ptr<SonicNetwork>> parse(const QByteArray &bytes);

    // The declared input, and the sizes of the two outputs.
    Shape inputShape() const { return m_shapes[0]; }
    int outputSize(int which) const;

    // Runs the network on one input of inputShape() values, channel-major.
    // Gives the flattened "embedding" and "tags" values.
    SonicPrediction run(std::span<const float> input) const;

    std::optional<SonicPrediction> predict(std::span<const float> patch) const override;

private:
    SonicNetwork() = default;

    std::vector<Layer> m_layers;
    std::vector<Shape> m_shapes; // per value slot; slot 0 is the input
    int m_embedding = -1;
    int m_tags = -1;
};

} // namespace velmo
