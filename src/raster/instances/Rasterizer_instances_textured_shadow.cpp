// Instances of the triangle template: single-texture ground faces of kind 3 on tiles with a shadow texture.
#define TEXTURED_TRANSFORM false
#define TEXTURED_SHADOW true
#define TEXTURED_TRANSLUCENT_ZWRITE false
#include "Rasterizer_instances_textured.inc"
