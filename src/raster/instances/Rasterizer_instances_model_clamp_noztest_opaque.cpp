// Instances of the triangle template: model opaque faces, keyed or not; clamped, without a depth buffer.
#define MODEL_ADDRESS TexAddress_Clamp
#define MODEL_ZTEST false
#define MODEL_GROUP MODEL_OPAQUE
#include "Rasterizer_instances_model.inc"
