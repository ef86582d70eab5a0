// Instances of the triangle template: Gouraud triangles. Fog lies wholly in their set-up, so
// the fog siblings of a line share the span routine of FogEnabled = true.
#include "raster/RasterizerTemplate.h"

namespace Rasterizer_n {

#define TRIANGLE(Fog, Blend, ZW, CW, ZT)                                                               \
    template void RenderTriangle<ShadeMode_Gouraud, TexAddress_Repeat, TexAddress_Repeat, false, Fog,  \
                                 Blend, false, false, ZW, CW, ZT>(const Triangle_s&);
#define HALF(FogEnabled, Blend, ZW, CW, ZT)                                                            \
    template class RenderHalfTriangle_c<ShadeMode_Gouraud, TexAddress_Repeat, TexAddress_Repeat, false, \
                                        FogEnabled, Blend, false, false, ZW, CW, ZT>;
#define ALL_FOG(Blend, ZW, CW, ZT)                 \
    TRIANGLE(FogMode_None, Blend, ZW, CW, ZT)      \
    TRIANGLE(FogMode_Height, Blend, ZW, CW, ZT)    \
    TRIANGLE(FogMode_Distance, Blend, ZW, CW, ZT)  \
    TRIANGLE(FogMode_HeightAndDistance, Blend, ZW, CW, ZT) \
    HALF(false, Blend, ZW, CW, ZT)                 \
    HALF(true, Blend, ZW, CW, ZT)

// 2D triangles (colour only, both buffers, depth only) and the terrain's map view.
TRIANGLE(FogMode_None, BlendMode_Opaque, false, true, false)
TRIANGLE(FogMode_None, BlendMode_Opaque, false, true, true)
TRIANGLE(FogMode_None, BlendMode_Opaque, false, false, true)
HALF(false, BlendMode_Opaque, false, true, false)
HALF(false, BlendMode_Opaque, false, true, true)
HALF(false, BlendMode_Opaque, false, false, true)

// Untextured terrain and model faces, with and without a depth buffer.
ALL_FOG(BlendMode_Opaque, true, true, true)
ALL_FOG(BlendMode_Opaque, true, true, false)

// Untextured model faces with a face transparency: depth tested, never written.
ALL_FOG(BlendMode_ConstantAlpha, false, true, true)
ALL_FOG(BlendMode_ConstantAlpha, false, true, false)

#undef ALL_FOG
#undef HALF
#undef TRIANGLE

}  // namespace Rasterizer_n
