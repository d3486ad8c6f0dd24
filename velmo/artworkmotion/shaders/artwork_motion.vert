#version 440
// The artwork's quad; the fragment shaders work in its texture coordinates,
// which are the recipe's: (0, 0) top-left, (1, 1) bottom-right.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 coord;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 sizeTime;
    vec4 counts;
    vec4 layers[84];
    vec4 protectedRegions[8];
    vec4 regions[4];
    // left, top, right, bottom
    vec4 layerBounds[12];
};
out gl_PerVertex { vec4 gl_Position; };

void main()
{
    coord = qt_MultiTexCoord0;
    gl_Position = qt_Matrix * qt_Vertex;
}
