// Texture coordinates of a model's textured faces: the basis of a mapping, the cube face, the
// three projections and the quarter turns, and whole models built with every mapping kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "model_fixture.h"
#include "util/mymath.h"

namespace model_test {
namespace {

typedef float Basis[9];
const Basis Identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void expect_basis(const Basis& expected, const Basis& actual) {
    for (int k = 0; k < 9; ++k) EXPECT_EQ(expected[k], actual[k]) << "element " << k;
}

TEST(ModelMapping, TheBasisTurnsRowOneOntoTheAxis) {
    struct Case {
        int x, y, z;
        Basis expected;
    } cases[] = {
        {0, 32767, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {0, -32767, 0, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {32767, 0, 0, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {0, 0, 32767, {1, 0, 0, 0, 0, 1, 0, -1, 0}},
    };
    mymath::init();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.x << " " << c.y << " " << c.z);
        Basis b;
        model::getmatrix(c.x, c.y, c.z, 0, 1, 1, 1, b);
        expect_basis(c.expected, b);
    }
}

TEST(ModelMapping, TheAxisTurnAndTheScalesApplyToTheRows) {
    mymath::init();
    for (int turn : {0, 1, 64, -64, 127, -128}) {
        SCOPED_TRACE(testing::Message() << "turn " << turn);
        // About the y axis the turn is the table's cosine and sine of turn * 64 units.
        const float c = mymath::cos((u32)(turn * 64)), s = mymath::sin((u32)(turn * 64));
        const Basis expected = {c * 2, 0, s * 2, 0, 3, 0, -s * 0.5f, 0, c * 0.5f};
        Basis b;
        model::getmatrix(0, 32767, 0, turn, 2, 3, 0.5f, b);
        expect_basis(expected, b);
    }
}

TEST(ModelMapping, AnAxisBeyondItsRangeGivesNotANumberNotOverflow) {
    // x * x + z * z of -32768 twice is 2^31: the 32-bit sum wraps to a negative length.
    mymath::init();
    Basis b;
    model::getmatrix(-32768, 0, -32768, 0, 1, 1, 1, b);
    EXPECT_TRUE(std::isnan(b[0]));
    EXPECT_TRUE(std::isnan(b[3]));
}

TEST(ModelMapping, TheCubeFaceIsTheLargestPartAndTiesGoToTheLaterTest) {
    struct Case {
        float x, y, z;
        int face;
    } cases[] = {
        {0, 1, 0, 0},  {0, -1, 0, 1}, {0, 0, 1, 2},   {0, 0, -1, 3},  {1, 0, 0, 4},  {-1, 0, 0, 5},
        {0.5f, 2, -1, 0}, {3, -4, 1, 1}, {-1, 0, -2, 3},
        {0, 1, 1, 5},  // |y| = |z| > |x|: neither wins, x decides
        {0.5f, 1, -1, 4}, {1, 1, 1, 4}, {-1, 1, 1, 5}, {2, 2, 1, 4}, {1, 1, 2, 2}, {0, 0, 0, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.face, model::getcubeface(c.x, c.y, c.z)) << c.x << " " << c.y << " " << c.z;
}

TEST(ModelMapping, EachCubeFaceProjectsByItsRowOfTheTable) {
    // A corner at basis coordinates (0.25, 0.125, 0.0625) from the centre, offsets 1, 2, 3.
    struct Case {
        int face;
        float u, v;
    } cases[] = {
        {0, 1.75f, 3.4375f}, {1, 1.75f, 3.5625f}, {2, 1.25f, 2.375f}, {3, 1.75f, 2.375f},
        {4, 3.5625f, 2.375f}, {5, 3.4375f, 2.375f}, {9, 3.4375f, 2.375f},
    };
    for (const Case& c : cases) {
        float u, v;
        model::cube_map(1.25f, 2.125f, 3.0625f, 1, 2, 3, c.face, Identity, 0, 1, 2, 3, u, v);
        EXPECT_EQ(c.u, u) << "face " << c.face;
        EXPECT_EQ(c.v, v) << "face " << c.face;
    }
}

TEST(ModelMapping, QuarterTurnsOfTheTexture) {
    struct Case {
        int turn;
        float u, v;
    } cases[] = {{0, 1.75f, 3.4375f}, {1, -3.4375f, 1.75f}, {2, -1.75f, -3.4375f},
                 {3, 3.4375f, -1.75f}, {4, 1.75f, 3.4375f}, {-1, 1.75f, 3.4375f}};
    for (const Case& c : cases) {
        float u, v;
        model::cube_map(0.25f, 0.125f, 0.0625f, 0, 0, 0, 0, Identity, c.turn, 1, 2, 3, u, v);
        EXPECT_EQ(c.u, u) << "turn " << c.turn;
        EXPECT_EQ(c.v, v) << "turn " << c.turn;
    }
}

TEST(ModelMapping, TheCylinderGivesTheAngleAboutItsAxisAndTheHeightAlongIt) {
    // About y, centre (0, 1, 0): u = atan2(x, z) / 2pi + 0.5, times the repeat; v = y + 0.5 +
    // offset. Quarter angles are exact: the float pi and 2 pi differ by powers of two.
    struct Case {
        float x, y, z, repeat;
        float u, v;
    } cases[] = {
        {0, 1, 5, 1, 0.5f, 0.75f},    // along the second axis: atan2(0, +) = 0
        {5, 2, 0, 1, 0.75f, 1.75f},   // along the first
        {0, 1, -5, 1, 1.0f, 0.75f},   // behind
        {-5, 0, 0, 1, 0.25f, -0.25f},
        {5, 1, 0, 4, 3.0f, 0.75f},    // repeated four times round
    };
    for (const Case& c : cases) {
        float u, v;
        model::cylinder_map(c.x, c.y, c.z, 0, 1, 0, Identity, c.repeat, 0, 0.25f, u, v);
        EXPECT_EQ(c.u, u) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(c.v, v) << c.x << " " << c.y << " " << c.z;
    }
}

TEST(ModelMapping, TheSphereGivesTheAngleAboutItsAxisAndTheLatitude) {
    struct Case {
        float x, y, z;
        float u, v;
    } cases[] = {
        {0, 5, 0, 0.5f, 1.25f},    // the pole above: v = 1 + offset; atan2(0, 0) = 0
        {0, -3, 0, 0.5f, 0.25f},   // the pole below
        {0, 0, 7, 0.5f, 0.75f},    // the equator
        {7, 0, 0, 0.75f, 0.75f},
    };
    for (const Case& c : cases) {
        float u, v;
        model::sphere_map(c.x, c.y, c.z, 0, 0, 0, Identity, 0, 0.25f, u, v);
        EXPECT_EQ(c.u, u) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(c.v, v) << c.x << " " << c.y << " " << c.z;
    }
}

// ---- Whole models ----------------------------------------------------------------------

// One face (0, 1, 2) over the given vertices, textured with id 5 and naming mapping 0 (or the
// mapping number given).
Input one_face(const std::vector<std::array<int, 3>>& vertices, int mapping = 0) {
    Input in;
    for (const auto& v : vertices) in.vertex(v[0], v[1], v[2]);
    in.face(0, 1, 2);
    in.ftex = {5};
    in.fmap = {(signed char)mapping};
    return in;
}

std::array<uv, 3> coords(const model& m, int face = 0) { return {m.fuva[face], m.fuvb[face], m.fuvc[face]}; }

void expect_coords(const std::array<uv, 3>& expected, const std::array<uv, 3>& actual) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(expected[k].u, actual[k].u) << "corner " << "abc"[k];
        EXPECT_EQ(expected[k].v, actual[k].v) << "corner " << "abc"[k];
    }
}

TEST_F(ModelTest, WithoutMappingNumbersEveryTexturedFaceGetsTheWholeTexture) {
    Input in;
    in.vertex(0, 0, 0).vertex(1, 0, 0).vertex(0, 1, 0);
    in.face(0, 1, 2).face(0, 1, 2).face(2, 1, 0);
    in.ftex = {4, -1, 9};
    const model& m = *build(in);
    ASSERT_EQ(m.ftexcount, 2);
    EXPECT_EQ(elements(m.ftex), (std::vector<unsigned short>{4, 9}));
    for (int f = 0; f < 2; ++f) expect_coords({{{0, 127}, {127, 127}, {0, 0}}}, coords(m, f));
    // No texture ids, or no textured face: no texture arrays at all.
    in.ftex = {-1, -1, -1};
    const model& none = *build(in);
    EXPECT_TRUE(none.ftex.isnull() && none.fuva.isnull() && none.fuvb.isnull() && none.fuvc.isnull());
}

TEST_F(ModelTest, FacesWithoutAProjectionOfTheirOwnGetTheWholeTexture) {
    for (int mapping : {255, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "mapping " << mapping);
        Input in = one_face({{0, 0, 0}, {8, 0, 0}, {0, 8, 0}}, mapping);
        in.mapping(3, 0, 32767, 0, 1024, 1024, 1024).mapping(7, 0, 32767, 0, 1, 1, 1).mapping(-1, 0, 0, 0, 0, 0, 0);
        expect_coords({{{0, 128}, {128, 128}, {0, 0}}}, coords(*build(in)));
    }
}

TEST_F(ModelTest, APlanarMappingSpansTheTextureFromItsThreeVertices) {
    // P at (0, 0), M at (1, 0), N at (0, 1); a corner off their plane goes along its normal.
    Input in;
    in.vertex(0, 0, 0).vertex(64, 0, 0).vertex(0, 64, 0).vertex(32, 16, 99);
    in.face(0, 1, 2).face(3, 1, 0);
    in.ftex = {5, 5};
    in.fmap = {0, 0};
    in.mapping(0, 0, 1, 2, 0, 0, 0);
    const model& m = *build(in);
    expect_coords({{{0, 0}, {128, 0}, {0, 128}}}, coords(m, 0));
    expect_coords({{{64, 32}, {128, 0}, {0, 0}}}, coords(m, 1));
}

// The centre and the basis that a mapping of the given type gets, as the creation makes them.
struct Mapping {
    float cx, cy, cz;
    Basis basis;
};

TEST_F(ModelTest, ACylinderBringsCornersBackAcrossItsSeam) {
    mymath::init();
    // Corners round the y axis: a just past the back seam on one side, b on the other.
    const std::array<std::array<float, 3>, 3> X = {{{-1, 0, -10}, {1, 0, -10}, {0, 0, 10}}};
    for (int turn : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "uv turn " << turn);
        Input in = one_face({{-1, 0, -10}, {1, 0, -10}, {0, 0, 10}});
        // Axis y, repeat 1 (scale z 1024), 64 / scale y = 1, offset 64 / 256.
        in.mapping(1, 0, 32767, 0, 0, 64, 1024, 0, turn, 64);
        const model& m = *build(in);
        // The box of the three corners has its centre at the origin.
        Basis b;
        model::getmatrix(0, 32767, 0, 0, 1, 1, 1, b);
        std::array<uv, 3> e;
        for (int k = 0; k < 3; ++k) model::cylinder_map(X[k][0], X[k][1], X[k][2], 0, 0, 0, b, 1, turn, 0.25f, e[k].u, e[k].v);
        // The angle is u, or v after a turn of 1 or 3: b lies more than half a repeat from a
        // and comes back next to it; c does not move.
        float uv::*angle = (turn & 1) ? &uv::v : &uv::u;
        EXPECT_GT(std::fabs(e[1].*angle - e[0].*angle), 0.5f);
        EXPECT_LT(std::fabs(e[2].*angle - e[0].*angle), 0.5f);
        e[1].*angle += e[1].*angle > e[0].*angle ? -1.0f : 1.0f;
        for (uv& c : e) c = {c.u * 128, c.v * 128};
        expect_coords(e, coords(m));
    }
}

TEST_F(ModelTest, ACubeMappingProjectsTheFaceOntoTheCubeFaceOfItsNormal) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> vertices;
        int face;
    } cases[] = {
        {"a normal along +y", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, 0},
        {"along -y", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, 1},
        {"equal y and z, smaller x", {{0, 0, 0}, {1, 0, 0}, {0, 1, -1}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in = one_face(c.vertices);
        in.mapping(2, 0, 32767, 0, 64, 64, 64, 0, 0, 256, 512, 768);
        const model& m = *build(in);
        float lo[3] = {2e9f, 2e9f, 2e9f}, hi[3] = {-2e9f, -2e9f, -2e9f};
        for (const auto& v : c.vertices)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], (float)v[k]);
                hi[k] = std::max(hi[k], (float)v[k]);
            }
        std::array<uv, 3> e;
        for (int k = 0; k < 3; ++k) {
            const auto& v = c.vertices[k];
            model::cube_map(v[0], v[1], v[2], (lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f,
                            c.face, Identity, 0, 1, 2, 3, e[k].u, e[k].v);
            e[k] = {e[k].u * 128, e[k].v * 128};
        }
        expect_coords(e, coords(m));
    }
    // The +y face worked out: centre (0.5, 0, 0.5), offsets 1, 2, 3.
    Input in = one_face({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    in.mapping(2, 0, 32767, 0, 64, 64, 64);
    expect_coords({{{0, 128}, {0, 0}, {128, 128}}}, coords(*build(in)));
}

TEST_F(ModelTest, ASphereMapsItsPolesAndItsAxis) {
    // A face with corners on the axis, above and below the centre: the box's centre is the
    // midpoint of the corners.
    Input in = one_face({{0, 10, 0}, {0, -10, 0}, {0, 0, 0}});
    in.mapping(3, 0, 32767, 0, 1024, 1024, 1024, 0, 0, 64);
    const model& m = *build(in);
    // Above: v = 1 + offset; below: 0 + offset; at the centre: 0/0 is NaN; on the axis u = 0.5.
    const std::array<uv, 3> c = coords(m);
    EXPECT_EQ(c[0].u, 64.0f);
    EXPECT_EQ(c[0].v, 160.0f);
    EXPECT_EQ(c[1].u, 64.0f);
    EXPECT_EQ(c[1].v, 32.0f);
    EXPECT_TRUE(std::isnan(c[2].v));
}

TEST_F(ModelTest, EveryFaceThatNamesAMappingWidensItsBoxKeptOrNot) {
    mymath::init();
    // The kept face at x = 10; another face at x = -10, hidden, names the same mapping or none.
    for (int other : {0, 255}) {
        SCOPED_TRACE(testing::Message() << "the hidden face names " << other);
        Input in;
        in.vertex(10, 0, -1).vertex(10, 0, 1).vertex(10, 1, 0).vertex(-10, 0, 0);
        in.face(0, 1, 2).face(3, 3, 3);
        in.ftype = {0, 2};
        in.ftex = {5, 5};
        in.fmap = {0, (signed char)other};
        // A mapping that no face names gets the centre 0 and no error.
        in.mapping(1, 0, 32767, 0, 0, 64, 1024).mapping(1, 0, 32767, 0, 0, 64, 1024);
        const model& m = *build(in);
        const float cx = other == 0 ? 0.0f : 10.0f;
        Basis b;
        model::getmatrix(0, 32767, 0, 0, 1, 1, 1, b);
        float u, v;
        model::cylinder_map(10, 0, -1, cx, 0.5f, 0, b, 1, 0, 0, u, v);
        EXPECT_EQ(m.fuva[0].u, u * 128);
        EXPECT_EQ(m.fuva[0].v, v * 128);
    }
}

}  // namespace
}  // namespace model_test
