// The render context's state operations against their worked values, on a toolkit built
// over a recording JNI environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

#include "raster/Rasterizer.h"
#include "toolkit/toolkit.h"
#include "toolkit_fixture.h"

namespace {

// Tests that skip target() see the toolkit exactly as SetUp left it, with a clip rectangle of all
// zeros; the clipping, viewport and fog tests call it first because their expected values depend
// on a size.
class ToolkitState : public ToolkitFixture {
protected:
    // A render target of w x h without buffers, as a canvas would publish it.
    void target(int w, int h) {
        tk->m_Width = w;
        tk->m_Height = h;
        tk->resetclipping();
        // Null buffers are enough here because these tests read back only toolkit fields and
        // rasterizer statics and draw nothing.
        tk->setup_backbuffer(nullptr, nullptr, w, h, w);
    }
};

}  // namespace

TEST_F(ToolkitState, CreationLooksUpCallbacks) {
    // The toolkit was built in SetUp, so its lookups are already in the recorder when the test
    // body starts. The search compares whole strings, so a changed name or signature fails, while
    // order and repeats don't matter.
    const std::vector<std::string>& calls = fakejni::rec().calls;
    auto has = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) != calls.end(); };
    EXPECT_TRUE(has("FindClass ja"));
    EXPECT_TRUE(has("GetMethodID SA (S)Z"));
    EXPECT_TRUE(has("GetMethodID h ()V"));
    EXPECT_TRUE(has("GetMethodID WA ()Ljava/lang/Object;"));
    EXPECT_EQ(tk->m_ShadowResolution, 8);
    EXPECT_EQ(tk->m_FogDistance, 255.0f);
    EXPECT_EQ(tk->m_SunFrontFactor, 0.69921875f);
    EXPECT_EQ(tk->m_Ambient, 1.15234375f);
    EXPECT_TRUE(toolkit::is_live(tk));
    // Filled with 9 so that the zeros checked below can only come from getclipping writing all
    // four entries.
    int clip[4] = {9, 9, 9, 9};
    tk->getclipping(clip);
    for (int v : clip) EXPECT_EQ(v, 0);
}

TEST_F(ToolkitState, Clipping) {
    target(640, 480);
    int c[4];
    tk->setclipping(-5, -5, 10000, 10000);
    tk->getclipping(c);
    EXPECT_EQ((std::vector<int>(c, c + 4)), (std::vector<int>{0, 0, 640, 480}));
    // A sub-clip intersects with the current rectangle, given as left, top, right, bottom: the
    // right edge 700 is held at 640, while the other three edges lie inside and are taken as they
    // are.
    tk->setsubclipping(100, 50, 700, 60);
    tk->getclipping(c);
    EXPECT_EQ((std::vector<int>(c, c + 4)), (std::vector<int>{100, 50, 640, 60}));
    // setclipping replaces the earlier rectangle instead of narrowing it, so top and bottom return
    // to 0 and 480. The left edge 300 beyond the right edge 200 is kept as given, neither swapped
    // nor zeroed, which leaves an empty rectangle.
    tk->setclipping(300, 0, 200, 480);
    tk->getclipping(c);
    EXPECT_EQ((std::vector<int>(c, c + 4)), (std::vector<int>{300, 0, 200, 480}));
}

TEST_F(ToolkitState, ViewportStaysInsideTheTarget) {
    target(640, 480);
    EXPECT_EQ(Rasterizer_n::m_TargetWidth, 640);
    EXPECT_EQ(Rasterizer_n::m_TargetHeight, 480);
    // Each row gives the request, then the expected result. A negative origin costs size: -10 +
    // 100 leaves width 90. The far edge is cut at the target: 640 - 600 leaves 40. An origin past
    // the target lands on its edge with size 0, and a negative width becomes 0. The last row's x +
    // w exceeds the int range, so the sum must not wrap.
    struct { int x, y, w, h, ex, ey, ew, eh; } cases[] = {
        {10, 20, 100, 50, 10, 20, 100, 50},
        {-10, -20, 100, 50, 0, 0, 90, 30},
        {600, 400, 100, 100, 600, 400, 40, 80},
        {700, 500, 10, 10, 640, 480, 0, 0},
        {0, 0, -5, 2147483647, 0, 0, 0, 480},
        {2147483647, 0, 2147483647, 10, 640, 0, 0, 10},
    };
    for (auto& c : cases) {
        tk->setviewport(c.x, c.y, c.w, c.h);
        const Rasterizer_n::Viewport_s* v = Rasterizer_n::GetViewport();
        EXPECT_EQ(v->X, c.ex);
        EXPECT_EQ(v->Y, c.ey);
        EXPECT_EQ(v->Width, c.ew);
        EXPECT_EQ(v->Height, c.eh);
    }
    // The depth range is set before the reset to show that resetviewport restores the full target
    // size but leaves MinZ and MaxZ alone.
    tk->setviewportdepth(0.25f, 0.75f);
    tk->resetviewport();
    const Rasterizer_n::Viewport_s* v = Rasterizer_n::GetViewport();
    EXPECT_EQ(v->Width, 640);
    EXPECT_EQ(v->MinZ, 0.25f);
    EXPECT_EQ(v->MaxZ, 0.75f);
}

