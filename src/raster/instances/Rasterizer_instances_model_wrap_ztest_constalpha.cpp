// Instances of the triangle template: model faces with a transparency, keyed or not; wrapped, depth tested.
#define MODEL_ADDRESS TexAddress_Wrap
#define MODEL_ZTEST true
#define MODEL_GROUP MODEL_CONSTANT_ALPHA
#include "Rasterizer_instances_model.inc"
