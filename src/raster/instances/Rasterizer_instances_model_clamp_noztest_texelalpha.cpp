// Instances of the triangle template: model translucent textures; clamped, without a depth buffer.
#define MODEL_ADDRESS TexAddress_Clamp
#define MODEL_ZTEST false
#define MODEL_GROUP MODEL_TEXEL_ALPHA
#include "Rasterizer_instances_model.inc"
