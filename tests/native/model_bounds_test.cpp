// A model's bounds: extents truncated toward zero and cut to 16 bits, radii rounded up unless
// their fraction is below 0.01, over the used vertices only, cached until cleared.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model_fixture.h"

namespace model_test {
namespace {

// Checks the extents and radii a model reports against worked values. A case builds a model
// through the fixture, overwrites vpos with positions that the integer input cannot express, and
// reads the getters, whose eight answers bounds_of gathers into one Bounds to be compared and
// printed whole. The flag boundsvalid ties the steps together: it is false after a build and true
// once the bounds have been read, so a test that moves a vertex later must clear it to see new
// values. The last two tests probe only the radii, first at chosen roots, then over a sweep.
struct Bounds {
    s16 minx, maxx, miny, maxy, minz, maxz, cylinder, sphere;
    bool operator==(const Bounds& o) const {
        return minx == o.minx && maxx == o.maxx && miny == o.miny && maxy == o.maxy && minz == o.minz &&
               maxz == o.maxz && cylinder == o.cylinder && sphere == o.sphere;
    }
};
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << "x " << b.minx << ".." << b.maxx << " y " << b.miny << ".." << b.maxy << " z " << b.minz << ".."
              << b.maxz << " cylinder " << b.cylinder << " sphere " << b.sphere;
}

Bounds bounds_of(model& m) {
    return {m.get_minx(), m.get_maxx(), m.get_miny(), m.get_maxy(), m.get_minz(), m.get_maxz(),
            m.getradius_cylinder(), m.getradius_sphere()};
}

TEST_F(ModelTest, BoundsOfTheUsedVertices) {
    // Extents are compared before they are cut: 40000 is not below the starting 32767, so minx
    // keeps that, while maxx takes 40000 and wraps to 40000 - 65536 = -25536. The sphere radius
    // there is 56568.5, rounded up to 56569, which wraps to -8967.
    struct Case {
        const char* what;
        std::vector<Vector4_s> positions;
        s32 used;
        Bounds expected;
    } cases[] = {
        {"(1, 0, 1): radii sqrt 2 rounded up", {{1, 0, 1, 0}}, 1, {1, 1, 0, 0, 1, 1, 2, 2}},
        {"(3, 4, 0): radii 3 and 5 exactly", {{3, 4, 0, 0}}, 1, {3, 3, 4, 4, 0, 0, 3, 5}},
        {"truncated toward zero", {{-10.5f, 10.5f, -0.75f, 0}, {10.5f, -10.5f, 0.75f, 0}}, 2,
         {-10, 10, -10, 10, 0, 0, 11, 15}},
        {"a fraction below 0.01 rounds down", {{3.005f, 0, 0, 0}}, 1, {3, 3, 0, 0, 0, 0, 3, 3}},
        {"a fraction of 0.02 rounds up", {{0, 0, 3.02f, 0}}, 1, {0, 0, 0, 0, 3, 3, 4, 4}},
        {"beyond 16 bits the low bits stay (the starting extents stand on the other side)", {{40000, -40000, 0, 0}}, 1,
         {32767, -25536, 25536, -32768, 0, 0, -25536, -8967}},
        {"no used vertex", {{5, 5, 5, 0}}, 0, {32767, -32768, 32767, -32768, 32767, -32768, 0, 0}},
        {"extra points are not bounded", {{1, 2, 3, 0}, {-100, 100, 1000, 0}}, 1, {1, 1, 2, 2, 3, 3, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        for (size_t i = 0; i < c.positions.size(); ++i) in.vertex(0, 0, 0);
        // Set apart from the number of vertices, so that a case can hold positions past the used
        // ones, or use none and keep the starting extents.
        in.vused = c.used;
        model& m = *build(in);
        for (size_t i = 0; i < c.positions.size(); ++i) m.vpos[(s32)i] = c.positions[i];
        EXPECT_FALSE(m.boundsvalid);
        EXPECT_EQ(c.expected, bounds_of(m));
        EXPECT_TRUE(m.boundsvalid);
    }
}

TEST_F(ModelTest, ValidBoundsAreAnsweredWithoutThePositions) {
    Input in;
    in.vertex(1, 2, 3).vertex(-4, -5, -6);
    model& m = *build(in);
    const Bounds first = bounds_of(m);
    // The second vertex is the farther one: sqrt(16 + 36) = 7.21 gives cylinder 8, and sqrt(16 +
    // 25 + 36) = 8.77 gives sphere 9.
    EXPECT_EQ((Bounds{-4, 1, -5, 2, -6, 3, 8, 9}), first);
    m.vpos[0].x = 1000;
    EXPECT_EQ(first, bounds_of(m));
    m.boundsvalid = false;
    EXPECT_EQ(1000, m.get_maxx());
    // The empty model has no positions and no used vertices.
    model empty;
    EXPECT_EQ((Bounds{32767, -32768, 32767, -32768, 32767, -32768, 0, 0}), bounds_of(empty));
}

// Roots whose fraction lies just either side of 0.01: sqrt(2501) = 50.0099990,
// sqrt(2502) = 50.0199960, sqrt(40004) = 200.0099998, sqrt(40005) = 200.0124996,
// sqrt(640016) = 800.0099999, sqrt(638417) = 799.0100124, sqrt(900000576) = 30000.0096,
// sqrt(900000601) = 30000.0100167; the floats 0.0101 and 0.0099 as roots of their own.
TEST_F(ModelTest, RadiiRoundUpFromAFractionOfOneHundredth) {
    // The cylinder takes x and z, the sphere y as well, so (49, 1, 10) tests both sides at once:
    // 2501 stays 50 and 2502 becomes 51. The case (30000, 24, 5) needs more than single precision:
    // floats near 9e8 lie 64 apart, so 900000601 would round to 900000576 and give 30000.
    struct Case {
        Vector4_s position;
        s16 cylinder, sphere;
    } cases[] = {
        {{49, 0, 10, 0}, 50, 50},       {{49, 1, 10, 0}, 50, 51},
        {{200, 0, 2, 0}, 200, 200},     {{200, 1, 2, 0}, 200, 201},
        {{800, 0, 4, 0}, 800, 800},     {{799, 0, 4, 0}, 800, 800},
        {{30000, 0, 0, 0}, 30000, 30000}, {{30000, 24, 5, 0}, 30000, 30001},
        {{-30000, 24, 0, 0}, 30000, 30000}, {{0, 0.0101f, 0, 0}, 0, 1},
        {{0, 0.0099f, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << ", " << c.position.z);
        Input in;
        in.vertex(0, 0, 0);
        model& m = *build(in);
        m.vpos[0] = c.position;
        EXPECT_EQ(c.cylinder, m.getradius_cylinder());
        EXPECT_EQ(c.sphere, m.getradius_sphere());
    }
}

// Every integer square in a sweep against the rule in integers: n = isqrt(r2), one more when
// 10000 r2 >= (100 n + 1)^2.
TEST_F(ModelTest, RadiiOfIntegerPositionsFollowTheRuleExactly) {
    // The fraction test r >= n + 0.01, times 100 and squared, so that no rounded root decides. For
    // 2501, 25010000 is below 5001 squared, 25010001, and n stays 50. The double root is only a
    // first guess that the two loops correct.
    const auto rule = [](s64 r2) {
        s64 n = (s64)std::sqrt((double)r2);
        while (n * n > r2) --n;
        while ((n + 1) * (n + 1) <= r2) ++n;
        // Keeps the low 16 bits, as the model does: with x and y near 32767 the sphere radius
        // passes 46000 and comes out negative.
        return (s16)(u16)(n + (10000 * r2 >= (100 * n + 1) * (100 * n + 1) ? 1 : 0));
    };
    Input in;
    in.vertex(0, 0, 0);
    model& m = *build(in);
    s32 checked = 0;
    for (s32 x = 0; x <= 32768; x += 7)
        for (s32 z : {0, 1, 2, 3, 5, 10, 31, 100, 181, 1000})
            for (s32 y : {0, 1, 4, 32767}) {
                m.vpos[0] = {(float)x, (float)-y, (float)-z, 0};
                // One model serves the whole sweep, so without this the first radii would be
                // answered for the later positions too.
                m.boundsvalid = false;
                const s64 c = (s64)x * x + (s64)z * z, s = c + (s64)y * y;
                ASSERT_EQ(rule(c), m.getradius_cylinder()) << x << ", " << y << ", " << z;
                ASSERT_EQ(rule(s), m.getradius_sphere()) << x << ", " << y << ", " << z;
                ++checked;
            }
    // x runs 0, 7, ... 32767, which is 4682 values, each with ten z and four y.
    EXPECT_EQ(checked, 4682 * 40);
}

}  // namespace
}  // namespace model_test
