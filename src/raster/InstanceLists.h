#pragma once
// The instance list of each triangle family, written once. The generated instance files
// compile the variants of a list (a slice each, so that the lists compile in parallel) and
// Instances.h looks callers' variants up in the same lists, so that a variant a caller asks
// for and the variants compiled cannot disagree. A list is a generator: it hands each
// variant to `add`; ListOf turns it into an array.
#include <array>
#include <cstddef>

#include "raster/Variant.h"

namespace Rasterizer_n {

template <class List>
constexpr std::size_t CountOf(List list) {
    std::size_t n = 0;
    list([&n](const Variant_s&) { ++n; });
    return n;
}

template <std::size_t N, class List>
constexpr std::array<Variant_s, N> ListOf(List list) {
    std::array<Variant_s, N> a{};
    std::size_t n = 0;
    list([&a, &n](const Variant_s& v) { a[n++] = v; });
    return a;
}

inline constexpr FogMode_e AllFogModes[] = {FogMode_None, FogMode_Height, FogMode_Distance,
                                           FogMode_HeightAndDistance};

// Byte masks and flat triangles.
inline constexpr auto FlatList = [](auto&& add) {
    add(Variant_s(ShadeMode_ByteMask));                          // shadow masks
    add(Variant_s(ShadeMode_Flat));                              // thick lines
    add(Variant_s(ShadeMode_Flat).zwrite().colour(false).ztest());  // depth-only terrain and models
};

// Gouraud triangles.
inline constexpr auto GouraudList = [](auto&& add) {
    const Variant_s g(ShadeMode_Gouraud);
    // 2D triangles (colour only, both buffers, depth only) and the terrain's map view.
    add(g);
    add(g.ztest());
    add(g.colour(false).ztest());
    // Untextured terrain and model faces, with and without a depth buffer.
    for (bool ztest : {true, false})
        for (FogMode_e fog : AllFogModes) add(g.zwrite().ztest(ztest).fog(fog));
    // Untextured model faces with a face transparency: depth tested, never written.
    for (bool ztest : {true, false})
        for (FogMode_e fog : AllFogModes) add(g.blend(BlendMode_ConstantAlpha).ztest(ztest).fog(fog));
};

// Single-texture ground faces: kind 2 has its own texture transform, kind 3 is at the tile's
// scale; either on tiles with or without a shadow texture. No depth test serves the ground's
// colour-only drawing path.
inline constexpr auto TexturedList = [](auto&& add) {
    for (bool transform : {false, true})
        for (bool shadow : {false, true}) {
            const Variant_s t = Variant_s(ShadeMode_Textured).transform(transform).shadow(shadow);
            for (bool ztest : {true, false})
                for (FogMode_e fog : AllFogModes) add(t.zwrite().ztest(ztest).fog(fog));
            // Translucent textures: constant alpha, no height fog; depth written for kind 2 only.
            for (bool ztest : {true, false})
                for (FogMode_e fog : {FogMode_None, FogMode_Distance})
                    add(t.blend(BlendMode_ConstantAlpha).zwrite(transform).ztest(ztest).fog(fog));
        }
};

// Three-texture ground faces, with their own texture transforms and at the tile's scale,
// with and without a shadow texture, drawn with a depth buffer or into a colour buffer alone.
inline constexpr auto TriTextureList = [](auto&& add) {
    for (bool ztest : {true, false})
        for (bool transform : {true, false})
            for (bool shadow : {true, false})
                for (FogMode_e fog : AllFogModes)
                    add(Variant_s(ShadeMode_TriTexture).transform(transform).shadow(shadow).zwrite().ztest(ztest).fog(fog));
};

// The faces of models: one texture modulated by the corner colours, wrapped or clamped, with
// and without a depth buffer. Opaque faces and faces with a transparency, keyed or not,
// write depth under every fog; translucent textures write none under height fog.
inline constexpr auto ModelTextureList = [](auto&& add) {
    for (TexAddressMode_e address : {TexAddress_Wrap, TexAddress_Clamp})
        for (bool ztest : {true, false}) {
            const Variant_s m = Variant_s(ShadeMode_Textured).address(address).ztest(ztest);
            for (BlendMode_e blend : {BlendMode_Opaque, BlendMode_ConstantAlpha})
                for (bool key : {false, true})
                    for (FogMode_e fog : AllFogModes) add(m.blend(blend).key(key).zwrite().fog(fog));
            for (FogMode_e fog : AllFogModes)
                add(m.blend(BlendMode_TexelAlpha).zwrite((fog & FogMode_Height) == 0).fog(fog));
        }
};

// The function of a list's variant; naming it compiles it where the template is visible.
using TriangleFn = void (*)(const Triangle_s&);

template <const auto& List, std::size_t I>
constexpr TriangleFn TriangleOf() {
    constexpr Variant_s v = List[I];
    return &RenderTriangle<v.Shade, v.Address, v.Address, v.TexTransform, v.Fog, v.Blend, v.ColourKey, v.ShadowMap,
                           v.ZWrite, v.ColourWrite, v.ZTest>;
}

// The half triangle that the set-up of a list's variant hands its rows to: fog lies in the
// set-up but for whether the span adds a fog term, so fog siblings share one.
using HalfFn = void (*)(HalfTriangle_s&);

template <const auto& List, std::size_t I>
constexpr HalfFn HalfOf() {
    constexpr Variant_s v = List[I];
    return &RenderHalfTriangle_c<v.Shade, v.Address, v.Address, v.TexTransform, v.Fog != FogMode_None, v.Blend,
                                 v.ColourKey, v.ShadowMap, v.ZWrite, v.ColourWrite, v.ZTest>::RenderHalfTriangle;
}

inline constexpr auto FlatInstances = ListOf<CountOf(FlatList)>(FlatList);
inline constexpr auto GouraudInstances = ListOf<CountOf(GouraudList)>(GouraudList);
inline constexpr auto TexturedInstances = ListOf<CountOf(TexturedList)>(TexturedList);
inline constexpr auto TriTextureInstances = ListOf<CountOf(TriTextureList)>(TriTextureList);
inline constexpr auto ModelTextureInstances = ListOf<CountOf(ModelTextureList)>(ModelTextureList);

}  // namespace Rasterizer_n
