#version 440
// Content fades out as it passes under a pinned header: transparent above
// `fadeEnd - fadeLength`, whole below `fadeEnd` (both in pixels from the
// top). With `covering` 1 the source is what lies under the content, drawn
// over it the other way round.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float height;
    float fadeEnd;
    float fadeLength;
    float covering;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    float y = qt_TexCoord0.y * height;
    float keep = smoothstep(fadeEnd - fadeLength, fadeEnd, y);
    keep = mix(keep, 1.0 - keep, covering);
    fragColor = texture(source, qt_TexCoord0) * keep * qt_Opacity;
}
