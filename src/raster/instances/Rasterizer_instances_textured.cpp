// Instances of the triangle template: single-texture ground faces of kind 3 (one texture at the tile's scale).
#define TEXTURED_TRANSFORM false
#define TEXTURED_SHADOW false
#define TEXTURED_TRANSLUCENT_ZWRITE false
#include "Rasterizer_instances_textured.inc"
