// Picking (the strict screen rectangle of the bounding box, then the inclusive screen boxes
// of the faces), the box test itself, and the particle points through a matrix, in the
// orthographic view of the drawing fixture: model point (x, y, z) under a translation by
// (tx, ty, tz) lands at screen (x + tx, y + ty), depth (z + tz) / 128 + 1/2.
#include <gtest/gtest.h>

#include <vector>

#include "fake_jni.h"
#include "model_draw_fixture.h"

namespace model_test {
namespace {

// Two small triangles in opposite corners of a 24 x 24 box: (0, 0)-(4, 0)-(0, 4) and
// (20, 20)-(24, 20)-(20, 24), the second at depth z2.
Input corners(int z2 = 0) {
    Input in;
    in.vertex(0, 0, 0).vertex(4, 0, 0).vertex(0, 4, 0);
    in.vertex(20, 20, z2).vertex(24, 20, z2).vertex(20, 24, z2);
    in.face(0, 1, 2).face(3, 4, 5);
    return in;
}

class ModelPicking : public ModelDraw {
protected:
    int pick(model* m, int x, int y, bool boundsOnly, const Matrix_c& world = Matrix_c()) {
        return m->pixelat(*tr, x, y, world, boundsOnly);
    }
};

TEST_F(ModelPicking, TheBoxTestCountsItsEdgesAndNothingOutside) {
    // Corners (0, 0), (4, 0), (0, 4): x then y of the point, expected.
    const struct {
        float px, py;
        bool inside;
    } cases[] = {
        {1, 1, true},  {3, 3, true},    // (3, 3) is off the triangle, inside its box
        {4, 4, true},  {0, 0, true},  {4, 0, true},   // box edges and corners
        {4.01f, 2, false}, {-0.01f, 2, false}, {2, 4.01f, false}, {2, -0.01f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fastinsidetriangle(c.px, c.py, 0, 0, 4, 0, 4, 0), c.inside) << c.px << "," << c.py;
}

TEST_F(ModelPicking, TheBoundsRectangleIsStrictAndTheFaceBoxesInclusive) {
    model* m = build(corners());
    const struct {
        int x, y;
        int boundsOnly, faces;
    } cases[] = {
        {12, 12, 1, 0},                                // inside the box, on no face's box
        {2, 2, 1, 1},  {22, 21, 1, 1},                 // on a face
        {3, 3, 1, 1},                                  // off the face, inside its box
        {4, 4, 1, 1},  {20, 20, 1, 1},                 // on the edge of a face's box
        {0, 12, 0, 0}, {24, 12, 0, 0}, {12, 0, 0, 0}, {12, 24, 0, 0},  // the rectangle's edges
        {0, 0, 0, 0},  {30, 30, 0, 0}, {-5, 12, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pick(m, c.x, c.y, true), c.boundsOnly) << "bounds only at " << c.x << "," << c.y;
        EXPECT_EQ(pick(m, c.x, c.y, false), c.faces) << "faces at " << c.x << "," << c.y;
    }
}

TEST_F(ModelPicking, TheViewAsItStandsDecides) {
    model* m = build(corners());
    EXPECT_EQ(pick(m, 12 + 5, 12 - 3, true, translation(5, -3, 0)), 1);
    EXPECT_EQ(pick(m, 1, 1, false, translation(5, -3, 0)), 0);
    EXPECT_EQ(pick(m, 6, -2, false, translation(5, -3, 0)), 1);
    // A camera moved by -8 in x moves every screen point with it.
    Matrix_c camera = translation(-8, 0, 0);
    tk->set_camera(camera);
    EXPECT_EQ(pick(m, 1, 1, false), 0);
    EXPECT_EQ(pick(m, 22 - 8, 22, false), 1);
    // A viewport 24 wide from x = 8: screen x = 0.75 x + 8.
    tk->set_camera(Matrix_c());
    tk->setviewport(8, 0, 24, 32);
    EXPECT_EQ(pick(m, 2, 2, false), 0);
    EXPECT_EQ(pick(m, 9, 2, false), 1);
    EXPECT_EQ(pick(m, 24, 22, false), 1);
    EXPECT_EQ(pick(m, 27, 22, false), 0);
}

TEST_F(ModelPicking, CornersBeforeTheNearSideAndFacesOfNegativeDepthAreLeftOut) {
    // The second face at z = -80: depth -80 / 128 + 1/2 < 0. Its box's corners at minz are
    // before the near side (0); those at maxz = 0 still span the rectangle.
    model* m = build(corners(-80));
    EXPECT_EQ(pick(m, 12, 12, true), 1);
    EXPECT_EQ(pick(m, 22, 21, false), 0) << "a corner of negative depth";
    EXPECT_EQ(pick(m, 2, 2, false), 1);
    // The whole model behind the viewer.
    EXPECT_EQ(pick(m, 12, 12, true, translation(0, 0, -200)), 0);
    EXPECT_EQ(pick(m, 2, 2, false, translation(0, 0, -200)), 0);
}

TEST_F(ModelPicking, AModelWithoutFacesIsNeverPickedAndStaleBoundsAreComputed) {
    Input none;
    none.vertex(0, 0, 0).vertex(24, 24, 0);
    model* empty = build(none);
    EXPECT_EQ(pick(empty, 12, 12, true), 0);
    EXPECT_EQ(pick(empty, 12, 12, false), 0);

    model* m = build(corners());
    m->boundsvalid = false;
    m->minx = m->miny = 100;
    m->maxx = m->maxy = 101;
    EXPECT_EQ(pick(m, 12, 12, true), 1);
    EXPECT_TRUE(m->boundsvalid);
    EXPECT_EQ(m->maxx, 24);
    EXPECT_EQ(m->miny, 0);
}

TEST_F(ModelPicking, PickingRefusesRecordsThatDoNotFitTheScratch) {
    model* m = build(corners());
    // A corner past the vertices would read a slot that no vertex was projected into; (12, 12)
    // is on no face's box, so every face is looked at.
    m->fc[1] = 6;
    ExpectThrows<ArrayIndexOutOfBoundsException>([&] { pick(m, 12, 12, false); }, 6);
    m->fc[1] = 5;
    // Counts past the scratch, and a released pool.
    m->vcount = threadresource::ScratchSlots + 1;
    ExpectThrows<IllegalArgumentException>([&] { pick(m, 12, 12, false); });
    m->vcount = 6;
    pool.release_resources();
    ExpectThrows<IllegalStateException>([&] { pick(m, 12, 12, false); });
}

// One face on corners 0, 1 and n - 1, (0, 0)-(20, 0)-(0, 20), over screen point (10, 10); the
// other vertices at the origin. Picking takes every slot of the scratch, past the vertex slots
// that a draw takes; one vertex more is refused before anything is projected.
TEST_F(ModelPicking, ModelsOfUpToTheScratchSlotsArePicked) {
    HookPool big(4 << 20);
    const s32 sizes[] = {threadresource::VertexSlots + 1, 20000, threadresource::ScratchSlots,
                         threadresource::ScratchSlots + 1};
    for (s32 n : sizes) {
        Input in;
        for (s32 i = 0; i < n; ++i) in.vertex(i == 1 ? 20 : 0, i == n - 1 ? 20 : 0, 0);
        in.face(0, 1, n - 1);
        model* m = build(in, big);
        for (bool boundsOnly : {true, false}) {
            SCOPED_TRACE(testing::Message() << n << " vertices, bounds only " << boundsOnly);
            // What an earlier draw or pick left: a slot below and left of the point, which
            // would take the face off it if the last vertex were not projected.
            for (Vector4_s& slot : tr->scratch) slot = {-1000.0f, -1000.0f, 0.5f, 0.5f};
            if (n <= threadresource::ScratchSlots) {
                const u16 stamp = tr->stamp, first = tr->stamps1[0];
                EXPECT_EQ(pick(m, 10, 10, boundsOnly), 1);
                // What follows the scratch stays as it was.
                EXPECT_EQ(tr->stamp, stamp);
                EXPECT_EQ(tr->stamps1[0], first);
                continue;
            }
            ExpectThrows<IllegalArgumentException>([&] { pick(m, 10, 10, boundsOnly); });
            EXPECT_EQ(tr->scratch[0].x, -1000.0f) << "nothing projected";
        }
        models.clear();
    }
}

// ---- Particle points ----

class ModelParticlePoints : public ModelDraw {
protected:
    std::vector<jint> points(model* m, const Matrix_c& matrix, size_t length, jint sentinel = 7777) {
        fakejni::IntArray a{std::vector<jint>(length, sentinel)};
        {
            pinned_jintArrayRW out(fakejni::wrap(a));
            EXPECT_EQ(m->getpslocations(*tr, out, matrix, 0), 3 * m->emittercount + m->effectorcount);
        }
        return a.values;
    }
};

TEST_F(ModelParticlePoints, TrianglesThenEffectorsTruncatedTowardZero) {
    Input in;
    for (int i = 0; i < 10; ++i) in.vertex(10 * i, -10 * i, i);
    in.face(0, 1, 2);
    // Two emitter triangles, then three effector points.
    in.psvertices = {9, 8, 7, 1, 2, 3, 0, 5, 9};
    in.emitters = 2;
    in.effectors = 3;
    model* m = build(in);
    // x + 0.9 and y - 0.9: 10.9 is written as 10, -10.9 as -10; z scaled by 2 and moved by 0.5.
    Matrix_c matrix = translation(0.9f, -0.9f, 0.5f);
    matrix.m[2][2] = 2.0f;
    std::vector<jint> want;
    for (int v : {9, 8, 7, 1, 2, 3, 0, 5, 9}) {
        const float x = 10.0f * v + 0.9f, y = -10.0f * v - 0.9f, z = 2.0f * v + 0.5f;
        want.insert(want.end(), {(jint)x, (jint)y, (jint)z});
    }
    std::vector<jint> got = points(m, matrix, 30);
    ASSERT_EQ(want.size(), 27u);
    EXPECT_EQ(std::vector<jint>(got.begin(), got.begin() + 27), want);
    EXPECT_EQ((std::vector<jint>{got[27], got[28], got[29]}), (std::vector<jint>{7777, 7777, 7777}));
    EXPECT_EQ(got[3], 80) << "vertex 8: 80.9";
    EXPECT_EQ(got[4], -80) << "vertex 8: -80.9";
    EXPECT_EQ(got[9 + 3 * 0], 10) << "vertex 1: 10.9";
    EXPECT_EQ(got[9 + 3 * 0 + 1], -10) << "vertex 1: -10.9";
}

TEST_F(ModelParticlePoints, ShortOrMissingOutputIsRefusedBeforeAnythingIsWritten) {
    Input in;
    in.vertex(1, 2, 3).vertex(4, 5, 6).vertex(7, 8, 9);
    in.face(0, 1, 2);
    in.psvertices = {0, 1, 2, 2};
    in.emitters = 1;
    in.effectors = 1;
    model* m = build(in);
    fakejni::IntArray a{std::vector<jint>(11, 5)};
    {
        pinned_jintArrayRW out(fakejni::wrap(a));
        ExpectThrows<ArrayIndexOutOfBoundsException>([&] { m->getpslocations(*tr, out, Matrix_c(), 0); }, 11);
    }
    EXPECT_EQ(a.values, std::vector<jint>(11, 5));
    pinned_jintArrayRW none(nullptr);
    ExpectThrows<NullPointerException>([&] { m->getpslocations(*tr, none, Matrix_c(), 0); });
    EXPECT_EQ(points(m, Matrix_c(), 12), (std::vector<jint>{1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9}));

    // Neither emitters nor effectors: nothing written.
    Input plain;
    plain.vertex(1, 2, 3).vertex(4, 5, 6).vertex(7, 8, 9);
    plain.face(0, 1, 2);
    EXPECT_EQ(points(build(plain), Matrix_c(), 2), std::vector<jint>(2, 7777));
}

}  // namespace
}  // namespace model_test
