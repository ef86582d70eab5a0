// Instances of the triangle template: three-texture ground faces drawn with a depth buffer.
#define TRITEXTURE_ZTEST true
#include "Rasterizer_instances_tritexture.inc"
