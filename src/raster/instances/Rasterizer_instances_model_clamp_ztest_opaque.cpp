// Instances of the triangle template: model opaque faces, keyed or not; clamped, depth tested.
#define MODEL_ADDRESS TexAddress_Clamp
#define MODEL_ZTEST true
#define MODEL_GROUP MODEL_OPAQUE
#include "Rasterizer_instances_model.inc"
