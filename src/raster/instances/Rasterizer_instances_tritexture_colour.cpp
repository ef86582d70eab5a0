// Instances of the triangle template: three-texture ground faces drawn into a colour buffer
// alone.
#define TRITEXTURE_ZTEST false
#include "Rasterizer_instances_tritexture.inc"
