#pragma once
// The look-up of triangle variants by their options, over the instance lists that the build
// compiles (InstanceLists.h). A caller whose options are fixed forms its function at compile
// time, `constexpr TriangleFn draw = Require(variant);`, which fails to compile for a variant
// no list holds and calls the instance directly; a caller that learns its options at run
// time (models, per face kind) calls Find once and keeps the function. FindHalf and
// RequireHalf give the half triangle that a variant's set-up hands its rows to.
#include <cstddef>
#include <utility>

#include "raster/InstanceLists.h"

namespace Rasterizer_n {

template <const auto& List, std::size_t... I>
constexpr std::array<TriangleFn, sizeof...(I)> FunctionsOf(std::index_sequence<I...>) {
    return {{TriangleOf<List, I>()...}};
}

template <const auto& List>
inline constexpr auto FunctionsOfList = FunctionsOf<List>(std::make_index_sequence<List.size()>());

template <const auto& List, std::size_t... I>
constexpr std::array<HalfFn, sizeof...(I)> HalvesOf(std::index_sequence<I...>) {
    return {{HalfOf<List, I>()...}};
}

template <const auto& List>
inline constexpr auto HalvesOfList = HalvesOf<List>(std::make_index_sequence<List.size()>());

// Found by index, not by comparing functions with null: a compiler may not fold the address
// of a function defined elsewhere, so the comparison would not be a constant expression.
template <const auto& List>
constexpr std::ptrdiff_t IndexIn(const Variant_s& v) {
    for (std::size_t i = 0; i < List.size(); ++i)
        if (List[i] == v) return (std::ptrdiff_t)i;
    return -1;
}

// The functions of a list by index, as Lookup reads them.
template <const auto& List>
struct TrianglesOf_s {
    static constexpr TriangleFn At(std::size_t i) { return FunctionsOfList<List>[i]; }
};
template <const auto& List>
struct HalvesOf_s {
    static constexpr HalfFn At(std::size_t i) { return HalvesOfList<List>[i]; }
};

template <template <const auto&> class Table, const auto& List>
constexpr auto FoundIn(const Variant_s& v) {
    const std::ptrdiff_t i = IndexIn<List>(v);
    return i < 0 ? nullptr : Table<List>::At((std::size_t)i);
}

// The one choice of list by shade mode: Table's function of v in the list that holds it, or
// null when none does.
template <template <const auto&> class Table>
constexpr auto Lookup(const Variant_s& v) -> decltype(Table<FlatInstances>::At(0)) {
    switch (v.Shade) {
    case ShadeMode_ByteMask:
    case ShadeMode_Flat: return FoundIn<Table, FlatInstances>(v);
    case ShadeMode_Gouraud: return FoundIn<Table, GouraudInstances>(v);
    case ShadeMode_Textured:
        return IndexIn<ModelTextureInstances>(v) >= 0 ? FoundIn<Table, ModelTextureInstances>(v)
                                                      : FoundIn<Table, TexturedInstances>(v);
    case ShadeMode_TriTexture: return FoundIn<Table, TriTextureInstances>(v);
    }
    return nullptr;
}

// Whether a list holds v.
constexpr bool Listed(const Variant_s& v) {
    switch (v.Shade) {
    case ShadeMode_ByteMask:
    case ShadeMode_Flat: return IndexIn<FlatInstances>(v) >= 0;
    case ShadeMode_Gouraud: return IndexIn<GouraudInstances>(v) >= 0;
    case ShadeMode_Textured: return IndexIn<ModelTextureInstances>(v) >= 0 || IndexIn<TexturedInstances>(v) >= 0;
    case ShadeMode_TriTexture: return IndexIn<TriTextureInstances>(v) >= 0;
    }
    return false;
}

// The instance of v, or null when no list holds it.
constexpr TriangleFn Find(const Variant_s& v) { return Lookup<TrianglesOf_s>(v); }

// The half triangle of v's instance, or null when no list holds v.
constexpr HalfFn FindHalf(const Variant_s& v) { return Lookup<HalvesOf_s>(v); }

// The instance of v, for options fixed at compile time: a variant that no list holds stops
// the constant evaluation and so the build.
constexpr TriangleFn Require(const Variant_s& v) {
    if (!Listed(v)) throw "no instance list holds this triangle variant";
    return Find(v);
}

// The half triangle of v's instance, as Require.
constexpr HalfFn RequireHalf(const Variant_s& v) {
    if (!Listed(v)) throw "no instance list holds this triangle variant";
    return FindHalf(v);
}

}  // namespace Rasterizer_n