TEST_F(ToolkitState, ShadowResolution) {
    // The request is rounded down to a power of two between 1 and 64, and the shift is its
    // base-two logarithm: 9 gives 8 and 3, 100 is capped at 64 and 6, and -7 is raised to 1 and 0.
    struct { int n, res, shift; } cases[] = {{0, 1, 0}, {1, 1, 0}, {2, 2, 1}, {3, 2, 1},
                                             {8, 8, 3}, {9, 8, 3}, {100, 64, 6}, {-7, 1, 0}};
    for (auto& c : cases) {
        tk->set_shadow_resolution(c.n);
        EXPECT_EQ(tk->m_ShadowResolution, c.res) << c.n;
        EXPECT_EQ(tk->m_ShadowShift, c.shift) << c.n;
    }
}

TEST_F(ToolkitState, PointLights) {
    int lights[35];
    float intensities[7];
    for (int i = 0; i < 7; ++i) {
        int* l = lights + 5 * i;
        l[0] = i;
        l[1] = 2 * i;
        l[2] = 3 * i;
        l[3] = 10;
        l[4] = 0x112233 + i;
        intensities[i] = i == 0 ? 2.5f : 0.5f;
    }
    tk->set_pointlights(7, lights, intensities);
    // Seven lights are offered and four are kept.
    EXPECT_EQ(tk->m_PointLightCount, 4);
    // Light 0 asks for intensity 2.5 but gets just twice the value of light 1 at 0.5, so intensity
    // is capped at 1; uncapped, it would be 64000.
    EXPECT_EQ(tk->m_PointLightIntensities[0], 25600.0f);
    EXPECT_EQ(tk->m_PointLightIntensities[1], 12800.0f);
    EXPECT_EQ(tk->m_PointLightPositions[3].y, 6.0f);
    EXPECT_EQ(tk->m_PointLightPositions[3].w, 0.0f);
    EXPECT_EQ(tk->m_PointLightColours[2], 0x112235u);
    tk->set_pointlights(-2, nullptr, nullptr);  // reads nothing
    // Only the upper bound is applied to the count: a negative one is stored as given, so readers
    // of this field must accept values below zero.
    EXPECT_EQ(tk->m_PointLightCount, -2);
}

TEST_F(ToolkitState, Sun) {
    tk->set_globalsun(0x12FF8040, 0.5f, 1.5f, 0, -2, 1);
    EXPECT_EQ(tk->m_SunColour[0], 0xFF);
    EXPECT_EQ(tk->m_SunColour[1], 0x80);
    EXPECT_EQ(tk->m_SunColour[2], 0x40);
    EXPECT_EQ(tk->m_SunFrontFactor, 0.5f);
    // The worked direction is given to six places: (0, -2, 1) / sqrt(5).
    EXPECT_NEAR(tk->m_SunDirection[1], -0.894427f, 1e-6);
    EXPECT_NEAR(tk->m_SunDirection[2], 0.447214f, 1e-6);
    // The skew is 256 times x or z divided by y, so 256 * 1 / -2 gives -128 for z. In the cases
    // below, 3 and -4 give -192, and a horizontal sun with y = 0 yields 0 instead of a division by
    // zero, overwriting the skew left by the case before.
    EXPECT_EQ(tk->m_ShadowSkewX, 0);
    EXPECT_EQ(tk->m_ShadowSkewZ, -128);
    struct { float x, y, z; int sx, sz; } cases[] = {{1, -1, 0, -256, 0}, {3, -4, 0, -192, 0}, {1, 0, 0, 0, 0}};
    for (auto& c : cases) {
        tk->set_globalsun(0, 1, 1, c.x, c.y, c.z);
        EXPECT_EQ(tk->m_ShadowSkewX, c.sx);
        EXPECT_EQ(tk->m_ShadowSkewZ, c.sz);
    }
}

TEST_F(ToolkitState, UnderwaterSavesAndRestoresFog) {
    tk->set_fog(0x00ABCDEF, 100);
    tk->underwatermode_enable(50, 0x11223344, 4, 0);
    EXPECT_TRUE(tk->m_Underwater);
    EXPECT_EQ(tk->m_FogColour, 0x11223344u);
    EXPECT_EQ(tk->m_UnderwaterScale, -0.25f);
    EXPECT_EQ(tk->m_UnderwaterLevel, 50.0f);
    // The rasterizer holds colour components lowest byte first, each scaled by 256.
    const float hf[4] = {0x44 * 256, 0x33 * 256, 0x22 * 256, 0x11 * 256};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Rasterizer_n::m_HeightFogColour[i], hf[i]);
    // Adjusting while already underwater must leave the saved colour alone; saving again here
    // would make the disable below restore 0x11223344 instead of the original fog.
    tk->underwatermode_adjust(60, 0x55667788, 8, 0);
    EXPECT_EQ(tk->m_SavedFogColour, 0x00ABCDEFu);
    tk->underwatermode_disable();
    EXPECT_FALSE(tk->m_Underwater);
    EXPECT_EQ(tk->m_FogColour, 0x00ABCDEFu);
}

