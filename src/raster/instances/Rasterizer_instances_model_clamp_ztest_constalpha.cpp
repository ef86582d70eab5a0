// Instances of the triangle template: model faces with a transparency, keyed or not; clamped, depth tested.
#define MODEL_ADDRESS TexAddress_Clamp
#define MODEL_ZTEST true
#define MODEL_GROUP MODEL_CONSTANT_ALPHA
#include "Rasterizer_instances_model.inc"
