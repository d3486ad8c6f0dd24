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
};
layout(binding = 1) uniform sampler2D source;

const float kTau = 6.2831853;
// Softened edges fade over this much of the side.
const float kFeather = 0.014;
// No sample further away than this much of the side.
const float kReach = 0.45;

// Integer operations that every shading language version has.
float param(int layer, int index)
{
    int k = layer * 28 + index;
    int slot = k / 4;
    int c = k - slot * 4;
    vec4 q = layers[slot];
    return c == 0 ? q.x : (c == 1 ? q.y : (c == 2 ? q.z : q.w));
}

int following(int v, int n)
{
    return v + 1 < n ? v + 1 : 0;
}

int countOf(float value, float most)
{
    return int(clamp(floor(value + 0.5), 0.0, most));
}

bool isFeathered(float mask, int edge)
{
    return mod(floor(mask / exp2(float(edge))), 2.0) > 0.5;
}

vec2 vertexAt(int layer, int v)
{
    return vec2(param(layer, 9 + 2 * v), param(layer, 10 + 2 * v));
}

int vertexCount(int layer)
{
    return countOf(param(layer, 0), 8.0);
}

// How far along its loop a layer is: 0 at rest, 1 at the far point.
float loopAmount(int layer, float t)
{
    float duration = max(param(layer, 7), 0.5);
    float u = fract(t / duration + param(layer, 8) / kTau);
    if (param(layer, 25) > 0.5) {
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

// How much of the point lies inside the layer's outline at rest, its
// feathered edges soft; the outline winds positively, so inside is left.
float coverage(int layer, vec2 x, float pixel)
{
    int n = vertexCount(layer);
    if (n < 3)
        return 0.0;
    float mask = param(layer, 26);
    float cover = 1.0;
    for (int v = 0; v < 8; ++v) {
        if (v >= n)
            break;
        vec2 a = vertexAt(layer, v);
        vec2 e = vertexAt(layer, following(v, n)) - a;
        float len = length(e);
        if (len < 1e-5)
            continue;
        float d = (e.x * (x.y - a.y) - e.y * (x.x - a.x)) / len;
        if (isFeathered(mask, v))
            cover *= smoothstep(0.0, kFeather, d);
        else
            cover *= smoothstep(-pixel, pixel, d);
    }
    return cover;
}

// Where the point at `q` comes from while the layer is `amount` along.
vec2 restingPoint(int layer, vec2 q, float amount)
{
    vec2 pivot = vec2(param(layer, 1), param(layer, 2));
    vec2 travel = vec2(param(layer, 3), param(layer, 4)) * amount;
    float angle = -param(layer, 5) * amount;
    float grow = 1.0 + max(param(layer, 6), 0.0) * amount;
    vec2 d = (q - pivot - travel) / grow;
    float c = cos(angle);
    float s = sin(angle);
    return pivot + vec2(c * d.x - s * d.y, s * d.x + c * d.y);
}

vec4 still(vec2 p, vec2 origin)
{
    return texture(source, clamp(clamp(p, origin - kReach, origin + kReach), 0.0, 1.0));
}

// What shows where the layer has left: the colours just outside its outline
// on the way out from its middle, blurred along the edge.
vec4 uncovered(int layer, vec2 p)
{
    int n = vertexCount(layer);
    vec2 middle = vec2(0.0);
    for (int v = 0; v < 8; ++v) {
        if (v >= n)
            break;
        middle += vertexAt(layer, v);
    }
    middle /= float(n);
    vec2 way = p - middle;
    float len = length(way);
    vec2 dir = len > 1e-4 ? way / len : vec2(1.0, 0.0);
    float exit = 2.0;
    for (int v = 0; v < 8; ++v) {
        if (v >= n)
            break;
        vec2 a = vertexAt(layer, v);
        vec2 e = vertexAt(layer, following(v, n)) - a;
        float el = length(e);
        if (el < 1e-5)
            continue;
        float inside = (e.x * (middle.y - a.y) - e.y * (middle.x - a.x)) / el;
        float rate = (e.x * dir.y - e.y * dir.x) / el;
        if (rate < -1e-5)
            exit = min(exit, -inside / rate);
    }
    vec2 ring = middle + dir * (min(exit, 1.5) + kFeather * 1.5);
    vec2 side = vec2(-dir.y, dir.x) * 0.025;
    return (still(ring, p) * 2.0 + still(ring + side, p) + still(ring - side, p)
               + still(ring + dir * 0.02, p) * 2.0)
        / 6.0;
}

bool isProtected(vec2 p)
{
    int count = countOf(counts.y, 8.0);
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
        int count = countOf(counts.x, 12.0);
        for (int i = 0; i < 12; ++i) {
            if (i >= count)
                break;
            float rest = coverage(i, p, pixel);
            if (rest > 0.0)
                color = mix(color, uncovered(i, p), rest);
            vec2 from = restingPoint(i, p, loopAmount(i, t));
            from = clamp(from, p - kReach, p + kReach);
            float moved = coverage(i, from, pixel);
            if (moved > 0.0)
                color = mix(color, still(from, p), moved);
        }
    }
    fragColor = color * qt_Opacity;
}
