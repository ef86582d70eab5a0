// Model lighting: the unlit colour (ambient, grey mix, brightening), the sun's term, the point
// lights' term, vertex and face normals, and lighting a whole model into frgb.
#include <gtest/gtest.h>

#include <vector>

#include "core/SSEMath.h"
#include "model/model_lighting.h"
#include "model_fixture.h"
#include "util/colourutils.h"

namespace model_test {
namespace {

u32 channel(u32 rgb, int i) { return (rgb >> (16 - 8 * i)) & 0xFF; }
u32 pack(u32 r, u32 g, u32 b) { return r << 16 | g << 8 | b; }

// An HSL colour of lightness 2..126 whose red byte has the given value, from the colour table.
u16 hsl_with_red(u32 red) {
    for (u32 hsl = 0; hsl < 65536; ++hsl) {
        const u32 L = hsl & 0x7F;
        if (L >= 2 && L <= 126 && channel(colourutils::hsl_2_rgb(hsl), 0) == red) return (u16)hsl;
    }
    ADD_FAILURE() << "no colour with red " << red;
    return 0;
}

TEST_F(ModelTest, TheUnlitColourScalesTheLightnessByTheAmbient) {
    model m;
    struct Case {
        u32 hsl, ambient, lightness;
    } cases[] = {
        {0x1234, 128, 0x34},  // kept
        {0x1200, 128, 2},     // 0 and 1 become 2
        {0x1201, 128, 2},
        {0x127F, 128, 126},   // 127 becomes 126
        {0xFFC0, 0, 2},       // no ambient: lightness 2
        {0x1228, 256, 0x50},  // doubled
        {0x1264, 256, 126},   // doubled past 126
        {0x9A45, 64, 0x22},   // halved, rounded down
    };
    for (const Case& c : cases) {
        m.setambient(c.ambient);
        EXPECT_EQ(colourutils::hsl_2_rgb((c.hsl & 0xFF80) + c.lightness), m.light_getunlitrgb(c.hsl, 0xFFFF))
            << std::hex << c.hsl << " ambient " << std::dec << c.ambient;
    }
}

TEST_F(ModelTest, ATexturesGreyMixAndBrighteningChangeTheUnlitColour) {
    textures(10);
    describe(1, {.greymix = 128});
    describe(2, {.brighten = 255});
    describe(3, {.greymix = 64, .brighten = 32});
    describe(4, {.type = 6});  // nothing of the unlit colour
    model m;
    for (u32 ambient : {64u, 128u, 200u}) {
        m.setambient(ambient);
        const u32 hsl = 0x5A33;
        const u32 rgb = m.light_getunlitrgb(hsl, 0xFFFF);
        // The grey is twice the ambient, or white above 127.
        const u32 grey = ambient > 127 ? 255 : 2 * ambient;
        u32 mixed[3], both[3];
        for (int i = 0; i < 3; ++i) {
            const u32 c = channel(rgb, i);
            mixed[i] = (c * 128 + grey * 128) >> 8;
            const u32 g = (c * 192 + grey * 64) >> 8;
            both[i] = std::min(g * 288, 65535u) >> 8;
        }
        SCOPED_TRACE(testing::Message() << "ambient " << ambient);
        EXPECT_EQ(pack(mixed[0], mixed[1], mixed[2]), m.light_getunlitrgb(hsl, 1));
        EXPECT_EQ(pack(both[0], both[1], both[2]), m.light_getunlitrgb(hsl, 3));
        EXPECT_EQ(rgb, m.light_getunlitrgb(hsl, 4));
        EXPECT_EQ(rgb, m.light_getunlitrgb(hsl, 0));  // undescribed: nothing to mix
    }
    // Brightening by 255/256 takes a channel of 200 to 255, min(200 * 511, 65535) >> 8.
    m.setambient(128);
    const u16 hsl = hsl_with_red(200);
    EXPECT_EQ(255u, channel(m.light_getunlitrgb(hsl, 2), 0));
    // Grey mix 128 at ambient 64 turns 200 into (200 * 128 + 128 * 128) >> 8 = 164; the
    // lightness is halved first, so take the colour of that lightness.
    m.setambient(64);
    const u32 half = colourutils::hsl_2_rgb((hsl & 0xFF80) + ((hsl & 0x7F) * 64 >> 7));
    EXPECT_EQ((channel(half, 0) * 128 + 128 * 128) >> 8, channel(m.light_getunlitrgb(hsl, 1), 0));
    // A texture id past the descriptions is refused; an untextured face reads none.
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { m.light_getunlitrgb(hsl, 10); }, 10);
}

TEST_F(ModelTest, TheSunsTermByLightLevel) {
    const Vector4_s up = {0, 1, 0, 1}, down = {0, -1, 0, 1}, side = {1, 0, 0, 1}, up_sum = {0, 2, 0, 2};
    struct Case {
        const char* what;
        u32 sun;
        float ambient;
        u32 colour;
        Vector4_s normal;
        float weight;
        u8 alpha;
        u32 expected;
    } cases[] = {
        // Level ((-1 * 1.2) * 3 + 1.15234375) * 256 < 0: every channel 4.
        {"facing away", 0xFFFFFF, 1.15234375f, 0x646464, down, 3.0f, 255, 0xFF040404},
        {"black under any light", 0xFFFFFF, 1.15234375f, 0x000000, up, 3.0f, 255, 0xFF040404},
        // Perpendicular: the back factor, no directional part: level trunc(ambient * 256).
        {"level 295, grey 100", 0xFFFFFF, 1.15234375f, 0x646464, side, 3.0f, 255, 0xFF727272},  // 295 * 99 >> 8
        {"white at level 254 reaches 252", 0xFFFFFF, 254 / 256.0f, 0xFFFFFF, side, 3.0f, 255, 0xFFFCFCFC},
        {"white at level 253", 0xFFFFFF, 253 / 256.0f, 0xFFFFFF, side, 3.0f, 255, 0xFFFBFBFB},
        {"white above stays 252", 0xFFFFFF, 4.0f, 0xFFFFFF, side, 3.0f, 255, 0xFFFCFCFC},
        // Facing the sun: ((1 * 0.69921875) * 0.5 + 1.15234375) * 256 = 384.5, level 384.
        {"front factor", 0xFFFFFF, 1.15234375f, 0x646464, up, 0.5f, 255, 0xFF949494},  // 384 * 99 >> 8
        {"a sum of two normals is their mean", 0xFFFFFF, 1.15234375f, 0x646464, up_sum, 0.5f, 255, 0xFF949494},
        // The sun's colour per channel: k = 255 * sun >> 8 at level 256.
        {"sun colour", 0x804020, 1.0f, 0xFFFFFF, side, 3.0f, 255, 0xFF7F3F1F},
        {"the alpha argument, not the colour's", 0xFFFFFF, 1.0f, 0xAB646464, side, 3.0f, 77, 0x4D636363},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tk->set_globalsun((int)c.sun, 0.69921875f, 1.2f, 0, 1, 0);
        tk->set_globalambient(c.ambient);
        EXPECT_EQ(c.expected, model::light_getsunlitrgb(c.colour, c.normal, c.alpha, c.weight)) << std::hex
                                                                                             << c.expected;
    }
}

// The point lights' term as the library works it out, lane by lane, with the same estimates.
u32 point_reference(const toolkit& tk, const Vector4_s* lights, u32 colour, const Vector4_s& p, const Vector4_s& n) {
    float acc[4], base[4];
    for (int k = 0; k < 4; ++k) acc[k] = base[k] = (float)((colour >> (8 * k)) & 0xFF);
    for (int i = 0; i < tk.m_PointLightCount; ++i) {
        const float lx = lights[i].x - p.x, ly = lights[i].y - p.y, lz = lights[i].z - p.z;
        const float q = lx * lx + ly * ly + lz * lz;
        if (q == 0) continue;
        const float d = lx * n.x + ly * n.y + lz * n.z;
        const float t = ((d > 0 ? d : 0) * tk.m_PointLightIntensities[i]) *
                        (SSEMath::rcp_estimate(q) * SSEMath::rsqrt_estimate(q));
        for (int k = 0; k < 4; ++k)
            acc[k] += ((base[k] * (1.0f / 65535.0f)) * (float)((tk.m_PointLightColours[i] >> (8 * k)) & 0xFF)) * t;
    }
    u32 r = 0;
    for (int k = 0; k < 4; ++k) {
        const s32 v = SSEMath::round_to_int(acc[k]);
        r |= (u32)(v < 0 ? 0 : v > 255 ? 255 : v) << (8 * k);
    }
    return r;
}

TEST_F(ModelTest, ThePointLightsTermAddsEachLightInOrderAndSaturates) {
    model m;
    const Vector4_s p = {10, 0, 0, 1}, n = {0, 1, 0, 1}, twice = {0, 2, 0, 2};
    const u32 colour = 0x80604020;
    // No lights: the colour as it is, top byte too.
    tk->set_pointlights(0, nullptr, nullptr);
    EXPECT_EQ(colour, m.light_getpointlitrgb(colour, p, n));

    struct Case {
        const char* what;
        std::vector<int> lights;  // x, y, z, radius, colour per light
        std::vector<float> intensities;
        Vector4_s normal;
    } cases[] = {
        {"one light above", {10, 8, 0, 40, 0x00FFFFFF}, {0.5f}, n},
        {"a light behind adds nothing", {10, -8, 0, 40, 0x00FFFFFF}, {1.0f}, n},
        {"two lights in order, saturating", {10, 3, 0, 100, (int)0xFFFF8000, 12, 4, 1, 60, 0x0000FFFF}, {1.0f, 2.0f}, n},
        {"a sum of two normals counts twice", {10, 8, 0, 40, 0x00FFFFFF}, {0.5f}, twice},
        {"a light at the corner adds nothing", {10, 0, 0, 40, 0x00FFFFFF, 10, 8, 0, 40, 0x00FFFFFF}, {1.0f, 0.25f}, n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = (int)c.intensities.size();
        tk->set_pointlights(count, c.lights.data(), c.intensities.data());
        for (int i = 0; i < count; ++i) m.lightpos[i] = tk->m_PointLightPositions[i];
        EXPECT_EQ(point_reference(*tk, m.lightpos, colour, p, c.normal), m.light_getpointlitrgb(colour, p, c.normal));
    }
    // Worked: a white light 8 above, radius 40 at full intensity, on a channel of 0x20: about
    // 32 * (40 / 8)^2 = 800 added, saturating at 255; the top byte 0x80 alike.
    const int white[] = {10, 8, 0, 40, (int)0xFFFFFFFF};
    const float full[] = {1.0f};
    tk->set_pointlights(1, white, full);
    m.lightpos[0] = tk->m_PointLightPositions[0];
    EXPECT_EQ(0xFFFFFFFFu, m.light_getpointlitrgb(colour, p, n));
    // Behind, the bytes come back as they were.
    m.lightpos[0] = {10, -8, 0, 0};
    EXPECT_EQ(colour, m.light_getpointlitrgb(colour, p, n));
}

// ---- Normals and lighting a model -----------------------------------------------------------

// Faces of every render type over six vertices (vertex 4 used by none).
Input typed_faces() {
    Input in;
    in.vertex(0, 0, 0).vertex(1, 0, 0).vertex(0, 1, 0).vertex(0, 0, 1).vertex(5, 5, 5).vertex(2, 0, 0);
    in.face(0, 5, 2, 0x1230).face(0, 2, 3, 0x4540).face(0, 1, 3, 0x7850).face(1, 2, 3, 0x9A60).face(1, 1, 5, 0xBC70);
    in.ftype = {0, 0, 1, 2, 0};
    return in;
}

void expect_vector(const Vector4_s& e, const Vector4_s& a) {
    EXPECT_EQ(e.x, a.x);
    EXPECT_EQ(e.y, a.y);
    EXPECT_EQ(e.z, a.z);
    EXPECT_EQ(e.w, a.w);
}

TEST_F(ModelTest, VertexNormalsAreTheMeanOfTheirSmoothFacesUnitNormals) {
    model& m = *build(typed_faces());
    m.calculatenormals();
    ASSERT_EQ(m.vnormal.count(), 6);
    // Face 0 (0, 0, 1), face 1 (1, 0, 0), face 4 degenerate: (0, 0, 0) twice at vertex 1.
    const Vector4_s expected[] = {{0.5f, 0, 0.5f, 1}, {0, 0, 0, 1}, {0.5f, 0, 0.5f, 1},
                                  {1, 0, 0, 1},       {0, 0, 0, 0}, {0, 0, 0.5f, 1}};
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(testing::Message() << "vertex " << v);
        expect_vector(expected[v], m.vnormal[v]);
    }
    // The flat face's own unit normal; it adds to no vertex. The hidden face is not in the model.
    ASSERT_EQ(m.fnormal.count(), 4);
    expect_vector({0, -1, 0, 1}, m.fnormal[2]);
    // Always new arrays.
    allocatedmemory* before = m.vnormal.handle.block;
    m.calculatenormals();
    EXPECT_NE(m.vnormal.handle.block, before);
}

TEST_F(ModelTest, LightingGivesEveryDrawnFaceItsUnlitColourWithItsAlpha) {
    textures(10);
    describe(3, {.greymix = 100});
    Input in = typed_faces();
    in.ftype = {0, 1, 2, 7, 0};  // a type the model does not know gets its colour too
    in.ftex = {3, -1, 3, 3, -1};
    in.ftrans = {0, 10, 20, 30, (signed char)255};
    in.board(2, 1, 1, -1, 0, 0, 0);  // keeps the hidden face, last
    in.billboards.push(-1);
    in.ambient = 100;
    in.functionmask = FM_RECOL;  // keeps the HSL colours to check against
    model& m = *build(in);
    // Java faces 0 and 3 textured, then 1 and 4, then the billboard's face 2.
    ASSERT_EQ(m.ftexcount, 2);
    ASSERT_EQ(m.fcount, 5);
    m.light(false);
    EXPECT_FALSE(m.vnormal.isnull());
    ASSERT_EQ(m.frgb.count(), 5);
    const u32 trans[] = {0, 30, 10, 255, 20};
    for (int f = 0; f < 4; ++f) {  // face 4 is hidden: not drawn, not coloured
        SCOPED_TRACE(testing::Message() << "face " << f);
        const u32 c = (255 - trans[f]) << 24 | m.light_getunlitrgb(m.fhsl[f], f < 2 ? (u16)3 : (u16)0xFFFF);
        EXPECT_EQ(c, m.frgb[f].a);
        EXPECT_EQ(c, m.frgb[f].b);
        EXPECT_EQ(c, m.frgb[f].c);
    }
    EXPECT_NE(m.frgb[0].a & 0xFFFFFF, m.light_getunlitrgb(m.fhsl[0], 0xFFFF));  // the grey mix
    // Again into the same block, with the same result whatever the flag.
    const argb first = m.frgb[3];
    allocatedmemory* block = m.frgb.handle.block;
    m.light(true);
    EXPECT_EQ(block, m.frgb.handle.block);
    EXPECT_EQ(first.a, m.frgb[3].a);
}

TEST_F(ModelTest, LightingGivesUpTheHslColoursUnlessAnEditMayAskForThemAgain) {
    struct Case {
        u32 mask;
        bool kept;
    } cases[] = {
        {0, false},
        {FM_MODIFY_X | FM_ANIMATE_TRANSPARENCY | FM_GETSHADOW, false},
        {FM_MODIFY_NORMALS, true},
        {FM_MIRROR_Z, true},
        {FM_ANIMATE_COLOURS, true},
        {FM_ANIMATE_NORMALS, true},
        {0x1000, true},
        {0x2000, true},
        {FM_RECOL, true},
        {FM_RETEX, true},  // retex may drop the lit colours: relighting needs the HSL colours
        {FM_SHARELIGHT, true},
        {FM_TINT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << std::hex << c.mask);
        Input in = typed_faces();
        in.functionmask = c.mask;
        model& m = *build(in);
        m.light(false);
        EXPECT_EQ(!m.fhsl.isnull(), c.kept);
    }
}

TEST_F(ModelTest, AModelWithoutFacesLightsToAnEmptyArrayAndTheEmptyModelToNothing) {
    Input in;
    in.vertex(1, 2, 3);
    model& m = *build(in);
    m.light(false);
    EXPECT_FALSE(m.frgb.isnull());
    EXPECT_EQ(m.frgb.count(), 0);
    model empty;
    empty.light(false);
    EXPECT_TRUE(empty.frgb.isnull());
}

TEST_F(ModelTest, AModelIsInUseWhileLightingMayCallJava) {
    HookPool p(64);
    model& m = *build(typed_faces(), p);
    p.collections = 0;
    bool held = false;
    p.on_collect = [&] { held |= m.in_use.held(); };  // the call for space looks at the model while it is lit
    m.light(false);
    EXPECT_GT(p.collections, 0);
    EXPECT_TRUE(held);
    EXPECT_FALSE(m.in_use.held());
}

}  // namespace
}  // namespace model_test
