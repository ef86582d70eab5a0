// Instances of the triangle template: model faces with a transparency, keyed or not; clamped, without a depth buffer.
#define MODEL_ADDRESS TexAddress_Clamp
#define MODEL_ZTEST false
#define MODEL_GROUP MODEL_CONSTANT_ALPHA
#include "Rasterizer_instances_model.inc"
