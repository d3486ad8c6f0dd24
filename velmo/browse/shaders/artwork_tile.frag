#version 440
// One artwork tile in one pass: the cover cropped to fill (or the glass
// placeholder), clipped to a rounded rectangle, with its inner border.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 itemSize;
    vec2 cropScale;
    float radius;
    float hasImage;
    vec4 fill;
    vec4 tintStart;
    vec4 tintEnd;
    vec4 placeholderA;
    vec4 placeholderB;
    vec4 rimStart;
    vec4 rimEnd;
    vec4 border;
};
layout(binding = 1) uniform sampler2D source;

vec4 over(vec4 top, vec4 bottom)
{
    return top + bottom * (1.0 - top.a);
}

void main()
{
    vec2 uv = qt_TexCoord0;
    // Distance to the rounded outline, in pixels (negative inside).
    vec2 p = (uv - 0.5) * itemSize;
    float r = min(radius, 0.5 * min(itemSize.x, itemSize.y));
    vec2 q = abs(p) - (0.5 * itemSize - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float inside = clamp(0.5 - d, 0.0, 1.0);
    float line = inside - clamp(-0.5 - d, 0.0, 1.0);

    // Diagonal position in the unit square, top-leading to bottom-trailing.
    float t = 0.5 * (uv.x + uv.y);
    vec4 colour;
    if (hasImage > 0.5) {
        colour = texture(source, (uv - 0.5) * cropScale + 0.5);
    } else {
        vec4 tint = t < 0.5 ? tintStart * (1.0 - 2.0 * t) : tintEnd * (2.0 * t - 1.0);
        vec4 placeholder = t < 0.5 ? mix(placeholderA, placeholderB, 2.0 * t) : placeholderB * (2.0 - 2.0 * t);
        colour = over(placeholder, over(tint, fill));
        colour = mix(colour, over(mix(rimStart, rimEnd, t), colour), line);
    }
    colour = mix(colour, over(border, colour), line);
    fragColor = colour * inside * qt_Opacity;
}
