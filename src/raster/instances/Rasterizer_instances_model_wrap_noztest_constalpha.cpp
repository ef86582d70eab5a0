// Instances of the triangle template: model faces with a transparency, keyed or not; wrapped, without a depth buffer.
#define MODEL_ADDRESS TexAddress_Wrap
#define MODEL_ZTEST false
#define MODEL_GROUP MODEL_CONSTANT_ALPHA
#include "Rasterizer_instances_model.inc"
