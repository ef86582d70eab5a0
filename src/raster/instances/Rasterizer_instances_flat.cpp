// Instances of the triangle template: byte masks and flat triangles.
#include "raster/RasterizerTemplate.h"

namespace Rasterizer_n {

#define TRIANGLE(S, ZW, CW, ZT)                                                                        \
    template void RenderTriangle<S, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_None,         \
                                 BlendMode_Opaque, false, false, ZW, CW, ZT>(const Triangle_s&);       \
    template class RenderHalfTriangle_c<S, TexAddress_Repeat, TexAddress_Repeat, false, false,        \
                                        BlendMode_Opaque, false, false, ZW, CW, ZT>;

//        shade mode          ZWrite ColourWrite ZTest
TRIANGLE(ShadeMode_ByteMask, false, true,       false)  // shadow masks
TRIANGLE(ShadeMode_Flat,     false, true,       false)  // thick lines
TRIANGLE(ShadeMode_Flat,     true,  false,      true)   // depth-only terrain and models

#undef TRIANGLE

}  // namespace Rasterizer_n
