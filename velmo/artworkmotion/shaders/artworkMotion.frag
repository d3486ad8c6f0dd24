#version 440
// Plays a texture inside the recipe's regions, faded in from their edges:
// flicker on the warm colours of a flame, ripples of water, drifting cloud,
// swaying foliage or a pulse of light. Protected rectangles show the still.
layout(location = 0) in vec2 coord;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // width, height [points], time [s]
    vec4 sizeTime;
    // 0, protected rectangles, effect (flame 0 … light 4), regions
    vec4 counts;
    vec4 layers[84];
    vec4 protectedRegions[8];
    vec4 regions[4];
    // left, top, right, bottom
    vec4 layerBounds[12];
};
layout(binding = 1) uniform sampler2D source;

// No sample further away than this much of the side.
const float kReach = 0.03;

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x),
        u.y);
}

// 1 well inside the region, fading to 0 at its edges.
float regionMask(vec4 r, vec2 p)
{
    if (r.z <= 0.0 || r.w <= 0.0)
        return 0.0;
    float feather = max(0.18 * min(r.z, r.w), 0.004);
    vec2 d = min(p - r.xy, r.xy + r.zw - p);
    return smoothstep(0.0, feather, d.x) * smoothstep(0.0, feather, d.y);
}

bool isProtected(vec2 p)
{
    int count = int(clamp(floor(counts.y + 0.5), 0.0, 4.0));
    for (int i = 0; i < 4; ++i) {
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
    vec4 base = texture(source, p);
    float mask = 0.0;
    int count = int(clamp(floor(counts.w + 0.5), 0.0, 4.0));
    for (int i = 0; i < 4; ++i) {
        if (i >= count)
            break;
        mask = max(mask, regionMask(regions[i], p));
    }
    if (mask <= 0.0 || isProtected(p)) {
        fragColor = base * qt_Opacity;
        return;
    }
    float t = sizeTime.z;
    int effect = int(floor(counts.z + 0.5));
    vec2 offset = vec2(0.0);
    float gain = 0.0;
    if (effect == 0) {
        // Only warm colours burn.
        vec3 c = base.a > 0.0 ? base.rgb / base.a : vec3(0.0);
        float warmth = clamp((c.r - c.b) * 1.6 + (c.r - 0.45), 0.0, 1.0);
        float rise = noise(vec2(p.x * 11.0, p.y * 7.0 + t * 2.6));
        offset = vec2((noise(p * 9.0 + vec2(0.0, t * 2.9)) - 0.5) * 0.014, -rise * 0.018) * warmth;
        gain = (noise(vec2(p.x * 16.0, p.y * 10.0 + t * 4.1)) - 0.35) * 0.45 * warmth;
    } else if (effect == 1) {
        offset = vec2(sin(p.y * 46.0 + t * 2.4), cos(p.x * 38.0 - t * 1.9)) * 0.006
            + (vec2(noise(p * 12.0 + t * 0.6), noise(p * 12.0 - t * 0.5)) - 0.5) * 0.008;
        gain = 0.07 * sin(p.y * 60.0 + p.x * 18.0 + t * 3.0);
    } else if (effect == 2) {
        offset = vec2(0.018 * sin(t * 0.45 + p.y * 3.0) + 0.012 * (noise(p * 4.0 + vec2(t * 0.25, 0.0)) - 0.5),
            0.004 * sin(t * 0.6 + p.x * 5.0));
        gain = (noise(p * 5.0 + vec2(t * 0.2, 0.0)) - 0.5) * 0.14;
    } else if (effect == 3) {
        offset = vec2(0.011 * sin(t * 1.4 + p.y * 9.0 + p.x * 4.0) + 0.006 * (noise(p * 18.0 + t * 0.9) - 0.5),
            0.003 * sin(t * 1.1 + p.x * 12.0));
        gain = 0.05 * sin(t * 2.0 + p.x * 30.0);
    } else {
        gain = 0.3 * (0.5 + 0.5 * sin(t * 1.6)) * (0.6 + 0.4 * noise(p * 6.0 + t * 0.3));
    }
    offset = clamp(offset * mask, -kReach, kReach);
    vec4 moved = texture(source, clamp(p + offset, 0.0, 1.0));
    moved.rgb = clamp(moved.rgb * (1.0 + gain * mask), 0.0, moved.a);
    fragColor = moved * qt_Opacity;
}
