// Instances of the triangle template: model translucent textures; clamped, depth tested.
#define MODEL_ADDRESS TexAddress_Clamp
#define MODEL_ZTEST true
#define MODEL_GROUP MODEL_TEXEL_ALPHA
#include "Rasterizer_instances_model.inc"
