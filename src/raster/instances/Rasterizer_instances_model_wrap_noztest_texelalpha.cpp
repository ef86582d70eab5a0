// Instances of the triangle template: model translucent textures; wrapped, without a depth buffer.
#define MODEL_ADDRESS TexAddress_Wrap
#define MODEL_ZTEST false
#define MODEL_GROUP MODEL_TEXEL_ALPHA
#include "Rasterizer_instances_model.inc"
