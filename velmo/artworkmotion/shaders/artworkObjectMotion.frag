#version 440
// Moves cut-out pieces of the artwork rigidly along their loops, back to
// front. Where a piece leaves its place, a softened blend of what lies just
// outside it shows through. Protected rectangles always show the still.
layout(location = 0) in vec2 coord;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // width, height [points], time [s]
    vec4 sizeTime;
    // layers, protected rectangles
    vec4 counts;
    // 28 floats a layer
    vec4 layers[84];
    vec4 protectedRegions[8];
    vec4 regions[4];
    // left, top, right, bottom
    vec4 layerBounds[12];
};
layout(binding = 1) uniform sampler2D source;

const float kTau = 6.2831853;
// Softened edges fade over this much of the side.
const float kFeather = 0.014;
// No sample further away than this much of the side.
const float kReach = 0.45;

// One layer unpacked from its seven vectors, its edges ready: the outline
// winds positively, so inside lies left of every edge.
struct Layer {
    int n;
    vec2 pivot;
    vec2 travel;
    float rotation;
    float scale;
    float duration;
    float phase;
    float impact;
    vec2 middle;
    vec2 v[8];
    // Unit direction of edge k (vertex k to the next one); zero when empty.
    vec2 edge[8];
    float feathered[8];
};

Layer unpack(int i)
{
    vec4 l0 = layers[i * 7];
    vec4 l1 = layers[i * 7 + 1];
    vec4 l2 = layers[i * 7 + 2];
    vec4 l3 = layers[i * 7 + 3];
    vec4 l4 = layers[i * 7 + 4];
    vec4 l5 = layers[i * 7 + 5];
    vec4 l6 = layers[i * 7 + 6];
    Layer layer;
    layer.n = int(clamp(floor(l0.x + 0.5), 0.0, 8.0));
    layer.pivot = l0.yz;
    layer.travel = vec2(l0.w, l1.x);
    layer.rotation = l1.y;
    layer.scale = max(l1.z, 0.0);
    layer.duration = max(l1.w, 0.5);
    layer.phase = l2.x;
    layer.impact = l6.y;
    layer.v[0] = l2.yz;
    layer.v[1] = vec2(l2.w, l3.x);
    layer.v[2] = l3.yz;
    layer.v[3] = vec2(l3.w, l4.x);
    layer.v[4] = l4.yz;
    layer.v[5] = vec2(l4.w, l5.x);
    layer.v[6] = l5.yz;
    layer.v[7] = vec2(l5.w, l6.x);
    float mask = l6.z;
    vec2 sum = vec2(0.0);
    for (int k = 0; k < 8; ++k) {
        bool inside = k < layer.n;
        vec2 next = k + 1 < layer.n ? layer.v[k + 1 < 8 ? k + 1 : 7] : layer.v[0];
        vec2 e = next - layer.v[k];
        float len = length(e);
        layer.edge[k] = inside && len > 1e-5 ? e / len : vec2(0.0);
        layer.feathered[k] = mod(floor(mask / exp2(float(k))), 2.0);
        sum += inside ? layer.v[k] : vec2(0.0);
    }
    layer.middle = sum / max(float(layer.n), 1.0);
    return layer;
}

// How far along its loop a layer is: 0 at rest, 1 at the far point.
float loopAmount(Layer layer, float t)
{
    float u = fract(t / layer.duration + layer.phase / kTau);
    if (layer.impact > 0.5) {
        // A strike in the first eighth, a slow return over the rest.
        if (u < 0.125) {
            float s = 1.0 - u / 0.125;
            return 1.0 - s * s * s;
        }
        float r = (u - 0.125) / 0.875;
        return 1.0 - r * r * (3.0 - 2.0 * r);
    }
    return 0.5 - 0.5 * cos(kTau * u);
}

// How much of the point lies inside the outline at rest, feathered edges
// soft.
float coverage(Layer layer, vec2 x, float pixel)
{
    if (layer.n < 3)
        return 0.0;
    float cover = 1.0;
    for (int k = 0; k < 8; ++k) {
        if (k < layer.n && dot(layer.edge[k], layer.edge[k]) > 0.0) {
            vec2 a = layer.v[k];
            float d = layer.edge[k].x * (x.y - a.y) - layer.edge[k].y * (x.x - a.x);
            cover *= layer.feathered[k] > 0.5 ? smoothstep(0.0, kFeather, d) : smoothstep(-pixel, pixel, d);
        }
    }
    return cover;
}

// Where the point at `q` comes from while the layer is `amount` along.
vec2 restingPoint(Layer layer, vec2 q, float amount)
{
    float angle = -layer.rotation * amount;
    vec2 d = (q - layer.pivot - layer.travel * amount) / (1.0 + layer.scale * amount);
    float c = cos(angle);
    float s = sin(angle);
    return layer.pivot + vec2(c * d.x - s * d.y, s * d.x + c * d.y);
}

vec4 still(vec2 p, vec2 origin)
{
    return texture(source, clamp(clamp(p, origin - kReach, origin + kReach), 0.0, 1.0));
}

// What shows where the layer has left: the colours just outside its outline
// on the way out from its middle, blurred along the edge.
vec4 uncovered(Layer layer, vec2 p)
{
    vec2 way = p - layer.middle;
    float len = length(way);
    vec2 dir = len > 1e-4 ? way / len : vec2(1.0, 0.0);
    float exit = 1.5;
    for (int k = 0; k < 8; ++k) {
        if (k < layer.n) {
            vec2 a = layer.v[k];
            vec2 e = layer.edge[k];
            float inside = e.x * (layer.middle.y - a.y) - e.y * (layer.middle.x - a.x);
            float rate = e.x * dir.y - e.y * dir.x;
            if (rate < -1e-5)
                exit = min(exit, -inside / rate);
        }
    }
    vec2 ring = layer.middle + dir * (exit + kFeather * 1.5);
    vec2 side = vec2(-dir.y, dir.x) * 0.025;
    return (still(ring, p) * 2.0 + still(ring + side, p) + still(ring - side, p) + still(ring + dir * 0.02, p) * 2.0)
        / 6.0;
}

bool isProtected(vec2 p)
{
    int count = int(clamp(floor(counts.y + 0.5), 0.0, 8.0));
    for (int i = 0; i < 8; ++i) {
        if (i >= count)
            break;
        vec4 r = protectedRegions[i];
        if (p.x >= r.x && p.y >= r.y && p.x <= r.x + r.z && p.y <= r.y + r.w)
            return true;
    }
    return false;
}

void main()
{
    vec2 p = coord;
    vec4 color = texture(source, p);
    if (!isProtected(p)) {
        float t = sizeTime.z;
        float pixel = 0.75 / max(min(sizeTime.x, sizeTime.y), 1.0);
        int count = int(clamp(floor(counts.x + 0.5), 0.0, 12.0));
        for (int i = 0; i < 12; ++i) {
            if (i >= count)
                break;
            vec4 bounds = layerBounds[i];
            if (p.x < bounds.x || p.y < bounds.y || p.x > bounds.z || p.y > bounds.w)
                continue;
            Layer layer = unpack(i);
            float rest = coverage(layer, p, pixel);
            if (rest > 0.0)
                color = mix(color, uncovered(layer, p), rest);
            vec2 from = clamp(restingPoint(layer, p, loopAmount(layer, t)), p - kReach, p + kReach);
            float moved = coverage(layer, from, pixel);
            if (moved > 0.0)
                color = mix(color, still(from, p), moved);
        }
    }
    fragColor = color * qt_Opacity;
}
