// Instances of the triangle template: single-texture ground faces of kind 2 on tiles with a shadow texture.
#define TEXTURED_TRANSFORM true
#define TEXTURED_SHADOW true
#define TEXTURED_TRANSLUCENT_ZWRITE true
#include "Rasterizer_instances_textured.inc"
