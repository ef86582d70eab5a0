// Instances of the triangle template: single-texture ground faces of kind 2 (one texture with its own scale and offset).
#define TEXTURED_TRANSFORM true
#define TEXTURED_SHADOW false
#define TEXTURED_TRANSLUCENT_ZWRITE true
#include "Rasterizer_instances_textured.inc"