TEST_F(ToolkitState, FogStartFromProjection) {
    target(640, 480);
    tk->setviewportdepth(0.0f, 1.0f);
    // A projection whose planes give near 1 and far 101: z' = a z + b, w = z.
    const float n = 1, f = 101, a = (f + n) / (f - n), b = -2 * f * n / (f - n);
    // With these planes a is 1.02 and b is -2.02, so z = 1 maps to -1 and z = 101 maps to 1. The
    // translation term b sits in the last row because points are row vectors multiplied from the
    // left.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, a, 1, 0, 0, b, 0};
    // Fog is set before the projection, so set_projection itself has to recompute the fog start
    // from the stored distance.
    tk->set_fog(0xFF102030, 51);
    tk->set_projection(Matrix_c(m));
    // The planes are normalised with the reciprocal square-root estimate (relative error at
    // most 1.5 * 2^-12 < 1e-3), so near and far are the distances only to that error.
    EXPECT_NEAR(Rasterizer_n::m_ZNear, 1.0f, 1e-3);
    EXPECT_NEAR(Rasterizer_n::m_ZFar, 101.0f, 101.0f * 1e-3);
    // Fog begins its distance in front of the far plane, at about 101 - 51 = 50. There ndc is
    // about 0.9796, which the depth range 0 to 1 turns into about 0.9898.
    const float d = Rasterizer_n::m_ZFar - 51.0f;
    const float ndc = (a * d + b) / d;
    // The same float operations from the same far plane: exact.
    EXPECT_EQ(Rasterizer_n::m_DistanceFogStart, ndc * 0.5f + 0.5f);
    EXPECT_EQ(Rasterizer_n::m_DistanceFogColour[2], 0x10 * 256.0f);
    // Changing the depth range alone does not move the fog start.
    const float start = Rasterizer_n::m_DistanceFogStart;
    tk->setviewportdepth(0.0f, 0.5f);
    EXPECT_EQ(Rasterizer_n::m_DistanceFogStart, start);
    // set_fog picks up the depth range changed above, hence the factors of 0.25 below. The
    // negative distance is raised to 0, which puts the fog start on the far plane, at depth 0.5.
    tk->set_fog(0, -10);
    EXPECT_EQ(tk->m_FogDistance, 0.0f);
    // Against the exact far distance 101, which the estimated far plane misses by up to
    // 101 * 1.5 * 2^-12; the depth moves by far less than 1e-3 for that.
    EXPECT_NEAR(Rasterizer_n::m_DistanceFogStart, (((a * 101 + b) / 101) * 0.25f + 0.25f), 1e-3);
}

TEST_F(ToolkitState, CameraTimesProjection) {
    const float cam[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    tk->set_camera(Matrix_c(cam));
    // The projection is still the identity, so the product must equal the camera matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(tk->m_CameraProjection.m[r][c], cam[4 * r + c]);
    EXPECT_EQ(tk->m_Projection.m[0][0], 1.0f);
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    tk->set_projection(Matrix_c(scale));
    EXPECT_EQ(tk->m_CameraProjection.m[1][2], 12.0f);
    EXPECT_EQ(tk->m_CameraProjection.m[3][3], 1.0f);
    // This entry fixes the order of the product: camera times projection doubles 10 to 20, whereas
    // the reverse order would leave it at 10.
    EXPECT_EQ(tk->m_CameraProjection.m[3][0], 20.0f);
}

TEST_F(ToolkitState, DestroyClearsTheSingleton) {
    toolkit* older = tk;
    toolkit* newer = new toolkit(&fake.env, reinterpret_cast<jobject>(8), nullptr, 0);
    toolkit::m_pInstance = newer;
    delete older;  // not the singleton: it stays
    EXPECT_EQ(toolkit::m_pInstance, newer);
    EXPECT_FALSE(toolkit::is_live(older));
    tk = newer;
    delete tk;
    // TearDown deletes tk, so it has to be null here or the toolkit would be freed twice.
    tk = nullptr;
    EXPECT_EQ(toolkit::m_pInstance, nullptr);
    try {
        toolkit::instance();
        FAIL();
    } catch (IllegalStateException* e) {
        // Exceptions are thrown as pointers, so whoever catches one owns it and must delete it.
        delete e;
    }
}
