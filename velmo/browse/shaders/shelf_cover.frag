#version 440
// A shelf cover, flattened into its layer: darkened by its distance from
// the centre and faded out towards the stage's left and right edges.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // Added to each colour channel.
    float brightness;
    // From the layer's points to the stage's, in perspective.
    mat4 toStage;
    vec2 itemSize;
    float stageWidth;
};
layout(binding = 1) uniform sampler2D source;

// Clear at the edges, 0.52 at 5.5 % in, whole from 15 % in.
float edgeFade(float u)
{
    float v = min(u, 1.0 - u);
    if (v <= 0.0)
        return 0.0;
    if (v < 0.055)
        return 0.52 * v / 0.055;
    if (v < 0.15)
        return mix(0.52, 1.0, (v - 0.055) / 0.095);
    return 1.0;
}

void main()
{
    vec4 colour = texture(source, qt_TexCoord0);
    colour.rgb = clamp(colour.rgb + brightness * colour.a, vec3(0.0), vec3(colour.a));
    vec4 onStage = toStage * vec4(qt_TexCoord0 * itemSize, 0.0, 1.0);
    float fade = stageWidth > 0.0 ? edgeFade(onStage.x / onStage.w / stageWidth) : 1.0;
    fragColor = colour * fade * qt_Opacity;
}
