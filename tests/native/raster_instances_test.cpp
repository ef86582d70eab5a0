// The instance lists and the look-up by options: every listed variant is found, and found
// as the instance its options name; variants no list holds are not found; no list holds a
// variant twice.
#include <gtest/gtest.h>

#include "raster/Instances.h"

using namespace Rasterizer_n;

namespace {

// Takes the list as a template argument by reference because FunctionsOfList and HalvesOfList are
// instantiated per list. Entry i of each table has to belong to entry i of the list, so the loop
// walks all three with one index and compares the run-time look-ups with the tables.
template <const auto& List>
void ExpectEveryVariantFound() {
    for (std::size_t i = 0; i < List.size(); ++i) {
        EXPECT_EQ(Find(List[i]), FunctionsOfList<List>[i]) << "entry " << i;
        // Equality alone would also hold if the table entry and the look-up were both null, so
        // null is ruled out separately, here and for the half triangle.
        EXPECT_NE(Find(List[i]), nullptr) << "entry " << i;
        EXPECT_EQ(FindHalf(List[i]), HalvesOfList<List>[i]) << "entry " << i;
        EXPECT_NE(FindHalf(List[i]), nullptr) << "entry " << i;
        // Two equal entries could both pass the look-up checks above, so duplicates need their own
        // comparison. With j below i each pair is compared once: entry 3 against 0, 1 and 2.
        for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(List[i] == List[j]) << "entries " << j << " and " << i;
    }
}

TEST(RasterInstances, EveryListedVariantIsFound) {
    ExpectEveryVariantFound<FlatInstances>();
    ExpectEveryVariantFound<GouraudInstances>();
    ExpectEveryVariantFound<TexturedInstances>();
    ExpectEveryVariantFound<TriTextureInstances>();
    ExpectEveryVariantFound<ModelTextureInstances>();
}

// The walk over each list checks only what the list holds, so a dropped entry, or even an empty
// list, would pass it. The literal counts catch that, and adding or removing an instance means
// changing the number here.
TEST(RasterInstances, ListsHoldTheirFamilies) {
    // The export checks count the same three-texture and model-texture instances.
    EXPECT_EQ(FlatInstances.size(), 3u);
    EXPECT_EQ(GouraudInstances.size(), 19u);
    EXPECT_EQ(TexturedInstances.size(), 48u);
    EXPECT_EQ(TriTextureInstances.size(), 32u);
    EXPECT_EQ(ModelTextureInstances.size(), 80u);
}

// The tables in the test above are built from the lists themselves, so a wrong mapping from
// options to template arguments could agree with itself. Here each wanted instance is spelled out
// by hand instead.
TEST(RasterInstances, OptionsNameTheirInstance) {
    using F = TriangleFn;
    struct Case {
        Variant_s variant;
        F want;
    };
    // The template arguments run: shade mode, the two address modes, transform, fog, blend, key,
    // shadow, depth write, colour write, depth test. A bare Variant_s means repeat addressing, no
    // fog, opaque, colour write on and the other flags off, as the first entry shows; address()
    // sets both address modes at once.
    const Case cases[] = {
        {Variant_s(ShadeMode_ByteMask),
         &RenderTriangle<ShadeMode_ByteMask, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_None,
                         BlendMode_Opaque, false, false, false, true, false>},
        {Variant_s(ShadeMode_Flat).zwrite().colour(false).ztest(),
         &RenderTriangle<ShadeMode_Flat, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_None, BlendMode_Opaque,
                         false, false, true, false, true>},
        {Variant_s(ShadeMode_Gouraud).colour(false).ztest(),
         &RenderTriangle<ShadeMode_Gouraud, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_None,
                         BlendMode_Opaque, false, false, false, false, true>},
        {Variant_s(ShadeMode_Gouraud).blend(BlendMode_ConstantAlpha).fog(FogMode_Height),
         &RenderTriangle<ShadeMode_Gouraud, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_Height,
                         BlendMode_ConstantAlpha, false, false, false, true, false>},
        {Variant_s(ShadeMode_Textured).transform().shadow().blend(BlendMode_ConstantAlpha).zwrite().fog(FogMode_Distance),
         &RenderTriangle<ShadeMode_Textured, TexAddress_Repeat, TexAddress_Repeat, true, FogMode_Distance,
                         BlendMode_ConstantAlpha, false, true, true, true, false>},
        {Variant_s(ShadeMode_TriTexture).shadow().zwrite().ztest().fog(FogModeOf(true, true)),
         &RenderTriangle<ShadeMode_TriTexture, TexAddress_Repeat, TexAddress_Repeat, false, FogMode_HeightAndDistance,
                         BlendMode_Opaque, false, true, true, true, true>},
        {Variant_s(ShadeMode_Textured).address(TexAddress_Clamp).blend(BlendMode_TexelAlpha).fog(FogMode_Height),
         &RenderTriangle<ShadeMode_Textured, TexAddress_Clamp, TexAddress_Clamp, false, FogMode_Height,
                         BlendMode_TexelAlpha, false, false, false, true, false>},
        {Variant_s(ShadeMode_Textured).address(TexAddress_Wrap).key().zwrite().ztest(),
         &RenderTriangle<ShadeMode_Textured, TexAddress_Wrap, TexAddress_Wrap, false, FogMode_None, BlendMode_Opaque,
                         true, false, true, true, true>},
    };
    for (const Case& c : cases) EXPECT_EQ(Find(c.variant), c.want);
    // Fixed options resolve at compile time to the same instance.
    constexpr F mask = Require(Variant_s(ShadeMode_ByteMask));
    // Relies on the byte mask staying the first entry of cases.
    EXPECT_EQ(mask, cases[0].want);
}

// Variant_s can express combinations that no list holds. Both look-ups must answer null for them
// and not fall back to a near match.
TEST(RasterInstances, UnlistedVariantsAreNotFound) {
    const Variant_s unlisted[] = {
        Variant_s(ShadeMode_Gouraud).shadow(),                                     // no texture to shadow
        Variant_s(ShadeMode_Flat).fog(FogMode_Distance),                           // flat takes no fog
        Variant_s(ShadeMode_Textured).address(TexAddress_Wrap).blend(BlendMode_TexelAlpha).zwrite().fog(FogMode_Height),
        Variant_s(ShadeMode_Textured).blend(BlendMode_ConstantAlpha).zwrite().fog(FogMode_Height),  // ground: no height fog
        Variant_s(ShadeMode_TriTexture).zwrite(false).ztest(),                     // three textures write depth
        Variant_s(ShadeMode_Textured).address(TexAddress_Clamp).transform().zwrite().ztest(),
    };
    for (const Variant_s& v : unlisted) {
        EXPECT_EQ(Find(v), nullptr);
        // The half triangle knows only whether fog is added, not which mode, so matching on its
        // arguments alone could accept a fog mode that is not listed.
        EXPECT_EQ(FindHalf(v), nullptr);
    }
}

// The half triangle of a variant: fog siblings share the one that adds the fog term.
TEST(RasterInstances, OptionsNameTheirHalfTriangle) {
    struct Case {
        Variant_s variant;
        HalfFn want;
    };
    // Same argument order as the full triangle, except that fog is a bool here: FogMode_None gives
    // false, the height and height-and-distance modes give true. The third and fourth entries
    // therefore differ in their options but want the same function.
    const Case cases[] = {
        {Variant_s(ShadeMode_ByteMask),
         &RenderHalfTriangle_c<ShadeMode_ByteMask, TexAddress_Repeat, TexAddress_Repeat, false, false, BlendMode_Opaque,
                               false, false, false, true, false>::RenderHalfTriangle},
        {Variant_s(ShadeMode_Gouraud).zwrite().ztest(),
         &RenderHalfTriangle_c<ShadeMode_Gouraud, TexAddress_Repeat, TexAddress_Repeat, false, false, BlendMode_Opaque,
                               false, false, true, true, true>::RenderHalfTriangle},
        {Variant_s(ShadeMode_TriTexture).transform().zwrite().fog(FogMode_Height),
         &RenderHalfTriangle_c<ShadeMode_TriTexture, TexAddress_Repeat, TexAddress_Repeat, true, true, BlendMode_Opaque,
                               false, false, true, true, false>::RenderHalfTriangle},
        {Variant_s(ShadeMode_TriTexture).transform().zwrite().fog(FogMode_HeightAndDistance),
         &RenderHalfTriangle_c<ShadeMode_TriTexture, TexAddress_Repeat, TexAddress_Repeat, true, true, BlendMode_Opaque,
                               false, false, true, true, false>::RenderHalfTriangle},
        {Variant_s(ShadeMode_Textured).address(TexAddress_Clamp).blend(BlendMode_TexelAlpha).fog(FogMode_Height),
         &RenderHalfTriangle_c<ShadeMode_Textured, TexAddress_Clamp, TexAddress_Clamp, false, true,
                               BlendMode_TexelAlpha, false, false, false, true, false>::RenderHalfTriangle},
    };
    for (const Case& c : cases) EXPECT_EQ(FindHalf(c.variant), c.want);
    constexpr HalfFn mask = RequireHalf(Variant_s(ShadeMode_ByteMask));
    // Ties the compile-time look-up to the address spelled out in entry 0, which has to remain the
    // byte mask.
    EXPECT_EQ(mask, cases[0].want);
}

}  // namespace
