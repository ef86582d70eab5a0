// The render entry: what is drawn and counted (faces, buffers, the capsule of the bounds
// against the frustum), the screen extent, lighting on demand, the point lights carried into
// model space, the choice of distance fog by the axis points, and the counts and arrays a
// model must have before anything is read.
#include <gtest/gtest.h>

#include <cmath>

#include "model_draw_fixture.h"

namespace model_test {
namespace {

// A 4 x 6 square about the model's origin in the plane z = 0: cylinder radius 2, y from -3
// to 3.
Input square() {
    Input in;
    in.vertex(-2, -3, 0).vertex(-2, 3, 0).vertex(2, -3, 0).vertex(2, 3, 0);
    in.face(0, 1, 2, 0x2A5F).face(2, 1, 3, 0x2A5F);
    return in;
}

class ModelRender : public ModelDraw {};

TEST_F(ModelRender, NothingIsDrawnOrCountedWithoutFacesOrBuffers) {
    s32 rect[7] = {-1, -1, -1, -1, -1, -1, -1};
    Input none;
    none.vertex(1, 2, 3);
    model* empty = build(none);
    draw(empty, translation(16, 16, 0), rect);
    model* m = build(square());
    target(false, false);
    draw(m, translation(16, 16, 0), rect);
    EXPECT_EQ(model::modelcount.load(), 0);
    for (s32 v : rect) EXPECT_EQ(v, -1);
    EXPECT_TRUE(m->frgb.isnull()) << "not lit";
    // Depth alone is drawn, and counted.
    target(false, true);
    draw(m, translation(16, 16, 0), rect);
    EXPECT_EQ(model::modelcount.load(), 1);
    EXPECT_EQ(rect[5], 1);
    EXPECT_NE(live.z(16, 16), Far);
}

// The capsule from (0, miny, 0) to (0, maxy, 0) of radius 2 against each side of the view
// (x and y from 0 to 32, depth from z = -64 to 64): outside only when both ends are more
// than the radius out. Plane distances are within a few thousandths of world units here.
TEST_F(ModelRender, TheCapsuleOfTheBoundsAgainstTheFrustum) {
    const struct {
        const char* name;
        float x, y, z;
        bool drawn;
    } cases[] = {
        {"inside", 16, 16, 0, true},
        {"2.5 left of the left side", -2.5f, 16, 0, false},
        {"1.5 left of it", -1.5f, 16, 0, true},
        {"2.5 right of the right side", 34.5f, 16, 0, false},
        {"1.5 right of it", 33.5f, 16, 0, true},
        {"both ends above the top by more than the radius", 16, -5.5f, 0, false},
        {"the lower end within the radius of the top", 16, -4.5f, 0, true},
        {"both ends below the bottom", 16, 37.5f, 0, false},
        {"the upper end within the radius of the bottom", 16, 36.5f, 0, true},
        {"before the near side", 16, 16, -66.5f, false},
        {"within the radius of it", 16, 16, -65.5f, true},
        {"beyond the far side", 16, 16, 66.5f, false},
        {"within the radius of it", 16, 16, 65.5f, true},
    };
    for (const auto& c : cases) {
        model* m = build(square());
        s32 rect[6] = {7, 7, 7, 7, 7, 0};
        model::modelcount = 0;
        draw(m, translation(c.x, c.y, c.z), rect);
        EXPECT_EQ(model::modelcount.load(), c.drawn ? 1 : 0) << c.name;
        EXPECT_EQ(rect[5], c.drawn ? 1 : 0) << c.name;
        EXPECT_EQ(m->boundsvalid, true) << c.name;
        EXPECT_EQ(!m->frgb.isnull(), c.drawn) << c.name << ": lit only when drawn";
    }
}

// The extent: both axis ends truncated, and the radius at the end of greater world z (the
// upper one on a tie) measured along the camera's x axis, rounded; culled, the array keeps
// what it held.
TEST_F(ModelRender, TheScreenExtent) {
    // A perspective: w = 1 + z / 32, so that the radius on the screen depends on depth.
    const float p[16] = {1.0f / 16, 0, 0, 0, 0, 1.0f / 16, 0, 0, 0, 0, 1.0f / 64, 1.0f / 32, -1, -1, 0, 1};
    tk->set_projection(Matrix_c(p));
    auto screen_x = [](double x, double z) { return (x / 16 - 1) / (1 + z / 32) * 16 + 16; };
    auto screen_y = [](double y, double z) { return (y / 16 - 1) / (1 + z / 32) * 16 + 16; };
    const struct {
        const char* name;
        float tilt;  // world z of the axis: z = tilt * y
        bool low;  // the radius is measured at the lower end
    } cases[] = {
        {"a tie: the upper end", 0.0f, false},
        {"the upper end of greater z", 0.5f, false},
        {"the lower end of greater z", -0.5f, true},
    };
    for (const auto& c : cases) {
        model* m = build(square());
        Matrix_c world = translation(20, 12, 4);
        world.m[1][2] = c.tilt;  // y moves z
        s32 rect[6] = {};
        draw(m, world, rect);
        const double zl = 4 - 3.0 * c.tilt, zh = 4 + 3.0 * c.tilt;
        EXPECT_EQ(rect[0], (s32)std::trunc(screen_x(20, zl))) << c.name;
        EXPECT_EQ(rect[1], (s32)std::trunc(screen_y(9, zl))) << c.name;
        EXPECT_EQ(rect[2], (s32)std::trunc(screen_x(20, zh))) << c.name;
        EXPECT_EQ(rect[3], (s32)std::trunc(screen_y(15, zh))) << c.name;
        const double z = c.low ? zl : zh;
        EXPECT_EQ(rect[4], (s32)std::lround(screen_x(22, z) - screen_x(20, z))) << c.name;
        EXPECT_EQ(rect[5], 1) << c.name;
    }
    // Culled: untouched.
    model* m = build(square());
    s32 kept[6] = {1, 2, 3, 4, 5, 6};
    draw(m, translation(-40, 16, 0), kept);
    EXPECT_EQ(std::vector<s32>(kept, kept + 6), (std::vector<s32>{1, 2, 3, 4, 5, 6}));
}

// Every drawn model gets the toolkit's point lights in model space, (p - R3) . R0, R1, R2,
// whether or not it takes point lights; slots past the count keep their values.
TEST_F(ModelRender, PointLightsIntoModelSpace) {
    const int lights[10] = {13, 25, 37, 10, 0x00FFFFFF, -6, 20, 30, 10, 0x00FFFFFF};
    const float intensities[2] = {1.0f, 1.0f};
    tk->set_pointlights(2, lights, intensities);
    // A quarter turn about z: model x runs along world y, model y along world -x.
    Matrix_c world = translation(10, 20, 30);
    world.m[0][0] = 0;
    world.m[0][1] = 1;
    world.m[1][0] = -1;
    world.m[1][1] = 0;
    model* m = build(square());
    m->lightpos[2] = {9, 9, 9, 9};
    draw(m, world);
    ASSERT_EQ(model::modelcount.load(), 1);
    const float want[3][3] = {{5, -3, 7}, {0, 16, 0}, {9, 9, 9}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m->lightpos[i].x, want[i][0]) << i;
        EXPECT_EQ(m->lightpos[i].y, want[i][1]) << i;
        EXPECT_EQ(m->lightpos[i].z, want[i][2]) << i;
    }
}

// Distance fog is chosen by the axis ends' depths against the fog's start, not by the faces:
// faces beyond the start of a model whose axis lies before it are drawn without fog.
TEST_F(ModelRender, DistanceFogIsChosenByTheAxisEnds) {
    Input in;
    // Depth 0.8125; the axis (0, -14, 0) to (0, 14, 0) at depth 0.5.
    in.vertex(-14, -14, 40).vertex(-14, 14, 40).vertex(14, -14, 40);
    in.face(0, 1, 2, 0x2A5F);
    in.ftype = {FT_FLAT};
    const struct {
        const char* name;
        int distance;
        float start;
        FogMode_e fog;
    } cases[] = {
        {"start beyond the axis", 100, 0.6f, FogMode_None},
        {"start before the axis", 100, 0.4f, FogMode_Distance},
        {"no fog distance", 0, 0.4f, FogMode_None},
    };
    for (const auto& c : cases) {
        model* m = build(in);
        tk->set_fog(0x00FF0000, c.distance);
        RecomputeDistanceFogParams(c.start, 0x00FF0000);
        live.clear();
        ref.clear();
        draw(m, translation(16, 16, 0));
        const u32 lit = sunlit(m->frgb[0].a, m->fnormal[0], 512.0f / (float)m->contrast);
        reference(Variant_s(ShadeMode_Gouraud).zwrite().ztest().fog(c.fog),
                  record(screen(2, 2, 40), screen(2, 30, 40), screen(30, 2, 40), lit, lit, lit));
        expect_same(c.name);
    }
}

// A model whose counts would pass the scratch, whose arrays do not cover its counts, or
// whose faces name vertices past the used ones raises, before any pixel is drawn.
TEST_F(ModelRender, CountsAndArraysAreCheckedBeforeAnythingIsRead) {
    enum Kind { IAE, ISE, AIOOBE };
    const struct {
        const char* name;
        std::function<void(model&, memorymanager&)> spoil;
        Kind kind;
        int index;
    } cases[] = {
        {"more vertices than the scratch", [](model& m, memorymanager&) { m.vcount = m.vused = 16769; }, IAE, 0},
        {"more used vertices than vertices", [](model& m, memorymanager&) { m.vused = 5; }, IAE, 0},
        {"more textured faces than faces", [](model& m, memorymanager&) { m.ftexcount = 3; }, IAE, 0},
        {"positions for fewer vertices", [](model& m, memorymanager& p) { m.vpos = sharedarray<Vector4_s>(&p, 3); }, ISE, 0},
        {"corners for fewer faces", [](model& m, memorymanager& p) { m.fc = sharedarray<unsigned short>(&p, 1); }, ISE, 0},
        {"types for fewer faces", [](model& m, memorymanager& p) { m.ftype = sharedarray<unsigned char>(&p, 1); }, ISE, 0},
        {"normals for fewer vertices", [](model& m, memorymanager& p) {
             m.light(false);
             m.vnormal = sharedarray<Vector4_s>(&p, 2);
         }, ISE, 0},
        {"the pool released", [](model&, memorymanager& p) { p.release_resources(); }, ISE, 0},
        // Lit before: lighting reads the corners that creation checked.
        {"a corner past the used vertices", [](model& m, memorymanager&) {
             m.light(false);
             m.vused = 3;
             m.fa.elements()[1] = 3;
         }, AIOOBE, 3},
        {"a corner past the scratch", [](model& m, memorymanager&) {
             m.light(false);
             m.fb.elements()[0] = 40000;
         }, AIOOBE, 40000},
    };
    for (const auto& c : cases) {
        HookPool p(1 << 16);
        model* m = build(square(), p);
        c.spoil(*m, p);
        live.clear();
        auto call = [&] { draw(m, translation(16, 16, 0)); };
        switch (c.kind) {
            case IAE: ExpectThrows<IllegalArgumentException>(call); break;
            case ISE: ExpectThrows<IllegalStateException>(call); break;
            case AIOOBE: ExpectThrows<ArrayIndexOutOfBoundsException>(call, c.index); break;
        }
        if (c.kind != AIOOBE) {
            EXPECT_TRUE(untouched()) << c.name;
            EXPECT_EQ(model::modelcount.load(), 0) << c.name;
        }
        model::modelcount = 0;
        models.clear();
    }
}

}  // namespace
}  // namespace model_test
