// Instances of the triangle template: model opaque faces, keyed or not; wrapped, depth tested.
#define MODEL_ADDRESS TexAddress_Wrap
#define MODEL_ZTEST true
#define MODEL_GROUP MODEL_OPAQUE
#include "Rasterizer_instances_model.inc"
