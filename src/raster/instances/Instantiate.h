#pragma once
// Compiles one slice of a family's instance list: the variants at Slice, Slice + Slices, ...
// of the list, each with the half triangle its set-up hands the rows to. The build
// generates one file per slice (cmake/raster-instances.cmake), which is all that names this header.
#include <utility>

#include "raster/InstanceLists.h"
#include "raster/RasterizerTemplate.h"

namespace Rasterizer_n {

struct InstancePair_s {
    TriangleFn Triangle;
    HalfFn Half;
};

template <const auto& List, std::size_t I>
constexpr InstancePair_s InstancePairOf() {
    return {TriangleOf<List, I>(), HalfOf<List, I>()};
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
