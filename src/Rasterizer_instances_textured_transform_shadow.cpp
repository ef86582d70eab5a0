// Instances of the triangle template: single-texture ground faces of kind 2 on tiles with a shadow texture.
// ZTest false serves the ground's colour-only drawing path.
#include "RasterizerTemplate.h"

namespace Rasterizer_n {

#define TRIANGLE(Fog, Blend, ZW, ZT)                                                                   \
    template void RenderTriangle<ShadeMode_Textured, TexAddress_Repeat, TexAddress_Repeat, true, Fog, \
                                 Blend, false, true, ZW, true, ZT>(const Triangle_s&);
#define HALF(FogEnabled, Blend, ZW, ZT)                                                                \
    template class RenderHalfTriangle_c<ShadeMode_Textured, TexAddress_Repeat, TexAddress_Repeat, true, \
                                        FogEnabled, Blend, false, true, ZW, true, ZT>;

#define OPAQUE(ZT)                                         \
    TRIANGLE(FogMode_None, BlendMode_Opaque, true, ZT)      \
    TRIANGLE(FogMode_Height, BlendMode_Opaque, true, ZT)    \
    TRIANGLE(FogMode_Distance, BlendMode_Opaque, true, ZT)  \
    TRIANGLE(FogMode_HeightAndDistance, BlendMode_Opaque, true, ZT) \
    HALF(false, BlendMode_Opaque, true, ZT)                 \
    HALF(true, BlendMode_Opaque, true, ZT)

// Translucent textures: constant alpha, no height fog; depth written for kind 2 only.
#define TRANSLUCENT(ZT)                                            \
    TRIANGLE(FogMode_None, BlendMode_ConstantAlpha, true, ZT)     \
    TRIANGLE(FogMode_Distance, BlendMode_ConstantAlpha, true, ZT) \
    HALF(false, BlendMode_ConstantAlpha, true, ZT)                \
    HALF(true, BlendMode_ConstantAlpha, true, ZT)

OPAQUE(true)
OPAQUE(false)
TRANSLUCENT(true)
TRANSLUCENT(false)

#undef TRANSLUCENT
#undef OPAQUE
#undef HALF
#undef TRIANGLE

}  // namespace Rasterizer_n
