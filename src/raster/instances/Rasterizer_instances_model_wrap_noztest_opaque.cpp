// Instances of the triangle template: model opaque faces, keyed or not; wrapped, without a depth buffer.
#define MODEL_ADDRESS TexAddress_Wrap
#define MODEL_ZTEST false
#define MODEL_GROUP MODEL_OPAQUE
#include "Rasterizer_instances_model.inc"
