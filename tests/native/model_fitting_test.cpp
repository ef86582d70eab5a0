// Terrain fitting: each of the five types on grounds whose heights are plain functions of the
// grid, the footprint and flat-ground returns, extra points, and the inputs that have no
// defined result (refused without moving anything, never read outside a grid).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model_edit_fixture.h"
#include "terrain/ground.h"
#include "util/mymath.h"

namespace model_test {
namespace {

const int Tiles = 8, Size = 64;  // 8 x 8 tiles of 64 units: world 0..511

class FittingTest : public ModelTest {
protected:
    // A ground whose corner (i, j) (i along x) has height H(i, j).
    ground& make_ground(std::function<int(int, int)> H, int tiles = Tiles, int size = Size) {
        std::vector<int> h, light((size_t)(tiles + 1) * (tiles + 1), 0);
        for (int i = 0; i <= tiles; ++i)
            for (int j = 0; j <= tiles; ++j) h.push_back(H(i, j));
        grounds.emplace_back(new ground(&pool, tiles, tiles, h.data(), light.data(), size, 0, 0));
        return *grounds.back();
    }
    // A model of the given used vertices and extra points; mask: every bit.
    model& place(std::vector<P3> used, std::vector<P3> extra = {}) {
        Input in;
        for (const P3& p : used) in.vertex((int)p[0], (int)p[1], (int)p[2]);
        for (const P3& p : extra) in.vertex((int)p[0], (int)p[1], (int)p[2]);
        in.vused = (s32)used.size();
        in.face(0, 1, 2);
        in.functionmask = 0xFFFFFFFFu;
        return *build(in);
    }
    // A box: base corners at y 0, top at y -32, x and z within -8..8.
    model& box(std::vector<P3> extra = {}) {
        return place({{-8, 0, -8}, {8, 0, -8}, {-8, 0, 8}, {8, 0, 8}, {0, -32, 0}}, extra);
    }
    void TearDown() override {
        models.clear();
        grounds.clear();
        ModelTest::TearDown();
    }
    std::vector<std::unique_ptr<ground>> grounds;
};

// Heights rising along x by 1 a unit: H = 64 i, so the ground at world (X, Z) is X.
int slope_x(int i, int) { return Size * i; }

TEST_F(FittingTest, FollowingTheGroundKeepsEachVertexsHeightAboveIt) {
    ground& g = make_ground(slope_x);
    model& m = box();
    m.hillchange(1, 0, g, nullptr, 200, 150, 300);
    // y + h(X, Z) - 150, with h = 200 + x.
    const std::vector<P3> want = {{-8, 42, -8}, {8, 58, -8}, {-8, 42, 8}, {8, 58, 8}, {0, 18, 0}};
    EXPECT_EQ(positions(m), want);
    EXPECT_FALSE(m.boundsvalid);
}

TEST_F(FittingTest, FlatGroundAtTheModelsHeightOrAFootprintOffTheGroundMovesNothing) {
    ground& flat = make_ground([](int, int) { return 70; });
    ground& sloped = make_ground(slope_x);
    struct Case {
        const char* what;
        ground* g;
        int type, x, z;
    } cases[] = {
        {"flat, type 1", &flat, 1, 200, 200},
        {"flat, type 2", &flat, 2, 200, 200},
        {"flat, type 3", &flat, 3, 200, 200},
        {"negative x", &sloped, 1, 7, 200},
        {"negative z", &sloped, 2, 200, 7},
        {"past the last tile but one", &sloped, 1, 440, 200},
        {"world position near the end of int", &sloped, 1, 2147483640, 200},
        {"type 4 without a second ground", &sloped, 4, 200, 200},
        {"type 5 without a second ground", &sloped, 5, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model& m = box();
        m.calcbounding();
        const std::vector<P3> before = positions(m);
        m.hillchange(c.type, 0x01010101, *c.g, nullptr, c.x, 70, c.z);
        EXPECT_EQ(positions(m), before);
        EXPECT_TRUE(m.boundsvalid);
    }
    // The last footprint that fits: (x + 8 + 64) >> 6 < 8.
    model& m = box();
    m.hillchange(1, 0, sloped, nullptr, 439, 70, 200);
    EXPECT_EQ(m.vpos[1].y, 439.0f + 8 - 70);
}

TEST_F(FittingTest, ATypeOutsideOneToFiveMovesNothingButTheBoundsGo) {
    ground& g = make_ground(slope_x);
    model& m = box();
    m.calcbounding();
    const std::vector<P3> before = positions(m);
    m.hillchange(7, 0, g, nullptr, 200, 70, 200);
    EXPECT_EQ(positions(m), before);
    EXPECT_FALSE(m.boundsvalid);
}

TEST_F(FittingTest, BendingMovesTheLowerPartByItsShareOfTheHeight) {
    ground& g = make_ground(slope_x);
    // miny -32: vertex heights 0, -8, -16, -24 are fractions 0, 1/4, 1/2, 3/4 of it.
    model& m = place({{8, 0, 0}, {8, -8, 0}, {8, -16, 0}, {8, -24, 0}, {0, -32, 0}});
    m.hillchange(2, 32768, g, nullptr, 200, 100, 200);
    // (h - y) (value - t) / value with h - y = 108 at x 8: 108, 54, 0 (t = value: unchanged).
    EXPECT_EQ(m.vpos[0].y, 108.0f);
    EXPECT_EQ(m.vpos[1].y, -8.0f + 54);
    EXPECT_EQ(m.vpos[2].y, -16.0f);
    EXPECT_EQ(m.vpos[3].y, -24.0f);
    EXPECT_EQ(m.vpos[4].y, -32.0f);
}

TEST_F(FittingTest, TiltingTurnsToTheSlopeWithinItsLimitsAndSettles) {
    // Bytes 8, 16, 32, 64: footprint 32 x 64, limits 2048 about x and 4096 about z.
    const int value = 8 | 16 << 8 | 32 << 16 | 64 << 24;
    struct Case {
        int base;   // height of the ground's first row
        int step;   // height change per tile along z
        int turn;   // the turn about x after the limit
    } cases[] = {
        {1000, -143, 2048},   // atan2(143, 64): about 3000 units, beyond the limit
        {1000, 10, 15980},    // atan2(-10, 64): 16384 - 404, a small negative angle, within it
        {-1000, 10, 15980},   // ground above height 0 (up is -y): the mean of negative corners
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        SCOPED_TRACE(c.step);
        ground& g = make_ground([&](int, int j) { return c.base + c.step * j; });
        const int x = 256, y = 50, z = 256;
        // The raw angle from the four samples 32 units before and after z.
        const int a = g.getavh(x - 16, z - 32), cc = g.getavh(x - 16, z + 32);
        const int raw = (int)(std::atan2((double)((float)a - (float)cc), 64.0) * mymath::TRIG_ANGLEREVERSEFACTOR) & 0x3FFF;
        if (c.turn == 2048) {
            EXPECT_GT(raw, 2900);
            EXPECT_LT(raw, 0x2000);
        } else {
            EXPECT_EQ(raw, c.turn);
        }
        model& m = box();
        m.hillchange(3, value, g, nullptr, x, y, z);
        // The same turn and move by hand: the settled height is the mean of the corners.
        model& want = box();
        want.xaxis_rotate(c.turn);
        want.translate(0, ((a + g.getavh(x + 16, z + 32)) >> 1) - y, 0);
        EXPECT_EQ(positions(m), positions(want));
        EXPECT_FALSE(m.boundsvalid);
    }
}

TEST_F(FittingTest, TiltingNeedsItsFootprintOnTheGroundAndAllThreeBits) {
    ground& g = make_ground([](int, int j) { return 10 * j; });
    // Footprint 255 * 4 = 1020 along x: past the ground.
    model& m = box();
    m.calcbounding();
    const std::vector<P3> before = positions(m);
    m.hillchange(3, 0xFF | 4 << 8, g, nullptr, 256, 0, 256);
    EXPECT_EQ(positions(m), before);
    EXPECT_TRUE(m.boundsvalid);
    for (u32 mask : {0x3u, 0x5u, 0x6u}) {
        Input in = row_of_faces(3);
        in.functionmask = mask;
        model& n = *build(in);
        EXPECT_EQ(message_of<IllegalStateException>([&] { n.hillchange(3, 0x0404, g, nullptr, 256, 0, 256); }), "");
    }
    Input in = row_of_faces(3);
    in.functionmask = FM_MODIFY_X | FM_MODIFY_Z;
    model& n = *build(in);
    EXPECT_EQ(message_of<IllegalStateException>([&] { n.hillchange(1, 0, g, nullptr, 256, 0, 256); }), "");
}

TEST_F(FittingTest, HangingAndStretchingBetweenTwoGrounds) {
    ground& low = make_ground(slope_x);                                // h = X
    ground& high = make_ground([](int i, int) { return Size * i - 500; });  // h2 = X - 500
    // Type 4: y' = (h2 - y) + y + (maxy - miny), maxy - miny = 32.
    model& hang = box();
    hang.hillchange(4, 0, low, &high, 200, 10, 200);
    EXPECT_EQ(hang.vpos[0].y, (float)(192 - 500 - 10) + 0 + 32);
    EXPECT_EQ(hang.vpos[4].y, (float)(200 - 500 - 10) - 32 + 32);
    // Type 5: k = y 256 / 32; y' = ((h - h2 - value) k >> 8) - (y - h).
    model& stretch = box();
    stretch.hillchange(5, 100, low, &high, 200, 10, 200);
    EXPECT_EQ(stretch.vpos[0].y, (float)(0 - (10 - 192)));
    EXPECT_EQ(stretch.vpos[4].y, (float)(((500 - 100) * -256 >> 8) - (10 - 200)));
}

TEST_F(FittingTest, ExtraPointsMoveOnlyWithinTheirTypesRange) {
    ground& g = make_ground(slope_x);
    ground& g2 = make_ground(slope_x);
    struct Case {
        int type;
        bool lastRowMoves;
    } cases[] = {{1, true}, {2, false}, {4, false}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // At world x 200 + 250 = 450: the last tile along x. At -300 - 1: off the grid.
        model& m = box({{250, 0, 0}, {-301, 0, 0}, {0, 0, 40000}});
        m.hillchange(c.type, 65536, g, &g2, 200, 10, 200);
        EXPECT_EQ(m.vpos[5].y != 0.0f, c.lastRowMoves);
        EXPECT_EQ(m.vpos[6].y, 0.0f);
        EXPECT_EQ(m.vpos[7].y, 0.0f);
        EXPECT_NE(m.vpos[0].y, 0.0f);  // the covered ones move
    }
}

// Inputs whose results the fitting cannot define: nothing moves.
TEST_F(FittingTest, WhatHasNoDefinedResultMovesNothing) {
    ground& g = make_ground(slope_x);
    ground& other = make_ground(slope_x, 4, 128);  // the same world, other tiles
    struct Case {
        const char* what;
        std::vector<P3> used;
        int type, value;
        ground* second;
    } cases[] = {
        {"bending a model without height", {{0, 0, 0}, {8, 0, 0}, {0, 5, 8}}, 2, 32768, nullptr},
        {"bending up to the fraction 0", {{0, 0, 0}, {8, 4, 0}, {0, -32, 8}}, 2, 0, nullptr},
        {"stretching a model without height", {{0, 3, 0}, {8, 3, 0}, {0, 3, 8}}, 5, 0, &g},
        {"hanging from a ground of another grid", {{0, 0, 0}, {8, 0, 0}, {0, -32, 8}}, 4, 0, &other},
        {"stretching to a ground of another grid", {{0, 0, 0}, {8, 0, 0}, {0, -32, 8}}, 5, 0, &other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model& m = place(c.used);
        const std::vector<P3> before = positions(m);
        m.hillchange(c.type, c.value, g, c.second, 200, 10, 200);
        EXPECT_EQ(positions(m), before);
    }
}

TEST_F(FittingTest, AVertexThatItsBoundsDoNotHoldIsNotReadOffTheGrid) {
    ground& g = make_ground(slope_x);
    // x 65544 is 8 in the 16-bit bounds, so the footprint lies on the ground; the vertex lies
    // far outside the grid and stays where it is.
    model& m = place({{-8, 0, 0}, {8, 0, 0}, {65544, 0, 0}});
    m.calcbounding();
    ASSERT_EQ(m.maxx, 8);
    m.hillchange(1, 0, g, nullptr, 100, 10, 100);
    EXPECT_EQ(m.vpos[2].y, 0.0f);
    EXPECT_EQ(m.vpos[1].y, 108.0f - 10);
}

TEST_F(FittingTest, AGroundOrModelWhosePoolIsReleasedIsRefused) {
    HookPool other(1 << 16);
    std::vector<int> h(81, 0), light(81, 0);
    std::unique_ptr<ground> g(new ground(&other, 8, 8, h.data(), light.data(), 64, 0, 0));
    model& m = box();
    other.release_resources();
    EXPECT_EQ(message_of<IllegalStateException>([&] { m.hillchange(1, 0, *g, nullptr, 200, 10, 200); }),
              "the ground's pool has been released");
    EXPECT_EQ(message_of<IllegalStateException>([&] { m.hillchange(1, 0, make_ground(slope_x), g.get(), 200, 10, 200); }),
              "the ground's pool has been released");
}

}  // namespace
}  // namespace model_test
