#pragma once
// A triangle variant named by its options: the compile-time parameters of RenderTriangle as
// one value, so that the instance lists and the callers' choices read alike and compare
// as values. Every option but the shade mode starts at its plain setting (repeat
// addressing, no fog, opaque, no key, no shadow texture, colour written, no depth); the
// setters return a changed copy, so a variant is written as a chain.
#include "raster/Rasterizer.h"

namespace Rasterizer_n {

struct Variant_s {
    ShadeMode_e Shade;
    TexAddressMode_e Address = TexAddress_Repeat;  // u and v alike
    bool TexTransform = false;
    FogMode_e Fog = FogMode_None;
    BlendMode_e Blend = BlendMode_Opaque;
    bool ColourKey = false;
    bool ShadowMap = false;
    bool ZWrite = false;
    bool ColourWrite = true;
    bool ZTest = false;

    constexpr Variant_s() : Shade(ShadeMode_Flat) {}
    constexpr explicit Variant_s(ShadeMode_e shade) : Shade(shade) {}

    constexpr Variant_s address(TexAddressMode_e a) const { Variant_s v = *this; v.Address = a; return v; }
    constexpr Variant_s transform(bool on = true) const { Variant_s v = *this; v.TexTransform = on; return v; }
    constexpr Variant_s fog(FogMode_e f) const { Variant_s v = *this; v.Fog = f; return v; }
    constexpr Variant_s blend(BlendMode_e b) const { Variant_s v = *this; v.Blend = b; return v; }
    constexpr Variant_s key(bool on = true) const { Variant_s v = *this; v.ColourKey = on; return v; }
    constexpr Variant_s shadow(bool on = true) const { Variant_s v = *this; v.ShadowMap = on; return v; }
    constexpr Variant_s zwrite(bool on = true) const { Variant_s v = *this; v.ZWrite = on; return v; }
    constexpr Variant_s colour(bool on = true) const { Variant_s v = *this; v.ColourWrite = on; return v; }
    constexpr Variant_s ztest(bool on = true) const { Variant_s v = *this; v.ZTest = on; return v; }

    constexpr bool operator==(const Variant_s& o) const {
        return Shade == o.Shade && Address == o.Address && TexTransform == o.TexTransform && Fog == o.Fog &&
               Blend == o.Blend && ColourKey == o.ColourKey && ShadowMap == o.ShadowMap && ZWrite == o.ZWrite &&
               ColourWrite == o.ColourWrite && ZTest == o.ZTest;
    }
    constexpr bool operator!=(const Variant_s& o) const { return !(*this == o); }
};

// The fog mode of a face under height fog and distance fog.
constexpr FogMode_e FogModeOf(bool height, bool distance) {
    return (FogMode_e)((distance ? FogMode_Distance : 0) | (height ? FogMode_Height : 0));
}

}  // namespace Rasterizer_n
