#pragma once
// Compiles one slice of a family's instance list: the variants at Slice, Slice + Slices, ...
// of the list, each with the half triangle its set-up hands the rows to (fog lies in the
// set-up but for whether the span adds a fog term, so fog siblings share one). The build
// generates one file per slice (cmake/raster-instances.cmake), which is all that names this header.
#include <utility>

#include "raster/InstanceLists.h"
#include "raster/RasterizerTemplate.h"

namespace Rasterizer_n {

struct InstancePair_s {
    TriangleFn Triangle;
    void (*Half)(HalfTriangle_s&);
};

template <const auto& List, std::size_t I>
constexpr InstancePair_s InstancePairOf() {
    constexpr Variant_s v = List[I];
    return {TriangleOf<List, I>(),
            &RenderHalfTriangle_c<v.Shade, v.Address, v.Address, v.TexTransform, v.Fog != FogMode_None, v.Blend,
                                  v.ColourKey, v.ShadowMap, v.ZWrite, v.ColourWrite, v.ZTest>::RenderHalfTriangle};
}

template <const auto& List, std::size_t Slice, std::size_t Slices, std::size_t... J>
constexpr std::array<InstancePair_s, sizeof...(J)> InstanceSlice(std::index_sequence<J...>) {
    return {{InstancePairOf<List, Slice + Slices * J>()...}};
}

template <const auto& List, std::size_t Slice, std::size_t Slices>
constexpr auto InstanceSlice() {
    static_assert(Slice < Slices, "a slice of the list");
    return InstanceSlice<List, Slice, Slices>(std::make_index_sequence<(List.size() - Slice + Slices - 1) / Slices>());
}

}  // namespace Rasterizer_n

// Kept, so that the instances it names are compiled and emitted.
#define VANTREL_INSTANTIATE(LIST, SLICE, SLICES)                                                         \
    [[gnu::used]] static constexpr auto vantrel_instances_##SLICE = Rasterizer_n::InstanceSlice<Rasterizer_n::LIST, SLICE, SLICES>();
